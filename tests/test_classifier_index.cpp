// The classifier's index: every class is found again by its own key however
// the table grew and whatever keys share a slot, a slot handed another class
// keeps it, names come back whole across the blocks they are kept in, and a
// content chain is walked newest first.
#include "search/ClassHasher.h"
#include "search/ClassIndex.h"

#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Key = ClassIndex::Key;

// Keys that all fall on one slot of the prefix table: sizes differ, and the
// hash makes up for it, so that only the full key tells them apart.
Key CollidingKey(std::uint64_t size)
{
    return Key{size, 0x5eed ^ (size * 0x9e3779b97f4a7c15ull)};
}

std::uint32_t AddClass(ClassIndex& index, std::uint32_t folder, const Key& key)
{
    const std::uint32_t id = index.NewClass(index.Remember(key.size, folder, "f" + std::to_string(key.size)), key);
    index.AddFirstOfPrefix(id);
    return id;
}

}  // namespace

TEST(ClassIndex, EveryClassIsFoundByItsOwnKeyThroughGrowthAndSharedSlots)
{
    ClassIndex index;
    const std::uint32_t folder = index.AddFolder("/d", platform::FileId());
    ASSERT_EQ(ClassIndex::KeyHash()(CollidingKey(1)), ClassIndex::KeyHash()(CollidingKey(2)));
    // Half of them on one slot, half with one hash for all sizes; the table
    // starts at 1,024 slots and grows at half full, three times here.
    std::vector<std::pair<Key, std::uint32_t>> added;
    for (std::uint64_t i = 1; i <= 5000; ++i) {
        const Key key = i % 2 ? CollidingKey(i) : Key{i, 77};
        added.emplace_back(key, AddClass(index, folder, key));
    }
    for (const auto& [key, id] : added) {
        const std::uint32_t* slot = index.FirstOfPrefix(key);
        ASSERT_NE(nullptr, slot) << "size " << key.size;
        EXPECT_EQ(id, *slot) << "size " << key.size;
    }
    // The same hash with another size, and the same size with another hash,
    // are other keys.
    EXPECT_EQ(nullptr, index.FirstOfPrefix(Key{6000, CollidingKey(1).hash}));
    EXPECT_EQ(nullptr, index.FirstOfPrefix(Key{2, 78}));
    for (std::uint64_t size = 5001; size <= 5100; ++size)
        EXPECT_EQ(nullptr, index.FirstOfPrefix(Key{size, 77})) << "size " << size;
}

TEST(ClassIndex, ASlotGivenAnotherClassOfItsKeyKeepsItWhenTheTableGrows)
{
    // What the classifier does when the first class of a key cannot be read
    // again: a new class of the same key takes the slot, the old one stays
    // behind it in the chain.
    ClassIndex index;
    const std::uint32_t folder = index.AddFolder("/d", platform::FileId());
    const Key key = CollidingKey(7);
    const std::uint32_t old = AddClass(index, folder, key);
    const std::uint32_t replacement = index.NewClass(index.Remember(8, folder, "g"), key);
    index.Class(replacement).nextSameKey = old;
    *index.FirstOfPrefix(key) = replacement;
    for (std::uint64_t i = 100; i < 3000; ++i)
        AddClass(index, folder, CollidingKey(i));
    ASSERT_NE(nullptr, index.FirstOfPrefix(key));
    EXPECT_EQ(replacement, *index.FirstOfPrefix(key));
    EXPECT_EQ(old, index.Class(*index.FirstOfPrefix(key)).nextSameKey);
}

TEST(ClassIndex, NamesComeBackWholeWithTheirFolderAcrossBlocks)
{
    ClassIndex index;
    const std::uint32_t a = index.AddFolder("/a", platform::FileId{1, 10});
    const std::uint32_t b = index.AddFolder("/b/c", platform::FileId{1, 11});
    // Names of every length a block boundary can cut, about three blocks of
    // them, with bytes that are no text.
    std::vector<std::pair<ClassIndex::FileRef, std::string>> kept;
    for (std::uint64_t i = 0; i < 3000; ++i) {
        std::string name(1 + (i * 7919) % 2000, static_cast<char>('a' + i % 26));
        name[0] = static_cast<char>(0x80 + i % 100);
        const std::uint32_t folder = i % 3 ? a : b;
        kept.emplace_back(index.Remember(i, folder, name), (folder == a ? "/a/" : "/b/c/") + name);
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].second, index.PathOf(kept[i].first)) << "name " << i;
        EXPECT_EQ(i, kept[i].first.sequence);
    }
    EXPECT_EQ((platform::FileId{1, 11}), index.FolderId(b));
}

