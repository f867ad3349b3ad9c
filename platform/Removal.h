// Reaching again a file the search recorded, to check it, read it or remove
// it, with nothing but the recorded path and identity to go on. The path is
// walked once, folder by folder, and no link is followed on the way: what a
// command then looks at, reads and removes is the name inside the folder it
// holds, never the path resolved again. The checks belong to the caller
// (results/RecordedFile); this layer only reaches and acts.
#pragma once

#include "platform/FileFacts.h"
#include "platform/Files.h"
#include "platform/Trash.h"

#include <wx/string.h>

#include <memory>

namespace platform {

// A recorded file's folder, held open, and the file's name in it.
class RecordedPlace {
public:
    enum class Reach {
        Held,
        // The folder, or one above it, is no longer there.
        Gone,
        // A folder of the path is a link now, is no folder, or is another
        // folder than the walk listed (`folder` differs).
        FolderChanged,
        // The system refused to let this process through (permissions, I/O).
        Refused,
    };

    RecordedPlace();
    ~RecordedPlace();
    RecordedPlace(const RecordedPlace&) = delete;
    RecordedPlace& operator=(const RecordedPlace&) = delete;

    // Opens the folder of `path` and checks that it is `folder` (skipped when
    // `folder` is all zero, where the system gives no folder identity). Paths
    // longer than the system's limit are reached too.
    Reach Open(const wxString& path, const FileId& folder);

    enum class Look {
        Regular,
        Gone,
        // Something that is not a regular file stands at the name.
        NotRegular,
        Refused,
    };
    // What stands at the name now, never following a link.
    Look LookAt(FileFacts& now) const;

    // Opens the file for reading and takes its facts from the open file;
    // false when it cannot be opened or is no regular file. Whoever reads
    // compares `facts` with what it expects before trusting the bytes.
    bool OpenForReading(OpenFile& file, FileFacts& facts) const;

    enum class Removed {
        Yes,
        Gone,
        // What stands at the name is not the file `expected` (compared as
        // SameRecordedFile does): it is left alone.
        Changed,
        Refused,
    };
    // Removes the name from the held folder if, looked at once more, it is
    // still the file `expected`; where the system allows (Windows), checked
    // and removed through one handle. `why` gets the system's words on
    // Refused.
    Removed Remove(const FileFacts& expected, wxString& why) const;

    enum class Trashed {
        Yes,
        Gone,
        // What stands at the name is not the file `expected`, before or
        // while the trash took it: it is left where it is, and anything else
        // the trash took by the path meanwhile is put back.
        Changed,
        // The system has no trash for this volume, or its trash refuses the
        // file: it stays where it is, never deleted instead.
        NoTrash,
        Refused,
    };
    // Moves the name to the system's trash if, looked at once more, it is
    // still the file `expected`, then makes sure through the held folder that
    // the trash took that very file. The trash acts on the path, so the
    // check comes before and after it. `where` gets what PutBackFromTrash
    // needs (but `original` and `identity`, which are the caller's) on Yes;
    // `why` gets the system's words otherwise.
    Trashed MoveToTrash(const FileFacts& expected, TrashedFile& where, wxString& why) const;

    enum class PutBack {
        Yes,
        // Something stands at the name now: it is left alone.
        Taken,
        // The trash no longer holds the file (emptied, or put back by hand).
        Missing,
        // The trash holds another file under that name, or its record names
        // another path than `trashed.original`.
        Changed,
        Refused,
    };
    // Puts `trashed` back under the held name, which must be the place of
    // `trashed.original` held with its recorded folder, and only if nothing
    // stands there: nothing is ever replaced. Then drops the trash's record.
    PutBack PutBackFromTrash(const TrashedFile& trashed, wxString& why) const;

    // The system's words for the last Refused of Open.
    const wxString& Why() const { return m_why; }

private:
    // The folder and what else each system holds to keep the path from
    // changing under the place; defined per system.
    struct Held;
    std::unique_ptr<Held> m_held;
    wxString m_why;
};

}  // namespace platform
