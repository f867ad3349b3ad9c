#include "results/PathArena.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// Each wide character unit (UTF-32 on Linux, UTF-16 on Windows) is written
// as its number in UTF-8's layout of lead and continuation bytes, without
// UTF-8's rules on which numbers may appear: surrogates and numbers beyond
// Unicode go through like any other. 0xFE leads the one form UTF-8 has no
// room for (a full 32-bit unit), and 0xFF, which no form begins with, ends
// a path.
constexpr unsigned char kEnd = 0xFF;
constexpr unsigned char kWide = 0xFE;
constexpr std::size_t kBlockBytes = 64 * 1024;

std::size_t EncodedSize(std::uint32_t unit)
{
    if (unit < 0x80)
        return 1;
    if (unit < 0x800)
        return 2;
    if (unit < 0x10000)
        return 3;
    if (unit < 0x200000)
        return 4;
    if (unit < 0x4000000)
        return 5;
    if (unit < 0x80000000u)
        return 6;
    return 7;
}

unsigned char* Encode(std::uint32_t unit, unsigned char* out)
{
    static const unsigned char leads[] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, kWide};
    const std::size_t size = EncodedSize(unit);
    if (size == 1) {
        *out = static_cast<unsigned char>(unit);
        return out + 1;
    }
    // The continuation bytes carry six bits each, the last ones first.
    for (std::size_t i = size - 1; i > 0; --i) {
        out[i] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
        unit >>= 6;
    }
    out[0] = static_cast<unsigned char>(leads[size] | unit);
    return out + size;
}

std::uint32_t Decode(const unsigned char*& in)
{
    const unsigned char lead = *in++;
    if (lead < 0x80)
        return lead;
    std::size_t continuations;
    std::uint32_t unit;
    if (lead == kWide) {
        continuations = 6;
        unit = 0;
    } else if (lead >= 0xFC) {
        continuations = 5;
        unit = lead & 0x01;
    } else if (lead >= 0xF8) {
        continuations = 4;
        unit = lead & 0x03;
    } else if (lead >= 0xF0) {
        continuations = 3;
        unit = lead & 0x07;
    } else if (lead >= 0xE0) {
        continuations = 2;
        unit = lead & 0x0F;
    } else {
        continuations = 1;
        unit = lead & 0x1F;
    }
    while (continuations-- > 0)
        unit = (unit << 6) | (*in++ & 0x3F);
    return unit;
}

}  // namespace

PathArena::Handle PathArena::Add(const wxString& path)
{
    // The string's own wide units, as stored: no conversion on the way.
    const wchar_t* const units = path.wc_str();
    const std::size_t length = path.length();
    std::size_t size = 1;
    for (std::size_t i = 0; i < length; ++i)
        size += EncodedSize(static_cast<std::uint32_t>(units[i]));
    unsigned char* const start = Room(size);
    unsigned char* out = start;
    for (std::size_t i = 0; i < length; ++i)
        out = Encode(static_cast<std::uint32_t>(units[i]), out);
    *out = kEnd;
    return start;
}

wxString PathArena::Get(Handle path)
{
    std::wstring units;
    Read(path, units);
    return wxString(units.data(), units.size());
}

void PathArena::Read(Handle path, std::wstring& units)
{
    units.clear();
    const unsigned char* in = path;
    while (*in != kEnd)
        units.push_back(static_cast<wchar_t>(Decode(in)));
}

void PathArena::Clear()
{
    m_blocks.clear();
    m_free = nullptr;
    m_left = 0;
    m_bytes = 0;
}

unsigned char* PathArena::Room(std::size_t size)
{
    if (size > m_left) {
        // What is left of the last block stays unused: at most one path's
        // worth per block.
        const std::size_t blockBytes = std::max(kBlockBytes, size);
        m_blocks.emplace_back(new unsigned char[blockBytes]);
        m_free = m_blocks.back().get();
        m_left = blockBytes;
    }
    unsigned char* const room = m_free;
    m_free += size;
    m_left -= size;
    m_bytes += size;
    return room;
}