TEST(ClassIndex, NamesThatFillABlockToItsEdgeAndTheLongestThatFitsComeBack)
{
    // Names are kept in blocks of 1 MiB, each name with its ending NUL.
    constexpr std::size_t kBlock = 1 << 20;
    ClassIndex index;
    const std::uint32_t folder = index.AddFolder("/d", platform::FileId());
    const std::string half(kBlock / 2 - 1, 'h'), second(kBlock / 2 - 1, 's'), longest(kBlock - 1, 'n');
    const ClassIndex::FileRef refs[] = {index.Remember(0, folder, half), index.Remember(1, folder, second),
                                        index.Remember(2, folder, "x"), index.Remember(3, folder, longest),
                                        index.Remember(4, folder, "y")};
    const std::string names[] = {half, second, "x", longest, "y"};
    for (std::size_t i = 0; i < std::size(refs); ++i)
        EXPECT_TRUE("/d/" + names[i] == index.PathOf(refs[i])) << "name " << i;
    EXPECT_THROW(index.Remember(5, folder, std::string(kBlock, 'n')), std::length_error);
}

TEST(ClassIndex, AContentChainIsWalkedNewestFirstAndWrittenThroughItsReference)
{
    ClassIndex index;
    const std::uint32_t folder = index.AddFolder("/d", platform::FileId());
    const Key prefix{9000, 1};
    const Key content{9000, 2};
    EXPECT_EQ(ClassIndex::kNoClass, index.ContentChain(content));
    const std::uint32_t first = index.NewClass(index.Remember(0, folder, "a"), prefix);
    const std::uint32_t second = index.NewClass(index.Remember(1, folder, "b"), prefix);
    index.AddToContentIndex(content, first);
    index.AddToContentIndex(content, second);
    std::vector<std::uint32_t> walked;
    for (std::uint32_t id = index.ContentChain(content); id != ClassIndex::kNoClass; id = index.Class(id).nextSameKey)
        walked.push_back(id);
    EXPECT_EQ((std::vector<std::uint32_t>{second, first}), walked);

    // A class put at the head through the reference, as the classifier does
    // with a file that matched none of the chain, is the head from then on.
    std::uint32_t& chain = index.ContentChain(content);
    const std::uint32_t third = index.NewClass(index.Remember(2, folder, "c"), prefix);
    index.Class(third).nextSameKey = chain;
    chain = third;
    index.AddToContentIndex(Key{9000, 3}, index.NewClass(index.Remember(3, folder, "d"), prefix));
    EXPECT_EQ(third, index.ContentChain(content));
    EXPECT_EQ(second, index.Class(third).nextSameKey);
    // Another size with the same hash is another chain.
    EXPECT_EQ(ClassIndex::kNoClass, index.ContentChain(Key{9001, 2}));
}

TEST(ClassIndex, ASizeIsFreshOnceAndItsCopiesMarkStays)
{
    ClassIndex index;
    bool fresh = false;
    index.AddSize(5000, fresh).alone.sequence = 4;
    EXPECT_TRUE(fresh);
    EXPECT_EQ(4u, index.AddSize(5000, fresh).alone.sequence);
    EXPECT_FALSE(fresh);
    EXPECT_EQ(nullptr, index.FindSize(5001));
    ASSERT_NE(nullptr, index.FindSize(5000));
    EXPECT_FALSE(index.FindSize(5000)->copies);
    index.MarkCopies(5000);
    EXPECT_TRUE(index.FindSize(5000)->copies);
    EXPECT_EQ(4u, index.FindSize(5000)->alone.sequence);
}

TEST(ClassIndex, OnlyAFileOfOnePieceBeyondThePrefixOfASizeWithCopiesIsALikelyCopy)
{
    struct Row {
        bool copies;
        std::uint64_t size;
        bool likely;
    };
    constexpr std::uint64_t kPiece = ClassHasher::kPieceSize;
    // A prefix is the whole of a smaller file, read anyway; a larger file
    // than a piece is never kept, so never compared whole in memory.
    const Row rows[] = {
        {true, ClassIndex::kPrefixSize, false}, {true, ClassIndex::kPrefixSize + 1, true},
        {true, kPiece, true},                   {true, kPiece + 1, false},
        {false, 5000, false},                   {true, 0, false},
    };
    for (const Row& row : rows) {
        ClassIndex::SizeEntry entry;
        entry.copies = row.copies;
        EXPECT_EQ(row.likely, ClassIndex::LikelyCopy(entry, row.size)) << row.size << " copies " << row.copies;
    }
}
