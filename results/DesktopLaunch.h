// What the desktop says about starting a program for a file, read the way the
// desktop reads it. The toolkit's file-type manager gives an open command but
// drops the rest of the desktop entry it came from, among it the Terminal key
// of a program that only runs in a terminal (a terminal editor): started as
// it is, such a program shows nothing. These look-ups fill that gap; where
// the system has no desktop entries (Windows), they find nothing and the
// toolkit's command is used as it is. GUI thread; they read files and the
// environment at every call, so a change made while the program runs counts.
#pragma once

#include <wx/string.h>

#include <vector>

namespace desktop {

// The full path of the executable `program` names: itself when absolute,
// else found through PATH. Empty when there is no such executable.
wxString FindProgram(const wxString& program);

// True when a desktop entry that opens `mimeType` with `program` says the
// program runs in a terminal. Letters are compared without case, as the
// toolkit lower-cases the entries it reads.
bool RunsInTerminal(const wxString& mimeType, const wxString& program);

// The words that start a program in the user's terminal, the program and its
// arguments to follow: $TERMINAL as the desktop's opener takes it (one word
// gets "-e"; several are used as they are), else the first terminal found of
// x-terminal-emulator, gnome-terminal, konsole, xfce4-terminal and xterm.
// Empty when there is none.
std::vector<wxString> TerminalCommand();

// The desktop's own opener (xdg-open), which picks the program the user chose
// for a file's type; empty when the system has none.
wxString DesktopOpener();

}  // namespace desktop
