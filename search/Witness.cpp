/*
 * Decides whether a file holds the same bytes as a class of identical files, and reads its content
 * for hashing. Compare takes the class's kept content if there is some; otherwise CompareOnce
 * opens the first member and runs both files through ComparePiece, then FinishComparison. When the
 * member fails, StandIn puts the second in its place and the comparison starts again. Equal is
 * returned only after the state of the files just read has been checked again. All reading of the
 * file in hand except ReadPrefix goes through m_newBuffer, so each such read overwrites the bytes
 * of the one before.
 */
#include "search/Witness.h"

#include "platform/Md5.h"
#include "search/QuickHash.h"

#include <algorithm>
#include <cstring>

namespace {

// Shared with the hasher, because ComparePiece reads a piece either into a buffer borrowed from it
// or into m_memberBuffer.
constexpr std::size_t kPieceSize = ClassHasher::kPieceSize;

// The length of the piece that starts at `offset`: a size of two pieces and 10 bytes gives a full
// piece, a full piece, then 10. `offset` must not exceed `size`, or the unsigned subtraction wraps
// round.
std::size_t PieceAt(std::uint64_t offset, std::uint64_t size)
{
    return static_cast<std::size_t>(std::min<std::uint64_t>(kPieceSize, size - offset));
}

}  // namespace

// Lives for one CompareOnce call and refers to that call's files and states. Once `equal` is false
// it stays false, even if later pieces match.
struct Witness::SideBySide {
    platform::OpenFile& member;
    const platform::FileFacts& memberState;
    platform::OpenFile& file;
    const platform::FileFacts& expected;
    const std::uint64_t size;
    const bool wantHashes;
    // Fed only when wantHashes is set.
    QuickHash memberQuick;
    QuickHash newQuick;
    bool equal = true;
    // The digest being made of the bytes compared equal so far; null once
    // dropped, or when the class has one.
    ClassHasher::Job* job = nullptr;
};

Witness::Witness(ClassIndex& index, ClassHasher& hasher, PauseGate& gate, SearchCounters& counters,
                 std::uint64_t hashKey, std::uint64_t readAheadBytes, const std::atomic<bool>& keepGoing,
                 const std::atomic<bool>& halt)
    : m_index(index),
      m_hasher(hasher),
      m_gate(gate),
      m_counters(counters),
      m_hashKey(hashKey),
      m_readAheadBytes(readAheadBytes),
      m_keepGoing(keepGoing),
      m_halt(halt),
      m_memberBuffer(kPieceSize),
      // One byte more than a piece: a whole file is read with a byte past
      // its end asked for, which must not come.
      m_newBuffer(kPieceSize + 1)
{
}

// Digests on the calling thread, so the slot is already filled when the proof gets it. Only the
// digest is set here: as soon as a proof exists, OpenMember holds the first member to its
// firstState, which has to be set through ProofOf.
void Witness::ProveSmall(std::uint32_t classId, const std::string& content)
{
    auto slot = std::make_shared<DigestSlot>();
    Md5 md5;
    md5.Update(content.data(), content.size());
    m_counters.md5Bytes += content.size();
    slot->Fill(md5.FinishHex().ToStdString());
    m_proofs[classId].digest = std::move(slot);
}

bool Witness::ReadMember(std::uint32_t classId, std::uint64_t size, std::string& bytes, platform::FileFacts& state)
{
    // Two rounds at most: StandIn succeeds once and then has no second member left to offer. The
    // state is taken before the read and checked after it, so bytes that changed in between are
    // not handed out.
    do {
        platform::OpenFile member;
        if (OpenMember(classId, size, member, state) && ReadPrefix(member, size, bytes) && StillAsRead(member, state))
            return true;
    } while (StandIn(classId));
    return false;
}

bool Witness::OpenMember(std::uint32_t classId, std::uint64_t size, platform::OpenFile& member,
                         platform::FileFacts& state)
{
    // The path is looked up on each call, so that a retry after StandIn opens the new first
    // member.
    const std::string path = m_index.PathOf(m_index.Class(classId).first);
    if (!member.OpenExpecting(path, size) || !member.Facts(state) || state.size != size)
        return false;
    // A class without a proof has no recorded state to hold its member to, so the size alone
    // decides. With a proof, the member must be unchanged since its bytes were proved.
    const auto proof = m_proofs.find(classId);
    return proof == m_proofs.end() || platform::Unchanged(proof->second.firstState, state);
}

