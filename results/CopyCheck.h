// What Delete Copies may remove, judged from what is on disk at the moment of
// deleting rather than from what the search saw. No display: the handler
// turns the verdicts into boxes.
#pragma once

#include "platform/Removal.h"
#include "results/RecordedFile.h"

#include <wx/string.h>

class CopyCheck {
public:
    enum class Verdict {
        Remove,    // a regular file, another file than the kept one, with its bytes
        Gone,      // nothing is there any more
        NotACopy,  // anything else: it must stay
    };

    // `recordedSize` is the size text the store holds for `kept`, or empty
    // when it holds no row for it.
    CopyCheck(const RecordedFile& kept, const wxString& recordedSize);

    // False when the file to keep is gone, is no regular file, is another
    // file than the search saw or no longer has the recorded size: removing
    // the others could then leave no copy.
    bool KeptIsAsRecorded() const { return m_keptAsRecorded; }
    // Only meaningful once KeptIsAsRecorded.
    Verdict Judge(const wxString& other) const;

private:
    wxString m_kept;
    platform::PathState m_keptState;
    bool m_keptAsRecorded = false;
};
