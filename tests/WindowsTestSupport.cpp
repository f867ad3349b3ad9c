/*
 * Wraps Win32 file calls so that a test can build awkward trees, hold or lock files, and check
 * what is on disk. The link makers look for the result on disk as well as at the call's return
 * value, and report failure as false so that a test can adapt. The functions on exact names pass
 * each path through LongForm just before the system call, so callers hand in plain drive paths.
 * RunOnLinuxSide builds on the same functions: it turns paths into Linux ones, quotes them into a
 * command line and polls for a mark file.
 */
#include "WindowsTestSupport.h"

#include <winioctl.h>

#include <cstring>
#include <vector>

void SetAttributes(const wxString& path, DWORD attributes)
{
    // The given set replaces the file's old attributes rather than adding to them, and a failure
    // is not reported.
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
    // The attributes come from the link itself, not from what it points to, so a link whose target
    // is gone still exists here.
    return GetFileAttributesW(path.wc_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

// The layout of a mount-point reparse buffer, which user-mode headers do not
// declare: the target as the kernel reads it ("\??\C:\..."), then as it is
// shown, each ended by a NUL.
bool MakeJunction(const wxString& junction, const wxString& target)
{
    if (GetFileAttributesW(target.wc_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    // Fails when the name is already taken, so the removal further down can only hit a folder made
    // here.
    if (!CreateDirectoryW(junction.wc_str(), nullptr))
        return false;
    const std::wstring substitute = L"\\??\\" + target.ToStdWstring();
    const std::wstring print = target.ToStdWstring();
    const std::size_t names = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
    // Eight bytes of header, eight for four 16-bit offsets and lengths, then both names. For the
    // target C:\t the names have 8 and 4 characters: with their NULs that is 28 bytes, and the
    // buffer has 44.
    std::vector<unsigned char> buffer(8 + 8 + names, 0);
    auto put16 = [&](std::size_t at, std::size_t value) {
        const WORD v = static_cast<WORD>(value);
        std::memcpy(&buffer[at], &v, 2);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(&buffer[0], &tag, 4);
    // The length leaves out the 8-byte header: 36 for C:\t. Offsets count from the start of the
    // names at byte 16, and name lengths leave out the NUL, so the shown name has offset 18 and
    // length 8, and is copied to byte 34.
    put16(4, 8 + names);
    put16(8, 0);
    put16(10, substitute.size() * sizeof(wchar_t));
    put16(12, (substitute.size() + 1) * sizeof(wchar_t));
    put16(14, print.size() * sizeof(wchar_t));
    std::memcpy(&buffer[16], substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
    std::memcpy(&buffer[16 + (substitute.size() + 1) * sizeof(wchar_t)], print.c_str(), (print.size() + 1) * sizeof(wchar_t));

    // A folder can be opened only with backup semantics; the other flag opens the folder itself
    // instead of following a reparse point.
    const HANDLE folder = CreateFileW(junction.wc_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    DWORD returned = 0;
    const bool made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                      nullptr, 0, &returned, nullptr) != 0;
    CloseHandle(folder);
    // Without this an ordinary empty folder would stay behind under the junction's name.
    if (!made)
        RemoveDirectoryW(junction.wc_str());
    // A call that reports success but leaves a plain folder counts as a failure.
    return made && (GetFileAttributesW(junction.wc_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
}

namespace {

bool MakeSymbolicLink(const wxString& link, const wxString& target, DWORD kind)
{
    // Unprivileged creation needs developer mode on Windows; the flag is
    // refused by systems that predate it, so both forms are tried.
    for (DWORD flags : {DWORD(0x2), DWORD(0)}) {
        if (CreateSymbolicLinkW(link.wc_str(), target.wc_str(), flags | kind) && Exists(link))
            return true;
    }
    return false;
}

}  // namespace

bool MakeFileLink(const wxString& at, const wxString& file)
{
    return MakeSymbolicLink(at, file, 0);
}

LinkSupport MakeLinks(const wxString& folder, const wxString& file)
{
    LinkSupport made;
    const wxString fileLink = folder + "\\link-to-file.txt";
    const wxString folderLink = folder + "\\link-to-folder";
    const wxString hardLink = folder + "\\hard-link.txt";
    made.fileSymlink = MakeSymbolicLink(fileLink, file, 0);
    // This link and the junction lead back to the folder that holds them, so a walk that follows
    // them goes round in a loop.
    made.folderSymlink = MakeSymbolicLink(folderLink, folder, SYMBOLIC_LINK_FLAG_DIRECTORY);
    made.junction = MakeJunction(folder + "\\junction", folder);
    made.hardLink = CreateHardLinkW(hardLink.wc_str(), file.wc_str(), nullptr) && Exists(hardLink);
    return made;
}

// With a share mode of 0 other opens fail while this handle lives, and this open itself fails if
// the file is already open elsewhere.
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
    // The range starts at offset 0 and may reach past the end of the file, so it covers any size.
    // The call fails at once instead of waiting when another handle holds a lock.
    m_locked = m_handle != INVALID_HANDLE_VALUE &&
               LockFileEx(m_handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole);
}

ReadLock::~ReadLock()
{
    if (m_handle == INVALID_HANDLE_VALUE)
        return;
    if (m_locked) {
        // Unlocking must name the same range as the lock. It comes before the close because the
        // system may release leftover locks only some time later.
        OVERLAPPED whole{};
        UnlockFileEx(m_handle, 0, MAXDWORD, MAXDWORD, &whole);
    }
    CloseHandle(m_handle);
}

bool ReadLock::RefusesReads() const
{
    // The lock does not bind the handle that took it, so the trial read needs a second one. It
    // must share writing, since the first handle was opened for writing.
    const HANDLE other = CreateFileW(m_path.wc_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    if (other == INVALID_HANDLE_VALUE)
        return false;
    char byte = 0;
    DWORD read = 0;
    // Only a lock violation counts as refusal, and the error is read before CloseHandle can change
    // it.
    const bool refused = !ReadFile(other, &byte, 1, &read, nullptr) && GetLastError() == ERROR_LOCK_VIOLATION;
    CloseHandle(other);
    return refused;
}

std::wstring LongForm(const wxString& path)
{
    // The prefix switches off the system's own tidying of paths: "/" is not turned into a
    // backslash and ".." is not resolved, so the path must be absolute and use backslashes.
    return L"\\\\?\\" + path.ToStdWstring();
}

bool WriteExactly(const wxString& path, const std::string& content)
{
    const std::wstring whole = LongForm(path);
    // Each folder below the drive's root ("\\?\C:\"), made where missing.
    for (std::size_t end = whole.find(L'\\', 7); end != std::wstring::npos; end = whole.find(L'\\', end + 1)) {
        // For "\\?\C:\a\b.txt" the search from index 7 stops at index 8 and makes "\\?\C:\a"; the
        // last part, b.txt, is never made as a folder.
        const std::wstring folder = whole.substr(0, end);
        if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    const HANDLE file = CreateFileW(whole.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool complete = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                               written == content.size();
    CloseHandle(file);
    return complete;
}

bool IsThereExactly(const wxString& path)
{
    return GetFileAttributesW(LongForm(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void RemoveTreeExactly(const wxString& folder)
{
    const std::wstring whole = LongForm(folder);
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((whole + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            // Kept without the long prefix, because LongForm adds it here and in the recursive
            // call.
            const wxString path = folder + "\\" + wxString(name.c_str(), name.size());
            const bool isFolder = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
            // Going into a link or junction would delete its target's contents, and could loop
            // when it points to a folder above.
            if (isFolder && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                RemoveTreeExactly(path);
            else if (isFolder)
                RemoveDirectoryW(LongForm(path).c_str());
            else
                DeleteFileW(LongForm(path).c_str());
        } while (FindNextFileW(search, &found));
        // The search holds the folder open, so it must be closed before the folder can be removed.
        FindClose(search);
    }
    RemoveDirectoryW(whole.c_str());
}

bool HoldsExactly(const wxString& path, const std::string& content)
{
    const HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // One byte more than expected shows up a longer file: for "abc" the buffer is 4 bytes, and a
    // file with "abcd" fills it and differs. It also keeps the buffer from being empty when the
    // content is.
    std::string got(content.size() + 1, '\0');
    DWORD read = 0;
    const bool ok = ReadFile(file, &got[0], static_cast<DWORD>(got.size()), &read, nullptr);
    CloseHandle(file);
    got.resize(read);
    return ok && got == content;
}

namespace {

// The Linux path of a Windows one, as Wine maps it; empty when the system
// is not Wine.
std::string UnixPath(const wxString& path)
{
    using ToUnix = char*(__cdecl*)(const wchar_t*);
    // Through void*: a FARPROC cast straight to another function type warns.
    const auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix)
        return std::string();
    char* converted = toUnix(path.wc_str());
    if (!converted)
        return std::string();
    std::string result = converted;
    // Wine allocates the string on the process heap and leaves it to the caller to free, so it is
    // copied first.
    HeapFree(GetProcessHeap(), 0, converted);
    return result;
}

// One argument of a command line as the started program splits it: quoted,
// a quote escaped, and the backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& argument)
{
    std::wstring quoted = L"\"";
    std::size_t slashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Backslashes are held back until the next character shows whether they need doubling. One
        // backslash before a quote becomes three and then the quote; before another character it
        // stays one.
        quoted.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
        slashes = 0;
        quoted += c;
    }
    quoted.append(2 * slashes, L'\\');
    return quoted + L"\"";
}

}  // namespace

bool RunOnLinuxSide(const std::string& script, const std::vector<wxString>& paths)
{
    if (paths.empty())
        return false;
    // The mark goes in as "$0", the paths as "$1"...
    const wxString mark = paths[0] + ".linux-side-done";
    // The parentheses run the script in a subshell, so an "exit 0" in it ends only that and the
    // mark is still made.
    const std::string whole = "(" + script + ") && : > \"$0\"";
    // Relies on Wine's usual mapping of Z: to the Linux root.
    std::wstring command = L"Z:\\bin\\sh -c " + Quoted(wxString::FromUTF8(whole.c_str()).ToStdWstring());
    std::vector<wxString> arguments{mark};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    for (const wxString& path : arguments) {
        const std::string onLinux = UnixPath(path);
        if (onLinux.empty())
            return false;
        command += L" " + Quoted(wxString::FromUTF8(onLinux.c_str()).ToStdWstring());
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    // Wine cannot wait for a Linux process: its handle is never signalled.
    // The mark, made last, says the script ended well.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // 600 tries 50 ms apart give the script about 30 seconds.
    for (int tries = 0; tries < 600; ++tries) {
        if (IsThereExactly(mark)) {
            // The mark is removed so that a later run with the same first path does not take it
            // for its own.
            DeleteFileW(LongForm(mark).c_str());
            return true;
        }
        Sleep(50);
    }
    return false;
}
