#include "search/ContentClassifier.h"

#include "platform/Md5.h"
#include "platform/Paths.h"
#include "search/QuickHash.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <random>

namespace {

constexpr std::size_t kPrefixSize = ClassIndex::kPrefixSize;
constexpr std::uint32_t kNoClass = ClassIndex::kNoClass;

std::uint64_t NewHashKey()
{
    std::random_device entropy;
    return static_cast<std::uint64_t>(entropy()) << 32 ^ entropy();
}

}  // namespace

ContentClassifier::ContentClassifier(PauseGate& gate, SearchCounters& counters, ClassHasher& hasher, WalkQueue& queue,
                                     const std::atomic<bool>& keepGoing, const std::atomic<bool>& halt)
    : m_gate(gate),
      m_counters(counters),
      m_queue(queue),
      m_keepGoing(keepGoing),
      m_halt(halt),
      m_hashKey(NewHashKey()),
      m_batch(counters),
      m_witness(m_index, hasher, gate, counters, m_hashKey, kReadAheadBytes, keepGoing, halt)
{
}

ContentClassifier::~ContentClassifier() = default;

void ContentClassifier::Run(DigestMode mode)
{
    std::uint64_t lastEntry = 0;
    std::uint32_t folder = 0;
    FoundFile* batch[ReadBatch::kMost];
    while (const std::size_t count = m_queue.WaitUnclassified(batch, ReadBatch::kMost)) {
        // A file whose content is elsewhere is never read, so that the search
        // does not download it: without its folder nothing here can open it,
        // and it stays Alone, with no digest.
        for (std::size_t i = 0; i < count; ++i) {
            if (batch[i]->facts.contentElsewhere)
                batch[i]->where.reset();
        }
        const ReadBatch::View* read = nullptr;
        if (mode == DigestMode::OnDemand) {
            m_gate.Pass();
            if (Halted())
                return;
            read = m_batch.Read(batch, count, m_index);
        }
        for (std::size_t i = 0; i < count; ++i) {
            FoundFile* found = batch[i];
            m_gate.Pass();
            if (Halted())
                return;
            m_waited = false;
            if (found->facts.contentElsewhere) {
                // Never read: the verdict stays Alone.
            } else if (mode == DigestMode::Plain) {
                Digest(*found);
            } else {
                if (found->folder != lastEntry) {
                    lastEntry = found->folder;
                    folder = m_index.AddFolder(found->where->Path(), found->folderId);
                }
                Classify(folder, *found, read[i]);
            }
            found->where.reset();
            m_queue.MarkReady(found, m_waited);
        }
    }
}

void ContentClassifier::Classify(std::uint32_t folder, FoundFile& found, const ReadBatch::View& read)
{
    found.content = FoundFile::Content::Alone;
    const std::uint64_t size = found.facts.size;
    bool firstOfSize = false;
    ClassIndex::SizeEntry& sized = m_index.AddSize(size, firstOfSize);
    if (firstOfSize) {
        sized.alone = m_index.Remember(found.sequence, folder, found.nameBytes);
        return;
    }
    if (!sized.indexed) {
        sized.indexed = true;
        IndexFirstOfSize(sized.alone, size);
    }

    // An empty file is opened and read like any other: one that is gone, or
    // has grown, since the walk must not be taken for empty.
    platform::OpenFile file;
    std::string ownHead;
    const unsigned char* whole = read.whole;
    if (!read.head && !read.whole && !Halted() && !ReadInHand(found, sized, file, ownHead, whole))
        return;
    if (Halted())
        return;
    // A content in memory whole is larger than a prefix: its key is made of
    // its first kPrefixSize bytes, in place.
    const std::string& head = read.head ? *read.head : ownHead;
    const unsigned char* prefix = whole ? whole : reinterpret_cast<const unsigned char*>(head.data());
    const Key key{size, QuickHash::Of(prefix, whole ? kPrefixSize : head.size(), m_hashKey)};
    const Incoming self{found.sequence, folder, found.nameBytes};
    const bool split = size > kPrefixSize && m_index.IsSplit(key);
    std::uint32_t* first = split ? nullptr : m_index.FirstOfPrefix(key);
    if (!split && !first) {
        m_index.AddFirstOfPrefix(NewClass(self, key));
        return;
    }
    if (size <= kPrefixSize) {
        ClassifySmall(*first, key, head, self, found, file);
        return;
    }
    // The rest of a larger file is read through a file of its own, unless
    // all of it is in memory already.
    if (!whole && !OpenInHand(found, file))
        return;
    if (!split)
        ClassifyAgainstOne(*first, key, file, self, found, whole);
    else
        ClassifySplit(key, file, self, found, whole);
}

