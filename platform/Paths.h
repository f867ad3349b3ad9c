// A path as the program shows and stores it (text), and as the file system
// takes it (bytes).
#pragma once

#include <wx/string.h>

#include <string>

namespace platform {

// The separator the program puts between a directory and a name.
wxString PathSeparator();

// Whether the file system takes two names that differ only in letter case
// for one name (Windows), so that a folder the user picks contains a path
// spelled in another case.
bool NamesIgnoreCase();

// A file's full path: `directory`, one separator, `name`. The store, the tree
// and the details query all key on this exact text.
wxString JoinPath(const wxString& directory, const wxString& name);

// File-system bytes of a path as the program shows it, and back. The same in
// every process, whatever the locale: on Linux a name that is not valid
// UTF-8 has a text form too, which carries each stray byte as a private-use
// character and converts back to the very same bytes.
std::string PathBytes(const wxString& path);
// False when the bytes have no text form that converts back to them, or
// only one that the store's UTF-8 and the window cannot hold (on Linux: an
// encoded surrogate, a sequence past U+10FFFF).
bool PathText(const std::string& bytes, wxString& text);
// Makes the toolkit's own conversion of file names (its folder view,
// wxFileName, wxDir) the one of PathBytes and PathText, so that both reach
// the same file from the same text. GUI thread, at start-up, before any
// other thread runs.
void MatchToolkitFileNames();

// The directory browser's filter that shows every file.
wxString AllFilesFilter();

}  // namespace platform
