// A file of the current search's results, and the one road by which the
// program removes a file. Deleting is the one thing the program cannot undo,
// so nothing else calls the platform's removal: every command hands a
// RecordedFile taken from the result tree's own bookkeeping, never a text
// read back from a label, and the file goes only while it is still, by the
// identity the search read, the very file the search recorded there.
#pragma once

#include "platform/FileFacts.h"
#include "platform/Files.h"
#include "platform/Removal.h"

#include <wx/string.h>

#include <memory>

struct RecordedFile {
    // The full path exactly as the store holds it.
    wxString path;
    // What the search read of the file; never filled by looking at the path
    // afterwards.
    platform::FileIdentity identity;
};

enum class Removal {
    // Removed; for a check, still the file the search recorded, unchanged.
    Removed,
    // Nothing is at the path any more.
    Gone,
    // Another file stands at the name, or the file was written, grew,
    // shrank or had its status changed since the search.
    Changed,
    // A folder of the path is a link now, or another folder than the search
    // walked.
    FolderChanged,
    // The search recorded no identity for it: it is never removed.
    Unknown,
    // Delete Copies: it no longer holds the bytes of the file kept, or it is
    // that very file under another name.
    NotACopy,
    // The system refused (write protection, permissions, a read-only volume).
    Refused,
    // Move to Trash: the volume has no trash, or its trash refuses the file;
    // it is left where it is.
    NoTrash,
};

struct RemovalResult {
    Removal outcome = Removal::Refused;
    // What changed, or the system's words; may be empty.
    wxString detail;
};

// Says in a few words what differs between the recorded facts and the
// present ones, the most telling difference first.
wxString WhatChanged(const platform::FileFacts& recorded, const platform::FileFacts& now);

// A recorded file reached again through its folders (no link followed) and
// compared with what the search recorded. While the object lives its folder
// is held: reading and removing act on the name in that folder, never on the
// path resolved again. GUI thread.
class ReachedFile {
public:
    explicit ReachedFile(const RecordedFile& file);
    ReachedFile(const ReachedFile&) = delete;
    ReachedFile& operator=(const ReachedFile&) = delete;

    // Removed: the file is as the search recorded it; anything else says
    // why not, as of the moment the object was made.
    const RemovalResult& State() const { return m_state; }
    bool AsRecorded() const { return m_state.outcome == Removal::Removed; }
    const RecordedFile& File() const { return m_file; }

    // Opens the file for reading, only when it is as recorded and the open
    // file is the recorded one too; `opened` gets its state as opened.
    bool OpenForReading(platform::OpenFile& file, platform::FileFacts& opened) const;
    // The one road: removes the file if, looked at once more, it is still
    // the file the search recorded.
    RemovalResult Remove() const;
    // The same road to the system's trash: Removed when the trash took this
    // very file, and `where` then says how to put it back.
    RemovalResult MoveToTrash(platform::TrashedFile& where) const;

private:
    RecordedFile m_file;
    platform::RecordedPlace m_place;
    RemovalResult m_state;
};

// Puts a file that MoveToTrash took back at its path, in the folder the
// search found it in, if nothing stands there now. Removed means it is back;
// Gone that the trash no longer holds it; Changed that the trash holds
// another file or its record names another path, or (detail says which) that
// something stands at the path; FolderChanged that its folder is not the
// one the search walked. GUI thread.
RemovalResult PutBackFromTrash(const platform::TrashedFile& trashed);

// GUI thread. Removes `file` if, and only if, what stands at its path now is
// the file the search recorded there, reached through the folder it was
// found in.
RemovalResult RemoveRecordedFile(const RecordedFile& file);
