// The application object: start-up and the main window.
#pragma once

#include <wx/app.h>

class WxSamefold : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;

private:
    wxDECLARE_CLASS(WxSamefold);
    wxDECLARE_EVENT_TABLE();
};
