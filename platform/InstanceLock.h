#pragma once

#include <wx/string.h>

namespace platform {

// Held for the program's whole run so that a second copy using the same store
// folder cannot remove the database file the first copy is using. Each user's
// store folder is their own, so two users of one machine each run a copy.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another process holds the lock for `directory`. Taking the
    // lock again for the same folder succeeds.
    bool Acquire(const wxString& directory);

private:
    // A descriptor on Linux, a handle on Windows; -1 when none is held.
    int m_fd = -1;
    wxString m_directory;
};

}  // namespace platform
