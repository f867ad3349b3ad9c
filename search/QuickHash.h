// A quick, non-cryptographic hash of a byte sequence fed in pieces that start
// at the same offsets for every file (multiples of ClassHasher::kPieceSize),
// so that equal contents always give equal values. It only ever picks which
// files to compare; the comparison decides. It is keyed with a secret drawn
// anew for every search, so that nobody who can put files on a volume can
// make many different files share a value and have each compared with all
// the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class QuickHash {
public:
    explicit QuickHash(std::uint64_t key) : m_key(key), m_value(0x6a09e667f3bcc908ull ^ key) {}
    void Add(const unsigned char* data, std::size_t size) { Combine(Of(data, size, m_key)); }
    // A piece's value, Of() with this hash's key: a piece that two contents
    // share is hashed once for both.
    void Combine(std::uint64_t piece)
    {
        m_value = (m_value ^ piece) * 0x9e3779b97f4a7c15ull;
        m_value ^= m_value >> 29;
    }
    std::uint64_t Value() const { return m_value; }

    static std::uint64_t Of(const unsigned char* data, std::size_t size, std::uint64_t key)
    {
        std::uint64_t a = 0x243f6a8885a308d3ull ^ size ^ key;
        std::uint64_t b = 0x13198a2e03707344ull ^ ((key << 32 | key >> 32) * 0x9e3779b97f4a7c15ull);
        std::size_t i = 0;
        for (; i + 16 <= size; i += 16) {
            std::uint64_t x, y;
            std::memcpy(&x, data + i, 8);
            std::memcpy(&y, data + i + 8, 8);
            a = (a ^ x) * 0xff51afd7ed558ccdull;
            b = (b ^ y) * 0xc4ceb9fe1a85ec53ull;
            a ^= a >> 32;
            b ^= b >> 29;
        }
        for (; i < size; ++i)
            a = (a ^ data[i]) * 0x100000001b3ull;
        std::uint64_t h = a ^ (b * 0x9e3779b97f4a7c15ull);
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        return h;
    }

private:
    std::uint64_t m_key;
    std::uint64_t m_value;
};
