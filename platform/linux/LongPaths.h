// Inside the Linux platform layer only.
#pragma once

#include <string>

namespace platform {

// open(2) for paths of any length: a path the kernel refuses as too long is
// opened in stretches shorter than the limit, each relative to the folder
// the one before reached.
int OpenAnyLength(const std::string& path, int flags);

}  // namespace platform
