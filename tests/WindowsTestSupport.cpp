#include "WindowsTestSupport.h"

#include <winioctl.h>

#include <cstring>
#include <vector>

void SetAttributes(const wxString& path, DWORD attributes)
{
    SetFileAttributesW(path.wc_str(), attributes);
}

std::string LinkSupport::Describe() const
{
    auto yes = [](bool made) { return made ? "made" : "not made"; };
    return std::string("file symbolic link: ") + yes(fileSymlink) + "; folder symbolic link: " + yes(folderSymlink) +
           "; junction: " + yes(junction) + "; hard link: " + yes(hardLink);
}

namespace {

bool Exists(const wxString& path)
{
    return GetFileAttributesW(path.wc_str()) != INVALID_FILE_ATTRIBUTES;
}

// The layout of a mount-point reparse buffer, which user-mode headers do not
// declare: the target as the kernel reads it ("\??\C:\..."), then as it is
// shown, each ended by a NUL.
bool MakeJunction(const wxString& junction, const wxString& target)
{
    if (!CreateDirectoryW(junction.wc_str(), nullptr))
        return false;
    const std::wstring substitute = L"\\??\\" + target.ToStdWstring();
    const std::wstring print = target.ToStdWstring();
    const std::size_t names = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
    std::vector<unsigned char> buffer(8 + 8 + names, 0);
    auto put16 = [&](std::size_t at, std::size_t value) {
        const WORD v = static_cast<WORD>(value);
        std::memcpy(&buffer[at], &v, 2);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(&buffer[0], &tag, 4);
    put16(4, 8 + names);
    put16(8, 0);
    put16(10, substitute.size() * sizeof(wchar_t));
    put16(12, (substitute.size() + 1) * sizeof(wchar_t));
    put16(14, print.size() * sizeof(wchar_t));
    std::memcpy(&buffer[16], substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
    std::memcpy(&buffer[16 + (substitute.size() + 1) * sizeof(wchar_t)], print.c_str(), (print.size() + 1) * sizeof(wchar_t));

    const HANDLE folder = CreateFileW(junction.wc_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    DWORD returned = 0;
    const bool made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                      nullptr, 0, &returned, nullptr) != 0;
    CloseHandle(folder);
    if (!made)
        RemoveDirectoryW(junction.wc_str());
    return made && (GetFileAttributesW(junction.wc_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

LinkSupport MakeLinks(const wxString& folder, const wxString& file)
{
    LinkSupport made;
    const wxString fileLink = folder + "\\link-to-file.txt";
    const wxString folderLink = folder + "\\link-to-folder";
    const wxString hardLink = folder + "\\hard-link.txt";
    // Unprivileged creation needs developer mode on Windows; the flag is
    // refused by systems that predate it, so both forms are tried.
    for (DWORD flags : {DWORD(0x2), DWORD(0)}) {
        if (!made.fileSymlink)
            made.fileSymlink = CreateSymbolicLinkW(fileLink.wc_str(), file.wc_str(), flags) && Exists(fileLink);
        if (!made.folderSymlink)
            made.folderSymlink = CreateSymbolicLinkW(folderLink.wc_str(), folder.wc_str(), flags | SYMBOLIC_LINK_FLAG_DIRECTORY) &&
                                 Exists(folderLink);
    }
    made.junction = MakeJunction(folder + "\\junction", folder);
    made.hardLink = CreateHardLinkW(hardLink.wc_str(), file.wc_str(), nullptr) && Exists(hardLink);
    return made;
}

ExclusiveHandle::ExclusiveHandle(const wxString& path)
    : m_handle(CreateFileW(path.wc_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr))
{
}

ExclusiveHandle::~ExclusiveHandle()
{
    if (m_handle != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle);
}

ReadLock::ReadLock(const wxString& path)
    : m_path(path),
      m_handle(CreateFileW(path.wc_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr))
{
    OVERLAPPED whole{};
    m_locked = m_handle != INVALID_HANDLE_VALUE &&
               LockFileEx(m_handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole);
}

ReadLock::~ReadLock()
{
    if (m_handle == INVALID_HANDLE_VALUE)
        return;
    if (m_locked) {
        OVERLAPPED whole{};
        UnlockFileEx(m_handle, 0, MAXDWORD, MAXDWORD, &whole);
    }
    CloseHandle(m_handle);
}

bool ReadLock::RefusesReads() const
{
    const HANDLE other = CreateFileW(m_path.wc_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    if (other == INVALID_HANDLE_VALUE)
        return false;
    char byte = 0;
    DWORD read = 0;
    const bool refused = !ReadFile(other, &byte, 1, &read, nullptr) && GetLastError() == ERROR_LOCK_VIOLATION;
    CloseHandle(other);
    return refused;
}
