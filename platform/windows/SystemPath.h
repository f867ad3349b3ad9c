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

// The form a path is handed to the file API in. The search joins the byte
// form of paths with "/", which Windows reads as "\\"; a drive given bare
// ("C:") means its root, not the drive's current folder; and a path too long
// for the classic API gets the "\\?\" prefix, which also turns off the
// rewriting of names that end in a dot or a space. Empty when the bytes are
// no path.
std::wstring SystemPath(const std::string& bytes);
std::wstring SystemPath(const wxString& path);

}  // namespace platform
