#include "platform/Paths.h"

#include <algorithm>

namespace platform {

wxString PathSeparator()
{
    return "/";
}

std::string PathBytes(const wxString& path)
{
    const wxCharBuffer bytes = path.fn_str();
    return bytes.data() ? std::string(bytes.data(), bytes.length()) : std::string();
}

bool PathText(const std::string& bytes, wxString& text)
{
    // Plain ASCII, most names, reads the same in every file-name encoding.
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return c > 0 && c < 0x7f; });
    if (ascii) {
        // Widened in place: the general conversions cost several times more
        // per name, and the walk makes one for every file.
        text.clear();
        text.reserve(bytes.size());
        for (const char c : bytes)
            text += static_cast<wchar_t>(c);
        return true;
    }
    text = wxString(bytes.c_str(), *wxConvFileName);
    return PathBytes(text) == bytes;
}

// "*.*" would match only names with a dot, and README, Makefile or LICENSE
// are among the commonest copies here.
wxString AllFilesFilter()
{
    return "All files (*)|*";
}

}  // namespace platform
