// Counts and byte sizes as the window shows them: English digit grouping, as
// the rest of the program's texts are English, and decimal units (1 kB =
// 1000 bytes) with one decimal, the way the file managers of Linux desktops
// show sizes. No display needed.
#pragma once

#include <wx/string.h>

#include <cstdint>

// "4,312".
wxString CountText(std::uint64_t count);

// "1 byte", "999 bytes", "1.0 kB", "1.3 GB": rounded half up to one decimal
// of the largest unit that keeps the number below 1000.
wxString SizeText(std::uint64_t bytes);
