// What a search hands its window at the end.
#pragma once

#include <wx/string.h>

#include <optional>

struct SearchReport {
    // The "Result" box text; none when the search was abandoned or the counts
    // could not be made.
    std::optional<wxString> result;
    // Non-empty when the search ended early because the store could not be
    // written: SQLite's message.
    wxString storeFailure;
};
