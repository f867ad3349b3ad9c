#include "platform/Paths.h"

#include "platform/windows/SystemPath.h"

namespace platform {

wxString PathSeparator()
{
    return "\\";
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

// "*.*" matches every name on Windows, names without a dot included.
wxString AllFilesFilter()
{
    return "All files (*.*)|*.*";
}

}  // namespace platform
