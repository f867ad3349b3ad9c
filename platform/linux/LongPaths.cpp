/*
 * Tries the path whole first, and only when an absolute path is refused as too long walks down it,
 * holding one folder descriptor between steps and leaving errno for the caller.
 */
#include "platform/linux/LongPaths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace platform {

int OpenAnyLength(const std::string& path, int flags)
{
    const int fd = open(path.c_str(), flags);
    if (fd >= 0 || errno != ENAMETOOLONG || path.empty() || path[0] != '/')
        return fd;
    constexpr std::size_t kStretch = PATH_MAX - 1;
    int dirFd = -1;
    std::size_t start = 0;
    for (;;) {
        const bool last = path.size() - start <= kStretch;
        std::size_t end = path.size();
        if (!last) {
            // Cuts at the last slash within reach; a single name longer than a stretch leaves none
            // and fails with ENAMETOOLONG.
            end = path.rfind('/', start + kStretch);
            if (end == std::string::npos || end <= start) {
                if (dirFd >= 0)
                    close(dirFd);
                errno = ENAMETOOLONG;
                return -1;
            }
        }
        std::string stretch = path.substr(start, end - start);
        if (stretch.empty())
            stretch = "/";
        const int next = openat(dirFd >= 0 ? dirFd : AT_FDCWD, stretch.c_str(),
                                last ? flags : O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Saved because the close below may overwrite the errno that the caller reads.
        const int error = errno;
        if (dirFd >= 0)
            close(dirFd);
        if (last || next < 0) {
            errno = error;
            return next;
        }
        dirFd = next;
        start = end + 1;
    }
}

}  // namespace platform
