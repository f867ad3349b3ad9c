// How far along a running search is: the status bar's second field, the gauge
// in its third field and the taskbar button. GUI thread only. The window reads
// the search's counters on its own timer instead of being told of each file,
// so the search pays for nothing but the counters.
#include "mainwindow/WindowsSamefold.h"

#include "mainwindow/FittedStatusBar.h"
#include "mainwindow/SearchSession.h"
#include "mainwindow/TaskbarProgress.h"
#include "results/SizeText.h"

#include <wx/gauge.h>
#include <wx/intl.h>

#include <algorithm>
#include <cmath>

namespace {

// A few readings a second: enough to see it move, too few to cost anything.
constexpr int kReadingMilliseconds = 250;
constexpr int kGaugeRange = 1000;

// "41,200 of 151,328 files" once the total is known, else "41,200 files".
wxString FilesText(const SearchProgress& progress)
{
    if (progress.TotalKnown()) {
        const std::uint64_t total = progress.TotalFiles();
        return wxString::Format(wxPLURAL("%s of %s file", "%s of %s files", total),
                                CountText(std::min(progress.filesRecorded, total)), CountText(total));
    }
    const std::uint64_t seen = progress.FilesSeen();
    return wxString::Format(wxPLURAL("%s file", "%s files", seen), CountText(seen));
}

// Rounded the coarser the longer it is, so that the text does not flicker
// with every reading.
wxString TimeLeftText(double seconds)
{
    if (seconds < 1)
        return _("less than a second left");
    if (seconds < 10)
        return wxString::Format(_("about %d s left"), static_cast<int>(std::lround(seconds)));
    if (seconds < 57.5)
        return wxString::Format(_("about %d s left"), static_cast<int>(std::lround(seconds / 5) * 5));
    const long minutes = std::lround(seconds / 60);
    if (minutes < 60)
        return wxString::Format(_("about %ld min left"), minutes);
    const long hours = minutes / 60, rest = minutes % 60;
    if (rest == 0)
        return wxString::Format(_("about %ld h left"), hours);
    return wxString::Format(_("about %ld h %ld min left"), hours, rest);
}

}  // namespace

void WindowsSamefold::CreateProgressGauge()
{
    m_gauge = new wxGauge(m_statusBar, ID_PROGRESS_GAUGE, kGaugeRange, wxDefaultPosition, wxDefaultSize,
                          wxGA_HORIZONTAL | wxGA_SMOOTH);
    m_gauge->Hide();
    m_statusBar->PlaceInField(m_gauge, 2);
    m_taskbar.reset(new TaskbarProgress(this));
}

void WindowsSamefold::FollowSearchState(int previous, int state)
{
    if (previous == state || !m_gauge)
        return;
    switch (state) {
    case SEARCH_RUNNING:
        if (previous == SEARCH_IDLE) {
            m_timeLeft = TimeLeft();
            m_searchWatch.Start();
            m_gauge->SetValue(0);
            m_gauge->Show();
            m_progressTimer.Start(kReadingMilliseconds);
        } else if (previous == SEARCH_PAUSED) {
            m_searchWatch.Resume();
        }
        ShowProgress();
        break;
    case SEARCH_PAUSED:
        m_searchWatch.Pause();
        ShowProgress();
        break;
    case SEARCH_STOPPING:
        // Where the user stopped it stays shown until the search's end
        // takes the field over.
        if (previous == SEARCH_RUNNING)
            m_searchWatch.Pause();
        ShowProgress();
        m_progressTimer.Stop();
        break;
    case SEARCH_IDLE:
        m_progressTimer.Stop();
        m_gauge->Hide();
        m_taskbar->Clear();
        break;
    }
}

void WindowsSamefold::OnProgressTimer(wxTimerEvent&)
{
    if (!m_closing)
        ShowProgress();
}

void WindowsSamefold::ShowProgress()
{
    const std::optional<SearchProgress> progress = m_search->Progress();
    if (!progress)
        return;
    const SearchWork work = TimeLeft::WorkOf(*progress);
    wxString text;
    switch (m_searchState) {
    case SEARCH_RUNNING:
        m_timeLeft.Add(m_searchWatch.Time() / 1000.0, work);
        text = FilesText(*progress);
        if (progress->TotalKnown()) {
            if (const std::optional<double> left = m_timeLeft.Seconds())
                text += ", " + TimeLeftText(*left);
        }
        break;
    case SEARCH_PAUSED:
        text = _("Paused: ") + FilesText(*progress);
        break;
    case SEARCH_STOPPING:
        text = _("Stopped at ") + FilesText(*progress);
        break;
    default:
        return;
    }
    SetSearchStatus(text);

    if (work.total && *work.total > 0) {
        const double done = std::clamp(work.done / *work.total, 0.0, 1.0);
        m_gauge->SetValue(static_cast<int>(std::lround(done * kGaugeRange)));
        m_taskbar->ShowDone(done);
    } else {
        if (m_searchState == SEARCH_RUNNING)
            m_gauge->Pulse();
        m_taskbar->ShowUnknown();
    }
    if (m_searchState == SEARCH_PAUSED)
        m_taskbar->ShowPaused();
}
