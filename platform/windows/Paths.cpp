#include "platform/Paths.h"

#include "platform/windows/SystemPath.h"

namespace platform {

wxString PathSeparator()
{
    return "\\";
}

bool NamesIgnoreCase()
{
    return true;
}

std::string PathBytes(const wxString& path)
{
    const std::wstring wide = path.ToStdWstring();
    return ToBytes(wide.c_str(), wide.size());
}

bool PathText(const std::string& bytes, wxString& text)
{
    std::wstring wide;
    if (!FromBytes(bytes, wide))
        return false;
    text = wxString(wide.c_str(), wide.size());
    bool paired = true;
    ToBytes(wide.c_str(), wide.size(), &paired);
    return paired;
}

// The toolkit hands the system wide names here, converting none: nothing
// to match.
void MatchToolkitFileNames()
{
}

// To the system "*.*" matches every name, but the toolkit's lister checks
// each name it is given against the pattern once more, by its own rules, to
// which "*.*" needs a dot: README or LICENSE would be missing from the
// folder view, which then could not move to them.
wxString AllFilesFilter()
{
    return "All files (*.*)|*";
}

}  // namespace platform
