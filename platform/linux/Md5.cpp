#include "platform/Md5.h"

#include <openssl/evp.h>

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
