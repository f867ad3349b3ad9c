// Where the program's own files live: the executable, its pictures and help
// page, and the store.
#pragma once

#include <wx/string.h>

namespace platform {

// Directory of the running executable, without a trailing separator.
wxString ExecutableDirectory();

// The folder the pictures and help page are read from: `programDirectory`
// when they are beside the executable (a build folder, a portable copy),
// else the folder an installation puts them in. With neither, the program
// folder, where the missing pictures leave their places empty.
wxString DataDirectory(const wxString& programDirectory);

// The folder for the store and the instance lock: the program folder for a
// build folder or portable copy (its data files are read from there too) that
// this user can write and that is not shared by the machine's users (Linux:
// another user's folder, /usr/bin; Windows: Program Files, the Windows
// folder, ProgramData, the public profile); else a folder of this user's
// own, made private (Linux: $XDG_CACHE_HOME/samefold or ~/.cache/samefold;
// Windows: %LOCALAPPDATA%\Samefold). False when no such folder can be had.
bool StoreDirectory(const wxString& programDirectory, const wxString& dataDirectory, wxString& directory);

}  // namespace platform
