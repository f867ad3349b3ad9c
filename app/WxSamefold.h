// The application object: start-up and the main window.
#pragma once

#include <wx/app.h>

// Restores the program's main window and brings it to the front; what the
// running copy does when the user starts another. Main thread.
void BringTopWindowForward();

class WxSamefold : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
    // A store error during start-up ends the program with status -1; this
    // says why on the terminal, without a box.
    void OnUnhandledException() override;

private:
    wxDECLARE_CLASS(WxSamefold);
    wxDECLARE_EVENT_TABLE();
};
