#include "platform/OpenFileLimit.h"

#include <sys/resource.h>

#include <cerrno>

namespace platform {

std::size_t RaiseOpenFileLimit()
{
    // Read anew for every search: the limit may have been lowered since the
    // last one (by prlimit, or in a child process), and a search that counts
    // on descriptors it cannot have finds its files unopenable.
    rlimit files;
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return 1024;
    if (files.rlim_cur < files.rlim_max) {
        rlimit wanted = files;
        wanted.rlim_cur = files.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &wanted) == 0)
            files = wanted;
    }
    return files.rlim_cur == RLIM_INFINITY ? static_cast<std::size_t>(1) << 20 : static_cast<std::size_t>(files.rlim_cur);
}

bool LastFailureWasNoRoom()
{
    return errno == EMFILE || errno == ENFILE;
}

}  // namespace platform
