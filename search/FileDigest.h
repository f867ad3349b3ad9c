// MD5 fingerprints (RFC 1321) as 32 lower-case hexadecimal characters.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <memory>

class wxInputStream;

// The digest of a file's whole content; the empty string when the file
// cannot be opened or a read fails part-way. Never throws.
wxString FileDigest(const wxString& path);
// The digest of everything the stream yields; the empty string on error.
wxString StreamDigest(wxInputStream& stream);

// An MD5 computation fed piece by piece.
class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;
    Md5(Md5&&) noexcept;
    Md5& operator=(Md5&&) noexcept;

    void Update(const void* data, std::size_t size);
    // The 16 raw bytes; the computation is over afterwards.
    void Finish(unsigned char digest[16]);
    // Finish, as the 32-character text.
    wxString FinishHex();
    static wxString Hex(const unsigned char digest[16]);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

// Bytes read per piece by every digest in the program.
constexpr std::size_t kDigestBufferSize = 102400;
