// Listing a directory the way the search walks it.
#pragma once

#include "platform/FileFacts.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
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

    // What the listing told of the file `name`, where the system's listing
    // tells enough (Windows: size, times and identity come with the names,
    // and opening a file is slow, an antivirus scan each time). Given out
    // once, for the walk's first look at the file: a later look (is the file
    // still as the walk saw it?) asks the file itself. A file whose content
    // is elsewhere (FileFacts::contentElsewhere) must not be opened, not
    // even to be examined: its facts are given every time. False for any
    // other name. Filled by the listing before the folder is shared; any
    // thread after that.
    bool TakeListed(const std::string& name, FileFacts& facts) const
    {
        std::lock_guard<std::mutex> lock(m_listedMutex);
        if (m_listed.empty())
            return false;
        const auto found = m_listed.find(name);
        if (found == m_listed.end())
            return false;
        facts = found->second;
        if (!facts.contentElsewhere)
            m_listed.erase(found);
        return true;
    }
    void AddListed(const std::string& name, const FileFacts& facts) { m_listed[name] = facts; }

private:
    std::intptr_t m_handle;
    std::string m_path;
    mutable std::mutex m_listedMutex;
    mutable std::unordered_map<std::string, FileFacts> m_listed;
};

struct DirListing {
    std::vector<DirEntry> files;   // regular files, in listing order
    std::vector<DirEntry> dirs;    // directories on `device`, in listing order
    // Entries whose name has no text form (PathText): files here, folders in
    // `unnamedDirs`; where the system cannot tell them apart, both here.
    std::vector<std::string> unnamed;
    std::vector<std::string> unnamedDirs;
    std::shared_ptr<const Folder> folder;
    // The listed folder's own identity; all zero where the system gives none.
    FileId id;
};

// Lists `directory` (a path in file-system bytes). Hidden entries, links and
// special files are left out, and so are directories on another device than
// `device`. A name with no text form that the program can turn back into
// the same bytes goes to `unnamed` or `unnamedDirs` (the search skips such
// entries and counts each among those it could not read). A path longer than
// the system's limit is still listed. Returns false when the directory cannot
// be read.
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

// The name that starts at `at` in a block of names each ended by '\0' (as
// NameListing holds them), with `at` moved past its end. `at` must be the
// start of a name.
inline std::string_view NextName(const std::string& names, std::size_t& at)
{
    const std::size_t start = at;
    const std::size_t end = names.find('\0', start);
    at = end + 1;
    return std::string_view(names).substr(start, end - start);
}

// A folder's entries as the walk will take them, read ahead of the walk:
// names only, with no text made of them and nothing opened but the folder.
struct NameListing {
    // Each name ended by '\0', in file-system bytes: first the files, then
    // the subfolders, each in listing order. The choices are ListDirectory's,
    // except that a file's name is not looked at: whether it has a text form
    // is left to the walk.
    std::string names;
    std::uint32_t files = 0;
    std::uint32_t dirs = 0;
    // Each ended by '\0': what ListDirectory would put in `unnamed`, less
    // the files whose names are left to the walk, and in `unnamedDirs`.
    std::string unnamed;
    std::string unnamedDirs;
    FileId id;
    // False once the files' names were dropped (the walk then lists the
    // folder again when it comes to it); `files` still says how many.
    bool filesCarried = false;
    // Open on the folder, for listing its subfolders relative to it.
    std::unique_ptr<Folder> folder;
};

// Lists the folder `name` of `parent` (null for a root, then `name` is the
// whole path), whose whole path is `directory`. False when it cannot be
// read.
bool ListNames(const Folder* parent, const std::string& name, const std::string& directory, std::uint64_t device,
               NameListing& listing);

// Opens again the folder `listed` was made of, so that its files can be
// examined and read; `id` as in DirListing. Where the listing tells the
// files' facts (Folder::TakeListed), they are read afresh here. False when it cannot be opened
// (then LastFailureWasNoRoom() tells why).
bool OpenListedFolder(const Folder* parent, const std::string& name, const std::string& directory,
                      const NameListing& listed, std::shared_ptr<const Folder>& folder, FileId& id);

// Device of an existing directory; false when it cannot be examined.
bool DirectoryDevice(const std::string& directory, std::uint64_t& device);

}  // namespace platform
