// The program's pictures: the nine read from its data folder (tools, logo,
// the details panel's blank) and the two compiled in. GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>

class wxString;

// `name` exactly (case-sensitive) one of the program's own picture names
// ("toolbarico/start.png", "samefoldlogo.png"...), read as PNG from the data
// folder; the null bitmap for any other name, and a bitmap that is not IsOk()
// when the file is missing, with no message (the loader would report it to
// the default log target, which shows a box).
wxBitmap LoadProgramPicture(const wxString& name);
// 32x32 blank page with a folded corner, for file types without an icon.
wxBitmap GenericDocumentBitmap();
// 16x16 window icon.
wxIcon WindowIcon();
