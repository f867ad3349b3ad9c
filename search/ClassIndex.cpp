/*
 * Names, folders and classes go into stores that only grow, and the indexes refer to them by
 * 32-bit numbers instead of holding copies. NewClass merely stores a class; it can be found by key
 * once AddFirstOfPrefix or AddToContentIndex has entered it, or once a caller links it into a
 * chain. Classes that share a key hang together through nextSameKey, with one number as the head
 * of the chain.
 */
#include "search/ClassIndex.h"

#include "search/ClassHasher.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

// The names of the files a later file may need to read again, one after
// another, each ended by a NUL, in blocks that never move: growing costs no
// copy, and no more than a block stands unused.
class ClassIndex::NameStore {
public:
    std::uint32_t Add(const std::string& name)
    {
        const std::size_t needed = name.size() + 1;
        if (needed > kBlock)
            throw std::length_error("a file name longer than any file system allows");
        // A name never straddles two blocks. With m_used at 1048572, a name of 5 bytes needs 6
        // with its NUL and does not fit in 1048576, so it starts the next block, and the last 4
        // bytes stay unused.
        if (m_blocks.empty() || m_used + needed > kBlock) {
            if (m_blocks.size() == kMostBlocks)
                throw std::length_error("too many file names to keep");
            m_blocks.emplace_back(new char[kBlock]);
            m_used = 0;
        }
        char* at = m_blocks.back().get() + m_used;
        std::memcpy(at, name.c_str(), needed);
        const std::size_t offset = (m_blocks.size() - 1) * kBlock + m_used;
        m_used += needed;
        // The cast loses nothing: 4096 blocks of 1 MiB end at offset 4294967295, the largest
        // 32-bit value.
        return static_cast<std::uint32_t>(offset);
    }
    const char* At(std::uint32_t offset) const { return m_blocks[offset / kBlock].get() + offset % kBlock; }

private:
    static constexpr std::size_t kBlock = 1 << 20;
    // Offsets are 32 bits: 4 GiB of names, some three hundred million files.
    static constexpr std::size_t kMostBlocks = 4096;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_used = 0;
};

// The first class of each prefix key, in an open-addressing table of class
// numbers: the key of a slot is that of its class, so a slot costs four
// bytes where a node of a standard map costs about fifty.
class ClassIndex::PrefixIndex {
public:
    explicit PrefixIndex(const std::deque<ContentClass>& classes) : m_classes(classes) {}

    std::uint32_t* Find(const Key& key)
    {
        // Without slots the mask below would wrap round to the largest value and the probe would
        // read outside the table.
        if (m_slots.empty())
            return nullptr;
        const std::size_t mask = m_slots.size() - 1;
        // Linear probing ends at an empty slot, which always exists because Insert keeps the table
        // at most half full.
        for (std::size_t i = KeyHash()(key) & mask;; i = (i + 1) & mask) {
            const std::uint32_t id = m_slots[i];
            if (id == kNoClass)
                return nullptr;
            // Different keys can land on neighbouring slots, so the class's own size and hash
            // decide. The class's key must therefore not change once it is inserted.
            if (m_classes[id].size == key.size && m_classes[id].prefixHash == key.hash)
                return &m_slots[i];
        }
    }
    void Insert(std::uint32_t classId)
    {
        // The first Insert makes 1024 slots; the 513th finds 513 * 2 = 1026 above 1024 and doubles
        // them. The size stays a power of two, as the mask requires.
        if ((m_count + 1) * 2 > m_slots.size())
            Grow();
        Place(classId);
        ++m_count;
    }

private:
    void Place(std::uint32_t classId)
    {
        const std::size_t mask = m_slots.size() - 1;
        const ContentClass& group = m_classes[classId];
        std::size_t i = KeyHash()(Key{group.size, group.prefixHash}) & mask;
        // Equal keys are not looked for: a second class of the same key would take a slot of its
        // own that Find never reaches.
        while (m_slots[i] != kNoClass)
            i = (i + 1) & mask;
        m_slots[i] = classId;
    }
    void Grow()
    {
        std::vector<std::uint32_t> old(std::max<std::size_t>(1024, m_slots.size() * 2), kNoClass);
        // After the swap `old` holds the former slots; each class is placed anew, since its
        // position depends on the mask.
        old.swap(m_slots);
        for (std::uint32_t id : old) {
            if (id != kNoClass)
                Place(id);
        }
    }

