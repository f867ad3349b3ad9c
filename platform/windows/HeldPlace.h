// Inside the Windows platform layer only: what a RecordedPlace holds, shared
// by the removal and the trash.
#pragma once

#include "platform/Removal.h"

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

// Every folder of the path is held open, from the root down to the file's
// own, shared for reading and writing but not for deleting: while it is held
// no folder of the path can be renamed, removed or replaced by a junction,
// so the path names the same file for as long as the place is held. The
// sharing binds others only because the handles have the right to traverse:
// a handle that may read attributes alone takes part in no sharing check,
// and its folder could be renamed under it.
struct RecordedPlace::Held {
    std::vector<HANDLE> folders;
    // The file's path as the file API takes it, and in the byte form.
    std::wstring path;
    std::string bytes;
    ~Held()
    {
        for (HANDLE folder : folders)
            CloseHandle(folder);
    }
};

}  // namespace platform
