#include "platform/Paths.h"

#include <wx/strconv.h>

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {

// File names are bytes, mostly UTF-8. UTF-8 with each byte that is not part
// of a valid sequence carried as the private-use character U+100000 + byte
// (and back), whatever the locale or the toolkit chose at start-up: a GUI
// process and a console one must make the same text of the same name, or
// the window would look up paths the search never stored. A valid sequence
// that spells one of those characters is carried byte by byte as well, so
// the mapping stays one to one. Never destroyed: the toolkit may use it as
// its own conversion until the very end (MatchToolkitFileNames).
wxMBConv& FileNameConversion()
{
    static wxMBConv* const conversion = new wxMBConvUTF8(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    return *conversion;
}

bool IsAscii(const std::string& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c > 0 && c < 0x7f; });
}

// Code points the store's UTF-8 and the window's labels can hold: no
// surrogate and nothing past U+10FFFF, which the conversion makes of
// encoded surrogates and of five- and six-byte forms.
bool IsUnicode(const wxString& text)
{
    return std::none_of(text.wc_str(), text.wc_str() + text.length(), [](wchar_t c) {
        const auto code = static_cast<std::uint32_t>(c);
        return code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff);
    });
}

}  // namespace

wxString PathSeparator()
{
    return "/";
}

bool NamesIgnoreCase()
{
    return false;
}

std::string PathBytes(const wxString& path)
{
    const wxCharBuffer bytes = path.mb_str(FileNameConversion());
    return bytes.data() ? std::string(bytes.data(), bytes.length()) : std::string();
}

bool PathText(const std::string& bytes, wxString& text)
{
    // Plain ASCII, most names, reads the same in every file-name encoding.
    if (IsAscii(bytes)) {
        // Widened in place: the general conversions cost several times more
        // per name, and the walk makes one for every file.
        text.clear();
        text.reserve(bytes.size());
        for (const char c : bytes)
            text += static_cast<wchar_t>(c);
        return true;
    }
    text = wxString(bytes.data(), FileNameConversion(), bytes.size());
    return IsUnicode(text) && PathBytes(text) == bytes;
}

void MatchToolkitFileNames()
{
    // wxGTK installs its own at start-up, chosen from G_FILENAME_ENCODING or
    // the locale: where that is not UTF-8 (a Latin-1 locale), its folder
    // view would list other text than the search's and could not go to the
    // search's paths.
    wxConvFileName = &FileNameConversion();
}

// "*.*" would match only names with a dot, and README, Makefile or LICENSE
// are among the commonest copies here.
wxString AllFilesFilter()
{
    return "All files (*)|*";
}

}  // namespace platform
