#include "platform/InstanceLock.h"

#include "platform/Paths.h"
#include "platform/windows/Handles.h"
#include "platform/windows/SystemPath.h"

namespace platform {

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        CloseHandle(ToHandle(m_fd));
}

bool InstanceLock::Acquire(const wxString& directory)
{
    if (m_fd >= 0 && m_directory == directory)
        return true;
    if (m_fd >= 0)
        CloseHandle(ToHandle(m_fd));
    m_fd = -1;
    m_directory = directory;
    // Held open with no sharing at all: a second copy cannot open it and so
    // knows the first one runs. The system removes the file when the last
    // handle goes, also after a crash.
    const HANDLE lock = CreateFileW(SystemPath(JoinPath(directory, ".samefold.lock")).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (lock != INVALID_HANDLE_VALUE) {
        m_fd = FromHandle(lock);
        return true;
    }
    // When the folder is not writable the lock cannot be made, but then
    // neither can the database, and opening it reports that to the user.
    return GetLastError() != ERROR_SHARING_VIOLATION;
}

}  // namespace platform
