#include "search/ContentClassifier.h"

#include "platform/Md5.h"
#include "platform/Paths.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

namespace {

// Bytes of a file's start that pick its candidates before the rest is read.
constexpr std::size_t kPrefixSize = 4096;
constexpr std::uint32_t kNoClass = 0xffffffffu;

// A quick, non-cryptographic hash of a byte sequence fed in pieces that start
// at the same offsets for every file (multiples of ClassHasher::kPieceSize),
// so that equal contents always give equal values. It only ever picks which
// files to compare; the comparison decides. It is keyed with a secret drawn
// anew for every search, so that nobody who can put files on a volume can
// make many different files share a value and have each compared with all
// the others.
class QuickHash {
public:
    explicit QuickHash(std::uint64_t key) : m_key(key), m_value(0x6a09e667f3bcc908ull ^ key) {}
    void Add(const unsigned char* data, std::size_t size) { Combine(Of(data, size, m_key)); }
    void Combine(std::uint64_t piece)
    {
        m_value = (m_value ^ piece) * 0x9e3779b97f4a7c15ull;
        m_value ^= m_value >> 29;
    }
    std::uint64_t Value() const { return m_value; }

    static std::uint64_t Of(const unsigned char* data, std::size_t size, std::uint64_t key)
    {
        std::uint64_t a = 0x243f6a8885a308d3ull ^ size ^ key;
        std::uint64_t b = 0x13198a2e03707344ull ^ ((key << 32 | key >> 32) * 0x9e3779b97f4a7c15ull);
        std::size_t i = 0;
        for (; i + 16 <= size; i += 16) {
            std::uint64_t x, y;
            std::memcpy(&x, data + i, 8);
            std::memcpy(&y, data + i + 8, 8);
            a = (a ^ x) * 0xff51afd7ed558ccdull;
            b = (b ^ y) * 0xc4ceb9fe1a85ec53ull;
            a ^= a >> 32;
            b ^= b >> 29;
        }
        for (; i < size; ++i)
            a = (a ^ data[i]) * 0x100000001b3ull;
        std::uint64_t h = a ^ (b * 0x9e3779b97f4a7c15ull);
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        return h;
    }

private:
    std::uint64_t m_key;
    std::uint64_t m_value;
};

std::uint64_t NewHashKey()
{
    std::random_device entropy;
    return static_cast<std::uint64_t>(entropy()) << 32 ^ entropy();
}

}  // namespace

