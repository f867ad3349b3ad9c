#include "platform/Locations.h"

#include <wx/filefn.h>

#include <windows.h>

#include <vector>

namespace platform {

wxString ExecutableDirectory()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return wxString();
        // A truncated name fills the buffer exactly; try again with more room.
        if (length < buffer.size())
            return wxPathOnly(wxString(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}

// A Windows program's data files and its store both live beside it: the
// portable folder is the installation. When that folder cannot be written
// (a copy under Program Files), opening the store says so.
wxString DataDirectory(const wxString& programDirectory)
{
    return programDirectory;
}

bool StoreDirectory(const wxString& programDirectory, const wxString&, wxString& directory)
{
    directory = programDirectory;
    return true;
}

}  // namespace platform
