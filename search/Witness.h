// What the search can show of each class of identical files, and the reading
// that judges a new file against it. A class's witness is its first member,
// read again, in the very state in which its bytes were first proved; or,
// once two members compared equal and the content is small, the content
// kept in memory from that comparison. A first member that is gone or in
// another state is no witness: the second member stands in for it, and when
// there is none the class takes no more files (the comparison says
// MemberFailed).
//
// Every comparison reads side by side, piece by piece, and a class without a
// digest gets one from exactly the bytes that compared equal (ClassHasher).
// Bytes of the file in hand count only when the file, once read, is still as
// the walk examined it.
//
// Classifier thread only. It reads and writes the classes of the index (a
// stand-in becomes a class's first member); none of the references given to
// the constructor is owned.
#pragma once

#include "platform/Files.h"
#include "search/ClassHasher.h"
#include "search/ClassIndex.h"
#include "search/FoundFile.h"
#include "search/KeptContents.h"
#include "search/PauseGate.h"
#include "search/SearchCounters.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Witness {
public:
    // A class's content is kept in memory, once its second member joined,
    // when it is one piece at most and the contents kept so far leave room.
    static constexpr std::size_t kKeepFileMost = ClassHasher::kPieceSize;
    static constexpr std::size_t kKeepTotal = 32 << 20;

    // MemberFailed: the class's first member could not be read as it was
    // (gone, changed size, read error); NewFailed: the same for the new file.
    enum class Comparison { Equal, Differ, MemberFailed, NewFailed, Stopped };
    // The quick hashes of both whole contents, when they differ.
    struct Hashes {
        std::uint64_t member = 0;
        std::uint64_t incoming = 0;
    };
    // What the search proved of a class with two members or more.
    struct Proof {
        std::shared_ptr<DigestSlot> digest;
        // The first member's state when the bytes that made the digest were
        // read: reading it again counts only while it is still in it.
        platform::FileFacts firstState;
        // Another member, in the state in which it compared equal.
        bool hasSecond = false;
        ClassIndex::FileRef second;
        platform::FileFacts secondState;
    };
    // Takes pieces of a file as they are read, in order.
    using PieceSink = std::function<void(const unsigned char* bytes, std::size_t size)>;

    // `hashKey`: the secret of this search's quick hashes. Files larger than
    // `readAheadBytes` are not read once `keepGoing` is false; nothing is
    // read once `halt` is true.
    Witness(ClassIndex& index, ClassHasher& hasher, PauseGate& gate, SearchCounters& counters, std::uint64_t hashKey,
            std::uint64_t readAheadBytes, const std::atomic<bool>& keepGoing, const std::atomic<bool>& halt);

    // Made on first use.
    Proof& ProofOf(std::uint32_t classId) { return m_proofs[classId]; }
    // The digest of a class whose second member has just joined, made of
    // its whole content, one prefix at most: too small to be worth a
    // hand-over to the hasher.
    void ProveSmall(std::uint32_t classId, const std::string& content);
    // Valid as long as this object.
    std::optional<std::string_view> Kept(std::uint32_t classId) const { return m_kept.Find(classId); }
    void Keep(std::uint32_t classId, const void* bytes, std::size_t size) { m_kept.Keep(classId, bytes, size); }

    // The whole content of the first member of a class of small files,
    // `size` bytes, read again, and the state it was read in; a stand-in's
    // when the first member failed. False when no member could be read.
    bool ReadMember(std::uint32_t classId, std::uint64_t size, std::string& bytes, platform::FileFacts& state);
    // `file` (open, in the state `expected` as the walk found it) against
    // the class's witness. With `differing`, a difference does not end the
    // reading: both quick hashes of the whole contents come back in it.
    Comparison Compare(std::uint32_t classId, platform::OpenFile& file, const platform::FileFacts& expected,
                       Hashes* differing);
    // Equal or Differ, or NewFailed when the file in hand, whose whole
    // content is in memory already, is no longer as the walk found it:
    // nothing is read again. `file` is open or not.
    Comparison CompareWholeWithKept(std::string_view kept, const unsigned char* whole, const FoundFile& found,
                                    const platform::OpenFile& file, Hashes* differing) const;

    // The file in hand is read through the calls below, into one buffer:
    // bytes they hand out are valid until the next of them, or the next
    // comparison, reads.
    // The first ClassIndex::kPrefixSize bytes of a file just opened, or the
    // whole of a smaller one, which must end there (a byte past its size is
    // asked for, and must not come).
    bool ReadPrefix(platform::OpenFile& file, std::uint64_t size, std::string& head);
    // The whole of a file of one piece at most, from its start, which must
    // end there: one call where the system allows, where a read and a read
    // of the end were two. Null when it did not.
    const unsigned char* ReadWhole(platform::OpenFile& file, std::uint64_t size);
    // The quick hash of the whole content. A file of one piece is then whole
    // in memory, at `whole`: where it was already, or read by ReadWhole.
    bool WholeHash(platform::OpenFile& file, std::uint64_t size, std::uint64_t& hash, const unsigned char*& whole);
    // `size` bytes from where `file` is, piece by piece into `sink`, and
    // nothing after them. False on a halt, a stop request that ends a large
    // read, or a file of another length.
    bool ReadToEnd(platform::OpenFile& file, std::uint64_t size, const PieceSink& sink);
    // Opens the file in hand as the walk found it: false when it is gone or
    // is another file now.
    static bool OpenFound(const FoundFile& found, platform::OpenFile& file);
    // Whether the file in hand is still as the walk found it, after its
    // bytes were read: through `file` when it is open, else by its name.
    static bool StillAsExamined(const FoundFile& found, const platform::OpenFile& file);
    static bool StillAsRead(const platform::OpenFile& file, const platform::FileFacts& before);