// The names of the files a later file may need to read again, one after
// another, each ended by a NUL, in blocks that never move: growing costs no
// copy, and no more than a block stands unused.
class ContentClassifier::NameStore {
public:
    std::uint32_t Add(const std::string& name)
    {
        const std::size_t needed = name.size() + 1;
        if (needed > kBlock)
            throw std::length_error("a file name longer than any file system allows");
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
class ContentClassifier::PrefixIndex {
public:
    explicit PrefixIndex(const std::deque<ContentClass>& classes) : m_classes(classes) {}

    // The slot that holds the first class of `key`, or null. Valid until the
    // next Insert.
    std::uint32_t* Find(const Key& key)
    {
        if (m_slots.empty())
            return nullptr;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = KeyHash()(key) & mask;; i = (i + 1) & mask) {
            const std::uint32_t id = m_slots[i];
            if (id == kNoClass)
                return nullptr;
            if (m_classes[id].size == key.size && m_classes[id].prefixHash == key.hash)
                return &m_slots[i];
        }
    }
    // `classId`, whose key is not in the table yet, becomes its first class.
    void Insert(std::uint32_t classId)
    {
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
        while (m_slots[i] != kNoClass)
            i = (i + 1) & mask;
        m_slots[i] = classId;
    }
    void Grow()
    {
        std::vector<std::uint32_t> old(std::max<std::size_t>(1024, m_slots.size() * 2), kNoClass);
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

std::size_t ContentClassifier::KeyHash::operator()(const Key& key) const
{
    return static_cast<std::size_t>(key.hash ^ (key.size * 0x9e3779b97f4a7c15ull));
}

ContentClassifier::ContentClassifier(PauseGate& gate, SearchCounters& counters, ClassHasher& hasher, WalkQueue& queue,
                                     const std::atomic<bool>& keepGoing, const std::atomic<bool>& halt)
    : m_gate(gate),
      m_counters(counters),
      m_hasher(hasher),
      m_queue(queue),
      m_keepGoing(keepGoing),
      m_halt(halt),
      m_hashKey(NewHashKey()),
      m_names(new NameStore),
      m_byPrefix(new PrefixIndex(m_classes)),
      m_heads(platform::HeadReader::kBatch),
      m_headRead(platform::HeadReader::kBatch),
      m_wholeAt(platform::HeadReader::kBatch, nullptr),
      m_memberBuffer(ClassHasher::kPieceSize),
      // One byte more than a piece: a whole file is read with a byte past
      // its end asked for, which must not come.
      m_newBuffer(ClassHasher::kPieceSize + 1)
{
}

ContentClassifier::~ContentClassifier() = default;

void ContentClassifier::Run(DigestMode mode)
{
    std::uint64_t lastEntry = 0;
    std::uint32_t folder = 0;
    FoundFile* batch[platform::HeadReader::kBatch];
    while (const std::size_t count = m_queue.WaitUnclassified(batch, platform::HeadReader::kBatch)) {
        // A file whose content is elsewhere is never read, so that the search
        // does not download it: without its folder nothing here can open it,
        // and it stays Alone, with no digest.
        for (std::size_t i = 0; i < count; ++i) {
            if (batch[i]->facts.contentElsewhere)
                batch[i]->where.reset();
        }
        if (mode == DigestMode::OnDemand) {
            m_gate.Pass();
            if (Halted())
                return;
            ReadHeads(batch, count);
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
                    folder = AddFolder(found->where->Path(), found->folderId);
                }
                Classify(folder, *found, m_headRead[i] ? &m_heads[i] : nullptr, m_wholeAt[i]);
            }
            found->where.reset();
            m_queue.MarkReady(found, m_waited);
        }
    }
}

void ContentClassifier::ReadHeads(FoundFile* const* files, std::size_t count)
{
    constexpr std::size_t kMost = platform::HeadReader::kBatch;
    platform::HeadRead reads[kMost];
    // Per read: the file of the batch it is for, or for the first file of a
    // size met earlier (then `firstPaths` holds that file's path).
    struct Purpose {
        std::size_t file;
        bool firstOfSize;
        // Its whole content is asked for, into m_batchWholes.
        bool whole;
    };
    Purpose purposes[kMost];
    std::string firstPaths[kMost];
    std::size_t wanted = 0;
    m_firstHeads.clear();
    auto headSize = [](std::uint64_t size) {
        // A small file is asked for one byte more than its size, which must
        // not come: a file that grew is not taken for what it was.
        return size <= kPrefixSize ? static_cast<std::size_t>(size) + 1 : kPrefixSize;
    };
    // A read of the file `files[i]` into `buffer`.
    auto request = [&](std::size_t i, char* buffer, std::size_t size, bool whole) {
        const FoundFile& found = *files[i];
        platform::HeadRead& read = reads[wanted];
        read = platform::HeadRead();
        read.folder = found.where.get();
        read.name = &found.nameBytes;
        read.facts = found.facts;
        read.buffer = buffer;
        read.size = size;
        purposes[wanted++] = Purpose{i, false, whole};
    };
    auto ask = [&](std::size_t i) {
        std::string& head = m_heads[i];
        head.resize(headSize(files[i]->facts.size));
        request(i, &head[0], head.size(), false);
    };
    // Whole contents are asked for one byte past their size, which must not
    // come, as small files' heads are.
    std::size_t wholeBytes = 0;
    auto askWhole = [&](std::size_t i) {
        const std::size_t asked = static_cast<std::size_t>(files[i]->facts.size) + 1;
        if (asked > m_batchWholes.Size() - wholeBytes)
            return false;
        request(i, reinterpret_cast<char*>(m_batchWholes.Data() + wholeBytes), asked, true);
        wholeBytes += asked;
        return true;
    };

    // A file's head is needed when an earlier file has its size: earlier in
    // the walk, or earlier in this batch. The first file of a size needs its
    // head too once a second one comes.
    bool asked[kMost] = {};
    // The loop below may stop early, when the batch of reads is full: no
    // file may keep a mark of the batch before.
    std::fill(m_headRead.begin(), m_headRead.end(), false);
    std::fill(m_wholeAt.begin(), m_wholeAt.end(), nullptr);
    for (std::size_t i = 0; i < count; ++i) {
        const FoundFile& found = *files[i];
        if (!found.where)
            continue;
        const auto sized = m_bySize.find(found.facts.size);
        if (sized != m_bySize.end()) {
            // Most likely one more copy, to be compared whole with a kept
            // content: it is read whole here, together with the others, as
            // far as room allows, and else by Classify, at once. Its head
            // alone would be read again with the rest.
            if (LikelyCopy(sized->second, found.facts.size)) {
                if (askWhole(i) && wanted == kMost)
                    break;
                continue;
            }
            if (!sized->second.indexed && !m_firstHeads.count(found.facts.size)) {
                // Held for IndexFirstOfSize; filled below when the read works.
                m_firstHeads[found.facts.size];
                firstPaths[wanted] = PathOf(sized->second.alone);
                platform::HeadRead& read = reads[wanted];
                read = platform::HeadRead();
                read.name = &firstPaths[wanted];
                read.facts.size = found.facts.size;
                purposes[wanted++] = Purpose{0, true, false};
                if (wanted == kMost)
                    break;
            }
        } else {
            std::size_t earlier = i;
            for (std::size_t j = 0; j < i && earlier == i; ++j) {
                if (files[j]->facts.size == found.facts.size)
                    earlier = j;
            }
            if (earlier == i)
                continue;
            if (!asked[earlier] && files[earlier]->where) {
                asked[earlier] = true;
                ask(earlier);
                if (wanted == kMost)
                    break;
            }
        }
        asked[i] = true;
        ask(i);
        if (wanted == kMost)
            break;
    }
    if (wanted == 0)
        return;
    std::string firstBuffers[kMost];
    for (std::size_t k = 0; k < wanted; ++k) {
        if (purposes[k].firstOfSize) {
            firstBuffers[k].resize(headSize(reads[k].facts.size));
            reads[k].buffer = &firstBuffers[k][0];
            reads[k].size = firstBuffers[k].size();
        }
    }
    m_headReader.Read(reads, wanted);
    for (std::size_t k = 0; k < wanted; ++k) {
        const long got = reads[k].result;
        if (got > 0)
            m_counters.bytesRead += static_cast<std::uint64_t>(got);
        // Only a read that ended where the size says counts; anything else
        // (a file gone, changed, or read short) is looked at again alone.
        const std::uint64_t size = reads[k].facts.size;
        const std::uint64_t expected = std::min<std::uint64_t>(size, kPrefixSize);
        const bool whole = got == static_cast<long>(expected);
        if (purposes[k].firstOfSize) {
            if (whole) {
                firstBuffers[k].resize(static_cast<std::size_t>(expected));
                m_firstHeads[size] = std::move(firstBuffers[k]);
            } else {
                m_firstHeads.erase(size);
            }
            continue;
        }
        const std::size_t i = purposes[k].file;
        if (purposes[k].whole) {
            if (got == static_cast<long>(size))
                m_wholeAt[i] = reinterpret_cast<const unsigned char*>(reads[k].buffer);
            continue;
        }
        if (whole) {
            m_heads[i].resize(static_cast<std::size_t>(expected));
            m_headRead[i] = true;
        }
    }
    // The first file of a size that is in this batch: its head, if read,
    // serves IndexFirstOfSize when the second comes. Only that file's own
    // head will do: when its read failed, a later file of the size must not
    // stand in for it, or the first file would be indexed under the later
    // one's content.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t size = files[i]->facts.size;
        if (!asked[i] || m_bySize.count(size) || m_firstHeads.count(size))
            continue;
        bool firstOfSize = true;
        for (std::size_t j = 0; j < i && firstOfSize; ++j)
            firstOfSize = files[j]->facts.size != size;
        if (firstOfSize && m_headRead[i])
            m_firstHeads[size] = m_heads[i];
    }
}

