#include "platform/Removal.h"

#include "platform/Paths.h"
#include "platform/windows/Handles.h"
#include "platform/windows/HeldPlace.h"
#include "platform/windows/SystemPath.h"

#include <wx/intl.h>

#include <string>
#include <vector>

namespace platform {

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

// Where the folders below the root of a path in the long form begin: past
// "\\?\C:\" or "\\?\UNC\server\share\". npos when the path has no such root.
std::size_t FirstFolder(const std::wstring& path)
{
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        const std::size_t server = path.find(L'\\', 8);
        const std::size_t share = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
        return share == std::wstring::npos ? share : share + 1;
    }
    if (path.rfind(L"\\\\?\\", 0) == 0 && path.size() >= 7 && path[5] == L':' && path[6] == L'\\')
        return 7;
    return std::wstring::npos;
}

// False when the path, as given, ends in a separator or has a name "." or
// "..": the walk never records such a path, and no step may climb out of a
// folder. The long form would resolve them away.
bool NamesAFile(const wxString& path)
{
    if (path.empty() || path.Last() == '\\' || path.Last() == '/')
        return false;
    std::size_t start = 0;
    while (start <= path.length()) {
        std::size_t end = path.find_first_of("\\/", start);
        if (end == wxString::npos)
            end = path.length();
        const wxString name = path.substr(start, end - start);
        if (name == "." || name == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// The class and flags of FileDispositionInfoEx (Windows 10 1607), which
// mingw-w64 declares only for a newer _WIN32_WINNT than the program's.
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
    held->bytes = PathBytes(path);
    const std::size_t first = FirstFolder(held->path);
    const std::size_t last = held->path.rfind(L'\\');
    // Only whole paths as the walk makes them: absolute, with a name, and no
    // step that could climb out of a folder.
    if (first == std::wstring::npos || last == std::wstring::npos || last + 1 < first ||
        last + 1 == held->path.size() || !NamesAFile(path)) {
        m_why = _("The path is not a whole path to a file.");
        return Reach::Refused;
    }
    // The root with its separator first ("\\?\C:\"; without it the path
    // names the volume itself), then each folder below it.
    std::vector<std::size_t> ends{first};
    for (std::size_t end = held->path.find(L'\\', first); end != std::wstring::npos && end <= last;
         end = held->path.find(L'\\', end + 1))
        ends.push_back(end);
    BY_HANDLE_FILE_INFORMATION info = {};
    for (const std::size_t end : ends) {
        const std::wstring prefix = held->path.substr(0, end);
        const HANDLE handle = CreateFileW(prefix.c_str(), FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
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
        // A cloud folder is a folder; a junction put in a folder's place is not.
        if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || IsLink(handle, info.dwFileAttributes))
            return Reach::FolderChanged;
    }
    if (!(folder == FileId()) && !(IdOf(info) == folder))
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
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || IsLink(file.handle, info.dwFileAttributes) ||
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
    const HandleCloser file{OpenItself(m_held->path, DELETE)};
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
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || IsLink(file.handle, info.dwFileAttributes))
        return Removed::Changed;
    FileFacts now;
    FillFacts(file.handle, info, now);
    if (!SameRecordedFile(expected, now))
        return Removed::Changed;
    // POSIX semantics take the name away at once, even while another program
    // has the file open. Systems before Windows 10 1607, file systems other
    // than NTFS, and Wine 8 (ERROR_INVALID_PARAMETER) refuse them: the
    // classic request then removes the name as the last handle closes. Both
    // refuse a read-only file.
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
