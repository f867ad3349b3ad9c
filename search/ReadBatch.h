// Reads together, for a batch of files the classifier takes from the walk
// queue at once, the bytes it will need of them: one round of
// platform::HeadReader (one system call on Linux) where file by file would
// cost three calls a file. What is read:
//   - the first bytes (the whole of a small file) of each file whose size an
//     earlier file has, earlier in the walk or in this batch;
//   - the whole content of a file most likely to be one more copy of a kept
//     content (ClassIndex::LikelyCopy), as far as room allows;
//   - the first bytes of the first file of such a size, met in an earlier
//     batch and never read, which the classifier will index now.
// Only a read that ended where the file's size said counts; anything else (a
// file gone, grown, shrunk, or read short) is left to the classifier to read
// alone. Classifier thread only.
#pragma once

#include "platform/HeadReader.h"
#include "platform/LargeRegion.h"
#include "search/ClassIndex.h"
#include "search/FoundFile.h"
#include "search/SearchCounters.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

class ReadBatch {
public:
    static constexpr std::size_t kMost = platform::HeadReader::kBatch;
    // Room for the whole contents of one batch: the files most likely to be
    // copies of a kept content are read whole beside the others' heads,
    // this many bytes of them at most.
    static constexpr std::size_t kWholeBytes = 8 << 20;

    // What the batch read of one of its files; both null when nothing.
    struct View {
        // The first ClassIndex::kPrefixSize bytes, or the whole of a smaller
        // file.
        const std::string* head = nullptr;
        // The whole content, as many bytes as the file's size.
        const unsigned char* whole = nullptr;
    };

    // Counts the bytes read into `counters`, which must outlive the batch.
    explicit ReadBatch(SearchCounters& counters);

    // Reads for `files` (at most kMost, in walk order, none of them
    // classified yet) what `index`, as it is before them, says will be
    // needed. A file without `where` is not read. Returns one view per
    // file, valid until the next Read.
    const View* Read(FoundFile* const* files, std::size_t count, const ClassIndex& index);
    // The head of the first file of `size` ever found, when the last Read
    // got it; each is handed out once.
    bool TakeFirstHead(std::uint64_t size, std::string& head);

private:
    // Per read: the file of the batch it is for, or the first file of a size
    // met in an earlier batch (then m_firstPaths holds its path).
    struct Purpose {
        std::size_t file;
        bool firstOfSize;
        // Its whole content is asked for, into m_wholes.
        bool whole;
    };

    // What planning does with a file next: nothing more, ask for its head,
    // or stop, the batch of reads being full.
    enum class Step { Skip, Head, Full };

    void Plan(FoundFile* const* files, std::size_t count, const ClassIndex& index);
    Step PlanKnownSize(std::size_t i, const FoundFile& found, const ClassIndex::SizeEntry& entry,
                       const ClassIndex& index);
    Step PlanNewSize(FoundFile* const* files, std::size_t i);
    void Request(const FoundFile& found, std::size_t i, char* buffer, std::size_t size, bool whole);
    void AskHead(const FoundFile& found, std::size_t i);
    // False when the whole content does not fit what room is left.
    bool AskWhole(const FoundFile& found, std::size_t i);
    void AskFirstOfSize(const ClassIndex::SizeEntry& entry, std::uint64_t size, const ClassIndex& index);
    void Apply();
    void KeepFirstHeadsOfBatch(FoundFile* const* files, std::size_t count, const ClassIndex& index);

    SearchCounters& m_counters;
    platform::HeadReader m_reader;

    // The batch in hand. Reused batch after batch, the whole contents one
    // after another in one region, so that their memory is touched once.
    platform::HeadRead m_reads[kMost];
    Purpose m_purposes[kMost];
    std::size_t m_wanted = 0;
    bool m_asked[kMost] = {};
    View m_views[kMost];
    std::string m_heads[kMost];
    std::string m_firstPaths[kMost];
    std::string m_firstBuffers[kMost];
    platform::LargeRegion m_wholes{kWholeBytes};
    std::size_t m_wholeBytes = 0;
    // By size: the head of the first file of that size, for TakeFirstHead.
    std::unordered_map<std::uint64_t, std::string> m_firstHeads;
};
