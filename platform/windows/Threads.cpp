#include "platform/Threads.h"

#include <windows.h>

#include <memory>

namespace platform {

namespace {

// Threads started by the toolkit here do not run C++ thread-local
// destructors when they end; fiber-local storage with a callback does run,
// as the thread exits.
void WINAPI RunThreadEndFunction(void* value)
{
    std::unique_ptr<std::function<void()>> function(static_cast<std::function<void()>*>(value));
    if (function && *function)
        (*function)();
}

DWORD ThreadEndSlot()
{
    static const DWORD slot = FlsAlloc(RunThreadEndFunction);
    return slot;
}

}  // namespace

void YieldToTheWindow()
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

void RunAtThreadEnd(std::function<void()> function)
{
    const DWORD slot = ThreadEndSlot();
    if (slot == FLS_OUT_OF_INDEXES) {
        // Never seen in practice; the signal is then given at once rather
        // than never.
        if (function)
            function();
        return;
    }
    delete static_cast<std::function<void()>*>(FlsGetValue(slot));
    FlsSetValue(slot, new std::function<void()>(std::move(function)));
}

}  // namespace platform
