// Decides, file by file in walk order, which earlier file (if any) holds the
// same bytes. Runs on a thread of its own, the classifier.
//
// Files are indexed in three steps, each a hash map, so that every file costs
// amortised constant time whatever the sizes are:
//   1. by size: the first file of a size is not read at all;
//   2. by size and a quick hash of the first 4 KiB (the whole content of a
//      small file);
//   3. by size and a quick hash of the whole content, made only for the
//      candidates of a step-2 key whose files turned out to differ further on.
// A quick hash only picks the class to compare with: a file joins a class of
// identical files only when its bytes compared equal, byte for byte, with the
// class's first member. The class's MD5 is computed once, from the bytes that
// compared equal when its second member joined (see ClassHasher).
//
// Files may change while the search runs. Bytes count only when the file
// they came from was, after the reading, in the very state (identity, size,
// modification and change times) in which it was examined or first proved:
// a file renamed over, rewritten or torn by a writer meanwhile is unreadable
// for this search, and a class's first member in another state is no longer
// its witness. A second member stands in for it then.
//
// The parts: ClassIndex keeps what is known of the files and classes,
// ReadBatch reads a batch's first bytes together, Witness holds what each
// class proved and does every comparison; this class makes the decisions.
#pragma once

#include "platform/Files.h"
#include "search/ClassHasher.h"
#include "search/ClassIndex.h"
#include "search/DigestMode.h"
#include "search/FoundFile.h"
#include "search/PauseGate.h"
#include "search/ReadBatch.h"
#include "search/SearchCounters.h"
#include "search/WalkQueue.h"
#include "search/Witness.h"

#include <atomic>
#include <cstdint>
#include <string>

class ContentClassifier {
public:
    // Files larger than this are read only once the recorder has named them
    // in the status (ShowScanning), and not at all after a stop request.
    static constexpr std::uint64_t kReadAheadBytes = 1 << 20;

    // Bytes of class contents kept in memory in all (see Witness).
    static constexpr std::size_t kKeepTotal = Witness::kKeepTotal;

    // None of the references is owned.
    ContentClassifier(PauseGate& gate, SearchCounters& counters, ClassHasher& hasher, WalkQueue& queue,
                      const std::atomic<bool>& keepGoing, const std::atomic<bool>& halt);
    ~ContentClassifier();

    // Classifier thread: writes the verdict of every file of the queue, in
    // walk order, until the walk is over or the queue is closed.
    void Run(DigestMode mode);

private:
    using Key = ClassIndex::Key;
    using Comparison = Witness::Comparison;
    // The file being classified, as far as a new class needs it.
    struct Incoming {
        std::uint64_t sequence;
        std::uint32_t folder;
        const std::string& name;
    };

    // OnDemand: the verdict of `found`, listed in the folder numbered
    // `folder`, with what its batch read of it.
    void Classify(std::uint32_t folder, FoundFile& found, const ReadBatch::View& read);
    // The first bytes of the file in hand, or its whole content when it is
    // most likely a copy; false, and counted as unreadable, when neither
    // could be read. `file` is left open.
    bool ReadInHand(FoundFile& found, const ClassIndex::SizeEntry& sized, platform::OpenFile& file,
                    std::string& head, const unsigned char*& whole);
    // Plain: its MD5 into `found`, empty when it cannot be read whole.
    void Digest(FoundFile& found);

    // Opens the file in hand unless it is open; false, and counted as
    // unreadable, when it cannot be.
    bool OpenInHand(FoundFile& found, platform::OpenFile& file);
    std::uint32_t NewClass(const Incoming& file, const Key& prefix);
    void Join(std::uint32_t classId, FoundFile& found, const std::string* smallContent, const Incoming& self);
    bool MayRead(std::uint64_t size, const FoundFile& found);
    void IndexFirstOfSize(const ClassIndex::FileRef& firstOfSize, std::uint64_t size);
    // `first`: the slot of the prefix index that holds the first class of
    // the file's prefix key; it may be given another class.
    // `file`: the file in hand, when it was opened rather than read in a batch.
    void ClassifySmall(std::uint32_t& first, const Key& prefix, const std::string& head, const Incoming& self,
                       FoundFile& found, platform::OpenFile& file);
    // `whole`: the file's whole content, when it is in memory already; else
    // null, and `file` is open.
    void ClassifyAgainstOne(std::uint32_t& first, const Key& prefix, platform::OpenFile& file, const Incoming& self,
                            FoundFile& found, const unsigned char* whole);
    void ClassifySplit(const Key& prefix, platform::OpenFile& file, const Incoming& self, FoundFile& found,
                       const unsigned char* whole);
    bool Halted() const { return m_halt; }
    // Logs and counts a file whose bytes were needed and could not be read,
    // or were read while the file changed.
    void Unreadable(const FoundFile& found, bool changed = false);
    // Counts one more candidate compared with the file in hand; false once
    // there were too many.
    static bool WithinCandidateBound(int& compared);

    PauseGate& m_gate;
    SearchCounters& m_counters;
    WalkQueue& m_queue;
    const std::atomic<bool>& m_keepGoing;
    const std::atomic<bool>& m_halt;
    // The secret of this search's quick hashes.
    const std::uint64_t m_hashKey;
    // Set when the file in hand waited for the recorder to name it: the
    // recorder then waits for this very verdict.
    bool m_waited = false;

    ClassIndex m_index;
    ReadBatch m_batch;
    Witness m_witness;
};
