// The Recycle Bin through the shell's IFileOperation, which knows each
// volume's bin and writes its record. The shell takes a path; the path's
// folders are held (see HeldPlace.h), so it leads to the folder checked, and
// the file itself is held open with every sharing while the shell moves it:
// the handle follows the file, so afterwards it tells where the file went
// and that it is the file checked. A delete the shell would make for good
// (a volume without a bin, a file too large for it) is refused before it
// happens.
#include "platform/Removal.h"

#include "platform/windows/Handles.h"
#include "platform/windows/HeldPlace.h"
#include "platform/windows/SystemPath.h"

#include <wx/intl.h>

#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace platform {

namespace {

wxString SystemWords(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    wxString words = length ? wxString(text, length) : wxString::Format("Windows error 0x%08lx", error);
    if (text)
        LocalFree(text);
    words.Trim();
    return words;
}

template <typename T> struct ComPtr {
    T* p = nullptr;
    ~ComPtr()
    {
        if (p)
            p->Release();
    }
};

// COM for the calling thread for the object's life. The GUI thread has it
// already (the toolkit starts OLE); the call then only counts.
class ComScope {
public:
    ComScope() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComScope()
    {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }

private:
    HRESULT m_result;
};

// Refuses every delete the shell would make for good rather than into the
// bin: the user asked for the trash.
class RecycleOnly : public IFileOperationProgressSink {
public:
    bool refused = false;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (riid == IID_IUnknown || riid == __uuidof(IFileOperationProgressSink)) {
            *object = static_cast<IFileOperationProgressSink*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the stack of the call that advises it, past the operation.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE PreDeleteItem(DWORD flags, IShellItem*) override
    {
        if (flags & TSF_DELETE_RECYCLE_IF_POSSIBLE)
            return S_OK;
        refused = true;
        return HRESULT_FROM_WIN32(ERROR_CANCELLED);
    }
    HRESULT STDMETHODCALLTYPE StartOperations() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FinishOperations(HRESULT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreRenameItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostRenameItem(DWORD, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostDeleteItem(DWORD, IShellItem*, HRESULT, IShellItem*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreNewItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostNewItem(DWORD, IShellItem*, LPCWSTR, LPCWSTR, DWORD, HRESULT, IShellItem*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UpdateProgress(UINT, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResetTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PauseTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResumeTimer() override { return S_OK; }
};

// The shell parses paths in the classic form; the long form's prefix is
// taken off ("\\?\C:\..." to "C:\...", "\\?\UNC\s\..." to "\\s\...").
std::wstring ShellPath(const std::wstring& path)
{
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return L"\\" + path.substr(7);
    if (path.rfind(L"\\\\?\\", 0) == 0)
        return path.substr(4);
    return path;
}

// Where the open file is now, in the long form; empty when the system
// cannot say.
std::wstring PathOfHandle(HANDLE file)
{
    std::vector<wchar_t> buffer(1024);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return std::wstring();
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        buffer.resize(length + 1);
    }
}

bool SamePath(const std::wstring& a, const std::wstring& b)
{
    const std::wstring x = ShellPath(a), y = ShellPath(b);
    return CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(), static_cast<int>(y.size()), TRUE) ==
           CSTR_EQUAL;
}

// The bin's record of an item: "$Rxxxxxx.ext" is recorded in "$Ixxxxxx.ext"
// beside it; a bin kept as a freedesktop.org trash (Wine's) records
// "files\name" in "info\name.trashinfo".
std::wstring RecordOf(const std::wstring& inBin)
{
    const std::size_t slash = inBin.rfind(L'\\');
    if (slash == std::wstring::npos)
        return std::wstring();
    const std::wstring folder = inBin.substr(0, slash), name = inBin.substr(slash + 1);
    if (name.rfind(L"$R", 0) == 0)
        return folder + L"\\$I" + name.substr(2);
    const std::size_t up = folder.rfind(L'\\');
    if (up != std::wstring::npos && folder.substr(up + 1) == L"files")
        return folder.substr(0, up) + L"\\info\\" + name + L".trashinfo";
    return std::wstring();
}

// Reads the whole of a small file; false when it cannot be read or is
// larger than a record can be.
bool ReadRecord(const std::wstring& path, std::string& bytes)
{
    const HandleCloser file{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE)
        return false;
    bytes.assign(70000, '\0');
    DWORD got = 0;
    if (!ReadFile(file.handle, &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr) || got == bytes.size())
        return false;
    bytes.resize(got);
    return true;
}

// Whether the bin's record says the item came from `original` (the long
// form). A Windows bin's "$I" record holds a version (1: the path in 260
// characters; 2: its length first), the size, the deletion time and the
// path. Wine's bin is a freedesktop.org trash whose record holds the Linux
// path, percent-escaped: `original` is turned into the Linux path Wine
// gives it to be compared.
bool RecordSays(const std::wstring& record, const std::wstring& original, wxString& recorded)
{
    std::string bytes;
    if (!ReadRecord(record, bytes))
        return false;
    if (bytes.rfind("[Trash Info]", 0) == 0) {
        const std::size_t at = bytes.find("\nPath=");
        if (at == std::string::npos)
            return false;
        const std::size_t end = bytes.find_first_of("\r\n", at + 6);
        const std::string escaped = bytes.substr(at + 6, end == std::string::npos ? end : end - at - 6);
        std::string unixPath;
        for (std::size_t i = 0; i < escaped.size(); ++i) {
            if (escaped[i] == '%' && i + 2 < escaped.size() &&
                std::isxdigit(static_cast<unsigned char>(escaped[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(escaped[i + 2]))) {
                unixPath += static_cast<char>(std::strtol(escaped.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
            } else {
                unixPath += escaped[i];
            }
        }
        recorded = wxString::FromUTF8(unixPath.c_str());
        using UnixName = char*(CDECL*)(const wchar_t*);
        const auto unixName = reinterpret_cast<UnixName>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
        if (!unixName)
            return false;
        char* mine = unixName(ShellPath(original).c_str());
        const bool same = mine && unixPath == mine;
        if (mine)
            HeapFree(GetProcessHeap(), 0, mine);
        return same;
    }
    if (bytes.size() < 28)
        return false;
    std::uint64_t version = 0;
    std::memcpy(&version, bytes.data(), sizeof version);
    std::wstring path;
    if (version == 2) {
        std::uint32_t length = 0;
        std::memcpy(&length, bytes.data() + 24, sizeof length);
        if (28 + std::size_t(length) * 2 > bytes.size())
            return false;
        path.assign(reinterpret_cast<const wchar_t*>(bytes.data() + 28), length);
    } else if (version == 1 && bytes.size() >= 24 + 520) {
        path.assign(reinterpret_cast<const wchar_t*>(bytes.data() + 24), 260);
    } else {
        return false;
    }
    path.resize(std::wcslen(path.c_str()));
    recorded = wxString(path.c_str());
    return SamePath(path, original);
}

bool HeldFacts(HANDLE file, FileFacts& facts, BY_HANDLE_FILE_INFORMATION& info)
{
    if (!GetFileInformationByHandle(file, &info))
        return false;
    FillFacts(file, info, facts);
    return true;
}

}  // namespace

RecordedPlace::Trashed RecordedPlace::MoveToTrash(const FileFacts& expected, TrashedFile& where, wxString& why) const
{
    if (!m_held)
        return Trashed::Refused;
    // Held with every sharing, so that the shell may move it; the handle
    // follows the file, wherever the shell puts it.
    const HandleCloser file{OpenItself(m_held->path, 0)};
    if (file.handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return Trashed::Gone;
        why = SystemWords(error);
        return Trashed::Refused;
    }
    BY_HANDLE_FILE_INFORMATION info;
    FileFacts now;
    if (!HeldFacts(file.handle, now, info)) {
        why = SystemWords(GetLastError());
        return Trashed::Refused;
    }
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        !SameRecordedFile(expected, now))
        return Trashed::Changed;

    HRESULT result = S_OK;
    RecycleOnly sink;
    {
        const ComScope com;
        ComPtr<IFileOperation> operation;
        ComPtr<IShellItem> item;
        DWORD cookie = 0;
        const std::wstring shellPath = ShellPath(m_held->path);
        result = CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&operation.p));
        if (SUCCEEDED(result))
            result = operation.p->SetOperationFlags(FOF_ALLOWUNDO | FOFX_RECYCLEONDELETE | FOF_NOCONFIRMATION |
                                                    FOF_SILENT | FOF_NOERRORUI | FOFX_EARLYFAILURE);
        if (SUCCEEDED(result))
            result = operation.p->Advise(&sink, &cookie);
        if (SUCCEEDED(result))
            result = SHCreateItemFromParsingName(shellPath.c_str(), nullptr, IID_PPV_ARGS(&item.p));
        if (SUCCEEDED(result))
            result = operation.p->DeleteItem(item.p, nullptr);
        if (SUCCEEDED(result))
            result = operation.p->PerformOperations();
        BOOL aborted = FALSE;
        if (SUCCEEDED(result) && SUCCEEDED(operation.p->GetAnyOperationsAborted(&aborted)) && aborted)
            result = HRESULT_FROM_WIN32(ERROR_CANCELLED);
        if (cookie)
            operation.p->Unadvise(cookie);
    }

    // Where the file checked is now: still at its name, in the bin, or gone
    // (another program deleted it meanwhile).
    const std::wstring now_at = PathOfHandle(file.handle);
    if (!now_at.empty() && SamePath(now_at, m_held->path)) {
        why = sink.refused ? wxString(_("the system would have deleted it for good")) : SystemWords(result);
        return Trashed::NoTrash;
    }
    if (FAILED(result) || now_at.empty()) {
        why = SystemWords(FAILED(result) ? static_cast<DWORD>(result) : GetLastError());
        return Trashed::Changed;
    }
    where.inTrash = ToBytes(now_at.c_str(), now_at.size());
    const std::wstring record = RecordOf(now_at);
    where.record = ToBytes(record.c_str(), record.size());
    return Trashed::Yes;
}

RecordedPlace::PutBack RecordedPlace::PutBackFromTrash(const TrashedFile& trashed, wxString& why) const
{
    if (!m_held || trashed.inTrash.empty())
        return PutBack::Refused;
    wxString recorded;
    if (!RecordSays(SystemPath(trashed.record), m_held->path, recorded)) {
        if (GetFileAttributesW(SystemPath(trashed.inTrash).c_str()) == INVALID_FILE_ATTRIBUTES)
            return PutBack::Missing;
        why = recorded.empty() ? wxString(_("the trash no longer records where it came from"))
                               : wxString::Format(_("the trash records another path for it: %s"), recorded);
        return PutBack::Changed;
    }
    // Checked and moved through one handle: what comes back is what was
    // checked, whatever happens in the bin meanwhile.
    const std::wstring inBin = SystemPath(trashed.inTrash);
    const HandleCloser file{OpenItself(inBin, DELETE)};
    if (file.handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return PutBack::Missing;
        why = SystemWords(error);
        return PutBack::Refused;
    }
    BY_HANDLE_FILE_INFORMATION info;
    FileFacts now;
    if (!HeldFacts(file.handle, now, info)) {
        why = SystemWords(GetLastError());
        return PutBack::Refused;
    }
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        !SameRecordedFile(trashed.identity.facts, now)) {
        why = _("the trash holds another file under its name");
        return PutBack::Changed;
    }
    // The rename names its target by the held path: its folders cannot
    // change while they are held, and nothing standing there is replaced.
    const std::wstring& target = m_held->path;
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, target.c_str(), target.size() * sizeof(wchar_t));
    if (!SetFileInformationByHandle(file.handle, FileRenameInfo, rename, static_cast<DWORD>(buffer.size()))) {
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS || error == ERROR_ACCESS_DENIED) {
            // Access is denied too when a folder stands at the name.
            if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
                return PutBack::Taken;
        }
        why = SystemWords(error);
        return PutBack::Refused;
    }
    if (!trashed.record.empty())
        DeleteFileW(SystemPath(trashed.record).c_str());
    return PutBack::Yes;
}

}  // namespace platform
