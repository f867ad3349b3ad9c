// Inside the Linux platform layer only: what a RecordedPlace holds, shared by
// the removal and the trash.
#pragma once

#include "platform/Listing.h"
#include "platform/Removal.h"

#include <string>

namespace platform {

struct RecordedPlace::Held {
    // An O_PATH descriptor: enough to look at, open and unlink names in the
    // folder, and it needs no right to list it.
    Folder folder;
    std::string name;
    Held(int fd, std::string path, std::string file) : folder(fd, std::move(path)), name(std::move(file)) {}
};

}  // namespace platform
