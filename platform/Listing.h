// Listing a directory the way the search walks it.
#pragma once

#include "platform/FileFacts.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

// One entry of a directory listing: the name in the file system's own bytes
// and as the program shows it.
struct DirEntry {
    std::string bytes;
    wxString text;
};

// A listed directory, kept open so that its files are examined and opened
// by name without walking the whole path again. Shared by the files found in
// it until the last of them has been read; closed when the last owner goes.
class Folder {
public:
    Folder(std::intptr_t handle, std::string path) : m_handle(handle), m_path(std::move(path)) {}
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::intptr_t Handle() const { return m_handle; }
    // In file-system bytes, as it was listed.
    const std::string& Path() const { return m_path; }

    // Files of the listing that must not be opened, not even to be examined
    // (FileFacts::contentElsewhere), with what the listing told of them; null
    // for any other name. Filled by ListDirectory before the folder is shared.
    const FileFacts* ListedOnly(const std::string& name) const
    {
        if (m_listedOnly.empty())
            return nullptr;
        const auto found = m_listedOnly.find(name);
        return found == m_listedOnly.end() ? nullptr : &found->second;
    }
    void AddListedOnly(const std::string& name, const FileFacts& facts) { m_listedOnly[name] = facts; }

private:
    std::intptr_t m_handle;
    std::string m_path;
    std::unordered_map<std::string, FileFacts> m_listedOnly;
};

struct DirListing {
    std::vector<DirEntry> files;   // regular files, in listing order
    std::vector<DirEntry> dirs;    // directories on `device`, in listing order
    std::vector<std::string> unnamed;  // entries whose name has no faithful text form
    std::shared_ptr<const Folder> folder;
    // The listed folder's own identity; all zero where the system gives none.
    FileId id;
};

// Lists `directory` (a path in file-system bytes). Hidden entries, links and
// special files are left out, and so are directories on another device than
// `device`. A name that is not valid UTF-8, or that has no text form the
// program can turn back into the same bytes, goes to `unnamed` (the search
// skips such entries and logs each one). A path longer than the system's
// limit is still listed. Returns false when the directory cannot be read.
bool ListDirectory(const std::string& directory, std::uint64_t device, DirListing& listing);
// The same for the subfolder `name` of `parent`, whose whole path is
// `directory`. On Linux it is opened relative to the parent's handle, which
// spares the system a lookup of every folder above it; elsewhere by its path.
bool ListDirectoryIn(const Folder& parent, const std::string& name, const std::string& directory,
                     std::uint64_t device, DirListing& listing);
// A second handle on the folder `folder` is open as, with no path: what a
// walk holds while it lists the folder's subfolders. Null when the system
// refuses one more handle.
std::unique_ptr<Folder> HoldFolder(const Folder& folder);

// What ListDirectory would list in `directory`, counted: how many files, and
// the subfolders' names in file-system bytes; `id` as in DirListing. Cheaper
// than a listing where the system allows (no text form of the files' names).
// False when the directory cannot be read.
bool CountDirectory(const std::string& directory, std::uint64_t device, FileId& id, std::uint64_t& files,
                    std::vector<std::string>& dirs);

// Device of an existing directory; false when it cannot be examined.
bool DirectoryDevice(const std::string& directory, std::uint64_t& device);

}  // namespace platform
