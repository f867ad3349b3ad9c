// MD5 fingerprints (RFC 1321) as 32 lower-case hexadecimal characters.
#pragma once

#include "platform/Md5.h"

#include <wx/string.h>

#include <cstddef>

class wxInputStream;

// The digest of a file's whole content; the empty string when the file
// cannot be opened or a read fails part-way. Never throws.
wxString FileDigest(const wxString& path);
// The digest of everything the stream yields; the empty string on error.
wxString StreamDigest(wxInputStream& stream);

// Bytes read per piece by every digest in the program.
constexpr std::size_t kDigestBufferSize = 102400;
