#include "platform/Listing.h"

#include "platform/Paths.h"
#include "platform/linux/LongPaths.h"

#include <dirent.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

Folder::~Folder()
{
    if (m_handle >= 0)
        close(static_cast<int>(m_handle));
}

namespace {

// What the walk makes of a directory entry: DT_REG for a regular file,
// DT_DIR for a folder on `device`, DT_UNKNOWN for anything it leaves out
// (links, special files, other devices, an entry gone meanwhile).
unsigned char WalkedKind(int dirFd, const dirent& entry, std::uint64_t device)
{
    unsigned char type = entry.d_type;
    bool sameDevice = true;
    if (type == DT_UNKNOWN || type == DT_DIR) {
        struct stat st;
        if (fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return DT_UNKNOWN;
        type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        sameDevice = static_cast<std::uint64_t>(st.st_dev) == device;
    }
    return type == DT_REG || (type == DT_DIR && sameDevice) ? type : static_cast<unsigned char>(DT_UNKNOWN);
}

// Calls `take(name, length, type)` for each entry of `dir` the walk takes,
// with its WalkedKind, and closes `dir`.
template <class Take>
void ReadEntries(DIR* dir, std::uint64_t device, Take take)
{
    const int dirFd = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        // Names starting with a dot are hidden on Linux; this also drops "." and "..".
        if (entry->d_name[0] == '.')
            continue;
        const unsigned char type = WalkedKind(dirFd, *entry, device);
        if (type != DT_UNKNOWN)
            take(entry->d_name, std::strlen(entry->d_name), type);
    }
    closedir(dir);
}

// Lists the directory open as `dirFd`, which it takes over.
bool ListOpened(int dirFd, const std::string& directory, std::uint64_t device, DirListing& listing)
{
    listing.folder.reset();
    listing.id = FileId();
    listing.files.clear();
    listing.dirs.clear();
    listing.unnamed.clear();
    listing.unnamedDirs.clear();
    if (dirFd < 0)
        return false;
    // Kept for opening the files by name; without room for it the listing
    // fails as an open would, and the caller may wait for room.
    const int kept = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (kept < 0) {
        const int error = errno;
        close(dirFd);
        errno = error;
        return false;
    }
    listing.folder = std::make_shared<const Folder>(kept, directory);
    struct stat self;
    if (fstat(dirFd, &self) == 0)
        listing.id = FileId{static_cast<std::uint64_t>(self.st_dev), static_cast<std::uint64_t>(self.st_ino)};
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return false;
    }
    DirEntry item;
    ReadEntries(dir, device, [&](const char* name, std::size_t length, unsigned char type) {
        item.bytes.assign(name, length);
        if (!PathText(item.bytes, item.text)) {
            (type == DT_REG ? listing.unnamed : listing.unnamedDirs).push_back(item.bytes);
            return;
        }
        (type == DT_REG ? listing.files : listing.dirs).push_back(std::move(item));
    });
    return true;
}

// Opens `name` in `parent`, or the path `name` without one.
int OpenFolder(const Folder* parent, const std::string& name)
{
    // O_NOFOLLOW: a folder replaced by a link since its parent was listed is
    // not followed out of the tree.
    if (parent && parent->Handle() >= 0)
        return openat(static_cast<int>(parent->Handle()), name.c_str(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    return OpenAnyLength(name.empty() ? "/" : name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

FileId IdOf(int fd)
{
    struct stat self;
    if (fstat(fd, &self) != 0)
        return FileId();
    return FileId{static_cast<std::uint64_t>(self.st_dev), static_cast<std::uint64_t>(self.st_ino)};
}

}  // namespace

bool ListDirectory(const std::string& directory, std::uint64_t device, DirListing& listing)
{
    // The root of "/" arrives as the empty string so that joined paths read
    // "/bin", not "//bin".
    return ListOpened(OpenAnyLength(directory.empty() ? "/" : directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC),
                      directory, device, listing);
}

bool ListDirectoryIn(const Folder& parent, const std::string& name, const std::string& directory,
                     std::uint64_t device, DirListing& listing)
{
    if (parent.Handle() < 0)
        return ListDirectory(directory, device, listing);
    return ListOpened(OpenFolder(&parent, name), directory, device, listing);
}

std::unique_ptr<Folder> HoldFolder(const Folder& folder)
{
    const int fd = folder.Handle() >= 0 ? fcntl(static_cast<int>(folder.Handle()), F_DUPFD_CLOEXEC, 0) : -1;
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<Folder>(new Folder(fd, std::string()));
}

bool ListNames(const Folder* parent, const std::string& name, const std::string& directory, std::uint64_t device,
               NameListing& listing)
{
    listing.names.clear();
    listing.unnamed.clear();
    listing.unnamedDirs.clear();
    listing.files = listing.dirs = 0;
    listing.id = FileId();
    listing.filesCarried = true;
    listing.folder.reset();
    const bool relative = parent && parent->Handle() >= 0;
    const int dirFd = OpenFolder(relative ? parent : nullptr, relative ? name : directory);
    if (dirFd < 0)
        return false;
    listing.id = IdOf(dirFd);
    const int kept = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (kept >= 0)
        listing.folder.reset(new Folder(kept, std::string()));
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return false;
    }
    // Files go in as they come; subfolders wait here so that they follow
    // the files. A folder's name needs a text form for the walk to enter
    // it; a file's is made when the walk comes to the file.
    std::string dirs;
    wxString text;
    ReadEntries(dir, device, [&](const char* entry, std::size_t length, unsigned char type) {
        if (type == DT_REG) {
            listing.names.append(entry, length + 1);
            ++listing.files;
        } else if (PathText(std::string(entry, length), text)) {
            dirs.append(entry, length + 1);
            ++listing.dirs;
        } else {
            listing.unnamedDirs.append(entry, length + 1);
        }
    });
    listing.names += dirs;
    return true;
}

bool OpenListedFolder(const Folder* parent, const std::string& name, const std::string& directory,
                      const NameListing&, std::shared_ptr<const Folder>& folder, FileId& id)
{
    const bool relative = parent && parent->Handle() >= 0;
    const int fd = OpenFolder(relative ? parent : nullptr, relative ? name : directory);
    if (fd < 0)
        return false;
    id = IdOf(fd);
    folder = std::make_shared<const Folder>(fd, directory);
    return true;
}

bool DirectoryDevice(const std::string& directory, std::uint64_t& device)
{
    struct stat st;
    if (stat(directory.empty() ? "/" : directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    device = st.st_dev;
    return true;
}

}  // namespace platform
