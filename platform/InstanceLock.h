#pragma once

#include <wx/string.h>

#include <functional>

namespace platform {

// Held for the program's whole run so that a second copy using the same store
// folder cannot remove the database file the first copy is using. Each user's
// store folder is their own, so two users of one machine each run a copy.
//
// A copy the user starts while one runs ends at once; before it does, the
// running copy's window comes to the front, so that the second start shows
// the user the program they asked for.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another process holds the lock for `directory`; that
    // process's window has then been asked to come to the front. Taking the
    // lock again for the same folder succeeds.
    bool Acquire(const wxString& directory);

    // What the copy holding a lock does when a later copy finds it taken:
    // bring its window to the front. Called on the main thread, from the
    // event loop (Linux: the later copy connects to a socket beside the lock
    // file). Windows lets only the process the user just started take the
    // foreground, so there the later copy finds the window and brings it
    // forward itself, and this is never called. Set once, before Acquire.
    static void WhenAnotherStarts(std::function<void()> bringForward);

private:
    // A descriptor on Linux, a handle on Windows; -1 when none is held.
    int m_fd = -1;
    wxString m_directory;
    // Linux: what listens for later copies while the lock is held.
    void* m_listener = nullptr;
};

}  // namespace platform