bool ContentClassifier::OpenFound(const FoundFile& found, platform::OpenFile& file)
{
    return found.where && file.OpenExamined(*found.where, found.nameBytes, found.facts);
}

std::uint32_t ContentClassifier::AddFolder(const std::string& bytes, const platform::FileId& id)
{
    m_folders.push_back(bytes);
    m_folderIds.push_back(id);
    return static_cast<std::uint32_t>(m_folders.size() - 1);
}

ContentClassifier::FileRef ContentClassifier::Remember(std::uint64_t sequence, std::uint32_t folder,
                                                       const std::string& name)
{
    FileRef ref;
    ref.sequence = sequence;
    ref.folder = folder;
    ref.nameOffset = m_names->Add(name);
    return ref;
}

std::string ContentClassifier::PathOf(const FileRef& ref) const
{
    return m_folders[ref.folder] + "/" + m_names->At(ref.nameOffset);
}

std::uint32_t ContentClassifier::NewClass(const FileRef& first, const Key& prefix)
{
    if (m_classes.size() >= kNoClass)
        throw std::length_error("too many distinct contents to keep");
    m_classes.emplace_back();
    ContentClass& group = m_classes.back();
    group.first = first;
    group.size = prefix.size;
    group.prefixHash = prefix.hash;
    return static_cast<std::uint32_t>(m_classes.size() - 1);
}

