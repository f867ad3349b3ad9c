// The main window's menu bar and tool bar: their commands, in order, and
// which search commands each search state allows. The commands' handlers are
// the frame's (WindowsSamefold.h says where each lives). GUI thread only.
#pragma once

class wxMenu;
class wxMenuBar;
class wxToolBar;

// File, Search and Help. `searchMenu` is set to the Search menu, which the
// menu bar owns.
wxMenuBar* MakeMenuBar(wxMenu*& searchMenu);
// The tools with their pictures and labels; a tool whose picture is missing
// still shows its label.
void AddTools(wxToolBar* toolBar);
// Start, Pause and Stop, in the tool bar and in the Search menu alike, as
// `state` (a SearchState) allows them; false for a state that is none.
bool EnableSearchCommands(wxToolBar* toolBar, wxMenu* searchMenu, int state);
