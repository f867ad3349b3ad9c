// Inside the Linux platform layer only: a file's facts as statx gives them.
#pragma once

#include "platform/FileFacts.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

constexpr unsigned kFactsMask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_NLINK | STATX_SIZE |
                                STATX_INO | STATX_BTIME | STATX_CTIME | STATX_MTIME;

void FillFacts(const struct statx& stx, FileFacts& facts);

}  // namespace platform
