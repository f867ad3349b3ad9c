#include "platform/Threads.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

// A thread's C++ thread-local objects are destroyed as its very last step,
// after the function it was started with has returned or unwound.
struct ThreadEndFunction {
    std::function<void()> function;
    ~ThreadEndFunction()
    {
        if (function)
            function();
    }
};
thread_local ThreadEndFunction t_threadEnd;

}  // namespace

void YieldToTheWindow()
{
    // On Linux a nice value belongs to the thread named by its id.
    const id_t self = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        setpriority(PRIO_PROCESS, self, std::min(nice + 3, 19));
}

void RunAtThreadEnd(std::function<void()> function)
{
    t_threadEnd.function = std::move(function);
}

}  // namespace platform
