#include "platform/Removal.h"

#include "platform/Paths.h"
#include "platform/linux/HeldPlace.h"
#include "platform/linux/Statx.h"

#include <wx/intl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

wxString SystemWords(int error)
{
    return wxString::FromUTF8(std::strerror(error));
}

// Opens one component of a path below `dirFd`. With O_PATH, O_NOFOLLOW
// would hand back the link itself rather than fail, so what was opened is
// looked at: only a folder counts.
int OpenComponent(int dirFd, const std::string& name, RecordedPlace::Reach& failure)
{
    const int fd = openat(dirFd, name.c_str(), kFolderFlags);
    if (fd < 0) {
        failure = errno == ENOENT                      ? RecordedPlace::Reach::Gone
                  : errno == ELOOP || errno == ENOTDIR ? RecordedPlace::Reach::FolderChanged
                                                       : RecordedPlace::Reach::Refused;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        close(fd);
        failure = RecordedPlace::Reach::FolderChanged;
        return -1;
    }
    return fd;
}

}  // namespace

RecordedPlace::RecordedPlace() = default;
RecordedPlace::~RecordedPlace() = default;

RecordedPlace::Reach RecordedPlace::Open(const wxString& path, const FileId& folder)
{
    m_held.reset();
    m_why.clear();
    const std::string bytes = PathBytes(path);
    const std::size_t slash = bytes.rfind('/');
    // Only whole paths as the walk makes them: absolute, with a name, and no
    // step that could climb out of a folder.
    if (bytes.empty() || bytes[0] != '/' || slash == std::string::npos || slash + 1 == bytes.size()) {
        m_why = _("The path is not a whole path to a file.");
        return Reach::Refused;
    }
    // One folder at a time from the root, so that no link anywhere in the
    // path is followed and no length limit applies.
    int dirFd = open("/", kFolderFlags);
    if (dirFd < 0) {
        m_why = SystemWords(errno);
        return Reach::Refused;
    }
    std::size_t start = 1;
    while (start < slash) {
        const std::size_t end = bytes.find('/', start);
        const std::string name = bytes.substr(start, end - start);
        start = end + 1;
        if (name.empty())
            continue;
        if (name == "." || name == "..") {
            close(dirFd);
            m_why = _("The path is not a whole path to a file.");
            return Reach::Refused;
        }
        Reach failure = Reach::Refused;
        const int next = OpenComponent(dirFd, name, failure);
        const int error = errno;
        close(dirFd);
        if (next < 0) {
            m_why = SystemWords(error);
            return failure;
        }
        dirFd = next;
    }
    struct stat st;
    if (fstat(dirFd, &st) != 0) {
        m_why = SystemWords(errno);
        close(dirFd);
        return Reach::Refused;
    }
    const FileId held{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    if (!(folder == FileId()) && !(held == folder)) {
        close(dirFd);
        return Reach::FolderChanged;
    }
    const std::string name = bytes.substr(slash + 1);
    if (name == "." || name == "..") {
        close(dirFd);
        m_why = _("The path is not a whole path to a file.");
        return Reach::Refused;
    }
    m_held = std::make_unique<Held>(dirFd, bytes.substr(0, slash), name);
    return Reach::Held;
}

RecordedPlace::Look RecordedPlace::LookAt(FileFacts& now) const
{
    if (!m_held)
        return Look::Refused;
    struct statx stx;
    if (statx(static_cast<int>(m_held->folder.Handle()), m_held->name.c_str(),
              AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kFactsMask, &stx) != 0)
        return errno == ENOENT ? Look::Gone : Look::Refused;
    if (!S_ISREG(stx.stx_mode))
        return Look::NotRegular;
    FillFacts(stx, now);
    return Look::Regular;
}

bool RecordedPlace::OpenForReading(OpenFile& file, FileFacts& facts) const
{
    return m_held && file.OpenIn(m_held->folder, m_held->name) && file.Facts(facts);
}

RecordedPlace::Removed RecordedPlace::Remove(const FileFacts& expected, wxString& why) const
{
    FileFacts now;
    switch (LookAt(now)) {
    case Look::Gone:
        return Removed::Gone;
    case Look::NotRegular:
        return Removed::Changed;
    case Look::Refused:
        why = SystemWords(errno);
        return Removed::Refused;
    case Look::Regular:
        break;
    }
    if (!SameRecordedFile(expected, now))
        return Removed::Changed;
    // Between the look and the unlink only the held folder's own entries can
    // change, which takes the right to write that very folder.
    if (unlinkat(static_cast<int>(m_held->folder.Handle()), m_held->name.c_str(), 0) != 0) {
        if (errno == ENOENT)
            return Removed::Gone;
        why = SystemWords(errno);
        return Removed::Refused;
    }
    return Removed::Yes;
}

}  // namespace platform
