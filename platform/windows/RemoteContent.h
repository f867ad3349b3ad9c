// Files whose content is not on this computer. Inside the Windows platform
// layer, and its tests.
#pragma once

#include <cstdint>

namespace platform {

// Whether a file with these attributes and reparse tag (as a directory
// listing gives them; the tag counts only with FILE_ATTRIBUTE_REPARSE_POINT)
// keeps its content elsewhere: a placeholder of a synchronised cloud folder,
// fetched when it is opened or when its data is read, or a file a storage
// manager moved off the disk. Reading one downloads it (for a search, the
// whole cloud drive), so it is never opened. A link marked so is still a
// link: only the cloud's own reparse points count.
inline bool ContentIsElsewhere(std::uint32_t attributes, std::uint32_t reparseTag)
{
    // FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS, FILE_ATTRIBUTE_RECALL_ON_OPEN and
    // FILE_ATTRIBUTE_OFFLINE; mingw-w64's headers lack the first two.
    constexpr std::uint32_t kRecallOnDataAccess = 0x400000;
    constexpr std::uint32_t kRecallOnOpen = 0x40000;
    constexpr std::uint32_t kOffline = 0x1000;
    constexpr std::uint32_t kReparsePoint = 0x400;
    // IO_REPARSE_TAG_CLOUD and its sixteen variants 0x9000X01A.
    constexpr std::uint32_t kCloudTag = 0x9000001A;
    constexpr std::uint32_t kCloudTagMask = 0xFFFF0FFF;
    if (!(attributes & (kRecallOnDataAccess | kRecallOnOpen | kOffline)))
        return false;
    return !(attributes & kReparsePoint) || (reparseTag & kCloudTagMask) == kCloudTag;
}

}  // namespace platform
