#include "platform/Threads.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace platform {

namespace {

// The function is kept in a POSIX thread key, not in a C++ thread-local
// object: those are destroyed right after the thread's function has
// returned, but the toolkit frees its own per-thread values later still, in
// the destructors of its thread keys. Key destructors run in rounds, and a
// key whose destructor sets its value again is visited once more, after
// every other key's first round: the function waits for that second visit.
struct ThreadEnd {
    std::function<void()> function;
    bool waited = false;
};

void RunThreadEnd(void* value);

// False when the system has no key left (never seen in practice).
bool ThreadEndKey(pthread_key_t& key)
{
    static pthread_key_t made;
    static const bool ok = pthread_key_create(&made, RunThreadEnd) == 0;
    key = made;
    return ok;
}

void RunThreadEnd(void* value)
{
    std::unique_ptr<ThreadEnd> end(static_cast<ThreadEnd*>(value));
    pthread_key_t key;
    if (!end->waited && ThreadEndKey(key)) {
        end->waited = true;
        if (pthread_setspecific(key, end.get()) == 0) {
            end.release();
            return;
        }
    }
    if (end->function)
        end->function();
}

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
    pthread_key_t key;
    if (!ThreadEndKey(key)) {
        // The signal is then given at once rather than never.
        if (function)
            function();
        return;
    }
    delete static_cast<ThreadEnd*>(pthread_getspecific(key));
    auto end = std::make_unique<ThreadEnd>();
    end->function = std::move(function);
    if (pthread_setspecific(key, end.get()) == 0)
        end.release();
    else if (end->function)
        end->function();
}

}  // namespace platform
