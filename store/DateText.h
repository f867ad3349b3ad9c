// The text the store keeps in CREATED for a file's creation time.
#pragma once

#include <wx/string.h>

#include <cstdint>

// "%Y-%b-%d %H:%M:%S" in local time with English month names, whatever the
// user's locale; "..." for a time the calendar cannot show.
wxString DateText(std::int64_t seconds);
