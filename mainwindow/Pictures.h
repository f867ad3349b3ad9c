// The program's pictures: the nine read from its data folder (tools, logo,
// the details panel's blank) and the compiled-in ones. Sharp at every scale:
// each is a bitmap bundle of a rendering at its size in device-independent
// pixels and at twice it (the tools at one and a half times too), from which the toolkit takes or scales the one
// a screen's scale needs (Windows' 150%, GTK's GDK_SCALE=2). GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/icon.h>

class wxString;

// `name` exactly (case-sensitive) one of the program's own picture names
// ("toolbarico/start.png", "samefoldlogo.png"...), read as PNG from the data
// folder; the null bitmap for any other name, and a bitmap that is not IsOk()
// when the file is missing, with no message (the loader would report it to
// the default log target, which shows a box).
wxBitmap LoadProgramPicture(const wxString& name);
// The same picture with its renderings at one and a half times and twice
// the size (NAME@1.5x.png, NAME@2x.png beside it) where there are; not
// IsOk() where LoadProgramPicture's is not.
wxBitmapBundle LoadProgramBundle(const wxString& name);
// 32x32 blank page with a folded corner, for file types without an icon.
wxBitmap GenericDocumentBitmap();
// The same, 32x32 device-independent pixels, with its 64x64 rendering.
wxBitmapBundle GenericDocumentBundle();
// 16x16 window icon.
wxIcon WindowIcon();
