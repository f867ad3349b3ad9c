#include "platform/Locations.h"

#include "platform/windows/Handles.h"

#include <wx/filefn.h>

#include <windows.h>

#include <aclapi.h>
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include <string>
#include <vector>

namespace platform {

namespace {

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The portable folder and the installed one alike hold the pictures and the
// help page beside the program; a program copied out on its own does not.
bool HoldsDataFiles(const std::wstring& folder)
{
    for (const wchar_t* item : {L"\\toolbarico", L"\\htfile", L"\\samefoldlogo.png"}) {
        if (Exists(folder + item))
            return true;
    }
    return false;
}

// Whether this process may make files in `folder`, whatever decides it (the
// folder's access list, a read-only medium, a share's rights): by making one,
// which the system removes again as it is closed.
bool IsWritableFolder(const std::wstring& folder)
{
    const std::wstring probe = folder + L"\\.samefold-probe-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// The form two names of one folder share: absolute, long names rather than
// 8.3 ones, no trailing separator.
std::wstring Canonical(const std::wstring& path)
{
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    }
    full.resize(length < full.size() ? length : 0);
    if (full.empty())
        return path;
    std::wstring longer(full.size() + MAX_PATH, L'\0');
    length = GetLongPathNameW(full.c_str(), &longer[0], static_cast<DWORD>(longer.size()));
    if (length > 0 && length < longer.size()) {
        longer.resize(length);
        full = longer;
    }
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/'))
        full.pop_back();
    return full;
}

bool SameOrBelow(const std::wstring& path, const std::wstring& folder)
{
    if (folder.empty() || path.size() < folder.size())
        return false;
    if (CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                             static_cast<int>(folder.size()), TRUE) != CSTR_EQUAL)
        return false;
    return path.size() == folder.size() || path[folder.size()] == L'\\' || folder.back() == L'\\';
}

std::wstring KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
        result = path;
    CoTaskMemFree(path);
    return result;
}

// Folders that every user of the machine shares, or that belong to the
// system: an installation under Program Files, whose folder an administrator
// can write, must not become one store for everybody who starts it.
bool IsSharedSystemFolder(const std::wstring& folder)
{
    const std::wstring path = Canonical(folder);
    for (REFKNOWNFOLDERID id : {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86, FOLDERID_ProgramFilesX64,
                                FOLDERID_Windows, FOLDERID_ProgramData, FOLDERID_Public}) {
        const std::wstring shared = KnownFolder(id);
        if (!shared.empty() && SameOrBelow(path, Canonical(shared)))
            return true;
    }
    return false;
}

bool IsAbsolute(const std::wstring& path)
{
    return (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
           (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\');
}

// %LOCALAPPDATA% when it names a folder absolutely (so that it can be moved,
// as the Linux program honours XDG_CACHE_HOME), else the system's own answer.
std::wstring LocalAppData()
{
    std::vector<wchar_t> value(32768);
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), static_cast<DWORD>(value.size()));
    if (length > 0 && length < value.size()) {
        const std::wstring text(value.data(), length);
        if (IsAbsolute(text))
            return text;
    }
    return KnownFolder(FOLDERID_LocalAppData);
}

// An access list that lets this user alone in, inherited by everything made
// inside and deaf to what the parent folder grants: the store lists the
// user's file names.
class OwnerOnly {
public:
    OwnerOnly()
    {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<unsigned char> buffer(size);
        LPWSTR sid = nullptr;
        if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
            ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
            const std::wstring text = std::wstring(L"D:P(A;OICI;FA;;;") + sid + L")";
            ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &m_descriptor,
                                                                 nullptr);
            LocalFree(sid);
        }
        CloseHandle(token);
    }
    ~OwnerOnly() { LocalFree(m_descriptor); }
    OwnerOnly(const OwnerOnly&) = delete;
    OwnerOnly& operator=(const OwnerOnly&) = delete;

    PSECURITY_DESCRIPTOR Descriptor() const { return m_descriptor; }

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
};

// Makes `path` for this user alone, or narrows an existing folder to this
// user; its parent must exist (nothing further up is made). A folder that
// cannot be made this user's alone or written is refused.
bool MakePrivateFolder(const std::wstring& path)
{
    const OwnerOnly access;
    if (!access.Descriptor())
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), access.Descriptor(), FALSE};
    if (!CreateDirectoryW(path.c_str(), &attributes) && (GetLastError() != ERROR_ALREADY_EXISTS || !IsFolder(path)))
        return false;
    // Set again on a folder just made too: Wine takes no access list from
    // CreateDirectoryW, nor from SetNamedSecurityInfoW, and turns this call's
    // into the folder's Unix mode. Whatever the folder holds is made anew by
    // each start, and inherits the list.
    if (!SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, access.Descriptor()))
        return false;
    return IsWritableFolder(path);
}

}  // namespace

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

// A Windows program's data files live beside it, in the portable folder and
// in the installed one alike.
wxString DataDirectory(const wxString& programDirectory)
{
    return programDirectory;
}

bool StoreDirectory(const wxString& programDirectory, const wxString&, wxString& directory)
{
    const std::wstring program = programDirectory.ToStdWstring();
    // The write probe comes last: nothing is written into a folder that is
    // not to be used anyway.
    if (HoldsDataFiles(program) && !IsSharedSystemFolder(program) && IsWritableFolder(program)) {
        directory = programDirectory;
        return true;
    }
    const std::wstring local = LocalAppData();
    if (local.empty())
        return false;
    const std::wstring folder = Canonical(local) + L"\\Samefold";
    if (!MakePrivateFolder(folder))
        return false;
    directory = wxString(folder.c_str(), folder.size());
    return true;
}

}  // namespace platform
