#include "search/FileDigest.h"

#include <wx/log.h>
#include <wx/wfstream.h>

#include <openssl/evp.h>

#include <vector>

namespace {

// Fetched once: looking the algorithm up at every start of a digest costs
// more than digesting a small file.
const EVP_MD* Md5Algorithm()
{
    static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return algorithm ? algorithm : EVP_md5();
}

}  // namespace

struct Md5::Context {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(context); }
    static EVP_MD_CTX* Get(std::unique_ptr<Context>& holder);
};


Md5::Md5() = default;

Md5::~Md5() = default;
Md5::Md5(Md5&&) noexcept = default;
Md5& Md5::operator=(Md5&&) noexcept = default;

// The context is made on first use: the search keeps computations at hand
// that most files never need.
EVP_MD_CTX* Md5::Context::Get(std::unique_ptr<Context>& holder)
{
    if (!holder) {
        holder.reset(new Context);
        EVP_DigestInit_ex(holder->context, Md5Algorithm(), nullptr);
    }
    return holder->context;
}

void Md5::Update(const void* data, std::size_t size)
{
    EVP_DigestUpdate(Context::Get(m_context), data, size);
}

void Md5::Finish(unsigned char digest[16])
{
    unsigned int length = 16;
    EVP_DigestFinal_ex(Context::Get(m_context), digest, &length);
}

wxString Md5::FinishHex()
{
    unsigned char digest[16];
    Finish(digest);
    return Hex(digest);
}

wxString Md5::Hex(const unsigned char digest[16])
{
    static const char digits[] = "0123456789abcdef";
    char text[33];
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = digits[digest[i] >> 4];
        text[2 * i + 1] = digits[digest[i] & 0x0f];
    }
    text[32] = '\0';
    return wxString::FromAscii(text);
}

wxString StreamDigest(wxInputStream& stream)
{
    if (!stream.IsOk())
        return wxString();
    Md5 md5;
    // One buffer for the whole file, on the heap: worker threads have small stacks.
    std::vector<unsigned char> buffer(kDigestBufferSize);
    for (;;) {
        stream.Read(buffer.data(), buffer.size());
        const size_t n = stream.LastRead();
        if (n > 0)
            md5.Update(buffer.data(), n);
        if (stream.Eof())
            break;
        if (n == 0)
            return wxString();
    }
    return md5.FinishHex();
}

wxString FileDigest(const wxString& path)
{
    wxFileInputStream stream(path);
    return StreamDigest(stream);
}