bool Witness::StandIn(std::uint32_t classId)
{
    const auto proof = m_proofs.find(classId);
    if (proof == m_proofs.end() || !proof->second.hasSecond)
        return false;
    m_index.Class(classId).first = proof->second.second;
    proof->second.firstState = proof->second.secondState;
    proof->second.hasSecond = false;
    return true;
}

// A file whose state cannot be read counts as changed.
bool Witness::StillAsRead(const platform::OpenFile& file, const platform::FileFacts& before)
{
    platform::FileFacts after;
    return file.Facts(after) && platform::Unchanged(before, after);
}

bool Witness::OpenFound(const FoundFile& found, platform::OpenFile& file)
{
    return found.where && file.OpenExamined(*found.where, found.nameBytes, found.facts);
}

bool Witness::StillAsExamined(const FoundFile& found, const platform::OpenFile& file)
{
    if (file.IsOpen())
        return StillAsRead(file, found.facts);
    platform::FileFacts now;
    return found.where && platform::ExamineIn(*found.where, found.nameBytes, now) &&
           platform::Unchanged(found.facts, now);
}

Witness::Comparison Witness::Compare(std::uint32_t classId, platform::OpenFile& file,
                                     const platform::FileFacts& expected, Hashes* differing)
{
    // Only a failed member is worth another round; a failure of the new file would meet any other
    // member too. Each round starts the new file from its beginning.
    for (;;) {
        const Comparison result = CompareOnce(classId, file, expected, differing);
        if (result != Comparison::MemberFailed || !StandIn(classId))
            return result;
    }
}

Witness::Comparison Witness::CompareOnce(std::uint32_t classId, platform::OpenFile& file,
                                         const platform::FileFacts& expected, Hashes* differing)
{
    if (const auto kept = m_kept.Find(classId))
        return CompareWithKept(*kept, file, expected, differing);
    const std::uint64_t size = expected.size;
    platform::OpenFile member;
    platform::FileFacts memberState;
    if (!OpenMember(classId, size, member, memberState))
        return Comparison::MemberFailed;
    // The file may have been read already, for its prefix or in a round with a member that failed.
    if (!file.Rewind())
        return Comparison::NewFailed;

    SideBySide pair{member, memberState, file, expected, size, differing != nullptr, QuickHash(m_hashKey),
                    QuickHash(m_hashKey)};
    // The class's digest is made while its second member is compared: the
    // hasher gets exactly the bytes that compared equal.
    std::shared_ptr<DigestSlot> slot;
    // With one member the class has no second file to have been compared with, so this comparison
    // is the one that makes its digest.
    if (m_index.Class(classId).members == 1) {
        slot = std::make_shared<DigestSlot>();
        pair.job = m_hasher.Begin(slot);
    }
    Comparison result = Comparison::Equal;
    // The step is worked out from the old offset, so it is the length just compared. An empty file
    // skips the loop, and FinishComparison alone decides.
    for (std::uint64_t offset = 0; offset < size; offset += PieceAt(offset, size)) {
        if (!ComparePiece(pair, PieceAt(offset, size), result))
            break;
    }
    // Equal here means only that the loop was not cut short: when hashes are wanted, pieces that
    // differ leave it so, and FinishComparison turns it into Differ.
    if (result == Comparison::Equal)
        result = FinishComparison(pair, differing);
    // ComparePiece may have dropped the job already and set it to null, so it is not dropped
    // twice.
    if (result != Comparison::Equal) {
        if (pair.job)
            m_hasher.Drop(pair.job);
        return result;
    }
    // The proof is written only now that both files were found unchanged. A class that had a
    // digest before has no job here and keeps its proof.
    if (pair.job) {
        m_hasher.Complete(pair.job);
        Proof& proof = m_proofs[classId];
        proof.digest = slot;
        proof.firstState = memberState;
    }
    // Less than a piece: the whole content is in the buffer.
    if (size <= kPieceSize)
        m_kept.Keep(classId, m_newBuffer.data(), static_cast<std::size_t>(size));
    return Comparison::Equal;
}

