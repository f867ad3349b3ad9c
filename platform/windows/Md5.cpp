#include "platform/Md5.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstdlib>

namespace {

// Opened once for the whole run and shared by every thread: CNG allows hash
// objects of one provider to be used concurrently, each from one thread.
BCRYPT_ALG_HANDLE Md5Algorithm()
{
    static const BCRYPT_ALG_HANDLE algorithm = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&handle, BCRYPT_MD5_ALGORITHM, nullptr, 0)))
            return BCRYPT_ALG_HANDLE(nullptr);
        return handle;
    }();
    // Every Windows since Vista has MD5 in CNG; without it no digest can be
    // trusted, and a wrong digest would group files that differ.
    if (!algorithm)
        std::abort();
    return algorithm;
}

}  // namespace

// The hash object's memory is left to CNG (a null buffer), which every
// Windows from 7 on and Wine accept.
struct Md5::Context {
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~Context()
    {
        if (hash)
            BCryptDestroyHash(hash);
    }
    static BCRYPT_HASH_HANDLE Get(std::unique_ptr<Context>& holder);
};

Md5::Md5() = default;
Md5::~Md5() = default;

// Made on first use: the search keeps computations at hand that most files
// never need.
BCRYPT_HASH_HANDLE Md5::Context::Get(std::unique_ptr<Context>& holder)
{
    if (!holder) {
        holder.reset(new Context);
        if (!BCRYPT_SUCCESS(BCryptCreateHash(Md5Algorithm(), &holder->hash, nullptr, 0, nullptr, 0, 0)))
            std::abort();
    }
    return holder->hash;
}

void Md5::Update(const void* data, std::size_t size)
{
    const BCRYPT_HASH_HANDLE hash = Context::Get(m_context);
    // BCryptHashData takes a 32-bit length.
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ULONG piece = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
        BCryptHashData(hash, const_cast<PUCHAR>(bytes), piece, 0);
        bytes += piece;
        size -= piece;
    }
}

void Md5::Finish(unsigned char digest[16])
{
    BCryptFinishHash(Context::Get(m_context), digest, 16, 0);
    // A finished CNG hash cannot take more data; the object is done with.
    m_context.reset();
}
