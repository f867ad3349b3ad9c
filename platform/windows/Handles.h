// Handles and what the system says of the file behind one. Inside the Windows
// platform layer only.
//
// Handles are kept in the `int` members the public headers share with Linux:
// Windows gives every process 32-bit significant handle values (so that 32-
// and 64-bit processes can exchange them), and INVALID_HANDLE_VALUE is -1.
#pragma once

#include "platform/FileFacts.h"
#include "platform/windows/RemoteContent.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace platform {

inline HANDLE ToHandle(int value)
{
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(value));
}

inline int FromHandle(HANDLE handle)
{
    return handle == INVALID_HANDLE_VALUE ? -1 : static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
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
// to; directories too. The right to read attributes is always asked for, as
// the handle's facts take it (Windows refuses GetFileInformationByHandle on
// a handle without it; Wine does not check); `access` 0 asks for nothing
// more, which works on files the user may not read and on files another
// program holds without sharing.
inline HANDLE OpenItself(const std::wstring& path, DWORD access)
{
    if (path.empty())
        return INVALID_HANDLE_VALUE;
    return CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

inline FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    return FileId{info.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

inline std::uint64_t SizeOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

// A file time (100 ns steps since 1601) as seconds since 1970; false when the
// file system recorded none (zero).
inline bool CreatedSeconds(const FILETIME& time, std::int64_t& seconds)
{
    const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    seconds = static_cast<std::int64_t>(ticks / 10000000u) - 11644473600LL;
    return ticks != 0;
}

// The reparse tag of the open `file`, whose attributes are `attributes`; 0
// when it is no reparse point, or the system does not say.
inline DWORD ReparseTagOf(HANDLE file, DWORD attributes)
{
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return 0;
    FILE_ATTRIBUTE_TAG_INFO tag;
    return GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) ? tag.ReparseTag : 0;
}

// Whether the open `file`, described by `attributes`, is a link or junction
// (a reparse point other than a cloud folder's or file's own).
inline bool IsLink(HANDLE file, DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !IsCloudTag(ReparseTagOf(file, attributes));
}

// Whether the file system's creation time is a birth time. Wine keeps none
// for the files of a Linux file system: it gives the earlier of the
// modification and status change times, which moves with every write.
bool CreationIsBirth();

// What the open `file`, described by `info`, is now.
void FillFacts(HANDLE file, const BY_HANDLE_FILE_INFORMATION& info, FileFacts& facts);

}  // namespace platform