private:
    // Both files of a side-by-side comparison, and what it found so far.
    struct SideBySide;

    Comparison CompareOnce(std::uint32_t classId, platform::OpenFile& file, const platform::FileFacts& expected,
                           Hashes* differing);
    // Reads one piece of both; false when the comparison is over, with its
    // result in `result`.
    bool ComparePiece(SideBySide& pair, std::size_t wanted, Comparison& result);
    // After the last piece: both files end there and are still as they
    // were read.
    Comparison FinishComparison(SideBySide& pair, Hashes* differing);
    // Opens the first member of a class, of `size` bytes, and takes its
    // state: false when it is gone or no longer in the state in which the
    // class's digest was made.
    bool OpenMember(std::uint32_t classId, std::uint64_t size, platform::OpenFile& member, platform::FileFacts& state);
    // The first member failed: the second, if there is one, takes its place.
    bool StandIn(std::uint32_t classId);
    Comparison CompareWithKept(std::string_view kept, platform::OpenFile& file, const platform::FileFacts& expected,
                               Hashes* differing);
    // Equal or Differ: a whole content in memory against a kept one. Whoever
    // read the bytes must then make sure the file is still as it was.
    Comparison MatchKept(std::string_view kept, const unsigned char* bytes, std::uint64_t size,
                         Hashes* differing) const;
    bool Halted() const { return m_halt; }
    bool LargeReadStopped(std::uint64_t size) const { return size > m_readAheadBytes && !m_keepGoing; }

    ClassIndex& m_index;
    ClassHasher& m_hasher;
    PauseGate& m_gate;
    SearchCounters& m_counters;
    const std::uint64_t m_hashKey;
    const std::uint64_t m_readAheadBytes;
    const std::atomic<bool>& m_keepGoing;
    const std::atomic<bool>& m_halt;

    // Contents of classes with two members or more, read when the second
    // joined: what a file read again would have given, as it was then, which
    // is all that a file-by-file search ever sees of a file.
    KeptContents m_kept{kKeepTotal, kKeepFileMost};
    std::unordered_map<std::uint32_t, Proof> m_proofs;
    // A piece of the member read again, when the hasher lends none.
    std::vector<unsigned char> m_memberBuffer;
    // A piece of the file in hand.
    std::vector<unsigned char> m_newBuffer;
};
