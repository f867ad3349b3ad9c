#include "platform/Removal.h"

#include "platform/windows/Handles.h"
#include "platform/windows/SystemPath.h"

#include <wx/intl.h>

#include <string>
#include <vector>

namespace platform {

// Every folder of the path is held open, from the first below the root down
// to the file's own, shared for reading and writing but not for deleting:
// while it is held no folder of the path can be renamed, removed or replaced
// by a junction, so the path names the same file for as long as the place is
// held.
struct RecordedPlace::Held {
    std::vector<HANDLE> folders;
    // The file's path as the file API takes it, and in the byte form.
    std::wstring path;
    std::string bytes;
    ~Held()
    {
        for (HANDLE folder : folders)
            CloseHandle(folder);
    }
};

namespace {

wxString SystemWords(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    wxString words = length ? wxString(text, length) : wxString::Format("Windows error %lu", error);
    if (text)
        LocalFree(text);
    words.Trim();
    return words;
}

// Where the folders of a path begin: past "C:\", "\\?\C:\", "\\server\share\"
// or "\\?\UNC\server\share\". npos when the path has no such root.
std::size_t FirstFolder(const std::wstring& path)
{
    std::size_t at = 0;
    bool unc = false;
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        at = 8;
        unc = true;
    } else if (path.rfind(L"\\\\?\\", 0) == 0) {
        at = 4;
    } else if (path.rfind(L"\\\\", 0) == 0) {
        at = 2;
        unc = true;
    }
    if (unc) {
        const std::size_t server = path.find(L'\\', at);
        const std::size_t share = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
        return share == std::wstring::npos ? share : share + 1;
    }
    if (path.size() < at + 3 || path[at + 1] != L':' || path[at + 2] != L'\\')
        return std::wstring::npos;
    return at + 3;
}

constexpr FILE_INFO_BY_HANDLE_CLASS kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD kDispositionDelete = 0x1;
constexpr DWORD kDispositionPosix = 0x2;

}  // namespace

RecordedPlace::RecordedPlace() = default;
RecordedPlace::~RecordedPlace() = default;

RecordedPlace::Reach RecordedPlace::Open(const wxString& path, const FileId& folder)
{
    m_held.reset();
    m_why.clear();
    auto held = std::make_unique<Held>();
    held->path = SystemPath(path);
    held->bytes = ToBytes(path.wc_str(), path.length());
    const std::size_t first = FirstFolder(held->path);
    const std::size_t last = held->path.rfind(L'\\');
    if (held->path.empty() || first == std::wstring::npos || last == std::wstring::npos || last < first ||
        last + 1 == held->path.size()) {
        m_why = _("The path is not a whole path to a file.");
        return Reach::Refused;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    for (std::size_t end = held->path.find(L'\\', first); end != std::wstring::npos && end <= last;
         end = held->path.find(L'\\', end + 1)) {
        const std::wstring prefix = held->path.substr(0, end);
        const HANDLE handle = CreateFileW(prefix.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            m_why = SystemWords(error);
            return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Reach::Gone : Reach::Refused;
        }
        held->folders.push_back(handle);
        if (!GetFileInformationByHandle(handle, &info)) {
            m_why = SystemWords(GetLastError());
            return Reach::Refused;
        }
        if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return Reach::FolderChanged;
    }
    if (!(folder == FileId()) && !held->folders.empty() && !(IdOf(info) == folder))
        return Reach::FolderChanged;
    m_held = std::move(held);
    return Reach::Held;
}

RecordedPlace::Look RecordedPlace::LookAt(FileFacts& now) const
{
    if (!m_held)
        return Look::Refused;
    const HandleCloser file{OpenItself(m_held->path, 0)};
    if (file.handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Look::Gone : Look::Refused;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.handle, &info))
        return Look::Refused;
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        GetFileType(file.handle) != FILE_TYPE_DISK)
        return Look::NotRegular;
    FillFacts(file.handle, info, now);
    return Look::Regular;
}

bool RecordedPlace::OpenForReading(OpenFile& file, FileFacts& facts) const
{
    return m_held && file.Open(m_held->bytes) && file.Facts(facts);
}

RecordedPlace::Removed RecordedPlace::Remove(const FileFacts& expected, wxString& why) const
{
    if (!m_held)
        return Removed::Refused;
    // Checked and deleted through one handle: what is deleted is what was
    // checked, whatever happens at the name meanwhile.
    const HandleCloser file{OpenItself(m_held->path, DELETE | FILE_READ_ATTRIBUTES)};
    if (file.handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return Removed::Gone;
        why = SystemWords(error);
        return Removed::Refused;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.handle, &info)) {
        why = SystemWords(GetLastError());
        return Removed::Refused;
    }
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        return Removed::Changed;
    FileFacts now;
    FillFacts(file.handle, info, now);
    if (!SameRecordedFile(expected, now))
        return Removed::Changed;
    // POSIX semantics take the name away at once, even while another program
    // has the file open; systems (and Wine) without them take the classic
    // request, which removes the name when the last handle closes.
    struct {
        DWORD flags;
    } posix{kDispositionDelete | kDispositionPosix};
    if (SetFileInformationByHandle(file.handle, kDispositionInfoEx, &posix, sizeof posix))
        return Removed::Yes;
    FILE_DISPOSITION_INFO classic = {};
    classic.DeleteFile = TRUE;
    if (SetFileInformationByHandle(file.handle, FileDispositionInfo, &classic, sizeof classic))
        return Removed::Yes;
    why = SystemWords(GetLastError());
    return Removed::Refused;
}

}  // namespace platform
