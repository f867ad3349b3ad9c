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
#pragma once

#include "platform/Files.h"
#include "platform/HeadReader.h"
#include "platform/LargeRegion.h"
#include "search/ClassHasher.h"
#include "search/DigestMode.h"
#include "search/FoundFile.h"
#include "search/KeptContents.h"
#include "search/PauseGate.h"
#include "search/SearchCounters.h"
#include "search/WalkQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class ContentClassifier {
public:
    // Files larger than this are read only once the recorder has named them
    // in the status (ShowScanning), and not at all after a stop request.
    static constexpr std::uint64_t kReadAheadBytes = 1 << 20;

    // A class's content is kept in memory, once its second member joined,
    // when it is one piece at most and the contents kept so far leave room.
    static constexpr std::size_t kKeepFileMost = ClassHasher::kPieceSize;
    static constexpr std::size_t kKeepTotal = 32 << 20;
    // A batch reads whole, beside the first bytes of others, the files most
    // likely to be copies of a kept content, this many bytes of them at most.
    static constexpr std::size_t kBatchWholeBytes = 8 << 20;

    // None of the references is owned.
    ContentClassifier(PauseGate& gate, SearchCounters& counters, ClassHasher& hasher, WalkQueue& queue,
                      const std::atomic<bool>& keepGoing, const std::atomic<bool>& halt);
    ~ContentClassifier();

    // Classifier thread: writes the verdict of every file of the queue, in
    // walk order, until the walk is over or the queue is closed.
    void Run(DigestMode mode);

