// MD5 (RFC 1321) from the operating system's own cryptography: OpenSSL's
// libcrypto on Linux, CNG on Windows.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <memory>

// An MD5 computation fed piece by piece.
class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;
    Md5(Md5&&) noexcept;
    Md5& operator=(Md5&&) noexcept;

    // A computation that goes on from where this one stands; this one is
    // left as it was.
    Md5 Clone() const;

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
