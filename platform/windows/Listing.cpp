#include "platform/Listing.h"

#include "platform/windows/Handles.h"
#include "platform/windows/RemoteContent.h"
#include "platform/windows/SystemPath.h"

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

// What a listing tells of a file whose content is elsewhere.
FileFacts ListedFacts(const WIN32_FIND_DATAW& found)
{
    FileFacts facts;
    facts.contentElsewhere = true;
    facts.size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    facts.hasCreated = CreatedSeconds(found.ftCreationTime, facts.created);
    return facts;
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

    // The folder stays open while its files are read. It is opened without
    // delete sharing, so neither it nor a folder above it can be renamed or
    // replaced by a junction in the meantime: the files opened by name are
    // those of this listing.
    const HANDLE folder = CreateFileW(SystemPath(path).c_str(), FILE_LIST_DIRECTORY,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    // Not shared with anybody before this returns, so it is filled in here.
    const auto listed = std::make_shared<Folder>(FromHandle(folder), path);
    listing.folder = listed;
    BY_HANDLE_FILE_INFORMATION self;
    if (GetFileInformationByHandle(folder, &self))
        listing.id = IdOf(self);

    WIN32_FIND_DATAW found;
    const std::wstring pattern = SystemPath(path + "\\*");
    const HANDLE search =
        FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::wstring name = found.cFileName;
        const DWORD attributes = found.dwFileAttributes;
        if (name == L"." || name == L"..")
            continue;
        // dwReserved0 holds the reparse tag.
        const ListedAs kind = ListedEntry(attributes, found.dwReserved0);
        if (kind == ListedAs::Skipped)
            continue;
        bool paired = true;
        DirEntry entry;
        entry.bytes = ToBytes(name.c_str(), name.size(), &paired);
        if (!paired) {
            listing.unnamed.push_back(entry.bytes);
            continue;
        }
        entry.text = wxString(name.c_str(), name.size());
        // Opening such a file, even to look at it, may download it: what the
        // listing says of it stands.
        if (kind == ListedAs::OnlyInCloud)
            listed->AddListedOnly(entry.bytes, ListedFacts(found));
        (kind == ListedAs::Folder ? listing.dirs : listing.files).push_back(std::move(entry));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

bool ListNames(const Folder*, const std::string&, const std::string& directory, std::uint64_t device,
               NameListing& listing)
{
    // The listing itself: Windows opens folders by path only, and the text
    // of each name is made as it is read.
    DirListing full;
    listing.names.clear();
    listing.unnamed.clear();
    listing.listedOnly.clear();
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
    for (const DirEntry& file : full.files) {
        if (const FileFacts* facts = full.folder->ListedOnly(file.bytes))
            listing.listedOnly.emplace_back(file.bytes, *facts);
    }
    for (const std::string& name : full.unnamed)
        listing.unnamed.append(name.c_str(), name.size() + 1);
    return true;
}

bool OpenListedFolder(const Folder*, const std::string&, const std::string& directory, const NameListing& listed,
                      std::shared_ptr<const Folder>& folder, FileId& id)
{
    const std::string path = WithoutTrailingSeparator(directory);
    // As ListDirectory opens it: without delete sharing, so that the files
    // opened by name are those of this folder until the last is read.
    const HANDLE handle = CreateFileW(SystemPath(path).c_str(), FILE_LIST_DIRECTORY,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    // A link put in the folder's place is opened as itself, not followed,
    // and has an identity of its own: not that of the folder listed.
    BY_HANDLE_FILE_INFORMATION self;
    id = GetFileInformationByHandle(handle, &self) ? IdOf(self) : FileId();
    const auto opened = std::make_shared<Folder>(FromHandle(handle), path);
    for (const auto& [name, facts] : listed.listedOnly)
        opened->AddListedOnly(name, facts);
    folder = opened;
    return true;
}

}  // namespace platform
