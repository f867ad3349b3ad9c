// What the file actions look at before they remove a file, and the removal.
#pragma once

#include "platform/FileFacts.h"

#include <wx/string.h>

#include <cstdint>

namespace platform {

// What is at a path now, looked at without following a final link.
struct PathState {
    bool exists = false;
    bool regular = false;
    std::uint64_t size = 0;
    FileId id;
};
PathState Examine(const wxString& path);

// True when both regular files hold the same bytes now.
bool SameContent(const wxString& first, const wxString& second);

// Removes a file (never what a link points to). False when it could not.
bool RemoveFile(const wxString& path);

}  // namespace platform