bool ContentClassifier::ReadInHand(FoundFile& found, const ClassIndex::SizeEntry& sized, platform::OpenFile& file,
                                   std::string& head, const unsigned char*& whole)
{
    // A likely copy of one piece that no batch read is read whole here, since
    // its every byte will be needed; when that fails (the file grew or
    // shrank meanwhile), its prefix is read again and it goes the way of
    // any file, which finds out what changed.
    const std::uint64_t size = found.facts.size;
    bool read = Witness::OpenFound(found, file);
    if (read && ClassIndex::LikelyCopy(sized, size)) {
        whole = m_witness.ReadWhole(file, size);
        if (!whole)
            read = file.Rewind() && m_witness.ReadPrefix(file, size, head);
    } else if (read) {
        read = m_witness.ReadPrefix(file, size, head);
    }
    if (!read)
        Unreadable(found);
    return read;
}

void ContentClassifier::IndexFirstOfSize(const ClassIndex::FileRef& firstOfSize, std::uint64_t size)
{
    // The first file of this size was not read when it was found; it is now,
    // as far as its prefix, unless the batch read it already. One that
    // cannot be read stays out of the index.
    std::string head;
    if (!m_batch.TakeFirstHead(size, head)) {
        platform::OpenFile file;
        if (!file.OpenExpecting(m_index.PathOf(firstOfSize), size) || !m_witness.ReadPrefix(file, size, head))
            return;
    }
    const Key key{size, QuickHash::Of(reinterpret_cast<const unsigned char*>(head.data()), head.size(), m_hashKey)};
    // The first key of a size that was never indexed before: always new.
    m_index.AddFirstOfPrefix(m_index.NewClass(firstOfSize, key));
}

void ContentClassifier::ClassifySmall(std::uint32_t& first, const Key& prefix, const std::string& head,
                                      const Incoming& self, FoundFile& found, platform::OpenFile& file)
{
    // The prefix is the whole content: the quick hash names the candidates,
    // normally one, and the bytes decide.
    const std::uint64_t size = head.size();
    std::string memberBytes;
    int compared = 0;
    for (std::uint32_t id = first; id != kNoClass; id = m_index.Class(id).nextSameKey) {
        ClassIndex::ContentClass& candidate = m_index.Class(id);
        if (candidate.closed)
            continue;
        if (Halted() || !WithinCandidateBound(compared))
            return;
        const auto kept = m_witness.Kept(id);
        platform::FileFacts memberState;
        if (kept) {
            if (*kept != head)
                continue;
        } else {
            if (!m_witness.ReadMember(id, size, memberBytes, memberState)) {
                candidate.closed = true;
                continue;
            }
            if (memberBytes != head)
                continue;
        }
        if (!Witness::StillAsExamined(found, file)) {
            Unreadable(found, true);
            return;
        }
        if (candidate.members == 1)
            m_witness.ProofOf(id).firstState = memberState;
        Join(id, found, &head, self);
        m_witness.Keep(id, head.data(), head.size());
        return;
    }
    const std::uint32_t id = NewClass(self, prefix);
    m_index.Class(id).nextSameKey = first;
    first = id;
}

void ContentClassifier::ClassifyAgainstOne(std::uint32_t& first, const Key& prefix, platform::OpenFile& file,
                                           const Incoming& self, FoundFile& found, const unsigned char* whole)
{
    const std::uint64_t size = found.facts.size;
    if (!MayRead(size, found))
        return;
    const std::uint32_t id = first;
    Witness::Hashes hashes;
    const auto kept = whole ? m_witness.Kept(id) : std::nullopt;
    Comparison result;
    if (kept)
        result = m_witness.CompareWholeWithKept(*kept, whole, found, file, &hashes);
    else if (OpenInHand(found, file))
        result = m_witness.Compare(id, file, found.facts, &hashes);
    else
        return;
    switch (result) {
    case Comparison::Equal:
        Join(id, found, nullptr, self);
        return;
    case Comparison::Differ:
        // From now on the candidates of this prefix are found by their
        // whole content's quick hash.
        m_index.MarkSplit(prefix);
        m_index.AddToContentIndex(Key{size, hashes.member}, id);
        m_index.AddToContentIndex(Key{size, hashes.incoming}, NewClass(self, prefix));
        return;
    case Comparison::MemberFailed:
        m_index.Class(id).closed = true;
        first = NewClass(self, prefix);
        return;
    case Comparison::NewFailed:
        Unreadable(found, true);
        return;
    case Comparison::Stopped:
        return;
    }
}