    const std::deque<ContentClass>& m_classes;
    std::vector<std::uint32_t> m_slots;
    std::size_t m_count = 0;
};

// The prefix index keeps a reference to m_classes, which is declared before it and so is built
// earlier and destroyed later.
ClassIndex::ClassIndex() : m_names(new NameStore), m_byPrefix(new PrefixIndex(m_classes)) {}

// Defined here because the unique_ptr members need the complete NameStore and PrefixIndex to
// delete them.
ClassIndex::~ClassIndex() = default;

std::uint32_t ClassIndex::AddFolder(const std::string& bytes, const platform::FileId& id)
{
    // Both vectors grow together, so that one number finds a folder's path and its identity.
    m_folders.push_back(bytes);
    m_folderIds.push_back(id);
    return static_cast<std::uint32_t>(m_folders.size() - 1);
}

ClassIndex::FileRef ClassIndex::Remember(std::uint64_t sequence, std::uint32_t folder, const std::string& name)
{
    FileRef ref;
    ref.sequence = sequence;
    ref.folder = folder;
    ref.nameOffset = m_names->Add(name);
    return ref;
}

std::string ClassIndex::PathOf(const FileRef& ref) const
{
    return m_folders[ref.folder] + "/" + m_names->At(ref.nameOffset);
}

ClassIndex::SizeEntry& ClassIndex::AddSize(std::uint64_t size, bool& fresh)
{
    // An existing entry is left untouched, and references to entries survive later insertions into
    // the map.
    const auto [entry, made] = m_bySize.try_emplace(size);
    fresh = made;
    return entry->second;
}

const ClassIndex::SizeEntry* ClassIndex::FindSize(std::uint64_t size) const
{
    const auto entry = m_bySize.find(size);
    return entry == m_bySize.end() ? nullptr : &entry->second;
}

bool ClassIndex::LikelyCopy(const SizeEntry& entry, std::uint64_t size)
{
    // Sizes from 4097 to 1048576 bytes qualify: a smaller file is whole in its prefix, a larger
    // one does not fit in one piece.
    return entry.copies && size > kPrefixSize && size <= ClassHasher::kPieceSize;
}

std::uint32_t ClassIndex::NewClass(const FileRef& first, const Key& prefix)
{
    // The number kNoClass marks the end of a chain and an empty slot, so no class may get it.
    if (m_classes.size() >= kNoClass)
        throw std::length_error("too many distinct contents to keep");
    m_classes.emplace_back();
    ContentClass& group = m_classes.back();
    group.first = first;
    group.size = prefix.size;
    group.prefixHash = prefix.hash;
    return static_cast<std::uint32_t>(m_classes.size() - 1);
}

std::uint32_t* ClassIndex::FirstOfPrefix(const Key& prefix)
{
    return m_byPrefix->Find(prefix);
}

void ClassIndex::AddFirstOfPrefix(std::uint32_t classId)
{
    m_byPrefix->Insert(classId);
}

std::uint32_t& ClassIndex::ContentChain(const Key& content)
{
    return m_byContent.try_emplace(content, kNoClass).first->second;
}

void ClassIndex::AddToContentIndex(const Key& content, std::uint32_t classId)
{
    // If the chain starts with class 7, adding 9 links 9 to 7 and makes 9 the head. An empty chain
    // left by ContentChain works too, as its kNoClass becomes the end. Adding the head again would
    // link it to itself and make a walk of the chain endless.
    auto [chain, fresh] = m_byContent.try_emplace(content, classId);
    if (!fresh) {
        m_classes[classId].nextSameKey = chain->second;
        chain->second = classId;
    }
}
