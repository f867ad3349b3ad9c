#include "platform/Listing.h"

#include "platform/windows/Handles.h"
#include "platform/windows/RemoteContent.h"
#include "platform/windows/SystemPath.h"

#include <vector>

namespace platform {

namespace {

// A path with no separator at its end, except a drive's root keeps none at
// all: "C:\\" and "C:" both give "C:".
std::string WithoutTrailingSeparator(std::string path)
{
    while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    return path;
}

std::int64_t Ticks(const LARGE_INTEGER& time)
{
    return static_cast<std::int64_t>(time.QuadPart);
}

// What the listing tells of a file, as FillFacts would tell it from the open
// file: the identity is the folder's volume serial (a file is on its
// folder's volume, as the walk never enters another) and the file's ID, the
// same as GetFileInformationByHandle gives on the file, so that the removal
// road, which compares them, knows the file again.
FileFacts ListedFacts(const FILE_ID_BOTH_DIR_INFO& entry, DWORD volume, bool elsewhere)
{
    FileFacts facts;
    facts.contentElsewhere = elsewhere;
    facts.size = static_cast<std::uint64_t>(entry.EndOfFile.QuadPart);
    FILETIME created;
    created.dwLowDateTime = entry.CreationTime.LowPart;
    created.dwHighDateTime = static_cast<DWORD>(entry.CreationTime.HighPart);
    facts.hasCreated = CreatedSeconds(created, facts.created);
    if (elsewhere)
        return facts;
    facts.id = FileId{volume, static_cast<std::uint64_t>(entry.FileId.QuadPart)};
    // A listing does not count a file's names. Taken as more than one, so
    // that the walk checks every file against the identities it has seen
    // and a second name of a file never shows as its copy.
    facts.links = 2;
    facts.modified = Ticks(entry.LastWriteTime);
    facts.changed = Ticks(entry.ChangeTime);
    facts.born = CreationIsBirth() ? Ticks(entry.CreationTime) : 0;
    return facts;
}

// Calls `each` with every entry of the open folder `folder`, "." and ".."
// included, read through the handle: names, attributes, reparse tags (in
// EaSize, for a reparse point), sizes, times and file IDs come together, a
// few hundred entries per call. False when the folder cannot be read.
template <class Each>
bool EachEntry(HANDLE folder, Each each)
{
    // Aligned for the entries' 64-bit fields.
    std::vector<std::uint64_t> buffer(64 * 1024 / sizeof(std::uint64_t));
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(folder, kind, buffer.data(),
                                          static_cast<DWORD>(buffer.size() * sizeof(std::uint64_t)))) {
            const DWORD error = GetLastError();
            // An empty drive root has not even "." to list.
            return error == ERROR_NO_MORE_FILES || error == ERROR_FILE_NOT_FOUND;
        }
        kind = FileIdBothDirectoryInfo;
        const char* at = reinterpret_cast<const char*>(buffer.data());
        for (;;) {
            const auto& entry = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
            each(entry);
            if (entry.NextEntryOffset == 0)
                break;
            at += entry.NextEntryOffset;
        }
    }
}