void ContentClassifier::ClassifySplit(const Key& prefix, platform::OpenFile& file, const Incoming& self,
                                      FoundFile& found, const unsigned char* whole)
{
    const std::uint64_t size = found.facts.size;
    std::uint64_t hash = 0;
    if (!MayRead(size, found) || !m_witness.WholeHash(file, size, hash, whole))
        return;
    std::uint32_t& chain = m_index.ContentChain(Key{size, hash});
    // A copy of a class whose content is kept compares with it from the
    // bytes the hash was made of, until a comparison that reads uses the
    // buffer.
    int compared = 0;
    for (std::uint32_t id = chain; id != kNoClass; id = m_index.Class(id).nextSameKey) {
        if (m_index.Class(id).closed)
            continue;
        if (Halted() || !WithinCandidateBound(compared))
            return;
        const auto kept = whole ? m_witness.Kept(id) : std::nullopt;
        Comparison result;
        if (kept) {
            result = m_witness.CompareWholeWithKept(*kept, whole, found, file, nullptr);
        } else {
            if (!OpenInHand(found, file))
                return;
            result = m_witness.Compare(id, file, found.facts, nullptr);
            whole = nullptr;
        }
        switch (result) {
        case Comparison::Equal:
            Join(id, found, nullptr, self);
            return;
        case Comparison::Differ:
            break;
        case Comparison::MemberFailed:
            m_index.Class(id).closed = true;
            break;
        case Comparison::NewFailed:
            Unreadable(found, true);
            return;
        case Comparison::Stopped:
            return;
        }
    }
    const std::uint32_t own = NewClass(self, prefix);
    m_index.Class(own).nextSameKey = chain;
    chain = own;
}

void ContentClassifier::Join(std::uint32_t classId, FoundFile& found, const std::string* smallContent,
                             const Incoming& self)
{
    ClassIndex::ContentClass& group = m_index.Class(classId);
    Witness::Proof& proof = m_witness.ProofOf(classId);
    if (group.members == 1) {
        // Whether the class's content was kept decides whether reading a
        // later copy whole at once pays: otherwise it is compared piece by
        // piece with the first member, and read again.
        if (group.size > kPrefixSize && m_witness.Kept(classId))
            m_index.MarkCopies(group.size);
        found.content = FoundFile::Content::SecondCopy;
        found.firstSequence = group.first.sequence;
        // Every road to a first comparison took the first member's state
        // from the file it read.
        found.earlier = std::make_unique<platform::FileIdentity>();
        found.earlier->facts = proof.firstState;
        found.earlier->folder = m_index.FolderId(group.first.folder);
        found.earlier->known = !(proof.firstState.id == platform::FileId());
        if (smallContent)
            m_witness.ProveSmall(classId, *smallContent);
    } else {
        found.content = FoundFile::Content::LaterCopy;
    }
    if (!proof.hasSecond) {
        proof.hasSecond = true;
        proof.second = m_index.Remember(self.sequence, self.folder, self.name);
        proof.secondState = found.facts;
    }
    ++group.members;
    found.contentClass = classId;
    found.digest = proof.digest;
}

void ContentClassifier::Digest(FoundFile& found)
{
    found.content = FoundFile::Content::Digested;
    found.digest = std::make_shared<DigestSlot>();
    const std::uint64_t size = found.facts.size;
    std::string hex;
    platform::OpenFile file;
    if (MayRead(size, found) && Witness::OpenFound(found, file)) {
        Md5 md5;
        const bool read = m_witness.ReadToEnd(file, size, [&](const unsigned char* bytes, std::size_t n) {
            md5.Update(bytes, n);
            m_counters.md5Bytes += n;
        });
        if (read && Witness::StillAsRead(file, found.facts))
            hex = md5.FinishHex().ToStdString();
    }
    found.digest->Fill(hex);
}

bool ContentClassifier::OpenInHand(FoundFile& found, platform::OpenFile& file)
{
    if (file.IsOpen() || Witness::OpenFound(found, file))
        return true;
    Unreadable(found);
    return false;
}

std::uint32_t ContentClassifier::NewClass(const Incoming& file, const Key& prefix)
{
    return m_index.NewClass(m_index.Remember(file.sequence, file.folder, file.name), prefix);
}

bool ContentClassifier::MayRead(std::uint64_t size, const FoundFile& found)
{
    if (size <= kReadAheadBytes)
        return !Halted();
    if (!m_keepGoing)
        return false;
    m_waited = true;
    return m_queue.WaitAnnounced(found.sequence) && !Halted();
}

void ContentClassifier::Unreadable(const FoundFile& found, bool changed)
{
    const wxString path = platform::JoinPath(*found.directory, found.name);
    const wxString why = changed ? wxString::Format(_("The file \"%s\" changed while it was read."), path)
                                 : wxString::Format(_("Cannot read the file \"%s\"."), path);
    wxLogWarning("%s", why);
    m_counters.unseen.Add(why);
}

bool ContentClassifier::WithinCandidateBound(int& compared)
{
    // Different contents share a key only by chance, since the quick hash is
    // keyed: a chain this long is a sign of something wrong, and comparing a
    // file with all of it could take the search hours.
    constexpr int kMostCandidates = 32;
    if (++compared <= kMostCandidates)
        return true;
    if (compared == kMostCandidates + 1)
        wxLogWarning(_("A file was not compared with all the files of its size and start: more than %d differ."),
                     kMostCandidates);
    return false;
}
