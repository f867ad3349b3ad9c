#include "platform/OpenFileLimit.h"

#include <sys/resource.h>

#include <cerrno>
#include <mutex>

namespace platform {

std::size_t RaiseOpenFileLimit()
{
    static std::once_flag raised;
    static std::size_t limit = 1024;
    std::call_once(raised, [] {
        rlimit files;
        if (getrlimit(RLIMIT_NOFILE, &files) != 0)
            return;
        if (files.rlim_cur < files.rlim_max) {
            rlimit wanted = files;
            wanted.rlim_cur = files.rlim_max;
            if (setrlimit(RLIMIT_NOFILE, &wanted) == 0)
                files = wanted;
        }
        limit = files.rlim_cur == RLIM_INFINITY ? static_cast<std::size_t>(1) << 20
                                                : static_cast<std::size_t>(files.rlim_cur);
    });
    return limit;
}

bool LastFailureWasNoRoom()
{
    return errno == EMFILE || errno == ENFILE;
}

}  // namespace platform
