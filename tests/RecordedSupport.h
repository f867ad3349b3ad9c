// A file as a search would have recorded it: its path, and what the walk
// reads of it and of its folder, read the way the walk reads them.
#pragma once

#include "platform/Files.h"
#include "platform/Listing.h"
#include "platform/Paths.h"
#include "results/RecordedFile.h"

#include <wx/filename.h>

#include <ostream>

inline RecordedFile AsRecorded(const wxString& path)
{
    RecordedFile file;
    file.path = path;
    const wxFileName name(path);
    const std::string folder = platform::PathBytes(name.GetPath());
    std::uint64_t device = 0;
    platform::DirListing listing;
    if (!platform::DirectoryDevice(folder, device) || !platform::ListDirectory(folder, device, listing) ||
        !listing.folder)
        return file;
    file.identity.folder = listing.id;
    file.identity.known =
        platform::ExamineIn(*listing.folder, platform::PathBytes(name.GetFullName()), file.identity.facts);
    return file;
}

inline void PrintTo(Removal outcome, std::ostream* out)
{
    static const char* const names[] = {"Removed", "Gone",     "Changed", "FolderChanged",
                                        "Unknown", "NotACopy", "Refused",  "NoTrash"};
    *out << names[static_cast<int>(outcome)];
}
