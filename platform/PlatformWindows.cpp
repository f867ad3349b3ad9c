// The Windows side of the platform layer. Paths are UTF-16 there and travel as
// UTF-8 bytes through the byte-wise interfaces of Platform.h.
#include "platform/Platform.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/volume.h>

#include <windows.h>

#include <cstdio>
#include <ctime>
#include <vector>

namespace platform {

wxString ExecutableDirectory()
{
    wchar_t buffer[512] = {};
    GetModuleFileNameW(nullptr, buffer, 511);
    return wxPathOnly(wxString(buffer));
}

wxString AllFilesFilter()
{
    return "All files (*.*)|*.*";
}

wxString PathSeparator()
{
    return "\\";
}

// Windows itself refuses to delete a database file another process has
// open, which is what keeps a second copy away from the first one's results.
InstanceLock::~InstanceLock() {}

bool InstanceLock::Acquire(const wxString& directory)
{
    m_directory = directory;
    return true;
}

std::vector<Volume> MountedVolumes(const wxString&, const LabelLookup&)
{
    std::vector<Volume> volumes;
    for (const wxString& name : wxFSVolume::GetVolumes(wxFS_VOL_MOUNTED, 0)) {
        wxFSVolume volume(name);
        Volume entry;
        entry.name = name;
        entry.usable = volume.IsOk();
        if (entry.usable) {
            entry.displayName = volume.GetDisplayName();
            entry.kind = static_cast<VolumeKind>(volume.GetKind());
        }
        volumes.push_back(entry);
    }
    return volumes;
}

std::string PathBytes(const wxString& path)
{
    const wxScopedCharBuffer utf8 = path.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

bool PathText(const std::string& bytes, wxString& text)
{
    text = wxString::FromUTF8(bytes.c_str());
    return PathBytes(text) == bytes;
}

bool DirectoryDevice(const std::string& directory, std::uint64_t& device)
{
    const wxString path = wxString::FromUTF8(directory.c_str()) + "\\";
    DWORD serial = 0;
    wchar_t root[MAX_PATH] = {};
    if (!GetVolumePathNameW(path.wc_str(), root, MAX_PATH) ||
        !GetVolumeInformationW(root, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
        return false;
    device = serial;
    return true;
}

DirListing::~DirListing() {}

bool ListDirectory(const std::string& directory, std::uint64_t, DirListing& listing)
{
    listing.path = directory;
    listing.files.clear();
    listing.dirs.clear();
    listing.unnamed.clear();
    WIN32_FIND_DATAW found;
    const wxString pattern = wxString::FromUTF8(directory.c_str()) + "\\*.*";
    HANDLE search = FindFirstFileW(pattern.wc_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    do {
        const DWORD attributes = found.dwFileAttributes;
        const wxString name(found.cFileName);
        // Hidden and system entries are left out, and so are links and
        // junctions, which would record one file under two paths.
        if (name == "." || name == ".." || (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) ||
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        DirEntry entry{PathBytes(name), name};
        ((attributes & FILE_ATTRIBUTE_DIRECTORY) ? listing.dirs : listing.files).push_back(entry);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

OpenFile::~OpenFile()
{
    Close();
}

void OpenFile::Close()
{
    if (m_fd >= 0)
        CloseHandle(reinterpret_cast<HANDLE>(static_cast<intptr_t>(m_fd)));
    m_fd = -1;
}

bool OpenFile::Open(const std::string& path)
{
    Close();
    HANDLE file = CreateFileW(wxString::FromUTF8(path.c_str()).wc_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    m_fd = static_cast<int>(reinterpret_cast<intptr_t>(file));
    return Opened();
}

bool OpenFile::OpenIn(const DirListing& directory, const std::string& name)
{
    return Open(directory.path + "\\" + name);
}

bool OpenFile::Opened()
{
    BY_HANDLE_FILE_INFORMATION info;
    HANDLE file = reinterpret_cast<HANDLE>(static_cast<intptr_t>(m_fd));
    if (!GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        Close();
        return false;
    }
    m_size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    m_id.device = info.dwVolumeSerialNumber;
    m_id.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(info.ftCreationTime.dwHighDateTime) << 32) | info.ftCreationTime.dwLowDateTime;
    m_created = static_cast<std::int64_t>(ticks / 10000000ULL) - 11644473600LL;
    m_hasCreated = ticks != 0;
    return true;
}

long OpenFile::Read(void* buffer, std::size_t size)
{
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(static_cast<intptr_t>(m_fd)), buffer, static_cast<DWORD>(size), &got,
                  nullptr))
        return -1;
    return static_cast<long>(got);
}

bool OpenFile::CreationTime(std::int64_t& seconds) const
{
    seconds = m_created;
    return m_hasCreated;
}

PathState Examine(const wxString& path)
{
    PathState state;
    OpenFile file;
    const DWORD attributes = GetFileAttributesW(path.wc_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return state;
    state.exists = true;
    state.regular = !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    if (state.regular && file.Open(PathBytes(path))) {
        state.size = file.Size();
        state.id = file.Id();
    }
    return state;
}

bool RemoveFile(const wxString& path)
{
    return DeleteFileW(path.wc_str()) != 0;
}

std::vector<wxString> OpenCommandArguments(const wxString& command, const wxString& marker, const wxString& path)
{
    // Windows programs parse their own command line; the whole command with
    // the path in quotes is the one argument CreateProcess takes.
    wxString line = command;
    line.Replace(marker, path);
    return {line};
}

// A Windows program's data files and its store both live beside it.
wxString DataDirectory(const wxString& programDirectory)
{
    return programDirectory;
}

bool StoreDirectory(const wxString& programDirectory, const wxString&, wxString& directory)
{
    directory = programDirectory;
    return true;
}

}  // namespace platform
