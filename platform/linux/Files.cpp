#include "platform/Files.h"

#include "platform/linux/LongPaths.h"
#include "platform/linux/Statx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace platform {

void FillFacts(const struct statx& stx, FileFacts& facts)
{
    facts.size = stx.stx_size;
    facts.id.device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    facts.id.inode = stx.stx_ino;
    facts.links = stx.stx_nlink;
    facts.hasCreated = true;
    if (stx.stx_mask & STATX_BTIME)
        facts.created = stx.stx_btime.tv_sec;
    else if (stx.stx_mask & STATX_CTIME)
        facts.created = stx.stx_ctime.tv_sec;
    else
        facts.hasCreated = false;
    facts.modified = stx.stx_mtime.tv_sec * 1000000000LL + stx.stx_mtime.tv_nsec;
    facts.changed = stx.stx_ctime.tv_sec * 1000000000LL + stx.stx_ctime.tv_nsec;
    facts.born = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime.tv_sec * 1000000000LL + stx.stx_btime.tv_nsec : 0;
}

namespace {

// O_NONBLOCK: a FIFO put in place of a listed file must not hang the search;
// the type check then turns it away. On a regular file the flag changes nothing.
constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

constexpr int kExamineFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;

bool InGroup(gid_t group)
{
    // The supplementary groups of a process do not change while it runs.
    static const std::vector<gid_t> groups = [] {
        std::vector<gid_t> list(static_cast<std::size_t>(std::max(0, getgroups(0, nullptr))));
        const int count = getgroups(static_cast<int>(list.size()), list.data());
        list.resize(static_cast<std::size_t>(std::max(0, count)));
        return list;
    }();
    return group == getegid() || std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Whether open() would grant reading, decided from the mode bits as the
// kernel does when no access list is involved. Only a "no" is confirmed
// with the kernel, since an access list may grant more than the bits say;
// one that denies more is met later, when the file fails to open, and the
// search then treats it as unreadable.
bool MayRead(int dirFd, const char* name, const struct statx& stx)
{
    if (stx.stx_mode & S_IROTH)
        return true;
    const uid_t user = geteuid();
    const bool allowed = user == 0 || (stx.stx_uid == user   ? (stx.stx_mode & S_IRUSR) != 0
                                       : InGroup(stx.stx_gid) ? (stx.stx_mode & S_IRGRP) != 0
                                                              : false);
    return allowed || faccessat(dirFd, name, R_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

// The verdict of ExamineIn on what statx said of `name`.
bool Examined(int dirFd, const char* name, const struct statx& stx, FileFacts& facts)
{
    if (!S_ISREG(stx.stx_mode) || !MayRead(dirFd, name, stx)) {
        errno = S_ISREG(stx.stx_mode) ? EACCES : EINVAL;
        return false;
    }
    FillFacts(stx, facts);
    facts.mountRoot = (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    return true;
}

// The size of an open file, when it is a regular one; otherwise `fd` is
// closed and -1 comes back.
int RegularOnly(int fd, std::uint64_t& size)
{
    if (fd < 0)
        return -1;
    struct statx stx;
    if (statx(fd, "", AT_EMPTY_PATH, kFactsMask, &stx) != 0 || !S_ISREG(stx.stx_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    size = stx.stx_size;
    return fd;
}

}  // namespace

bool ExamineIn(const Folder& folder, const std::string& name, FileFacts& facts)
{
    const int dirFd = static_cast<int>(folder.Handle());
    struct statx stx;
    if (dirFd < 0 || statx(dirFd, name.c_str(), kExamineFlags, kFactsMask, &stx) != 0)
        return false;
    return Examined(dirFd, name.c_str(), stx, facts);
}

// ---------------------------------------------------------------------------

OpenFile::~OpenFile()
{
    Close();
}

void OpenFile::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_atStart = true;
}

bool OpenFile::Open(const std::string& path)
{
    Close();
    std::uint64_t size = 0;
    const int fd = RegularOnly(OpenAnyLength(path, kOpenFlags), size);
    if (fd < 0)
        return false;
    Hold(fd, size);
    return true;
}

bool OpenFile::OpenExamined(const Folder& folder, const std::string& name, const FileFacts& facts)
{
    Close();
    const int fd = folder.Handle() >= 0 ? openat(static_cast<int>(folder.Handle()), name.c_str(), kOpenFlags) : -1;
    if (fd < 0)
        return false;
    Hold(fd, facts.size);
    return true;
}

bool OpenFile::OpenIn(const Folder& folder, const std::string& name)
{
    Close();
    std::uint64_t size = 0;
    const int fd = folder.Handle() >= 0
                       ? RegularOnly(openat(static_cast<int>(folder.Handle()), name.c_str(), kOpenFlags), size)
                       : -1;
    if (fd < 0)
        return false;
    Hold(fd, size);
    return true;
}

bool OpenFile::OpenExpecting(const std::string& path, std::uint64_t size)
{
    Close();
    const int fd = OpenAnyLength(path, kOpenFlags);
    if (fd < 0)
        return false;
    Hold(fd, size);
    return true;
}

long OpenFile::ReadOnce(void* buffer, std::size_t size)
{
    m_atStart = false;
    for (;;) {
        const ssize_t n = read(m_fd, buffer, size);
        if (n >= 0 || errno != EINTR)
            return static_cast<long>(n);
    }
}

long OpenFile::Read(void* buffer, std::size_t size)
{
    m_atStart = false;
    std::size_t total = 0;
    char* out = static_cast<char*>(buffer);
    while (total < size) {
        const ssize_t n = read(m_fd, out + total, size - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        total += static_cast<std::size_t>(n);
    }
    return static_cast<long>(total);
}

bool OpenFile::Facts(FileFacts& facts) const
{
    struct statx stx;
    if (m_fd < 0 || statx(m_fd, "", AT_EMPTY_PATH, kFactsMask, &stx) != 0)
        return false;
    FillFacts(stx, facts);
    return true;
}

bool OpenFile::Rewind()
{
    if (m_fd >= 0 && m_atStart)
        return true;
    m_atStart = true;
    return m_fd >= 0 && lseek(m_fd, 0, SEEK_SET) == 0;
}

}  // namespace platform
