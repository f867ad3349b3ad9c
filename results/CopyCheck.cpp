#include "results/CopyCheck.h"

#include <wx/intl.h>

#include <cstring>
#include <vector>

namespace {

// True when both open files hold the same bytes from their start to their end.
bool SameBytes(platform::OpenFile& a, platform::OpenFile& b)
{
    if (a.Size() != b.Size())
        return false;
    std::vector<char> bufferA(65536), bufferB(65536);
    for (;;) {
        const long na = a.Read(bufferA.data(), bufferA.size());
        const long nb = b.Read(bufferB.data(), bufferB.size());
        if (na < 0 || nb < 0 || na != nb)
            return false;
        if (na == 0)
            return true;
        if (std::memcmp(bufferA.data(), bufferB.data(), static_cast<std::size_t>(na)) != 0)
            return false;
    }
}

bool StillAsOpened(const platform::OpenFile& file, const platform::FileFacts& opened)
{
    platform::FileFacts now;
    return file.Facts(now) && platform::Unchanged(opened, now);
}

}  // namespace

CopyCheck::CopyCheck(const RecordedFile& kept) : m_kept(kept)
{
}

RemovalResult CopyCheck::RemoveCopy(const RecordedFile& copy) const
{
    const ReachedFile other(copy);
    if (!other.AsRecorded())
        return other.State();
    // The same file under a second name is no copy: removing it would free
    // nothing, and the user keeps one file.
    if (copy.identity.facts.id == m_kept.File().identity.facts.id)
        return {Removal::NotACopy, _("it is the file to keep under another name")};
    platform::OpenFile keptBytes, copyBytes;
    platform::FileFacts keptOpened, copyOpened;
    if (!m_kept.OpenForReading(keptBytes, keptOpened))
        return {Removal::NotACopy, _("the file to keep could not be read again")};
    if (!other.OpenForReading(copyBytes, copyOpened))
        return {Removal::Changed, _("it could not be read again")};
    if (!SameBytes(keptBytes, copyBytes))
        return {Removal::NotACopy, _("its bytes differ from those of the file to keep")};
    // Bytes count only if neither file changed while they were read; a
    // writer that put the times back still moves the change time.
    if (!StillAsOpened(keptBytes, keptOpened))
        return {Removal::NotACopy, _("the file to keep changed while it was read")};
    if (!StillAsOpened(copyBytes, copyOpened))
        return {Removal::Changed, _("it changed while it was read")};
    return other.Remove();
}
