// How many files the process may hold open at once.
#pragma once

#include <cstddef>

namespace platform {

// Raises the limit on open files as far as the system lets this process
// (the soft limit to the hard one on Linux) and gives it, as it is now.
std::size_t RaiseOpenFileLimit();

// True when the last failure to open a file or folder on this thread was
// for want of room for one more open file, which a later try may find.
bool LastFailureWasNoRoom();

}  // namespace platform
