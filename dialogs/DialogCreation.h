// How every dialog of the program makes its window: events stay inside the
// dialog, the controls are built, and the dialog opens at the size its sizer
// needs (never smaller), centred on the screen.
#pragma once

#include <wx/dialog.h>
#include <wx/sizer.h>

template <class Dialog>
bool CreateDialogWindow(Dialog* dialog, wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                        const wxSize& size, long style)
{
    dialog->SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    dialog->wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    dialog->CreateControls();
    if (dialog->GetSizer())
        dialog->GetSizer()->SetSizeHints(dialog);
    dialog->Centre(wxBOTH);
    return true;
}
