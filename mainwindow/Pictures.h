// The two pictures compiled into the program.
#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>

// 32x32 blank page with a folded corner, for file types without an icon.
wxBitmap GenericDocumentBitmap();
// 16x16 window icon.
wxIcon WindowIcon();
