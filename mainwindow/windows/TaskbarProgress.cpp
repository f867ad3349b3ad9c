#include "mainwindow/TaskbarProgress.h"

#include <wx/frame.h>
#include <wx/taskbarbutton.h>

#include <algorithm>

namespace {

constexpr int kRange = 1000;

// The frame makes its button when first asked; none where the system's
// taskbar lacks the interface (before Windows 7, some Wine versions).
wxTaskBarButton* Button(wxFrame* frame)
{
    return frame->MSWGetTaskBarButton();
}

}  // namespace

void TaskbarProgress::ShowDone(double fraction)
{
    if (wxTaskBarButton* button = Button(m_frame)) {
        button->SetProgressState(wxTASKBAR_BUTTON_NORMAL);
        button->SetProgressRange(kRange);
        button->SetProgressValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * kRange));
    }
}

void TaskbarProgress::ShowUnknown()
{
    if (wxTaskBarButton* button = Button(m_frame))
        button->SetProgressState(wxTASKBAR_BUTTON_INDETERMINATE);
}

void TaskbarProgress::ShowPaused()
{
    if (wxTaskBarButton* button = Button(m_frame))
        button->SetProgressState(wxTASKBAR_BUTTON_PAUSED);
}

void TaskbarProgress::Clear()
{
    if (wxTaskBarButton* button = Button(m_frame))
        button->SetProgressState(wxTASKBAR_BUTTON_NO_PROGRESS);
}
