// Opening a file with the application its type is associated with.
#pragma once

#include <wx/string.h>

#include <vector>

namespace platform {

// Splits an open command such as `app --flag "MARKER"` into arguments (as a
// shell would on Linux, as the started program's C runtime would on Windows),
// then puts `path` where `marker` stands. The path stays inside its one
// argument whatever quotes or spaces it holds.
std::vector<wxString> OpenCommandArguments(const wxString& command, const wxString& marker, const wxString& path);

}  // namespace platform
