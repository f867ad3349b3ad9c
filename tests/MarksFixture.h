// A marks model filled the way the result tree fills it, from paths kept in
// an arena of the test's own.
#pragma once

#include "results/Marks.h"
#include "results/PathArena.h"

#include <wx/string.h>

#include <cstdint>

struct MarksFixture {
    PathArena arena;
    Marks marks;

    // `created` in seconds since the epoch; kUnknown for a file whose
    // creation time the search did not learn.
    static constexpr std::int64_t kUnknown = INT64_MIN;

    FileKey Add(int group, const wxString& path, std::int64_t created = 1700000000, std::uint64_t size = 1000)
    {
        platform::FileFacts facts;
        facts.size = size;
        facts.hasCreated = created != kUnknown;
        facts.created = facts.hasCreated ? created : 0;
        return {group, marks.Add(group, arena.Add(path), facts)};
    }

    wxString PathOf(FileKey file) const { return PathArena::Get(marks.PathOf(file)); }
};
