// What the classifier keeps of every file a later one may need, and the
// three indexes by which a new file finds the class it may belong to (see
// ContentClassifier.h): by size, by size and prefix hash, and by size and
// whole-content hash for the prefixes whose classes differ further on.
// Classifier thread only; the readers of a batch look at it between files.
//
// Kept compact, since it grows with every file of the search: a name, a
// class of identical files and a slot of the prefix index per distinct
// content, about seventy bytes a file.
#pragma once

#include "platform/FileFacts.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class ClassIndex {
public:
    // Bytes of a file's start that pick its candidates before the rest is
    // read: the whole content of a file this small.
    static constexpr std::size_t kPrefixSize = 4096;
    static constexpr std::uint32_t kNoClass = 0xffffffffu;

    // A file remembered for reading it again, by its folder's number and
    // its name (see PathOf).
    struct FileRef {
        std::uint64_t sequence = 0;
        std::uint32_t folder = 0;
        std::uint32_t nameOffset = 0;
    };
    // Files proved identical so far, represented by their first member, the
    // only one read again.
    struct ContentClass {
        FileRef first;
        // The key under which the prefix index knows the class.
        std::uint64_t size = 0;
        std::uint64_t prefixHash = 0;
        // The next class with the same index key: a quick-hash collision,
        // or a class left behind by one that could not be read again.
        std::uint32_t nextSameKey = kNoClass;
        std::uint32_t members : 31;
        // The first member could not be read again as it was: no file joins.
        std::uint32_t closed : 1;
        ContentClass() : members(1), closed(0) {}
    };
    struct SizeEntry {
        FileRef alone;
        // Set once a second file of this size came: the files are then in
        // the prefix index and `alone` is no longer used.
        bool indexed = false;
        // Set once two files of this size proved identical and their content
        // was kept: a later file of the size is then most likely one more
        // copy, compared with that content.
        bool copies = false;
    };
    // A size and a quick hash: of the prefix, or of the whole content.
    struct Key {
        std::uint64_t size;
        std::uint64_t hash;
        bool operator==(const Key& other) const { return size == other.size && hash == other.hash; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const
        {
            return static_cast<std::size_t>(key.hash ^ (key.size * 0x9e3779b97f4a7c15ull));
        }
    };

    ClassIndex();
    ~ClassIndex();
    ClassIndex(const ClassIndex&) = delete;
    ClassIndex& operator=(const ClassIndex&) = delete;

    // A folder holding files, by its file-system bytes and its identity as
    // the walk listed it; returns its number.
    std::uint32_t AddFolder(const std::string& bytes, const platform::FileId& id);
    const platform::FileId& FolderId(std::uint32_t folder) const { return m_folderIds[folder]; }
    // Throws std::length_error past the 4 GiB of names that 32-bit offsets
    // reach, or for a name no file system allows.
    FileRef Remember(std::uint64_t sequence, std::uint32_t folder, const std::string& name);
    // The file's whole path, in file-system bytes.
    std::string PathOf(const FileRef& ref) const;

    // The entry of `size`; `fresh` tells whether this call made it.
    SizeEntry& AddSize(std::uint64_t size, bool& fresh);
    // Null for a size no file had yet.
    const SizeEntry* FindSize(std::uint64_t size) const;
    void MarkCopies(std::uint64_t size) { m_bySize[size].copies = true; }
    // A file of this size is most likely one more copy of a kept content,
    // and of one piece: it is read whole at once, never its head apart.
    static bool LikelyCopy(const SizeEntry& entry, std::uint64_t size);

    // A class of one member, `first`, known by the prefix key `prefix`; not
    // in any index yet. Throws std::length_error past kNoClass classes.
    std::uint32_t NewClass(const FileRef& first, const Key& prefix);
    // Valid for the life of the index: classes never move.
    ContentClass& Class(std::uint32_t id) { return m_classes[id]; }
    const ContentClass& Class(std::uint32_t id) const { return m_classes[id]; }

    // The slot that holds the first class of the prefix key, or null; the
    // caller may give it another class of the same key. Valid until the
    // next AddFirstOfPrefix.
    std::uint32_t* FirstOfPrefix(const Key& prefix);
    // `classId`, whose prefix key has no class yet, becomes its first.
    void AddFirstOfPrefix(std::uint32_t classId);
    // Prefix keys whose classes differ beyond the prefix: from then on their
    // candidates are found by the quick hash of the whole content. Few, as
    // are the classes in the content index.
    bool IsSplit(const Key& prefix) const { return m_splitPrefixes.count(prefix) > 0; }
    void MarkSplit(const Key& prefix) { m_splitPrefixes.insert(prefix); }

    // The first class of a whole-content key, kNoClass when it has none yet
    // (then an empty chain is made for it). The chain goes on through
    // ContentClass::nextSameKey; the reference stays valid.
    std::uint32_t& ContentChain(const Key& content);
    // `classId` becomes the first of the chain of `content`.
    void AddToContentIndex(const Key& content, std::uint32_t classId);

private:
    class NameStore;
    class PrefixIndex;

    std::vector<std::string> m_folders;
    // The identity of each folder as the walk listed it, by the same number.
    std::vector<platform::FileId> m_folderIds;
    std::unique_ptr<NameStore> m_names;
    std::deque<ContentClass> m_classes;
    std::unique_ptr<PrefixIndex> m_byPrefix;
    std::unordered_map<std::uint64_t, SizeEntry> m_bySize;
    std::unordered_set<Key, KeyHash> m_splitPrefixes;
    std::unordered_map<Key, std::uint32_t, KeyHash> m_byContent;
};