private:
    // OnDemand: the verdict of `found`, listed in the folder numbered `folder`.
    // `head`: its first bytes (the whole of a small file) when they were
    // read already, else null. `whole`: its whole content, when a batch read
    // it, else null.
    void Classify(std::uint32_t folder, FoundFile& found, const std::string* head, const unsigned char* whole);
    // OnDemand: reads together the first bytes of those of `files` that will
    // need them, into m_heads (m_headRead[i] tells which were read whole),
    // the whole content of likely copies, into m_batchWholes (m_wholeAt[i]
    // tells where, or null), and the first bytes of the first files of their
    // sizes, into m_firstHeads.
    void ReadHeads(FoundFile* const* files, std::size_t count);
    // Plain: its MD5 into `found`, empty when it cannot be read whole.
    void Digest(FoundFile& found);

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
        std::uint32_t nextSameKey = 0xffffffffu;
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
    struct Key {
        std::uint64_t size;
        std::uint64_t hash;
        bool operator==(const Key& other) const { return size == other.size && hash == other.hash; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    class NameStore;
    class PrefixIndex;
    // MemberFailed: the class's first member could not be read as it was
    // (gone, changed size, read error); NewFailed: the same for the new file.
    enum class Comparison { Equal, Differ, MemberFailed, NewFailed, Stopped };

    // A folder holding files, by its file-system bytes; returns its number.
    std::uint32_t AddFolder(const std::string& bytes, const platform::FileId& id);
    // Opens the file as the walk found it: false when it is gone or is
    // another file now.
    static bool OpenFound(const FoundFile& found, platform::OpenFile& file);
    // The file being classified, as far as a new class needs it.
    struct Incoming {
        std::uint64_t sequence;
        std::uint32_t folder;
        const std::string& name;
    };
    FileRef Remember(std::uint64_t sequence, std::uint32_t folder, const std::string& name);
    std::string PathOf(const FileRef& ref) const;
    std::uint32_t NewClass(const FileRef& first, const Key& prefix);
    std::uint32_t NewClass(const Incoming& file, const Key& prefix);
    void Join(std::uint32_t classId, FoundFile& found, const std::string* smallContent, const Incoming& self);
    bool MayRead(std::uint64_t size, const FoundFile& found);
    // A file of this size is most likely one more copy of a kept content,
    // and of one piece: it is read whole at once, never its head apart.
    static bool LikelyCopy(const SizeEntry& entry, std::uint64_t size);
    bool ReadPrefix(platform::OpenFile& file, std::uint64_t size, std::string& head);
    void IndexFirstOfSize(const FileRef& firstOfSize, std::uint64_t size);
    void AddToContentIndex(const Key& key, std::uint32_t classId);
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
    // The quick hash of the whole content. A file of one piece
    // (ClassHasher::kPieceSize or less) is then whole in memory, at `whole`:
    // where it was already, or in m_newBuffer.
    bool WholeHash(platform::OpenFile& file, std::uint64_t size, std::uint64_t& hash, const unsigned char*& whole);
    // Opens the file in hand unless it is open; false, and counted as
    // unreadable, when it cannot be.
    bool OpenInHand(FoundFile& found, platform::OpenFile& file);
    // Reads the whole of a file of one piece at most into m_newBuffer, from
    // its start, and makes sure that it ends there: one call where the
    // system allows, where a read and a read of the end were two.
    bool ReadWhole(platform::OpenFile& file, std::uint64_t size);
    // Reads `file` and the first member of the class side by side, piece by
    // piece. With `wantHashes`, a difference does not end the reading: both
    // quick hashes of the whole contents come back. A class without a digest
    // gets one, from these very bytes, when the comparison finds them equal.
    // `expected`: the file's state as the walk found it.
    Comparison Compare(std::uint32_t classId, platform::OpenFile& file, const platform::FileFacts& expected,
                       bool wantHashes, std::uint64_t& memberHash, std::uint64_t& newHash);
    Comparison CompareOnce(std::uint32_t classId, platform::OpenFile& file, const platform::FileFacts& expected,
                           bool wantHashes, std::uint64_t& memberHash, std::uint64_t& newHash);
    // Opens the first member of a class, of `size` bytes, and takes its state
    // into `state`: false when it is gone or no longer in the state in which
    // the class's digest was made.
    bool OpenMember(std::uint32_t classId, std::uint64_t size, platform::OpenFile& member,
                    platform::FileFacts& state);
    // The whole content of the first member of a small class, read again.
    bool ReadMember(std::uint32_t classId, std::uint64_t size, std::string& bytes, platform::FileFacts& state);
    // The first member failed: the second, if there is one, takes its place.
    bool StandIn(std::uint32_t classId);
    // Whether the file in hand is still as the walk found it, after its bytes
    // were read.
    bool StillAsExamined(const FoundFile& found, const platform::OpenFile& file) const;
    static bool StillAsRead(const platform::OpenFile& file, const platform::FileFacts& before);
    // Equal or Differ: a whole content in memory against a kept one, with
    // both quick hashes when they differ and `wantHashes`. Whoever read the
    // bytes must then make sure the file is still as it was.
    Comparison MatchKept(std::string_view kept, const unsigned char* bytes, std::uint64_t size, bool wantHashes,
                         std::uint64_t& memberHash, std::uint64_t& newHash) const;
    // As CompareWithKept, for the file in hand, whose whole content is in
    // memory already: nothing is read again.
    Comparison CompareWholeWithKept(std::string_view kept, const unsigned char* whole, const FoundFile& found,
                                    const platform::OpenFile& file, bool wantHashes, std::uint64_t& memberHash,
                                    std::uint64_t& newHash) const;
    Comparison CompareWithKept(std::string_view kept, platform::OpenFile& file, const platform::FileFacts& expected,
                               bool wantHashes, std::uint64_t& memberHash, std::uint64_t& newHash);
    bool Halted() const;
    // Logs and counts a file whose bytes were needed and could not be read,
    // or were read while the file changed.
    void Unreadable(const FoundFile& found, bool changed = false);
    // Counts one more candidate compared with the file in hand; false once
    // there were too many.
    static bool WithinCandidateBound(int& compared);
    bool LargeReadStopped(std::uint64_t size) const;

    PauseGate& m_gate;
    SearchCounters& m_counters;
    ClassHasher& m_hasher;
    WalkQueue& m_queue;
    const std::atomic<bool>& m_keepGoing;
    const std::atomic<bool>& m_halt;
    // The secret of this search's quick hashes.
    const std::uint64_t m_hashKey;
    // Set when the file in hand waited for the recorder to name it: the
    // recorder then waits for this very verdict.
    bool m_waited = false;

    std::vector<std::string> m_folders;
    // The identity of each folder as the walk listed it, by the same number.
    std::vector<platform::FileId> m_folderIds;
    // What is kept of every file that a later one may need, in compact form:
    // a name, a class of identical files and a slot of the prefix index per
    // distinct content (about seventy bytes a file).
    std::unique_ptr<NameStore> m_names;
    std::deque<ContentClass> m_classes;
    std::unique_ptr<PrefixIndex> m_byPrefix;
    std::unordered_map<std::uint64_t, SizeEntry> m_bySize;
    // Prefix keys whose classes differ beyond the first 4 KiB: they are
    // found through m_byContent. Few, as are the classes in m_byContent.
    std::unordered_set<Key, KeyHash> m_splitPrefixes;
    std::unordered_map<Key, std::uint32_t, KeyHash> m_byContent;
    // Contents of classes with two members or more, read when the second
    // joined: what a file read again would have given, as it was then, which
    // is all that a file-by-file search ever sees of a file.
    KeptContents m_kept{kKeepTotal, kKeepFileMost};
    // What the search proved of each class with two members or more.
    struct Proof {
        std::shared_ptr<DigestSlot> digest;
        // The first member's state when the bytes that made the digest were
        // read: reading it again counts only while it is still in it.
        platform::FileFacts firstState;
        // Another member, in the state in which it compared equal.
        bool hasSecond = false;
        FileRef second;
        platform::FileFacts secondState;
    };
    std::unordered_map<std::uint32_t, Proof> m_proofs;
    platform::HeadReader m_headReader;
    std::vector<std::string> m_heads;
    std::vector<bool> m_headRead;
    // Whole contents of the batch in hand, one after another; reused batch
    // after batch, so that its memory is touched once.
    platform::LargeRegion m_batchWholes{kBatchWholeBytes};
    std::vector<const unsigned char*> m_wholeAt;
    // By size, for the batch in hand: the head of the first file of that
    // size, read together with the batch, for IndexFirstOfSize.
    std::unordered_map<std::uint64_t, std::string> m_firstHeads;
    std::vector<unsigned char> m_memberBuffer;
    std::vector<unsigned char> m_newBuffer;
};
