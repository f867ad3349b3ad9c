// The Windows side of the platform layer.
//
// Paths are UTF-16 in Windows and travel through the byte-wise parts of
// Platform.h as WTF-8: UTF-8, except that a lone surrogate (which NTFS allows
// in a name) is kept as its own three bytes, so every name converts back to
// exactly the file it came from. A name holding one has no faithful text form
// and is reported as unnamed.
//
// Handles are kept in the `int` members Platform.h shares with Linux: Windows
// gives every process 32-bit significant handle values (so that 32- and
// 64-bit processes can exchange them), and INVALID_HANDLE_VALUE is -1.
#include "platform/Platform.h"

#include <wx/filefn.h>
#include <wx/volume.h>

#include <windows.h>
#include <psapi.h>

#include <memory>
#include <string>
#include <vector>

namespace platform {

namespace {

HANDLE ToHandle(int value)
{
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(value));
}

int FromHandle(HANDLE handle)
{
    return handle == INVALID_HANDLE_VALUE ? -1 : static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

void AppendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

bool IsHigh(wchar_t c) { return c >= 0xd800 && c <= 0xdbff; }
bool IsLow(wchar_t c) { return c >= 0xdc00 && c <= 0xdfff; }

// UTF-16 to WTF-8; `paired` becomes false when a lone surrogate was met.
std::string ToBytes(const wchar_t* text, std::size_t length, bool* paired = nullptr)
{
    std::string out;
    out.reserve(length);
    if (paired)
        *paired = true;
    for (std::size_t i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        if (IsHigh(c) && i + 1 < length && IsLow(text[i + 1])) {
            AppendUtf8(out, 0x10000 + ((static_cast<std::uint32_t>(c) - 0xd800) << 10) +
                                (static_cast<std::uint32_t>(text[i + 1]) - 0xdc00));
            ++i;
            continue;
        }
        if ((IsHigh(c) || IsLow(c)) && paired)
            *paired = false;
        AppendUtf8(out, static_cast<std::uint16_t>(c));
    }
    return out;
}

// WTF-8 to UTF-16; false on bytes that no UTF-16 text produces.
bool FromBytes(const std::string& bytes, std::wstring& out)
{
    out.clear();
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::uint32_t code = 0;
        std::size_t extra = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xe0) == 0xc0) {
            code = lead & 0x1f;
            extra = 1;
        } else if ((lead & 0xf0) == 0xe0) {
            code = lead & 0x0f;
            extra = 2;
        } else if ((lead & 0xf8) == 0xf0) {
            code = lead & 0x07;
            extra = 3;
        } else {
            return false;
        }
        if (extra > 0 && i + extra >= bytes.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3f);
        }
        static const std::uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < smallest[extra] || code > 0x10ffff)
            return false;
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<wchar_t>(0xd800 + (code >> 10));
            out += static_cast<wchar_t>(0xdc00 + (code & 0x3ff));
        } else {
            out += static_cast<wchar_t>(code);
        }
        i += extra + 1;
    }
    return true;
}

// The form a path is handed to the file API in. The search joins the byte
// form of paths with "/", which Windows reads as "\\"; a drive given bare
// ("C:") means its root, not the drive's current folder; and a path too long
// for the classic API gets the "\\?\" prefix, which also turns off the
// rewriting of names that end in a dot or a space.
std::wstring SystemPath(const std::string& bytes)
{
    std::wstring path;
    if (!FromBytes(bytes, path))
        return std::wstring();
    for (wchar_t& c : path) {
        if (c == L'/')
            c = L'\\';
    }
    if (path.size() == 2 && path[1] == L':')
        path += L'\\';
    const bool drive = path.size() >= 3 && path[1] == L':' && path[2] == L'\\';
    const bool unc = path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\' && path.compare(0, 4, L"\\\\?\\") != 0;
    if (path.size() >= MAX_PATH - 12) {
        if (drive)
            path.insert(0, L"\\\\?\\");
        else if (unc)
            path.replace(0, 2, L"\\\\?\\UNC\\");
    }
    return path;
}

std::wstring SystemPath(const wxString& path)
{
    return SystemPath(PathBytes(path));
}

// A path with no separator at its end, except a drive's root keeps none at
// all: "C:\\" and "C:" both give "C:".
std::string WithoutTrailingSeparator(std::string path)
{
    while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    return path;
}

