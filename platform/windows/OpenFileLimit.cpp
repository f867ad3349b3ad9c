#include "platform/OpenFileLimit.h"

#include <windows.h>

namespace platform {

std::size_t RaiseOpenFileLimit()
{
    // Handles have no per-process limit worth the name.
    return static_cast<std::size_t>(1) << 20;
}

bool LastFailureWasNoRoom()
{
    return GetLastError() == ERROR_TOO_MANY_OPEN_FILES;
}

}  // namespace platform
