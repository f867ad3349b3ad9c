// Files whose content is not on this computer. Inside the Windows platform
// layer, and its tests.
#pragma once

#include <cstdint>

namespace platform {

// The reparse tag of synchronised cloud folders (OneDrive and any other
// provider of the system's cloud files API): IO_REPARSE_TAG_CLOUD and its
// sixteen variants 0x9000X01A. A folder or file so tagged is no link: it is
// the folder or file itself, whose content the provider may keep elsewhere.
inline bool IsCloudTag(std::uint32_t reparseTag)
{
    constexpr std::uint32_t kCloudTag = 0x9000001A;
    constexpr std::uint32_t kCloudTagMask = 0xFFFF0FFF;
    return (reparseTag & kCloudTagMask) == kCloudTag;
}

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
    if (!(attributes & (kRecallOnDataAccess | kRecallOnOpen | kOffline)))
        return false;
    return !(attributes & kReparsePoint) || IsCloudTag(reparseTag);
}

// What the walk makes of an entry of a folder listing, from its attributes
// and reparse tag alone.
enum class ListedAs {
    // Not the user's, or a link or junction: left out without a word.
    // Following a link records one file under two paths, which then show as
    // copies of each other, and a junction to an ancestor never ends.
    Skipped,
    // A folder to enter: a plain one, or a cloud folder. Listing a cloud
    // folder fetches at most the names in it, as Explorer does when it shows
    // the folder, never a file's content.
    Folder,
    // A file whose content is on this computer, cloud file or not: read.
    File,
    // A file whose content is only in the cloud (or moved off the disk):
    // listed with what the listing says, never opened, and counted among
    // what the search could not read.
    OnlyInCloud,
};

inline ListedAs ListedEntry(std::uint32_t attributes, std::uint32_t reparseTag)
{
    // FILE_ATTRIBUTE_HIDDEN, SYSTEM, DIRECTORY, DEVICE and REPARSE_POINT.
    constexpr std::uint32_t kHidden = 0x2, kSystem = 0x4, kDirectory = 0x10, kDevice = 0x40;
    constexpr std::uint32_t kReparsePoint = 0x400;
    // Hidden and system entries are not the user's files.
    if (attributes & (kHidden | kSystem | kDevice))
        return ListedAs::Skipped;
    const bool cloud = (attributes & kReparsePoint) && IsCloudTag(reparseTag);
    if ((attributes & kReparsePoint) && !cloud)
        return ListedAs::Skipped;
    if (attributes & kDirectory)
        return ListedAs::Folder;
    return ContentIsElsewhere(attributes, reparseTag) ? ListedAs::OnlyInCloud : ListedAs::File;
}

}  // namespace platform
