// Where the system's trash put a file of the search, kept so that the file
// can be put back where it was found. Filled only by
// RecordedPlace::MoveToTrash; read only by RecordedPlace::PutBackFromTrash.
#pragma once

#include "platform/FileFacts.h"

#include <wx/string.h>

#include <string>

namespace platform {

struct TrashedFile {
    // The path it had, exactly as the store holds it, and what the search
    // read of it and of its folder: the file is put back only into that
    // folder, and only while the trash still holds that very file.
    wxString original;
    FileIdentity identity;
    // In file-system bytes: the file inside the trash, and the trash's own
    // record of where it came from (on Linux the .trashinfo file).
    std::string inTrash;
    std::string record;
};

}  // namespace platform
