// A file as a search would have recorded it: its path and its identity now.
#pragma once

#include "platform/Removal.h"
#include "results/RecordedFile.h"

inline RecordedFile AsRecorded(const wxString& path)
{
    const platform::PathState state = platform::Examine(path);
    return RecordedFile{path, state.id, state.exists};
}
