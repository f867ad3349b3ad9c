// Runs one search of a folder from the real main window, as a user would, and
// measures how well the window keeps up:
//   samefold-window-bench DIR
// prints
//   start_to_result=S last_status_change=C longest_stall_ms=M longest_stall_at=T
//   stalls_over_100ms=K ticks=N tree_items=I peak_before_kb=B peak_kb=P
// on one line. A stall is a time the event loop went without running a
// 10 ms probe timer beyond its period, between Start and the "Result" box;
// T says when the longest began, in seconds after Start. I counts the
// tree's items when the box shows; B is the process's peak memory before
// the search began (the window alone), P its peak at the end. Needs a
// display (run it under xvfb-run).
#include "common/Identifiers.h"
#include "dialogs/SelectDisksDialog.h"
#include "mainwindow/WindowsSamefold.h"
#include "platform/Paths.h"
#include "platform/PeakMemory.h"

#include <wx/app.h>
#include <wx/checklst.h>
#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/statusbr.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kProbeMilliseconds = 10;

class BenchApp : public wxApp, public wxModalDialogHook {
public:
    bool OnInit() override
    {
        if (argc != 2) {
            std::fprintf(stderr, "usage: samefold-window-bench DIR\n");
            return false;
        }
        wxString root = argv[1];
        while (root.length() > 1 && root.EndsWith("/"))
            root.RemoveLast();
        if (!wxDirExists(root)) {
            std::fprintf(stderr, "not a folder: %s\n", static_cast<const char*>(root.utf8_str()));
            return false;
        }
        m_programDir = wxFileName::CreateTempFileName("samefold-window-bench");
        wxRemoveFile(m_programDir);
        wxMkdir(m_programDir);
        platform::Volume volume;
        volume.name = root + platform::PathSeparator();
        volume.displayName = root;
        volume.usable = true;
        WindowsSamefold::SetProgramDirectory(m_programDir);
        wxLog::SetActiveTarget(new wxLogStderr);

        m_window = new WindowsSamefold(nullptr, wxID_ANY, "Samefold", wxDefaultPosition, wxSize(1000, 700),
                                       wxDEFAULT_FRAME_STYLE,
                                       [volume] { return std::vector<platform::Volume>{volume}; });
        m_window->Show(true);
        Register();
        m_probe.Bind(wxEVT_TIMER, &BenchApp::OnProbe, this);
        CallAfter([this] {
            wxCommandEvent start(wxEVT_MENU, ID_START_SEARCH);
            m_window->GetEventHandler()->ProcessEvent(start);
        });
        return true;
    }

    int OnExit() override
    {
        Unregister();
        wxFileName::Rmdir(m_programDir, wxPATH_RMDIR_RECURSIVE);
        return wxApp::OnExit();
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* disks = dynamic_cast<SelectDisksDialog*>(dialog)) {
            auto* list = wxDynamicCast(disks->FindWindow(ID_LISTBOX_VOLUMES), wxCheckListBox);
            for (unsigned i = 0; i < list->GetCount(); ++i)
                list->Check(i, true);
            wxCommandEvent press(wxEVT_BUTTON, ID_BUTTON_START);
            press.SetEventObject(disks->FindWindow(ID_BUTTON_START));
            m_peakBefore = platform::PeakMemoryKilobytes();
            disks->ProcessWindowEvent(press);
            m_watch.Start();
            m_lastTick = 0;
            m_probe.Start(kProbeMilliseconds);
            return wxID_OK;
        }
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (box && box->GetTitle() == "Result") {
            const long elapsed = m_watch.Time();
            m_probe.Stop();
            std::printf("%s\n", static_cast<const char*>(box->GetMessage().utf8_str()));
            auto* tree = wxDynamicCast(m_window->FindWindow(ID_TREECTRL), wxTreeCtrl);
            std::printf("start_to_result=%.3f last_status_change=%.3f longest_stall_ms=%ld longest_stall_at=%.3f "
                        "stalls_over_100ms=%ld ticks=%ld tree_items=%u peak_before_kb=%llu peak_kb=%llu\n",
                        elapsed / 1000.0, m_lastStatusChange / 1000.0, m_longestStall, m_longestStallAt / 1000.0,
                        m_longStalls, m_ticks, tree ? static_cast<unsigned>(tree->GetCount()) : 0u,
                        static_cast<unsigned long long>(m_peakBefore),
                        static_cast<unsigned long long>(platform::PeakMemoryKilobytes()));
            std::fflush(stdout);
            CallAfter([this] { m_window->Close(true); });
            return wxID_OK;
        }
        std::fprintf(stderr, "unexpected box: %s\n", static_cast<const char*>(dialog->GetTitle().utf8_str()));
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

private:
    void OnProbe(wxTimerEvent&)
    {
        const long now = m_watch.Time();
        const long stall = now - m_lastTick - kProbeMilliseconds;
        if (stall > m_longestStall) {
            m_longestStall = stall;
            m_longestStallAt = m_lastTick;
        }
        if (stall > 100)
            ++m_longStalls;
        m_lastTick = now;
        ++m_ticks;
        const wxString status = m_window->GetStatusBar()->GetStatusText(0);
        if (status != m_lastStatus) {
            m_lastStatus = status;
            m_lastStatusChange = now;
        }
    }

    wxString m_programDir;
    WindowsSamefold* m_window = nullptr;
    wxTimer m_probe;
    wxStopWatch m_watch;
    long m_lastTick = 0;
    long m_longestStall = 0;
    long m_longestStallAt = 0;
    long m_longStalls = 0;
    std::uint64_t m_peakBefore = 0;
    long m_ticks = 0;
    // When the status text last moved: about when the search itself ended,
    // so the rest of the time to the report is the window catching up.
    wxString m_lastStatus;
    long m_lastStatusChange = 0;
};

}  // namespace

wxIMPLEMENT_APP(BenchApp);
