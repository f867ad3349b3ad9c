#include "GuiTestSupport.h"

#include <wx/app.h>
#include <wx/log.h>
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
}
