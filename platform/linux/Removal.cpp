#include "platform/Removal.h"

#include "platform/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace platform {

PathState Examine(const wxString& path)
{
    PathState state;
    struct stat st;
    const std::string bytes = PathBytes(path);
    if (bytes.empty() || lstat(bytes.c_str(), &st) != 0)
        return state;
    state.exists = true;
    state.regular = S_ISREG(st.st_mode);
    state.size = static_cast<std::uint64_t>(st.st_size);
    state.id = FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return state;
}

bool RemoveFile(const wxString& path)
{
    const std::string bytes = PathBytes(path);
    struct stat st;
    // unlink removes a link itself, never its target; a directory is refused.
    if (bytes.empty() || lstat(bytes.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return unlink(bytes.c_str()) == 0;
}

}  // namespace platform
