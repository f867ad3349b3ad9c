// Linux desktops have no common way for a program to show progress on its
// taskbar entry: the status bar's gauge is the only one.
#include "mainwindow/TaskbarProgress.h"

void TaskbarProgress::ShowDone(double) {}

void TaskbarProgress::ShowUnknown() {}

void TaskbarProgress::ShowPaused() {}

void TaskbarProgress::Clear() {}