std::uint32_t ContentClassifier::NewClass(const Incoming& file, const Key& prefix)
{
    return NewClass(Remember(file.sequence, file.folder, file.name), prefix);
}

bool ContentClassifier::Halted() const
{
    return m_halt;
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

bool ContentClassifier::LargeReadStopped(std::uint64_t size) const
{
    return size > kReadAheadBytes && !m_keepGoing;
}

bool ContentClassifier::LikelyCopy(const SizeEntry& entry, std::uint64_t size)
{
    return entry.copies && size > kPrefixSize && size <= ClassHasher::kPieceSize;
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

bool ContentClassifier::ReadPrefix(platform::OpenFile& file, std::uint64_t size, std::string& head)
{
    // `file` was just opened. A small file is read one byte past its size: a
    // file that grew since it was opened is not taken for what it was.
    const std::size_t wanted = size <= kPrefixSize ? static_cast<std::size_t>(size) : kPrefixSize;
    head.resize(wanted + 1);
    const long n = size <= kPrefixSize ? file.ReadOnce(&head[0], wanted + 1) : file.Read(&head[0], wanted);
    if (n > 0)
        m_counters.bytesRead += static_cast<std::uint64_t>(n);
    if (n != static_cast<long>(wanted))
        return false;
    head.resize(wanted);
    return true;
}

void ContentClassifier::Join(std::uint32_t classId, FoundFile& found, const std::string* smallContent,
                             const Incoming& self)
{
    ContentClass& group = m_classes[classId];
    Proof& proof = m_proofs[classId];
    if (group.members == 1) {
        // Whether the class's content was kept decides whether reading a
        // later copy whole at once pays: otherwise it is compared piece by
        // piece with the first member, and read again.
        if (group.size > kPrefixSize && m_kept.Find(classId))
            m_bySize[group.size].copies = true;
        found.content = FoundFile::Content::SecondCopy;
        found.firstSequence = group.first.sequence;
        // Every road to a first comparison took the first member's state
        // from the file it read.
        found.earlier = std::make_unique<platform::FileIdentity>();
        found.earlier->facts = proof.firstState;
        found.earlier->folder = m_folderIds[group.first.folder];
        found.earlier->known = !(proof.firstState.id == platform::FileId());
        if (smallContent) {
            // Too small to be worth a hand-over to the hasher.
            auto slot = std::make_shared<DigestSlot>();
            Md5 md5;
            md5.Update(smallContent->data(), smallContent->size());
            m_counters.md5Bytes += smallContent->size();
            slot->Fill(md5.FinishHex().ToStdString());
            proof.digest = std::move(slot);
        }
    } else {
        found.content = FoundFile::Content::LaterCopy;
    }
    if (!proof.hasSecond) {
        proof.hasSecond = true;
        proof.second = Remember(self.sequence, self.folder, self.name);
        proof.secondState = found.facts;
    }
    ++group.members;
    found.contentClass = classId;
    found.digest = proof.digest;
}

void ContentClassifier::Classify(std::uint32_t folder, FoundFile& found, const std::string* readHead,
                                 const unsigned char* readWhole)
{
    found.content = FoundFile::Content::Alone;
    const std::uint64_t size = found.facts.size;
    auto [sized, firstOfSize] = m_bySize.try_emplace(size);
    if (firstOfSize) {
        sized->second.alone = Remember(found.sequence, folder, found.nameBytes);
        return;
    }
    if (!sized->second.indexed) {
        sized->second.indexed = true;
        IndexFirstOfSize(sized->second.alone, size);
    }

    // An empty file is opened and read like any other: one that is gone, or
    // has grown, since the walk must not be taken for empty.
    platform::OpenFile file;
    std::string ownHead;
    // A likely copy of one piece that no batch read is read whole here, since
    // its every byte will be needed; when that fails (the file grew or
    // shrank meanwhile), its prefix is read again and it goes the way of
    // any file, which finds out what changed.
    const unsigned char* whole = readWhole;
    if (!readHead && !readWhole && !Halted()) {
        bool read = OpenFound(found, file);
        if (read && LikelyCopy(sized->second, size)) {
            if (ReadWhole(file, size))
                whole = m_newBuffer.data();
            else
                read = file.Rewind() && ReadPrefix(file, size, ownHead);
        } else if (read) {
            read = ReadPrefix(file, size, ownHead);
        }
        if (!read) {
            Unreadable(found);
            return;
        }
    }
    if (Halted())
        return;
    // A content in memory whole is larger than a prefix: its key is made of
    // its first kPrefixSize bytes, in place.
    const std::string& head = readHead ? *readHead : ownHead;
    const unsigned char* prefix = whole ? whole : reinterpret_cast<const unsigned char*>(head.data());
    const Key key{size, QuickHash::Of(prefix, whole ? kPrefixSize : head.size(), m_hashKey)};
    const Incoming self{found.sequence, folder, found.nameBytes};
    const bool split = size > kPrefixSize && m_splitPrefixes.count(key) > 0;
    std::uint32_t* first = split ? nullptr : m_byPrefix->Find(key);
    if (!split && !first) {
        m_byPrefix->Insert(NewClass(self, key));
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

void ContentClassifier::IndexFirstOfSize(const FileRef& firstOfSize, std::uint64_t size)
{
    // The first file of this size was not read when it was found; it is now,
    // as far as its prefix, unless the batch read it already. One that
    // cannot be read stays out of the index.
    std::string head;
    const auto early = m_firstHeads.find(size);
    if (early != m_firstHeads.end()) {
        head = std::move(early->second);
        m_firstHeads.erase(early);
    } else {
        platform::OpenFile file;
        if (!file.OpenExpecting(PathOf(firstOfSize), size) || !ReadPrefix(file, size, head))
            return;
    }
    const Key key{size, QuickHash::Of(reinterpret_cast<const unsigned char*>(head.data()), head.size(), m_hashKey)};
    // The first key of a size that was never indexed before: always new.
    m_byPrefix->Insert(NewClass(firstOfSize, key));
}

void ContentClassifier::AddToContentIndex(const Key& key, std::uint32_t classId)
{
    auto [chain, fresh] = m_byContent.try_emplace(key, classId);
    if (!fresh) {
        m_classes[classId].nextSameKey = chain->second;
        chain->second = classId;
    }
}

void ContentClassifier::ClassifySmall(std::uint32_t& first, const Key& prefix, const std::string& head,
                                      const Incoming& self, FoundFile& found, platform::OpenFile& file)
{
    // The prefix is the whole content: the quick hash names the candidates,
    // normally one, and the bytes decide.
    const std::uint64_t size = head.size();
    std::string memberBytes;
    int compared = 0;
    for (std::uint32_t id = first; id != kNoClass; id = m_classes[id].nextSameKey) {
        ContentClass& candidate = m_classes[id];
        if (candidate.closed)
            continue;
        if (Halted() || !WithinCandidateBound(compared))
            return;
        const auto kept = m_kept.Find(id);
        platform::FileFacts memberState;
        if (kept) {
            if (*kept != head)
                continue;
        } else {
            if (!ReadMember(id, size, memberBytes, memberState)) {
                candidate.closed = true;
                continue;
            }
            if (memberBytes != head)
                continue;
        }
        if (!StillAsExamined(found, file)) {
            Unreadable(found, true);
            return;
        }
        if (candidate.members == 1)
            m_proofs[id].firstState = memberState;
        Join(id, found, &head, self);
        m_kept.Keep(id, head.data(), head.size());
        return;
    }
    const std::uint32_t id = NewClass(self, prefix);
    m_classes[id].nextSameKey = first;
    first = id;
}

void ContentClassifier::ClassifyAgainstOne(std::uint32_t& first, const Key& prefix, platform::OpenFile& file,
                                           const Incoming& self, FoundFile& found, const unsigned char* whole)
{
    const std::uint64_t size = found.facts.size;
    if (!MayRead(size, found))
        return;
    const std::uint32_t id = first;
    std::uint64_t memberHash = 0, newHash = 0;
    const auto kept = whole ? m_kept.Find(id) : std::nullopt;
    Comparison result;
    if (kept)
        result = CompareWholeWithKept(*kept, whole, found, file, true, memberHash, newHash);
    else if (OpenInHand(found, file))
        result = Compare(id, file, found.facts, true, memberHash, newHash);
    else
        return;
    switch (result) {
    case Comparison::Equal:
        Join(id, found, nullptr, self);
        return;
    case Comparison::Differ: {
        // From now on the candidates of this prefix are found by their
        // whole content's quick hash.
        m_splitPrefixes.insert(prefix);
        AddToContentIndex(Key{size, memberHash}, id);
        AddToContentIndex(Key{size, newHash}, NewClass(self, prefix));
        return;
    }
    case Comparison::MemberFailed:
        m_classes[id].closed = true;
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
    if (!MayRead(size, found) || !WholeHash(file, size, hash, whole))
        return;
    auto [chain, fresh] = m_byContent.try_emplace(Key{size, hash}, kNoClass);
    // A copy of a class whose content is kept compares with it from the
    // bytes the hash was made of, until a comparison that reads uses the
    // buffer.
    int compared = 0;
    for (std::uint32_t id = chain->second; id != kNoClass; id = m_classes[id].nextSameKey) {
        if (m_classes[id].closed)
            continue;
        if (Halted() || !WithinCandidateBound(compared))
            return;
        const auto kept = whole ? m_kept.Find(id) : std::nullopt;
        std::uint64_t unused1 = 0, unused2 = 0;
        Comparison result;
        if (kept) {
            result = CompareWholeWithKept(*kept, whole, found, file, false, unused1, unused2);
        } else {
            if (!OpenInHand(found, file))
                return;
            result = Compare(id, file, found.facts, false, unused1, unused2);
            whole = nullptr;
        }
        switch (result) {
        case Comparison::Equal:
            Join(id, found, nullptr, self);
            return;
        case Comparison::Differ:
            break;
        case Comparison::MemberFailed:
            m_classes[id].closed = true;
            break;
        case Comparison::NewFailed:
            Unreadable(found, true);
            return;
        case Comparison::Stopped:
            return;
        }
    }
    const std::uint32_t own = NewClass(self, prefix);
    m_classes[own].nextSameKey = chain->second;
    chain->second = own;
}

bool ContentClassifier::WholeHash(platform::OpenFile& file, std::uint64_t size, std::uint64_t& hash,
                                  const unsigned char*& whole)
{
    QuickHash quick(m_hashKey);
    if (size <= ClassHasher::kPieceSize) {
        if (!whole) {
            m_gate.Pass();
            if (Halted() || !ReadWhole(file, size))
                return false;
            whole = m_newBuffer.data();
        }
        quick.Add(whole, static_cast<std::size_t>(size));
        hash = quick.Value();
        return true;
    }
    if (!file.Rewind())
        return false;
    std::uint64_t offset = 0;
    while (offset < size) {
        m_gate.Pass();
        if (Halted() || LargeReadStopped(size))
            return false;
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(ClassHasher::kPieceSize, size - offset));
        const long n = file.Read(m_newBuffer.data(), wanted);
        if (n > 0)
            m_counters.bytesRead += static_cast<std::uint64_t>(n);
        if (n != static_cast<long>(wanted))
            return false;
        quick.Add(m_newBuffer.data(), wanted);
        offset += wanted;
    }
    unsigned char extra;
    if (file.Read(&extra, 1) != 0)
        return false;
    hash = quick.Value();
    return true;
}

bool ContentClassifier::StandIn(std::uint32_t classId)
{
    const auto proof = m_proofs.find(classId);
    if (proof == m_proofs.end() || !proof->second.hasSecond)
        return false;
    m_classes[classId].first = proof->second.second;
    proof->second.firstState = proof->second.secondState;
    proof->second.hasSecond = false;
    return true;
}

bool ContentClassifier::OpenMember(std::uint32_t classId, std::uint64_t size, platform::OpenFile& member,
                                   platform::FileFacts& state)
{
    if (!member.OpenExpecting(PathOf(m_classes[classId].first), size) || !member.Facts(state) || state.size != size)
        return false;
    const auto proof = m_proofs.find(classId);
    return proof == m_proofs.end() || platform::Unchanged(proof->second.firstState, state);
}

bool ContentClassifier::ReadMember(std::uint32_t classId, std::uint64_t size, std::string& bytes,
                                   platform::FileFacts& state)
{
    do {
        platform::OpenFile member;
        if (OpenMember(classId, size, member, state) && ReadPrefix(member, size, bytes) && StillAsRead(member, state))
            return true;
    } while (StandIn(classId));
    return false;
}

bool ContentClassifier::StillAsRead(const platform::OpenFile& file, const platform::FileFacts& before)
{
    platform::FileFacts after;
    return file.Facts(after) && platform::Unchanged(before, after);
}

bool ContentClassifier::StillAsExamined(const FoundFile& found, const platform::OpenFile& file) const
{
    if (file.IsOpen())
        return StillAsRead(file, found.facts);
    platform::FileFacts now;
    return found.where && platform::ExamineIn(*found.where, found.nameBytes, now) &&
           platform::Unchanged(found.facts, now);
}

ContentClassifier::Comparison ContentClassifier::Compare(std::uint32_t classId, platform::OpenFile& file,
                                                         const platform::FileFacts& expected, bool wantHashes,
                                                         std::uint64_t& memberHash, std::uint64_t& newHash)
{
    for (;;) {
        const Comparison result = CompareOnce(classId, file, expected, wantHashes, memberHash, newHash);
        if (result != Comparison::MemberFailed || !StandIn(classId))
            return result;
    }
}

ContentClassifier::Comparison ContentClassifier::CompareOnce(std::uint32_t classId, platform::OpenFile& file,
                                                             const platform::FileFacts& expected, bool wantHashes,
                                                             std::uint64_t& memberHash, std::uint64_t& newHash)
{
    if (const auto kept = m_kept.Find(classId))
        return CompareWithKept(*kept, file, expected, wantHashes, memberHash, newHash);
    const std::uint64_t size = expected.size;
    platform::OpenFile member;
    platform::FileFacts memberState;
    if (!OpenMember(classId, size, member, memberState))
        return Comparison::MemberFailed;
    if (!file.Rewind())
        return Comparison::NewFailed;

    // The class's digest is made while its second member is compared: the
    // hasher gets exactly the bytes that compared equal.
    std::shared_ptr<DigestSlot> slot;
    ClassHasher::Job* job = nullptr;
    if (m_classes[classId].members == 1) {
        slot = std::make_shared<DigestSlot>();
        job = m_hasher.Begin(slot);
    }
    auto give = [&](Comparison result) {
        if (job)
            m_hasher.Drop(job);
        return result;
    };

    QuickHash memberQuick(m_hashKey), newQuick(m_hashKey);
    bool equal = true;
    std::uint64_t offset = 0;
    while (offset < size) {
        m_gate.Pass();
        if (Halted() || LargeReadStopped(size))
            return give(Comparison::Stopped);
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(ClassHasher::kPieceSize, size - offset));
        unsigned char* memberBytes = job ? m_hasher.Borrow() : m_memberBuffer.data();
        if (!memberBytes)
            return give(Comparison::Stopped);
        const long memberRead = member.Read(memberBytes, wanted);
        const long newRead = file.Read(m_newBuffer.data(), wanted);
        m_counters.bytesRead += static_cast<std::uint64_t>(std::max(0L, memberRead) + std::max(0L, newRead));
        const bool memberOk = memberRead == static_cast<long>(wanted);
        const bool newOk = newRead == static_cast<long>(wanted);
        if (equal && memberOk && newOk && std::memcmp(memberBytes, m_newBuffer.data(), wanted) != 0)
            equal = false;
        if (equal && wantHashes && memberOk && newOk) {
            const std::uint64_t piece = QuickHash::Of(memberBytes, wanted, m_hashKey);
            memberQuick.Combine(piece);
            newQuick.Combine(piece);
        } else if (wantHashes && memberOk && newOk) {
            memberQuick.Add(memberBytes, wanted);
            newQuick.Add(m_newBuffer.data(), wanted);
        }
        if (job) {
            if (equal && memberOk && newOk) {
                m_hasher.Feed(job, memberBytes, wanted);
            } else {
                m_hasher.GiveBack(memberBytes);
                m_hasher.Drop(job);
                job = nullptr;
            }
        }
        if (!memberOk)
            return give(Comparison::MemberFailed);
        if (!newOk)
            return give(Comparison::NewFailed);
        if (!equal && !wantHashes)
            return give(Comparison::Differ);
        offset += wanted;
    }
    // Both must end where their sizes said: a file that grew is not what was
    // compared.
    unsigned char extra;
    if (member.Read(&extra, 1) != 0)
        return give(Comparison::MemberFailed);
    if (file.Read(&extra, 1) != 0)
        return give(Comparison::NewFailed);
    if (!equal) {
        memberHash = memberQuick.Value();
        newHash = newQuick.Value();
        return give(Comparison::Differ);
    }
    if (!StillAsRead(member, memberState))
        return give(Comparison::MemberFailed);
    if (!StillAsRead(file, expected))
        return give(Comparison::NewFailed);
    if (job) {
        m_hasher.Complete(job);
        Proof& proof = m_proofs[classId];
        proof.digest = slot;
        proof.firstState = memberState;
    }
    // Less than a piece: the whole content is in the buffer.
    if (size <= ClassHasher::kPieceSize)
        m_kept.Keep(classId, m_newBuffer.data(), static_cast<std::size_t>(size));
    return Comparison::Equal;
}

ContentClassifier::Comparison ContentClassifier::MatchKept(std::string_view kept, const unsigned char* bytes,
                                                           std::uint64_t size, bool wantHashes,
                                                           std::uint64_t& memberHash, std::uint64_t& newHash) const
{
    // Kept contents are one piece at most, and so are contents in memory.
    if (kept.size() != size)
        return Comparison::Differ;
    if (std::memcmp(kept.data(), bytes, kept.size()) == 0)
        return Comparison::Equal;
    if (wantHashes) {
        QuickHash member(m_hashKey), incoming(m_hashKey);
        member.Add(reinterpret_cast<const unsigned char*>(kept.data()), kept.size());
        incoming.Add(bytes, kept.size());
        memberHash = member.Value();
        newHash = incoming.Value();
    }
    return Comparison::Differ;
}

ContentClassifier::Comparison ContentClassifier::CompareWholeWithKept(std::string_view kept,
                                                                      const unsigned char* whole,
                                                                      const FoundFile& found,
                                                                      const platform::OpenFile& file,
                                                                      bool wantHashes, std::uint64_t& memberHash,
                                                                      std::uint64_t& newHash) const
{
    const Comparison result = MatchKept(kept, whole, found.facts.size, wantHashes, memberHash, newHash);
    // As after any read: the bytes count only if the file is still as the
    // walk saw it, now that they were read.
    if (result == Comparison::Equal && !StillAsExamined(found, file))
        return Comparison::NewFailed;
    return result;
}

ContentClassifier::Comparison ContentClassifier::CompareWithKept(std::string_view kept, platform::OpenFile& file,
                                                                 const platform::FileFacts& expected,
                                                                 bool wantHashes, std::uint64_t& memberHash,
                                                                 std::uint64_t& newHash)
{
    m_gate.Pass();
    if (Halted())
        return Comparison::Stopped;
    if (!ReadWhole(file, kept.size()))
        return Comparison::NewFailed;
    const Comparison result = MatchKept(kept, m_newBuffer.data(), expected.size, wantHashes, memberHash, newHash);
    if (result == Comparison::Equal && !StillAsRead(file, expected))
        return Comparison::NewFailed;
    return result;
}

bool ContentClassifier::OpenInHand(FoundFile& found, platform::OpenFile& file)
{
    if (file.IsOpen() || OpenFound(found, file))
        return true;
    Unreadable(found);
    return false;
}

bool ContentClassifier::ReadWhole(platform::OpenFile& file, std::uint64_t size)
{
    if (!file.Rewind())
        return false;
    const std::size_t wanted = static_cast<std::size_t>(size);
    unsigned char* buffer = m_newBuffer.data();
    long got = file.ReadOnce(buffer, wanted + 1);
    // A file system may hand out less than asked for before the end.
    if (got > 0 && static_cast<std::size_t>(got) < wanted) {
        const long more = file.Read(buffer + got, wanted + 1 - static_cast<std::size_t>(got));
        got = more < 0 ? -1 : got + more;
    }
    if (got > 0)
        m_counters.bytesRead += static_cast<std::uint64_t>(got);
    return got == static_cast<long>(wanted);
}

void ContentClassifier::Digest(FoundFile& found)
{
    found.content = FoundFile::Content::Digested;
    found.digest = std::make_shared<DigestSlot>();
    const std::uint64_t size = found.facts.size;
    std::string hex;
    platform::OpenFile file;
    if (MayRead(size, found) && OpenFound(found, file)) {
        Md5 md5;
        std::uint64_t offset = 0;
        bool ok = true;
        while (ok && offset < size) {
            m_gate.Pass();
            const std::size_t wanted =
                static_cast<std::size_t>(std::min<std::uint64_t>(ClassHasher::kPieceSize, size - offset));
            const long n = Halted() || LargeReadStopped(size) ? -1 : file.Read(m_newBuffer.data(), wanted);
            if (n > 0)
                m_counters.bytesRead += static_cast<std::uint64_t>(n);
            ok = n == static_cast<long>(wanted);
            if (ok) {
                md5.Update(m_newBuffer.data(), wanted);
                m_counters.md5Bytes += wanted;
                offset += wanted;
            }
        }
        unsigned char extra;
        if (ok && file.Read(&extra, 1) == 0 && StillAsRead(file, found.facts))
            hex = md5.FinishHex().ToStdString();
    }
    found.digest->Fill(hex);
}