bool Witness::ComparePiece(SideBySide& pair, std::size_t wanted, Comparison& result)
{
    // The halt and stop flags are read after the gate, so that a request made during a pause takes
    // effect before the next read.
    m_gate.Pass();
    unsigned char* memberBytes = nullptr;
    // A null from Borrow also ends the comparison as Stopped. No buffer is then on loan, and
    // CompareOnce drops the job.
    if (!Halted() && !LargeReadStopped(pair.size))
        memberBytes = pair.job ? m_hasher.Borrow() : m_memberBuffer.data();
    if (!memberBytes) {
        result = Comparison::Stopped;
        return false;
    }
    const long memberRead = pair.member.Read(memberBytes, wanted);
    const long newRead = pair.file.Read(m_newBuffer.data(), wanted);
    // A failed read is negative and must not lower the count.
    m_counters.bytesRead += static_cast<std::uint64_t>(std::max(0L, memberRead) + std::max(0L, newRead));
    const bool memberOk = memberRead == static_cast<long>(wanted);
    const bool newOk = newRead == static_cast<long>(wanted);
    const bool bothRead = memberOk && newOk;
    if (pair.equal && bothRead && std::memcmp(memberBytes, m_newBuffer.data(), wanted) != 0)
        pair.equal = false;
    // While the contents are equal, each piece is hashed once and combined into both values. After
    // the first difference, each side is hashed by itself. Combine of a piece's hash must
    // therefore give the same as Add of its bytes.
    if (pair.wantHashes && bothRead) {
        if (pair.equal) {
            const std::uint64_t piece = QuickHash::Of(memberBytes, wanted, m_hashKey);
            pair.memberQuick.Combine(piece);
            pair.newQuick.Combine(piece);
        } else {
            pair.memberQuick.Add(memberBytes, wanted);
            pair.newQuick.Add(m_newBuffer.data(), wanted);
        }
    }
    // A borrowed buffer goes back to the hasher on either path, by Feed or by GiveBack. With the
    // job null, later pieces are read into m_memberBuffer.
    if (pair.job) {
        if (pair.equal && bothRead) {
            m_hasher.Feed(pair.job, memberBytes, wanted);
        } else {
            m_hasher.GiveBack(memberBytes);
            m_hasher.Drop(pair.job);
            pair.job = nullptr;
        }
    }
    if (!memberOk)
        result = Comparison::MemberFailed;
    else if (!newOk)
        result = Comparison::NewFailed;
    else if (!pair.equal && !pair.wantHashes)
        result = Comparison::Differ;
    return result == Comparison::Equal;
}

Witness::Comparison Witness::FinishComparison(SideBySide& pair, Hashes* differing)
{
    // Both must end where their sizes said: a file that grew is not what was
    // compared.
    unsigned char extra;
    // Anything but 0 fails: a byte means the file grew, a negative value means a read error.
    if (pair.member.Read(&extra, 1) != 0)
        return Comparison::MemberFailed;
    if (pair.file.Read(&extra, 1) != 0)
        return Comparison::NewFailed;
    if (!pair.equal) {
        // Only a comparison that wants the hashes reads past a difference.
        if (differing) {
            differing->member = pair.memberQuick.Value();
            differing->incoming = pair.newQuick.Value();
        }
        return Comparison::Differ;
    }
    // Checked after the last read, so that a change during the comparison is noticed.
    if (!StillAsRead(pair.member, pair.memberState))
        return Comparison::MemberFailed;
    if (!StillAsRead(pair.file, pair.expected))
        return Comparison::NewFailed;
    return Comparison::Equal;
}

Witness::Comparison Witness::MatchKept(std::string_view kept, const unsigned char* bytes, std::uint64_t size,
                                       Hashes* differing) const
{
    // Kept contents are one piece at most, and so are contents in memory.
    if (kept.size() != size)
        return Comparison::Differ;
    if (std::memcmp(kept.data(), bytes, kept.size()) == 0)
        return Comparison::Equal;
    // The hashes are made only after the bytes proved different. When the sizes differ,
    // `differing` is left as it was.
    if (differing) {
        QuickHash member(m_hashKey), incoming(m_hashKey);
        member.Add(reinterpret_cast<const unsigned char*>(kept.data()), kept.size());
        incoming.Add(bytes, kept.size());
        differing->member = member.Value();
        differing->incoming = incoming.Value();
    }
    return Comparison::Differ;
}

Witness::Comparison Witness::CompareWholeWithKept(std::string_view kept, const unsigned char* whole,
                                                  const FoundFile& found, const platform::OpenFile& file,
                                                  Hashes* differing) const
{
    const Comparison result = MatchKept(kept, whole, found.facts.size, differing);
    // As after any read: the bytes count only if the file is still as the
    // walk saw it, now that they were read.
    if (result == Comparison::Equal && !StillAsExamined(found, file))
        return Comparison::NewFailed;
    return result;
}

