// What the search knows of a file before it reads any of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

// Identity of a file on this machine: two paths name one file exactly when
// both parts are equal.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId& other) const { return device == other.device && inode == other.inode; }
};

struct FileIdHash {
    std::size_t operator()(const FileId& id) const { return std::hash<std::uint64_t>()(id.inode * 1000003u ^ id.device); }
};

struct FileFacts {
    std::uint64_t size = 0;
    FileId id;
    // Names the file has in its file system (hard links); 1 for most files.
    std::uint32_t links = 1;
    bool hasCreated = false;
    // Mounted over its name (a bind mount of one file): the same file as at
    // its own place, with nothing to tell the two apart.
    bool mountRoot = false;
    // The content is not on this computer (Windows: a cloud file's
    // placeholder, an offline file): reading it would fetch it, so nothing
    // opens it. The facts are the listing's; `id` and `links` are unknown
    // (all zero, 1). Always false on Linux.
    bool contentElsewhere = false;
    // Birth time where the file system records it, else the status change
    // time; seconds since the epoch. Meaningless unless `hasCreated`.
    std::int64_t created = 0;
    // When the content and when the file's status last changed, in the
    // system's finest units. Only ever compared with another reading of the
    // same file: a file whose stamps moved is not the one that was read.
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    // Birth time in the system's finest units, 0 where the file system keeps
    // none. ext4 hands a freed inode number back at once, so an editor's save
    // (write beside, rename over) can leave a new file under the old
    // identity: only its birth time, and its other stamps, tell them apart.
    std::int64_t born = 0;
};

// The file the search recorded, in the state in which it was recorded: the
// same identity and birth, the same size and the same modification time.
// The change time is left out on purpose: write protection, a new link or a
// rename moves it without touching the content, and a file the user has
// only protected is still the file they chose.
inline bool SameRecordedFile(const FileFacts& recorded, const FileFacts& now)
{
    return recorded.id == now.id && recorded.born == now.born && recorded.size == now.size &&
           recorded.modified == now.modified;
}

// What the search read of a file it reported, by which a command knows the
// file again: never learnt later by looking at a path.
struct FileIdentity {
    FileFacts facts;
    // The folder that held it when the walk listed it.
    FileId folder;
    // False where the system gave no identity: such a file is never removed.
    bool known = false;
};

// The same file in the same state: no write, truncation, rename over it or
// other change to it came between the two readings. The status change time
// cannot be set by a program, so a writer that puts back the modification
// time still shows.
inline bool Unchanged(const FileFacts& before, const FileFacts& after)
{
    return before.id == after.id && before.size == after.size && before.modified == after.modified &&
           before.changed == after.changed && before.born == after.born;
}

}  // namespace platform
