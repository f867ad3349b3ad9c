#include "platform/Listing.h"

#include "platform/Paths.h"
#include "platform/linux/LongPaths.h"

#include <dirent.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(const std::string& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        int more = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++p;
            continue;
        } else if (c >= 0xc2 && c <= 0xdf) {
            more = 1;
            code = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            more = 2;
            code = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            more = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3f);
        }
        if ((more == 2 && (code < 0x800 || (code >= 0xd800 && code <= 0xdfff))) ||
            (more == 3 && (code < 0x10000 || code > 0x10ffff)))
            return false;
        p += more + 1;
    }
    return true;
}

}  // namespace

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

// Lists the directory open as `dirFd`, which it takes over.
bool ListOpened(int dirFd, const std::string& directory, std::uint64_t device, DirListing& listing)
{
    listing.folder.reset();
    listing.id = FileId();
    listing.files.clear();
    listing.dirs.clear();
    listing.unnamed.clear();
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
    while (dirent* entry = readdir(dir)) {
        // Names starting with a dot are hidden on Linux; this also drops "." and "..".
        if (entry->d_name[0] == '.')
            continue;
        const unsigned char type = WalkedKind(dirFd, *entry, device);
        if (type == DT_UNKNOWN)
            continue;
        DirEntry item;
        item.bytes = entry->d_name;
        if (!IsUtf8(item.bytes) || !PathText(item.bytes, item.text)) {
            listing.unnamed.push_back(item.bytes);
            continue;
        }
        (type == DT_REG ? listing.files : listing.dirs).push_back(std::move(item));
    }
    closedir(dir);
    return true;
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
    // O_NOFOLLOW: a folder replaced by a link since its parent was listed is
    // not followed out of the tree.
    if (parent.Handle() < 0)
        return ListDirectory(directory, device, listing);
    return ListOpened(openat(static_cast<int>(parent.Handle()), name.c_str(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW),
                      directory, device, listing);
}

std::unique_ptr<Folder> HoldFolder(const Folder& folder)
{
    const int fd = folder.Handle() >= 0 ? fcntl(static_cast<int>(folder.Handle()), F_DUPFD_CLOEXEC, 0) : -1;
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<Folder>(new Folder(fd, std::string()));
}

bool CountDirectory(const std::string& directory, std::uint64_t device, FileId& id, std::uint64_t& files,
                    std::vector<std::string>& dirs)
{
    id = FileId();
    files = 0;
    dirs.clear();
    const int dirFd = OpenAnyLength(directory.empty() ? "/" : directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    struct stat self;
    if (fstat(dirFd, &self) == 0)
        id = FileId{static_cast<std::uint64_t>(self.st_dev), static_cast<std::uint64_t>(self.st_ino)};
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return false;
    }
    // The same choices as ListDirectory, without the text of each name: a
    // name that is valid UTF-8 has one.
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const unsigned char type = WalkedKind(dirFd, *entry, device);
        if (type == DT_UNKNOWN)
            continue;
        std::string name = entry->d_name;
        if (!IsUtf8(name))
            continue;
        if (type == DT_REG)
            ++files;
        else
            dirs.push_back(std::move(name));
    }
    closedir(dir);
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
