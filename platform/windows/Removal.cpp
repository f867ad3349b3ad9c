#include "platform/Removal.h"

#include "platform/windows/Handles.h"
#include "platform/windows/SystemPath.h"

#include <wx/filefn.h>

namespace platform {

PathState Examine(const wxString& path)
{
    PathState state;
    HandleCloser item{OpenItself(SystemPath(path), 0)};
    BY_HANDLE_FILE_INFORMATION info;
    if (item.handle == INVALID_HANDLE_VALUE) {
        // Something that cannot even be looked at still counts as there, so
        // that nothing is removed on the strength of its absence.
        state.exists = GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES ||
                       GetLastError() == ERROR_SHARING_VIOLATION || GetLastError() == ERROR_ACCESS_DENIED;
        return state;
    }
    state.exists = true;
    if (!GetFileInformationByHandle(item.handle, &info))
        return state;
    state.regular = !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
                    GetFileType(item.handle) == FILE_TYPE_DISK;
    state.size = SizeOf(info);
    state.id = IdOf(info);
    return state;
}

bool RemoveFile(const wxString& path)
{
    const std::wstring name = SystemPath(path);
    const DWORD attributes = name.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(name.c_str());
    // A folder or a junction is refused. A symbolic link to a file is
    // removed itself: DeleteFile, under wxRemoveFile, never follows it. A
    // read-only file stays, and the user is told to lift the protection.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    return wxRemoveFile(wxString(name.c_str(), name.size()));
}

}  // namespace platform
