// A path as the program shows and stores it (text), and as the file system
// takes it (bytes).
#pragma once

#include <wx/string.h>

#include <string>

namespace platform {

// The separator the program puts between a directory and a name.
wxString PathSeparator();

// A file's full path: `directory`, one separator, `name`. The store, the tree
// and the details query all key on this exact text.
wxString JoinPath(const wxString& directory, const wxString& name);

// File-system bytes of a path as the program shows it, and back.
std::string PathBytes(const wxString& path);
// False when the bytes have no text form that converts back to them.
bool PathText(const std::string& bytes, wxString& text);

// The directory browser's filter that shows every file.
wxString AllFilesFilter();

}  // namespace platform