struct HandleCloser {
    HANDLE handle;
    ~HandleCloser()
    {
        if (handle != INVALID_HANDLE_VALUE && handle != nullptr)
            CloseHandle(handle);
    }
};

// Opens what is at `path` itself, never what a link or junction there points
// to; directories too. `access` 0 asks for the attributes only, which works on
// files the user may not read.
HANDLE OpenItself(const std::wstring& path, DWORD access)
{
    if (path.empty())
        return INVALID_HANDLE_VALUE;
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    return FileId{info.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

VolumeKind KindOf(wxFSVolumeKind kind)
{
    switch (kind) {
    case wxFS_VOL_FLOPPY:
        return VolumeKind::Floppy;
    case wxFS_VOL_DISK:
        return VolumeKind::Disk;
    case wxFS_VOL_CDROM:
        return VolumeKind::CdRom;
    case wxFS_VOL_DVDROM:
        return VolumeKind::DvdRom;
    case wxFS_VOL_NETWORK:
        return VolumeKind::Network;
    default:
        return VolumeKind::Other;
    }
}

}  // namespace

wxString ExecutableDirectory()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return wxString();
        // A truncated name fills the buffer exactly; try again with more room.
        if (length < buffer.size())
            return wxPathOnly(wxString(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}

wxString PathSeparator()
{
    return "\\";
}

// "*.*" matches every name on Windows, names without a dot included.
wxString AllFilesFilter()
{
    return "All files (*.*)|*.*";
}

// A Windows program's data files and its store both live beside it: the
// portable folder is the installation. When that folder cannot be written
// (a copy under Program Files), opening the store says so.
wxString DataDirectory(const wxString& programDirectory)
{
    return programDirectory;
}

bool StoreDirectory(const wxString& programDirectory, const wxString&, wxString& directory)
{
    directory = programDirectory;
    return true;
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        CloseHandle(ToHandle(m_fd));
}

bool InstanceLock::Acquire(const wxString& directory)
{
    if (m_fd >= 0 && m_directory == directory)
        return true;
    if (m_fd >= 0)
        CloseHandle(ToHandle(m_fd));
    m_fd = -1;
    m_directory = directory;
    // Held open with no sharing at all: a second copy cannot open it and so
    // knows the first one runs. The system removes the file when the last
    // handle goes, also after a crash.
    const HANDLE lock = CreateFileW(SystemPath(JoinPath(directory, ".samefold.lock")).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (lock != INVALID_HANDLE_VALUE) {
        m_fd = FromHandle(lock);
        return true;
    }
    // When the folder is not writable the lock cannot be made, but then
    // neither can the database, and opening it reports that to the user.
    return GetLastError() != ERROR_SHARING_VIOLATION;
}

// ---------------------------------------------------------------------------

namespace {

// Threads started by the toolkit here do not run C++ thread-local
// destructors when they end; fiber-local storage with a callback does run,
// as the thread exits.
void WINAPI RunThreadEndFunction(void* value)
{
    std::unique_ptr<std::function<void()>> function(static_cast<std::function<void()>*>(value));
    if (function && *function)
        (*function)();
}

DWORD ThreadEndSlot()
{
    static const DWORD slot = FlsAlloc(RunThreadEndFunction);
    return slot;
}

}  // namespace

void YieldToTheWindow()
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

void RunAtThreadEnd(std::function<void()> function)
{
    const DWORD slot = ThreadEndSlot();
    if (slot == FLS_OUT_OF_INDEXES) {
        // Never seen in practice; the signal is then given at once rather
        // than never.
        if (function)
            function();
        return;
    }
    delete static_cast<std::function<void()>*>(FlsGetValue(slot));
    FlsSetValue(slot, new std::function<void()>(std::move(function)));
}

std::uint64_t PeakMemoryKilobytes()
{
    PROCESS_MEMORY_COUNTERS counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return counters.PeakWorkingSetSize / 1024;
}

// ---------------------------------------------------------------------------

// The volume list is the toolkit's own on Windows; a mount table and a label
// source exist only on Linux. wxFSVolumeBase is wxFSVolume without its icons,
// which live in the GUI library this layer does not link.
std::vector<Volume> MountedVolumes(const wxString&, const LabelLookup&)
{
    std::vector<Volume> volumes;
    for (const wxString& name : wxFSVolumeBase::GetVolumes(wxFS_VOL_MOUNTED, 0)) {
        const wxFSVolumeBase volume(name);
        Volume entry;
        entry.name = name;
        entry.usable = volume.IsOk();
        if (entry.usable) {
            entry.displayName = volume.GetDisplayName();
            entry.kind = KindOf(volume.GetKind());
        }
        volumes.push_back(entry);
    }
    return volumes;
}

// ---------------------------------------------------------------------------

std::string PathBytes(const wxString& path)
{
    const std::wstring wide = path.ToStdWstring();
    return ToBytes(wide.c_str(), wide.size());
}

bool PathText(const std::string& bytes, wxString& text)
{
    std::wstring wide;
    if (!FromBytes(bytes, wide))
        return false;
    text = wxString(wide.c_str(), wide.size());
    bool paired = true;
    ToBytes(wide.c_str(), wide.size(), &paired);
    return paired;
}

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
    listing.folder = std::make_shared<const Folder>(FromHandle(folder), path);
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
        // Hidden and system entries are not the user's files. Links and
        // junctions are never followed: entering them records one file under
        // two paths, which then show as copies of each other, and a junction
        // to an ancestor would never end.
        if (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
            continue;
        bool paired = true;
        DirEntry entry;
        entry.bytes = ToBytes(name.c_str(), name.size(), &paired);
        if (!paired) {
            listing.unnamed.push_back(entry.bytes);
            continue;
        }
        entry.text = wxString(name.c_str(), name.size());
        ((attributes & FILE_ATTRIBUTE_DIRECTORY) ? listing.dirs : listing.files).push_back(std::move(entry));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

// ---------------------------------------------------------------------------

OpenFile::~OpenFile()
{
    Close();
}

void OpenFile::Close()
{
    if (m_fd >= 0)
        CloseHandle(ToHandle(m_fd));
    m_fd = -1;
    m_atStart = true;
}

bool OpenFile::Open(const std::string& path)
{
    Close();
    const std::wstring name = SystemPath(path);
    if (name.empty())
        return false;
    // Sharing write and delete: a file another program writes to (a log) can
    // still be fingerprinted. A program that opened a file without sharing
    // keeps it to itself, and the search skips it.
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr);
    m_fd = FromHandle(file);
    return Opened();
}

bool OpenFile::OpenIn(const Folder& folder, const std::string& name)
{
    return Open(folder.Path() + "\\" + name);
}

bool OpenFile::OpenExamined(const Folder& folder, const std::string& name, const FileFacts& facts)
{
    return OpenIn(folder, name) && Id() == facts.id && Size() == facts.size;
}

bool OpenFile::OpenExpecting(const std::string& path, std::uint64_t size)
{
    return Open(path) && Size() == size;
}

long OpenFile::ReadOnce(void* buffer, std::size_t size)
{
    return Read(buffer, size);
}

struct FileExaminer::Ring {};

FileExaminer::FileExaminer() = default;
FileExaminer::~FileExaminer() = default;

void FileExaminer::Examine(const Folder& folder, const std::string* const* names, std::size_t count,
                           FileFacts* facts, bool* ok)
{
    for (std::size_t i = 0; i < count; ++i)
        ok[i] = ExamineIn(folder, *names[i], facts[i]);
}

struct HeadReader::Ring {};

HeadReader::HeadReader() = default;
HeadReader::~HeadReader() = default;

void HeadReader::Read(HeadRead* reads, std::size_t count)
{
    ReadHeadsOneByOne(reads, count);
}

bool HeadReader::Batched() const
{
    return false;
}

// Windows keeps a file's facts in the file itself, so it is opened here. A
// file another program holds without sharing fails here, as it would later.
bool ExamineIn(const Folder& folder, const std::string& name, FileFacts& facts)
{
    OpenFile file;
    if (!file.OpenIn(folder, name))
        return false;
    facts.size = file.Size();
    facts.id = file.Id();
    facts.links = file.Links();
    facts.hasCreated = file.CreationTime(facts.created);
    return true;
}

bool OpenFile::Opened()
{
    if (m_fd < 0)
        return false;
    const HANDLE file = ToHandle(m_fd);
    BY_HANDLE_FILE_INFORMATION info;
    // Only the data of a plain file on a disk: a link opened as itself, a
    // folder, a device or a pipe put in place of a listed file are turned away.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        Close();
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    m_size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    m_id = IdOf(info);
    m_links = info.nNumberOfLinks;
    // The file system's own creation time, in 100 ns steps since 1601.
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(info.ftCreationTime.dwHighDateTime) << 32) | info.ftCreationTime.dwLowDateTime;
    m_hasCreated = ticks != 0;
    m_created = static_cast<std::int64_t>(ticks / 10000000u) - 11644473600LL;
    return true;
}

long OpenFile::Read(void* buffer, std::size_t size)
{
    m_atStart = false;
    std::size_t total = 0;
    char* out = static_cast<char*>(buffer);
    while (total < size) {
        const std::size_t left = size - total;
        const DWORD piece = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD got = 0;
        if (!ReadFile(ToHandle(m_fd), out + total, piece, &got, nullptr))
            return -1;
        if (got == 0)
            break;
        total += got;
    }
    return static_cast<long>(total);
}

bool OpenFile::Rewind()
{
    LARGE_INTEGER start;
    start.QuadPart = 0;
    if (m_fd >= 0 && m_atStart)
        return true;
    m_atStart = true;
    return m_fd >= 0 && SetFilePointerEx(ToHandle(m_fd), start, nullptr, FILE_BEGIN) != 0;
}

bool OpenFile::CreationTime(std::int64_t& seconds) const
{
    seconds = m_created;
    return m_hasCreated;
}

PathState Examine(const wxString& path)
{
    PathState state;
    HandleCloser item{OpenItself(SystemPath(path), 0)};
    BY_HANDLE_FILE_INFORMATION info;
    if (item.handle == INVALID_HANDLE_VALUE) {
        // Something that cannot even be looked at still counts as there, so
        // that nothing is removed on the strength of its absence.
        state.exists = GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES ||
                       GetLastError() == ERROR_SHARING_VIOLATION || GetLastError() == ERROR_ACCESS_DENIED;
        return state;
    }
    state.exists = true;
    if (!GetFileInformationByHandle(item.handle, &info))
        return state;
    state.regular = !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
                    GetFileType(item.handle) == FILE_TYPE_DISK;
    state.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    state.id = IdOf(info);
    return state;
}

bool RemoveFile(const wxString& path)
{
    const std::wstring name = SystemPath(path);
    const DWORD attributes = name.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(name.c_str());
    // A folder or a junction is refused. A symbolic link to a file is
    // removed itself: DeleteFile, under wxRemoveFile, never follows it. A
    // read-only file stays, and the user is told to lift the protection.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    return wxRemoveFile(wxString(name.c_str(), name.size()));
}

// ---------------------------------------------------------------------------

std::vector<wxString> OpenCommandArguments(const wxString& command, const wxString& marker, const wxString& path)
{
    // Split the way the C runtime of the started program will split its
    // command line: the program name runs to the next blank unless quoted;
    // in the arguments 2n backslashes before a quote give n and the quote
    // opens or closes, 2n+1 give n and a literal quote, and other
    // backslashes are plain characters. The toolkit quotes each argument
    // again when it starts the program, and a Windows path holds no quote,
    // so the path arrives as one argument.
    std::vector<wxString> arguments;
    const std::wstring line = command.ToStdWstring();
    std::size_t i = 0;
    const std::size_t n = line.size();
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
    while (i < n && blank(line[i]))
        ++i;
    if (i == n)
        return arguments;

    std::wstring program;
    if (line[i] == L'"') {
        const std::size_t end = line.find(L'"', i + 1);
        program = line.substr(i + 1, end == std::wstring::npos ? std::wstring::npos : end - i - 1);
        i = end == std::wstring::npos ? n : end + 1;
    }
    while (i < n && !blank(line[i]))
        program += line[i++];
    arguments.emplace_back(program);

    for (;;) {
        while (i < n && blank(line[i]))
            ++i;
        if (i == n)
            break;
        std::wstring current;
        bool quoted = false;
        while (i < n && (quoted || !blank(line[i]))) {
            if (line[i] == L'\\') {
                std::size_t slashes = 0;
                while (i < n && line[i] == L'\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && line[i] == L'"') {
                    current.append(slashes / 2, L'\\');
                    if (slashes % 2) {
                        current += L'"';
                        ++i;
                    }
                } else {
                    current.append(slashes, L'\\');
                }
            } else if (line[i] == L'"') {
                if (quoted && i + 1 < n && line[i + 1] == L'"') {
                    current += L'"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                current += line[i++];
            }
        }
        arguments.emplace_back(current);
    }
    for (wxString& argument : arguments)
        argument.Replace(marker, path);
    return arguments;
}

}  // namespace platform
