/*
 * Blocks the caller until a modal message is answered.
 */
#include "mainwindow/ShowBox.h"

#include "results/BoxText.h"

#include <wx/msgdlg.h>

int ShowBox(const wxString& text, const wxString& caption, long style)
{
    // Only the text is made breakable; the caption passes unchanged.
    wxMessageDialog box(nullptr, BreakablePaths(text), caption, style);
    return box.ShowModal();
}
