#include "platform/Files.h"

#include "platform/windows/Handles.h"
#include "platform/windows/SystemPath.h"

namespace platform {

namespace {

// Opens a plain file on a disk for reading and says what it is; a link
// opened as itself, a folder, a device, a pipe put in place of a listed
// file, and a file whose content is not on this computer are turned away (INVALID_HANDLE_VALUE). Sharing write and delete: a
// file another program writes to (a log) can still be fingerprinted. A
// program that opened a file without sharing keeps it to itself, and the
// search skips it.
HANDLE OpenForReading(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info)
{
    if (path.empty())
        return INVALID_HANDLE_VALUE;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return file;
    // A cloud file is read when its content is here: opened as itself, its
    // data is read from the disk and never fetched. One whose content went
    // back to the cloud since it was listed is turned away.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || IsLink(file, info.dwFileAttributes) ||
        ContentIsElsewhere(info.dwFileAttributes, ReparseTagOf(file, info.dwFileAttributes))) {
        CloseHandle(file);
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

std::wstring PathIn(const Folder& folder, const std::string& name)
{
    return SystemPath(folder.Path() + "\\" + name);
}

std::int64_t Ticks(const FILETIME& time)
{
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

}  // namespace

// Wine keeps no birth time for the files of a Linux file system: it gives
// the earlier of the modification and status change times as the creation
// time, which moves with every write. Such a time tells nothing the
// modification time does not, and would make a file written in place look
// like another file at its name.
bool CreationIsBirth()
{
    static const bool birth = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
    return birth;
}


void FillFacts(HANDLE file, const BY_HANDLE_FILE_INFORMATION& info, FileFacts& facts)
{
    facts = FileFacts();
    facts.size = SizeOf(info);
    facts.id = IdOf(info);
    facts.links = info.nNumberOfLinks;
    facts.hasCreated = CreatedSeconds(info.ftCreationTime, facts.created);
    facts.modified = Ticks(info.ftLastWriteTime);
    facts.born = CreationIsBirth() ? Ticks(info.ftCreationTime) : 0;
    // The change time is not in the handle's basic information on every
    // system; without it the write time alone tells a change.
    FILE_BASIC_INFO basic;
    facts.changed = GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)
                        ? static_cast<std::int64_t>(basic.ChangeTime.QuadPart)
                        : 0;
}

// The walk's first look at a file is the listing's: only files that must be
// read are opened, and a file another program holds without sharing is
// found all the same (and fails only if it must be read). Any later look
// opens the file. A file whose content is elsewhere is never opened.
bool ExamineIn(const Folder& folder, const std::string& name, FileFacts& facts)
{
    if (folder.TakeListed(name, facts))
        return true;
    BY_HANDLE_FILE_INFORMATION info;
    const HandleCloser file{OpenForReading(PathIn(folder, name), info)};
    if (file.handle == INVALID_HANDLE_VALUE)
        return false;
    FillFacts(file.handle, info, facts);
    return true;
}

bool OpenFile::Facts(FileFacts& facts) const
{
    BY_HANDLE_FILE_INFORMATION info;
    if (m_fd < 0 || !GetFileInformationByHandle(ToHandle(m_fd), &info))
        return false;
    FillFacts(ToHandle(m_fd), info, facts);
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
    BY_HANDLE_FILE_INFORMATION info;
    const HANDLE file = OpenForReading(SystemPath(path), info);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    Hold(FromHandle(file), SizeOf(info));
    return true;
}

bool OpenFile::OpenExamined(const Folder& folder, const std::string& name, const FileFacts& facts)
{
    Close();
    BY_HANDLE_FILE_INFORMATION info;
    const HANDLE file = OpenForReading(PathIn(folder, name), info);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    if (!(IdOf(info) == facts.id) || SizeOf(info) != facts.size) {
        CloseHandle(file);
        return false;
    }
    Hold(FromHandle(file), SizeOf(info));
    return true;
}

bool OpenFile::OpenIn(const Folder& folder, const std::string& name)
{
    Close();
    BY_HANDLE_FILE_INFORMATION info;
    const HANDLE file = OpenForReading(PathIn(folder, name), info);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    Hold(FromHandle(file), SizeOf(info));
    return true;
}

bool OpenFile::OpenExpecting(const std::string& path, std::uint64_t size)
{
    return Open(path) && Size() == size;
}

long OpenFile::ReadOnce(void* buffer, std::size_t size)
{
    return Read(buffer, size);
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

}  // namespace platform
