#pragma once

#include <functional>

namespace platform {

// Runs `function` on the calling thread when that thread ends, after
// everything else that runs on it, the toolkit's thread code and its freeing
// of its per-thread values included. One function per thread; for threads
// the program starts (the main thread ends with the process).
void RunAtThreadEnd(std::function<void()> function);

// Lowers the priority of the calling thread a little, so that a search that
// keeps every core busy still leaves the window the time it needs to answer
// the user. It changes nothing when the machine has nothing else to do.
void YieldToTheWindow();

}  // namespace platform
