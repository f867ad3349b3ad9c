// Opening a file with the application the system has for its type, the way
// the desktop (Linux) or the shell (Windows) opens a file the user
// double-clicks. The path only ever reaches the application as one whole
// file name: nothing here builds a command line from it.
#pragma once

#include <wx/string.h>

#include <functional>

namespace platform {

// What came of an attempt to open a file. The caller puts it into words.
struct OpenOutcome {
    enum class Kind {
        // Handed over: the application was started, or the system's own
        // opener took the file (and may still ask the user, or fail later).
        Started,
        // Nothing is at the path any more.
        Gone,
        // The system has no application for files of this type.
        NoApplication,
        // The only application set for the type would read the file's name
        // as part of a command (its command line puts the name inside
        // quotes), so the name could run a command of its own choosing.
        // `application` names it; it was not started.
        Unsafe,
        // The application could not be started: `application` names it when
        // the program knows it, `error` gives the system's words.
        Failed,
        // The desktop's opener ended without opening the file; it does not
        // say whether it found no application or the one it found failed.
        OpenerFailed,
    };
    Kind kind = Kind::Started;
    wxString application;
    wxString error;
};

// Told when an opening reported as Started ends in failure after all (the
// desktop's opener tells only by its exit status). Called at most once, on
// the GUI thread, from the toolkit's notice that the opener ended; the
// window that asked may be gone by then.
using LateOpenFailure = std::function<void(const OpenOutcome& outcome)>;

// GUI thread. Returns at once: the application runs on its own, and nothing
// waits for it. Never Started for a file that is not there.
OpenOutcome OpenWithApplication(const wxString& path, LateOpenFailure late);

}  // namespace platform
