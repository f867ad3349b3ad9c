#include "platform/windows/SystemPath.h"

#include "platform/Paths.h"

#include <windows.h>

#include <algorithm>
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

bool IsDriveLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// Appends the names of `path` from `from` on to `out`, a root that ends in a
// separator. The long form takes every name as it is, so the steps the
// classic form resolves are resolved here: an empty name or "." is no step,
// ".." goes back one folder but never above the root. Nothing else is
// touched: a name keeps a final dot or space.
void AppendParts(std::wstring& out, const std::wstring& path, std::size_t from)
{
    const std::size_t root = out.size();
    while (from < path.size()) {
        std::size_t end = path.find(L'\\', from);
        if (end == std::wstring::npos)
            end = path.size();
        const std::size_t length = end - from;
        if (length == 2 && path[from] == L'.' && path[from + 1] == L'.') {
            if (out.size() > root)
                out.resize(std::max(out.rfind(L'\\'), root));
        } else if (length > 0 && !(length == 1 && path[from] == L'.')) {
            if (out.back() != L'\\')
                out += L'\\';
            out.append(path, from, length);
        }
        from = end + 1;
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
    // Already in the system's own form, or a device: as they are.
    if (path.compare(0, 4, L"\\\\?\\") == 0 || path.compare(0, 4, L"\\\\.\\") == 0)
        return path;
    std::wstring system;
    std::size_t rest = 0;
    if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == L':' && (path.size() == 2 || path[2] == L'\\')) {
        // A drive given bare ("C:") means its root, not the drive's current
        // folder.
        system = L"\\\\?\\" + path.substr(0, 2) + L"\\";
        rest = 3;
    } else if (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\') {
        const std::size_t server = path.find(L'\\', 2);
        const std::size_t share = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
        const std::size_t shareEnd = share == std::wstring::npos ? path.size() : share;
        if (server == std::wstring::npos || server == 2 || shareEnd == server + 1)
            return path;
        system = L"\\\\?\\UNC\\" + path.substr(2, shareEnd - 2) + L"\\";
        rest = shareEnd + 1;
    } else {
        // Relative to a current folder, or to the current drive's root: the
        // system resolves them as it always has.
        return path;
    }
    AppendParts(system, path, rest);
    return system;
}

std::wstring SystemPath(const wxString& path)
{
    return SystemPath(PathBytes(path));
}

}  // namespace platform
