// Through the shell, as Explorer opens a file: ShellExecuteEx with the
// "open" verb, so that the shell applies its own checks (the warning for a
// file downloaded from the Internet, the policies on what may run) and its
// own choice of program. Nothing here starts a program itself.
#include "platform/OpenWithApplication.h"

#include "platform/windows/SystemPath.h"

#include <windows.h>
#include <shellapi.h>

#include <wx/log.h>

#include <string>

namespace platform {

namespace {

// The path without the long-path prefix, which only the file API takes.
std::wstring Unprefixed(std::wstring path)
{
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        path.replace(0, 8, L"\\\\");
    else if (path.compare(0, 4, L"\\\\?\\") == 0)
        path.erase(0, 4);
    return path;
}

// The path as the shell takes it. The shell does not reach a path of
// MAX_PATH characters or more, with the prefix or without (it answers "path
// not found"): such a path goes by its short name, where the volume keeps
// short names and that name is short enough; otherwise as it is, and the
// shell's error is reported.
std::wstring ShellPath(const std::wstring& system)
{
    const std::wstring plain = Unprefixed(system);
    if (plain.size() < MAX_PATH)
        return plain;
    std::wstring shortName(system.size() + 1, L'\0');
    const DWORD length = GetShortPathNameW(system.c_str(), shortName.data(), static_cast<DWORD>(shortName.size()));
    if (length == 0 || length >= shortName.size())
        return plain;
    shortName.resize(length);
    shortName = Unprefixed(shortName);
    return shortName.size() < MAX_PATH ? shortName : plain;
}

}  // namespace

OpenOutcome OpenWithApplication(const wxString& path, LateOpenFailure)
{
    OpenOutcome outcome;
    const std::wstring system = SystemPath(path);
    if (system.empty() || (GetFileAttributesW(system.c_str()) == INVALID_FILE_ATTRIBUTES &&
                           (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND))) {
        outcome.kind = OpenOutcome::Kind::Gone;
        return outcome;
    }

    const std::wstring file = ShellPath(system);
    SHELLEXECUTEINFOW request = {};
    request.cbSize = sizeof request;
    // No error box of the shell's own: the window says what went wrong. The
    // shell's warnings before it opens a file still show.
    request.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    request.lpVerb = L"open";
    request.lpFile = file.c_str();
    request.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&request))
        return outcome;

    const DWORD error = GetLastError();
    // The user said no to one of the shell's warnings: there is nothing to
    // tell them.
    if (error == ERROR_CANCELLED)
        return outcome;
    // Windows says "no association" with the error; Wine only with the old
    // result code, beside another error.
    if (error == ERROR_NO_ASSOCIATION || reinterpret_cast<INT_PTR>(request.hInstApp) == SE_ERR_NOASSOC) {
        outcome.kind = OpenOutcome::Kind::NoApplication;
        return outcome;
    }
    outcome.kind = OpenOutcome::Kind::Failed;
    outcome.error = wxSysErrorMsgStr(error);
    return outcome;
}

}  // namespace platform
