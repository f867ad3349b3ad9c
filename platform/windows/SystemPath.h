// Paths between the program's two forms and the form the file API takes.
// Inside the Windows platform layer only.
//
// Paths are UTF-16 in Windows and travel through the byte-wise parts of the
// platform layer (Paths.h, Listing.h, Files.h) as WTF-8: UTF-8, except that
// a lone surrogate (which NTFS allows in a name) is kept as its own three
// bytes, so every name converts back to exactly the file it came from. A
// name holding one has no faithful text form and is reported as unnamed.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <string>

namespace platform {

// UTF-16 to WTF-8; `paired` becomes false when a lone surrogate was met.
std::string ToBytes(const wchar_t* text, std::size_t length, bool* paired = nullptr);

// WTF-8 to UTF-16; false on bytes that no UTF-16 text produces.
bool FromBytes(const std::string& bytes, std::wstring& out);

// The form a path is handed to the file API in. Every absolute path takes
// the long form ("\\?\C:\...", "\\?\UNC\server\share\..."), whatever its
// length. Besides lifting the length limit, it keeps names whole: the
// classic form drops a final dot or space from each name and may take
// "aux" or "con.txt" in any folder for a device, so "E:\Dots\notes." would
// name "E:\Dots\notes", another file. The steps the classic form
// resolves ("/" for "\", empty names, ".", "..", a bare drive "C:" for its
// root) are resolved here, and nothing else. Relative paths, and paths
// already in the long or device form, are handed over as they are. Empty
// when the bytes are no path.
std::wstring SystemPath(const std::string& bytes);
std::wstring SystemPath(const wxString& path);

}  // namespace platform
