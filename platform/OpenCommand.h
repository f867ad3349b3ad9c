// Opening a file with the application its type is associated with.
#pragma once

#include <wx/string.h>

#include <vector>

class wxProcess;

namespace platform {

// Splits an open command such as `app --flag "MARKER"` into arguments (as a
// shell would on Linux, as the started program's C runtime would on Windows),
// then puts `path` where `marker` stands. The path stays inside its one
// argument whatever quotes or spaces it holds.
std::vector<wxString> OpenCommandArguments(const wxString& command, const wxString& marker, const wxString& path);

// Starts the program `arguments.front()` with these exact arguments, no
// shell seeing them, and returns at once; `watch` (may be null) hears when
// it ends. Each argument reaches the program as the file system's form of
// its text (PathBytes), so a path arrives as the very bytes of the file's
// name. False when the program could not be started.
bool StartProgram(const std::vector<wxString>& arguments, wxProcess* watch);

}  // namespace platform
