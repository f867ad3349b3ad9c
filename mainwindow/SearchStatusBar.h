// The main window's status bar and how far along a search is. Its fields:
// the path the search is at; the search's progress while it runs ("41,200 of
// 151,328 files, about 6 s left", "Paused: ...", "Stopped at ...") and, once
// no search runs, what keeping one file of each group would free; and a
// gauge. The taskbar button shows the same progress where the system has one.
//
// While a search runs the bar reads the search's counters on a timer of its
// own, a few times a second, instead of being told of each file: the search
// pays for nothing but the counters. The time left is the TimeLeft model's
// (search/TimeLeft.h), fed here with those readings and the time the search
// has run, pauses left out. GUI thread only.
#pragma once

#include "common/Identifiers.h"
#include "mainwindow/FittedStatusBar.h"
#include "search/SearchCounters.h"
#include "search/TimeLeft.h"

#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class wxFrame;
class wxGauge;
class TaskbarProgress;
struct CopiesFigures;

class SearchStatusBar : public FittedStatusBar {
public:
    // The running search's counters, or nothing once it has finished.
    using ProgressSource = std::function<std::optional<SearchProgress>()>;

    // `frame` owns the bar, as its parent, and its taskbar button shows the
    // progress too. `progress` is called on the GUI thread, only while a
    // search runs, is paused or stops.
    SearchStatusBar(wxFrame* frame, wxWindowID id, ProgressSource progress);
    ~SearchStatusBar() override;

    // Follows the window's search state: a new search clears the last one's
    // figures and starts the readings, a pause freezes the clock, a stop
    // keeps where it stopped in view, and the search's end hides the gauge.
    void SetSearchState(int state);
    // The window is closing: no reading any more.
    void StopReadings();

    // What keeping one file of each group would free, and how many files and
    // folders the last search could not read (`firstUnseen` names the first,
    // in the tooltip). Only while no search runs: the field is the search's
    // own until then.
    void ShowFigures(const CopiesFigures& figures, std::uint64_t unseen, const wxString& firstUnseen);
    // The bar's width at which the figures of a search of some size that
    // missed a few files show whole beside the gauge: the window is never
    // narrower.
    int FiguresWidth() const;

private:
    void OnTimer(wxTimerEvent& event);
    // One reading: the field's text, the gauge and the taskbar button.
    void ShowProgress();

    ProgressSource m_progress;
    int m_searchState = SEARCH_IDLE;
    wxTimer m_timer{this, ID_PROGRESS_TIMER};
    wxGauge* m_gauge = nullptr;
    // Time the search has run, pauses left out.
    wxStopWatch m_searchWatch;
    TimeLeft m_timeLeft;
    std::unique_ptr<TaskbarProgress> m_taskbar;

    wxDECLARE_EVENT_TABLE();
};
