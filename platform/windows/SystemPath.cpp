#include "platform/windows/SystemPath.h"

#include "platform/Paths.h"

#include <windows.h>

#include <cstdint>

namespace platform {

namespace {

void AppendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

bool IsHigh(wchar_t c) { return c >= 0xd800 && c <= 0xdbff; }
bool IsLow(wchar_t c) { return c >= 0xdc00 && c <= 0xdfff; }

}  // namespace

std::string ToBytes(const wchar_t* text, std::size_t length, bool* paired)
{
    std::string out;
    out.reserve(length);
    if (paired)
        *paired = true;
    for (std::size_t i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        if (IsHigh(c) && i + 1 < length && IsLow(text[i + 1])) {
            AppendUtf8(out, 0x10000 + ((static_cast<std::uint32_t>(c) - 0xd800) << 10) +
                                (static_cast<std::uint32_t>(text[i + 1]) - 0xdc00));
            ++i;
            continue;
        }
        if ((IsHigh(c) || IsLow(c)) && paired)
            *paired = false;
        AppendUtf8(out, static_cast<std::uint16_t>(c));
    }
    return out;
}

bool FromBytes(const std::string& bytes, std::wstring& out)
{
    out.clear();
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::uint32_t code = 0;
        std::size_t extra = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xe0) == 0xc0) {
            code = lead & 0x1f;
            extra = 1;
        } else if ((lead & 0xf0) == 0xe0) {
            code = lead & 0x0f;
            extra = 2;
        } else if ((lead & 0xf8) == 0xf0) {
            code = lead & 0x07;
            extra = 3;
        } else {
            return false;
        }
        if (extra > 0 && i + extra >= bytes.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3f);
        }
        static const std::uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < smallest[extra] || code > 0x10ffff)
            return false;
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<wchar_t>(0xd800 + (code >> 10));
            out += static_cast<wchar_t>(0xdc00 + (code & 0x3ff));
        } else {
            out += static_cast<wchar_t>(code);
        }
        i += extra + 1;
    }
    return true;
}

std::wstring SystemPath(const std::string& bytes)
{
    std::wstring path;
    if (!FromBytes(bytes, path))
        return std::wstring();
    for (wchar_t& c : path) {
        if (c == L'/')
            c = L'\\';
    }
    if (path.size() == 2 && path[1] == L':')
        path += L'\\';
    const bool drive = path.size() >= 3 && path[1] == L':' && path[2] == L'\\';
    const bool unc = path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\' && path.compare(0, 4, L"\\\\?\\") != 0;
    if (path.size() >= MAX_PATH - 12) {
        if (drive)
            path.insert(0, L"\\\\?\\");
        else if (unc)
            path.replace(0, 2, L"\\\\?\\UNC\\");
    }
    return path;
}

std::wstring SystemPath(const wxString& path)
{
    return SystemPath(PathBytes(path));
}

}  // namespace platform
