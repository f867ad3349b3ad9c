// What Delete Copies may remove, judged from what is on disk at the moment of
// deleting rather than from what the search saw, and the removal itself. No
// display: the handler turns the results into boxes. GUI thread.
#pragma once

#include "results/RecordedFile.h"

class CopyCheck {
public:
    explicit CopyCheck(const RecordedFile& kept);

    // False when the file to keep is gone or is not, by its identity, size
    // and times, the file the search recorded: removing the others could
    // then leave no copy. KeptState says why.
    bool KeptIsAsRecorded() const { return m_kept.AsRecorded(); }
    const RemovalResult& KeptState() const { return m_kept.State(); }

    // Only once KeptIsAsRecorded: removes `copy` if it is still the file the
    // search recorded, is not the kept file under a second name (a hard link,
    // a bind mount) and holds, byte for byte, what the kept file holds.
    // Removed or Gone: the copy is no longer there.
    RemovalResult RemoveCopy(const RecordedFile& copy) const;

private:
    ReachedFile m_kept;
};
