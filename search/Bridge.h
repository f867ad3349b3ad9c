// How a search reports to the window. Every operation is called on the
// worker thread and must return quickly; an implementation carries its window
// work to the GUI thread and keeps the calls in the order they were made.
#pragma once

#include "platform/FileFacts.h"

#include <wx/string.h>

class Bridge {
public:
    // The file `directory`/`fileName` completed a pair; both rows now carry
    // `groupNumber`. Only the newer file is named; `found` is what the search
    // read of it, `earlier` what it read of the other member of the pair,
    // whose path the store gives (FindOtherMember).
    virtual void AddNewGroup(wxString directory, wxString fileName, int groupNumber,
                             const platform::FileIdentity& found, const platform::FileIdentity& earlier) = 0;
    // The file joined the existing group `groupNumber`.
    virtual void AddToGroup(wxString directory, wxString fileName, int groupNumber,
                            const platform::FileIdentity& found) = 0;
    // The file at `fullPath` is about to be fingerprinted.
    virtual void ShowScanning(wxString fullPath) = 0;
    // Exactly once per search, before its report; the window must not use
    // the worker after this. Only the state changes here: what the search
    // found, the groups' sizes included, comes with the report (SearchEnd).
    virtual void SearchFinished() = 0;
    virtual ~Bridge() {}
};