Witness::Comparison Witness::CompareWithKept(std::string_view kept, platform::OpenFile& file,
                                             const platform::FileFacts& expected, Hashes* differing)
{
    m_gate.Pass();
    if (Halted())
        return Comparison::Stopped;
    // Asks for the kept size, so a file of another length comes back as NewFailed and not as
    // Differ.
    const unsigned char* whole = ReadWhole(file, kept.size());
    if (!whole)
        return Comparison::NewFailed;
    const Comparison result = MatchKept(kept, whole, expected.size, differing);
    if (result == Comparison::Equal && !StillAsRead(file, expected))
        return Comparison::NewFailed;
    return result;
}

bool Witness::ReadPrefix(platform::OpenFile& file, std::uint64_t size, std::string& head)
{
    // A small file is read one byte past its size: a file that grew since
    // it was opened is not taken for what it was.
    const bool small = size <= ClassIndex::kPrefixSize;
    const std::size_t wanted = small ? static_cast<std::size_t>(size) : ClassIndex::kPrefixSize;
    // Room for the extra byte. A file of 100 bytes is asked for 101 and must give 100; an empty
    // one is asked for 1 and must give 0. On failure `head` keeps this longer size, and its
    // content is not to be used.
    head.resize(wanted + 1);
    const long n = small ? file.ReadOnce(&head[0], wanted + 1) : file.Read(&head[0], wanted);
    if (n > 0)
        m_counters.bytesRead += static_cast<std::uint64_t>(n);
    if (n != static_cast<long>(wanted))
        return false;
    head.resize(wanted);
    return true;
}

// `size` must not exceed kPieceSize, or the read would run past m_newBuffer.
const unsigned char* Witness::ReadWhole(platform::OpenFile& file, std::uint64_t size)
{
    if (!file.Rewind())
        return nullptr;
    const std::size_t wanted = static_cast<std::size_t>(size);
    unsigned char* buffer = m_newBuffer.data();
    long got = file.ReadOnce(buffer, wanted + 1);
    // A file system may hand out less than asked for before the end.
    if (got > 0 && static_cast<std::size_t>(got) < wanted) {
        // For 10 bytes, 11 are asked for. If 4 come, 7 more are asked for: 6 make 10 and are
        // accepted, 7 make 11 and are refused. An error here discards the first part too.
        const long more = file.Read(buffer + got, wanted + 1 - static_cast<std::size_t>(got));
        got = more < 0 ? -1 : got + more;
    }
    if (got > 0)
        m_counters.bytesRead += static_cast<std::uint64_t>(got);
    return got == static_cast<long>(wanted) ? buffer : nullptr;
}

bool Witness::WholeHash(platform::OpenFile& file, std::uint64_t size, std::uint64_t& hash,
                        const unsigned char*& whole)
{
    QuickHash quick(m_hashKey);
    if (size <= kPieceSize) {
        // A non-null `whole` must hold the entire content; the file is then not touched. For files
        // above one piece `whole` is neither used nor set.
        if (!whole) {
            m_gate.Pass();
            const unsigned char* read = Halted() ? nullptr : ReadWhole(file, size);
            if (!read)
                return false;
            whole = read;
        }
        quick.Add(whole, static_cast<std::size_t>(size));
        hash = quick.Value();
        return true;
    }
    // ReadToEnd starts at the current position, so the file is rewound first. `hash` is written
    // only on success.
    if (!file.Rewind() || !ReadToEnd(file, size, [&quick](const unsigned char* bytes, std::size_t n) {
            quick.Add(bytes, n);
        }))
        return false;
    hash = quick.Value();
    return true;
}

bool Witness::ReadToEnd(platform::OpenFile& file, std::uint64_t size, const PieceSink& sink)
{
    for (std::uint64_t offset = 0; offset < size;) {
        m_gate.Pass();
        if (Halted() || LargeReadStopped(size))
            return false;
        const std::size_t wanted = PieceAt(offset, size);
        const long n = file.Read(m_newBuffer.data(), wanted);
        if (n > 0)
            m_counters.bytesRead += static_cast<std::uint64_t>(n);
        if (n != static_cast<long>(wanted))
            return false;
        // The sink gets complete pieces only, but a later failure does not take back those it
        // already had: on false, the caller must discard what it gathered.
        sink(m_newBuffer.data(), wanted);
        offset += wanted;
    }
    unsigned char extra;
    return file.Read(&extra, 1) == 0;
}
