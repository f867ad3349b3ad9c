// Files of a listed folder as the search examines and reads them.
#pragma once

#include "platform/FileFacts.h"
#include "platform/Listing.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Looks at the file `name` of a listed folder without following a final link.
// False when it is not a regular file, or not one this process may read.
// On Linux this costs one call and leaves the file unopened.
bool ExamineIn(const Folder& folder, const std::string& name, FileFacts& facts);

// An open regular file, closed when the object goes.
class OpenFile {
public:
    OpenFile() = default;
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    // Opens without following a final link and without blocking; fails for
    // anything but a regular file. A path longer than the system's limit is
    // still opened.
    bool Open(const std::string& path);
    // Opens the file that ExamineIn described as `facts`, for reading: false
    // when it is not there or, where the check is cheap, not the same file.
    // On Linux the facts are taken as they are, which spares a call per
    // file; whoever reads must then treat a short read, or a byte past the
    // expected size, as a file that changed (as it must anyway).
    bool OpenExamined(const Folder& folder, const std::string& name, const FileFacts& facts);
    // The same for a file known by its path to hold `size` bytes.
    bool OpenExpecting(const std::string& path, std::uint64_t size);
    // Opens the regular file `name` of `folder` without following a final
    // link, taking its size as it is now.
    bool OpenIn(const Folder& folder, const std::string& name);
    // Reads up to `size` bytes in a single call where the system allows;
    // -1 on error. Fewer bytes mean the end of the file was reached, or the
    // file is not what it was.
    long ReadOnce(void* buffer, std::size_t size);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Reads up to `size` bytes at the current position; -1 on error, 0 at end.
    // Fewer than `size` bytes only at the end of the file.
    long Read(void* buffer, std::size_t size);
    // Back to the first byte; false on error.
    bool Rewind();

    std::uint64_t Size() const { return m_size; }
    // What the open file is now (`mountRoot` aside): compared with the facts
    // of before a read, it tells whether the bytes read are the file's own.
    bool Facts(FileFacts& facts) const;

private:
    // Takes over `fd`, an open regular file taken to hold `size` bytes.
    void Hold(int fd, std::uint64_t size)
    {
        m_fd = fd;
        m_size = size;
        m_atStart = true;
    }

    // A descriptor on Linux, a handle on Windows; -1 when closed.
    int m_fd = -1;
    std::uint64_t m_size = 0;
    // Nothing read since the file was opened: a rewind has nothing to do.
    bool m_atStart = true;
};

}  // namespace platform
