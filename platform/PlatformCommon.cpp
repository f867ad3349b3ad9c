// The parts of the platform layer that are written once, over the rest of it.
#include "platform/Platform.h"
#include "platform/Md5.h"

#include <wx/datetime.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

wxString JoinPath(const wxString& directory, const wxString& name)
{
    const wxString separator = PathSeparator();
    // A root given with its separator ("/", "C:\\") takes no second one; the
    // Linux root given as the empty string still yields "/name".
    if (directory.EndsWith(separator))
        return directory + name;
    // The name is appended as it stands: "/home" and "a" give "/home/a".
    return directory + separator + name;
}

wxString FormatCreated(std::int64_t seconds)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const wxDateTime time(static_cast<time_t>(seconds));
    if (!time.IsValid())
        return "...";
    // Month numbers here start at 0 for January, so `local.mon` indexes `months` directly; a
    // locale-driven month format would not keep the names English.
    const wxDateTime::Tm local = time.GetTm(wxDateTime::Local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%s-%02d %02d:%02d:%02d", local.year, months[local.mon], local.mday,
                  local.hour, local.min, local.sec);
    return wxString::FromAscii(text);
}

// Sets only the description. The callers have already closed the old file and stored the new
// descriptor, and that close left `m_atStart` true.
void OpenFile::Adopt(const FileFacts& facts)
{
    m_size = facts.size;
    m_id = facts.id;
    m_links = facts.links;
    m_hasCreated = facts.hasCreated;
    m_created = facts.created;
}

void OpenFile::TakeFrom(OpenFile& other)
{
    // Closing first keeps the old descriptor from leaking. `other` must be a different object, or
    // this would close the very file being handed over.
    Close();
    m_fd = other.m_fd;
    m_size = other.m_size;
    m_id = other.m_id;
    m_created = other.m_created;
    m_hasCreated = other.m_hasCreated;
    m_links = other.m_links;
    // The read position travels with the descriptor, so this flag must too; otherwise Rewind could
    // skip a seek it needs.
    m_atStart = other.m_atStart;
    // Without this, both destructors would close the same descriptor.
    other.m_fd = -1;
}

bool SameContent(const wxString& first, const wxString& second)
{
    OpenFile a, b;
    if (!a.Open(PathBytes(first)) || !b.Open(PathBytes(second)) || a.Size() != b.Size())
        return false;
    std::vector<char> bufferA(65536), bufferB(65536);
    for (;;) {
        const long na = a.Read(bufferA.data(), bufferA.size());
        const long nb = b.Read(bufferB.data(), bufferB.size());
        // Read comes up short only at the end of a file, so unequal counts mean unequal lengths.
        // Files of 70000 bytes take rounds of 65536, 4464 and 0. A read error also gives false.
        if (na < 0 || nb < 0 || na != nb)
            return false;
        if (na == 0)
            return true;
        if (std::memcmp(bufferA.data(), bufferB.data(), static_cast<std::size_t>(na)) != 0)
            return false;
    }
}

void ReadHeadsOneByOne(HeadRead* reads, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        HeadRead& read = reads[i];
        // Declared inside the loop, so each file is closed before the next is opened.
        OpenFile file;
        const bool opened = read.folder ? file.OpenExamined(*read.folder, *read.name, read.facts)
                                        : file.OpenExpecting(*read.name, read.facts.size);
        read.result = opened ? file.ReadOnce(read.buffer, read.size) : -1;
    }
}

}  // namespace platform

wxString Md5::FinishHex()
{
    unsigned char digest[16];
    Finish(digest);
    return Hex(digest);
}

wxString Md5::Hex(const unsigned char digest[16])
{
    static const char digits[] = "0123456789abcdef";
    char text[33];
    for (int i = 0; i < 16; ++i) {
        // High half first: 0xa7 becomes "a7", and byte 15 fills places 30 and 31.
        text[2 * i] = digits[digest[i] >> 4];
        text[2 * i + 1] = digits[digest[i] & 0x0f];
    }
    text[32] = '\0';
    return wxString::FromAscii(text);
}
