// A file of the current search's results, and the one road by which the
// program removes a file. Deleting is the one thing the program cannot undo,
// so nothing else calls the platform's removal: every command hands a
// RecordedFile taken from the result tree's own bookkeeping, never a text
// read back from a label.
#pragma once

#include "platform/FileFacts.h"

#include <wx/string.h>

struct RecordedFile {
    // The full path exactly as the store holds it.
    wxString path;
    // The identity the search saw; `hasId` is false where the system gave
    // none, and the path alone then names the file.
    platform::FileId id;
    bool hasId = false;
};

enum class Removal {
    Removed,
    // Nothing is at the path any more.
    Gone,
    // Something else stands at the path now (the file was replaced or
    // renamed over since the search saw it): it is left alone.
    Replaced,
    // The system refused (write protection, permissions, a folder).
    Failed,
};

// GUI thread. Removes `file` if, and only if, what stands at its path now is
// the regular file the search recorded there.
Removal RemoveRecordedFile(const RecordedFile& file);
