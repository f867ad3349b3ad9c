#include "platform/InstanceLock.h"

#include "platform/Paths.h"
#include "platform/windows/Handles.h"
#include "platform/windows/SystemPath.h"

namespace platform {

namespace {

struct WindowSearch {
    DWORD process;
    HWND found;
};

// The first of the process's own visible top-level windows, from the top of
// the stack down: the main window, with any box it shows owned by it.
BOOL CALLBACK TakeIfMain(HWND window, LPARAM data)
{
    auto& search = *reinterpret_cast<WindowSearch*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != search.process || GetWindow(window, GW_OWNER) != nullptr || !IsWindowVisible(window))
        return TRUE;
    search.found = window;
    return FALSE;
}

// Brings the main window of `process` to the front, restored if it was
// minimised; a box it shows comes with it, on top. Allowed because this
// process is the one the user just started.
void BringForward(DWORD process)
{
    WindowSearch search{process, nullptr};
    EnumWindows(TakeIfMain, reinterpret_cast<LPARAM>(&search));
    if (!search.found)
        return;
    if (IsIconic(search.found))
        ShowWindow(search.found, SW_RESTORE);
    SetForegroundWindow(GetLastActivePopup(search.found));
}

}  // namespace

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        CloseHandle(ToHandle(m_fd));
}

void InstanceLock::WhenAnotherStarts(std::function<void()>) {}

bool InstanceLock::Acquire(const wxString& directory)
{
    if (m_fd >= 0 && m_directory == directory)
        return true;
    if (m_fd >= 0)
        CloseHandle(ToHandle(m_fd));
    m_fd = -1;
    m_directory = directory;
    // Held open for writing and shared only for reading: a second copy
    // cannot open it as this one did, and so knows the first one runs, but
    // can read who holds it. The system removes the file when the last
    // handle goes, also after a crash.
    const std::wstring path = SystemPath(JoinPath(directory, ".samefold.lock"));
    const HANDLE lock = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (lock != INVALID_HANDLE_VALUE) {
        m_fd = FromHandle(lock);
        const DWORD self = GetCurrentProcessId();
        DWORD written = 0;
        WriteFile(lock, &self, sizeof self, &written, nullptr);
        return true;
    }
    // When the folder is not writable the lock cannot be made, but then
    // neither can the database, and opening it reports that to the user.
    if (GetLastError() != ERROR_SHARING_VIOLATION)
        return true;
    const HandleCloser held{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr)};
    DWORD holder = 0, read = 0;
    if (held.handle != INVALID_HANDLE_VALUE && ReadFile(held.handle, &holder, sizeof holder, &read, nullptr) &&
        read == sizeof holder && holder != 0)
        BringForward(holder);
    return false;
}

}  // namespace platform
