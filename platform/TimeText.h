#pragma once

#include <wx/string.h>

#include <cstdint>

namespace platform {

// "%Y-%b-%d %H:%M:%S" in local time with English month names, whatever the
// user's locale.
wxString FormatCreated(std::int64_t seconds);

}  // namespace platform
