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

    void Update(const void* data, std::size_t size);
    // The 32-character lower-case hexadecimal text of the digest; the
    // computation is over afterwards.
    wxString FinishHex();

private:
    // The 16 raw bytes.
    void Finish(unsigned char digest[16]);

    struct Context;
    std::unique_ptr<Context> m_context;
};