// Opens the folder at `path` for listing. Without delete sharing, so
// neither it nor a folder above it can be renamed or replaced by a junction
// while it is held: the files opened by name are those of its listing.
HANDLE OpenFolder(const std::string& path)
{
    return CreateFileW(SystemPath(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Lists the open folder `handle` into `listing` (its files, folders and
// unnamed entries, when wanted) and records its files' facts in `listed`.
bool ListOpenFolder(HANDLE handle, Folder& listed, DirListing* listing, FileId& id)
{
    BY_HANDLE_FILE_INFORMATION self;
    const bool known = GetFileInformationByHandle(handle, &self);
    id = known ? IdOf(self) : FileId();
    return EachEntry(handle, [&](const FILE_ID_BOTH_DIR_INFO& found) {
        const wchar_t* const text = found.FileName;
        const std::size_t length = found.FileNameLength / sizeof(wchar_t);
        if ((length == 1 && text[0] == L'.') || (length == 2 && text[0] == L'.' && text[1] == L'.'))
            return;
        const DWORD attributes = found.FileAttributes;
        // For a reparse point, EaSize holds the reparse tag.
        const ListedAs kind = ListedEntry(attributes, (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? found.EaSize : 0);
        if (kind == ListedAs::Skipped)
            return;
        bool paired = true;
        DirEntry entry;
        entry.bytes = ToBytes(text, length, &paired);
        if (!paired) {
            if (listing)
                listing->unnamed.push_back(entry.bytes);
            return;
        }
        // Without the folder's volume the files' identities are not known:
        // each file is then opened to be examined.
        if (kind != ListedAs::Folder && known)
            listed.AddListed(entry.bytes, ListedFacts(found, self.dwVolumeSerialNumber, kind == ListedAs::OnlyInCloud));
        if (!listing)
            return;
        entry.text = wxString(text, length);
        (kind == ListedAs::Folder ? listing->dirs : listing->files).push_back(std::move(entry));
    });
}

}  // namespace

bool DirectoryDevice(const std::string& directory, std::uint64_t& device)
{
    HandleCloser folder{OpenItself(SystemPath(directory), 0)};
    BY_HANDLE_FILE_INFORMATION info;
    if (folder.handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(folder.handle, &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    device = info.dwVolumeSerialNumber;
    return true;
}

Folder::~Folder()
{
    if (m_handle >= 0)
        CloseHandle(ToHandle(static_cast<int>(m_handle)));
}

bool ListDirectoryIn(const Folder&, const std::string&, const std::string& directory, std::uint64_t device,
                     DirListing& listing)
{
    // Windows opens a folder by its path only; the long form of the path
    // spares nothing and a relative open would need the native interface.
    return ListDirectory(directory, device, listing);
}

std::unique_ptr<Folder> HoldFolder(const Folder&)
{
    // Nothing is opened relative to it here.
    return std::unique_ptr<Folder>(new Folder(-1, std::string()));
}

bool ListDirectory(const std::string& directory, std::uint64_t, DirListing& listing)
{
    listing.folder.reset();
    listing.id = FileId();
    const std::string path = WithoutTrailingSeparator(directory);
    listing.files.clear();
    listing.dirs.clear();
    listing.unnamed.clear();

    // The folder stays open while its files are read.
    const HANDLE folder = OpenFolder(path);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    // Not shared with anybody before this returns, so it is filled in here.
    const auto listed = std::make_shared<Folder>(FromHandle(folder), path);
    listing.folder = listed;
    return ListOpenFolder(folder, *listed, &listing, listing.id);
}

bool ListNames(const Folder*, const std::string&, const std::string& directory, std::uint64_t device,
               NameListing& listing)
{
    // The listing itself: Windows opens folders by path only, and the text
    // of each name is made as it is read.
    DirListing full;
    listing.names.clear();
    listing.unnamed.clear();
    listing.files = listing.dirs = 0;
    listing.filesCarried = true;
    listing.folder.reset();
    listing.id = FileId();
    if (!ListDirectory(directory, device, full))
        return false;
    listing.id = full.id;
    listing.files = static_cast<std::uint32_t>(full.files.size());
    listing.dirs = static_cast<std::uint32_t>(full.dirs.size());
    for (const auto* part : {&full.files, &full.dirs}) {
        for (const DirEntry& entry : *part)
            listing.names.append(entry.bytes.c_str(), entry.bytes.size() + 1);
    }
    for (const std::string& name : full.unnamed)
        listing.unnamed.append(name.c_str(), name.size() + 1);
    return true;
}

bool OpenListedFolder(const Folder*, const std::string&, const std::string& directory, const NameListing&,
                      std::shared_ptr<const Folder>& folder, FileId& id)
{
    const std::string path = WithoutTrailingSeparator(directory);
    const HANDLE handle = OpenFolder(path);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    // A link put in the folder's place is opened as itself, not followed,
    // and has an identity of its own: not that of the folder listed. The
    // files' facts are read again: the names were listed a while ago.
    const auto opened = std::make_shared<Folder>(FromHandle(handle), path);
    if (!ListOpenFolder(handle, *opened, nullptr, id))
        return false;
    folder = opened;
    return true;
}

}  // namespace platform
