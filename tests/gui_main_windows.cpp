// Runs the window tests of the Windows build inside a real application
// object, under Wine and Xvfb. The Linux main also registers a fake
// application for Open File through the desktop's files, which Windows keeps
// in its registry instead; the tests that need it stay on Linux.
#include "GuiTestSupport.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/modalhook.h>

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override
    {
        wxImage::AddHandler(new wxPNGHandler);
        wxImage::AddHandler(new wxXPMHandler);
        return true;
    }
};

// Catches any modal dialog shown outside an expectation of a test.
class FailingHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override
    {
        ADD_FAILURE() << "unexpected modal dialog: " << dialog->GetTitle().ToStdString();
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 1;
    // An assertion would open a box and hang under Xvfb.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                          const wxString& msg) {
        ADD_FAILURE() << "wx assertion " << cond.ToStdString() << " " << msg.ToStdString() << " in "
                      << func.ToStdString() << " at " << file.ToStdString() << ":" << line;
    });
    FailingHook fallback;
    fallback.Register();
    const int result = RUN_ALL_TESTS();
    fallback.Unregister();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
