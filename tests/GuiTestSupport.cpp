#include "GuiTestSupport.h"

#include "platform/Paths.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <filesystem>

bool PumpUntil(const std::function<bool()>& done, int milliseconds)
{
    wxStopWatch watch;
    for (;;) {
        // Looked at first: a condition already met must not let more of the
        // program run, such as a box that the caller does not expect yet.
        if (done())
            return true;
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        wxLog::FlushActive();
        if (watch.Time() > milliseconds)
            return done();
        wxMilliSleep(2);
    }
}

void Pump(int milliseconds)
{
    PumpUntil([] { return false; }, milliseconds);
}

void CopyProgramData(const wxString& to)
{
    namespace fs = std::filesystem;
    const fs::path from(SAMEFOLD_DATA_DIR);
    const fs::path target(to.ToStdString());
    fs::copy(from / "toolbarico", target / "toolbarico", fs::copy_options::recursive);
    fs::copy(from / "htfile", target / "htfile", fs::copy_options::recursive);
    fs::copy(from / "samefoldlogo.png", target / "samefoldlogo.png");
    fs::copy(from / "samefoldlogo@2x.png", target / "samefoldlogo@2x.png");
}

namespace {

class TestApp : public wxApp {
public:
    // As the program's own application object starts.
    bool OnInit() override
    {
        platform::MatchToolkitFileNames();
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

int RunWindowTests(int argc, char** argv, KnownAssertion known)
{
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 1;
    // An assertion would open a box and hang under Xvfb.
    static KnownAssertion s_known;
    s_known = std::move(known);
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                          const wxString& msg) {
        if (s_known && s_known(file, cond))
            return;
        ADD_FAILURE() << "wx assertion " << cond.ToStdString() << " " << msg.ToStdString() << " in "
                      << func.ToStdString() << " at " << file.ToStdString() << ":" << line;
    });
    FailingHook fallback;
    fallback.Register();
    int result = 0;
    {
        // The tests pump through wxApp::Yield, as the program's main loop
        // would run. Without an active loop, wxMSW's Yield dispatches no
        // posted message: the first one (the WM_SIZE a frame posts itself
        // when its status bar is made) stays at the head of the queue, and
        // WM_TIMER, which comes only when no message is posted, never
        // arrives, so no wxTimer fires. The loop is made active, never run.
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        result = RUN_ALL_TESTS();
    }
    fallback.Unregister();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
