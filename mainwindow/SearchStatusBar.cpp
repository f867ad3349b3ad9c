#include "mainwindow/SearchStatusBar.h"

#include "mainwindow/TaskbarProgress.h"
#include "results/BoxText.h"
#include "results/ResultTree.h"
#include "results/SizeText.h"

#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/intl.h>

#include <algorithm>
#include <cmath>

wxBEGIN_EVENT_TABLE(SearchStatusBar, FittedStatusBar)
    EVT_TIMER(ID_PROGRESS_TIMER, SearchStatusBar::OnTimer)
wxEND_EVENT_TABLE()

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

SearchStatusBar::SearchStatusBar(wxFrame* frame, wxWindowID id, ProgressSource progress)
    : FittedStatusBar(frame, id, wxST_SIZEGRIP | wxNO_BORDER, "statusBar"),
      m_progress(std::move(progress)),
      m_taskbar(new TaskbarProgress(frame))
{
    // The scanned path takes what the progress or the figures, as wide as
    // their text, and the gauge leave.
    SetFields({Field::Rest(), Field::Text(), Field::Fixed(FromDIP(120))});
    m_gauge = new wxGauge(this, ID_PROGRESS_GAUGE, kGaugeRange, wxDefaultPosition, wxDefaultSize,
                          wxGA_HORIZONTAL | wxGA_SMOOTH);
    m_gauge->Hide();
    PlaceInField(m_gauge, 2);
}

SearchStatusBar::~SearchStatusBar() = default;

void SearchStatusBar::SetSearchState(int state)
{
    const int previous = m_searchState;
    m_searchState = state;
    if (previous == state)
        return;
    switch (state) {
    case SEARCH_RUNNING:
        if (previous == SEARCH_IDLE) {
            // A new search has emptied the tree: the last one's figures
            // describe nothing shown any more. (A paused search that goes
            // on keeps its text.)
            SetStatusText(wxString(), 1);
            SetToolTip(wxString());
            m_timeLeft = TimeLeft();
            m_searchWatch.Start();
            m_gauge->SetValue(0);
            m_gauge->Show();
            m_timer.Start(kReadingMilliseconds);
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
        m_timer.Stop();
        break;
    case SEARCH_IDLE:
        m_timer.Stop();
        m_gauge->Hide();
        m_taskbar->Clear();
        break;
    }
}

void SearchStatusBar::StopReadings()
{
    m_timer.Stop();
}

void SearchStatusBar::ShowFigures(const CopiesFigures& figures, std::uint64_t unseen, const wxString& firstUnseen)
{
    if (m_searchState != SEARCH_IDLE)
        return;
    wxString text = wxString::Format(wxPLURAL("%s group, %s in copies", "%s groups, %s in copies", figures.groups),
                                     CountText(figures.groups), SizeText(figures.copyBytes));
    // A search that could not look at everything is not taken for complete.
    if (unseen > 0)
        text += "; " + wxString::Format(wxPLURAL("%s file or folder could not be read",
                                                 "%s files or folders could not be read", unseen),
                                        CountText(unseen));
    SetStatusText(text, 1);
    // The first of them names a path, which the tooltip must be able to wrap.
    SetToolTip(unseen > 0 ? BreakablePaths(firstUnseen) : wxString());
}

int SearchStatusBar::FiguresWidth() const
{
    return WidthToShow("9,999 groups, 99.9 GB in copies; 99 files or folders could not be read", 0);
}

void SearchStatusBar::OnTimer(wxTimerEvent&)
{
    ShowProgress();
}

void SearchStatusBar::ShowProgress()
{
    const std::optional<SearchProgress> progress = m_progress();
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
    SetStatusText(text, 1);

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
