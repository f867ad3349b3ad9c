// A search's progress on the window's taskbar button, where the system's
// taskbar shows progress (Windows); elsewhere it does nothing. One source per
// system, chosen by CMake. GUI thread only.
#pragma once

class wxFrame;

class TaskbarProgress {
public:
    // `frame` is not owned and must outlive this object.
    explicit TaskbarProgress(wxFrame* frame) : m_frame(frame) {}

    // `fraction` of the work done, 0 to 1.
    void ShowDone(double fraction);
    // Running, with no figure yet.
    void ShowUnknown();
    void ShowPaused();
    // No search: the button shows nothing.
    void Clear();

private:
    wxFrame* m_frame;
};
