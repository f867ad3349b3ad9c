// The program's message boxes, made in one place so that every one of them
// can wrap a long path. GUI thread.
#pragma once

#include <wx/string.h>

// Shows `text` in a modal message box with no parent, `style` as
// wxMessageDialog takes it, and returns the button pressed. The text is
// shown through BreakablePaths: GTK's box wraps only where a line may break,
// and a path with long folder names would otherwise make it wider than the
// screen.
int ShowBox(const wxString& text, const wxString& caption, long style);
