#include "search/FileScanner.h"

#include "search/FileDigest.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <chrono>
#include <cstring>

namespace {

// Bytes of a file's start compared before its whole content is read.
constexpr std::size_t kPrefixSize = 4096;

wxString Shown(const wxString& directory)
{
    return directory.empty() ? wxString("/") : directory;
}

}  // namespace

wxString PendingDigest::Finish(std::vector<unsigned char>& buffer, const std::atomic<bool>& halt, PauseGate& gate,
                               std::atomic<std::uint64_t>& bytesRead)
{
    if (!file.IsOpen() && !file.Open(path)) {
        wxLogWarning(_("Cannot open the file \"%s\"."), wxString(path.c_str(), *wxConvFileName));
        return wxString();
    }
    Md5 md5;
    md5.Update(head.data(), head.size());
    for (;;) {
        gate.Pass();
        if (halt)
            return wxString();
        const long n = file.Read(buffer.data(), buffer.size());
        if (n < 0)
            return wxString();
        if (n == 0)
            break;
        bytesRead += static_cast<std::uint64_t>(n);
        md5.Update(buffer.data(), static_cast<std::size_t>(n));
    }
    file.Close();
    return md5.FinishHex();
}

bool ScanQueue::Push(ScannedFile&& file)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool open = file.pending != nullptr || !file.earlier.empty();
    m_producerWaiting = true;
    m_changed.wait(lock, [&] { return m_closed || (m_files.size() < kCapacity && (!open || m_open < kMaxOpen)); });
    m_producerWaiting = false;
    if (m_closed)
        return false;
    m_open += open ? 1 : 0;
    m_files.push_back(std::move(file));
    // A full queue or too many open files would hold the producer: the
    // consumer must not sleep on through that.
    if (m_consumerWaiting && (m_files.size() >= kWakeBatch || m_open >= kMaxOpen / 2))
        m_changed.notify_all();
    return true;
}

void ScanQueue::Finish()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_finished = true;
    m_changed.notify_all();
}

bool ScanQueue::Pop(ScannedFile& file)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_closed && !m_finished && m_files.empty()) {
        m_consumerWaiting = true;
        m_changed.wait_for(lock, std::chrono::milliseconds(20));
        m_consumerWaiting = false;
    }
    if (m_closed || m_files.empty())
        return false;
    file = std::move(m_files.front());
    m_files.pop_front();
    m_open -= (file.pending != nullptr || !file.earlier.empty()) ? 1 : 0;
    if (m_producerWaiting)
        m_changed.notify_all();
    return true;
}

void ScanQueue::Close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
}

// ---------------------------------------------------------------------------

// An earlier file of one size, kept in memory so that a later file of that
// size can be compared with it without asking the store.
struct FileScanner::Candidate {
    enum class Prefix : unsigned char { Unknown, Known, Unreadable };
    std::uint64_t sequence = 0;
    std::uint32_t directory = 0;
    std::string name;
    // A quick hash of the file's start: only ever compared in memory, and a
    // false match costs a read, never a wrong group, since the digest decides.
    std::size_t prefix = 0;
    Prefix prefixState = Prefix::Unknown;
    bool hashed = false;
};

// An earlier file whose start has just been read, kept open for the rest of
// one step in case its whole content is needed next.
struct FileScanner::PartRead {
    std::uint64_t sequence = 0;
    platform::OpenFile file;
    std::string head;
};

FileScanner::FileScanner(const wxArrayString& roots, DigestMode mode, const std::atomic<bool>& keepGoing,
                         const std::atomic<bool>& halt, PauseGate& gate, ScanQueue& out)
    : m_roots(roots), m_mode(mode), m_keepGoing(keepGoing), m_halt(halt), m_gate(gate), m_out(out)
{
}

FileScanner::~FileScanner() = default;

void FileScanner::Run()
{
    for (const wxString& root : m_roots)
        ScanDirectory(root);
    m_out.Finish();
}

void FileScanner::ScanDirectory(const wxString& root)
{
    // An explicit stack rather than recursion: a tree thousands of levels
    // deep must not overflow the thread's stack.
    struct Level {
        Directory directory;
        std::vector<platform::DirEntry> subdirs;
        std::size_t next = 0;
    };

    if (!m_keepGoing)
        return;
    const Directory top{platform::PathBytes(root), std::make_shared<const wxString>(root)};
    std::uint64_t device = 0;
    if (!platform::DirectoryDevice(top.bytes, device)) {
        wxLogWarning(_("Cannot read the folder \"%s\"."), Shown(root));
        return;
    }

    std::vector<Level> levels;
    auto enter = [&](const Directory& directory) {
        if (!m_keepGoing)
            return;
        ++m_folder;
        Level level{directory, {}, 0};
        if (ListAndHandleFiles(directory, device, level.subdirs))
            levels.push_back(std::move(level));
    };

    enter(top);
    while (!levels.empty() && !Halted()) {
        Level& level = levels.back();
        if (level.next == level.subdirs.size()) {
            levels.pop_back();
            continue;
        }
        const platform::DirEntry& sub = level.subdirs[level.next++];
        const Directory child{level.directory.bytes + "/" + sub.bytes,
                              std::make_shared<const wxString>(platform::JoinPath(*level.directory.text, sub.text))};
        enter(child);
    }
}

bool FileScanner::ListAndHandleFiles(const Directory& directory, std::uint64_t device,
                                     std::vector<platform::DirEntry>& subdirs)
{
    platform::DirListing listing;
    if (!platform::ListDirectory(directory.bytes, device, listing)) {
        wxLogWarning(_("Cannot read the folder \"%s\"."), Shown(*directory.text));
        return false;
    }
    for (const std::string& name : listing.unnamed) {
        wxLogWarning(_("Skipped a name in \"%s\" that cannot be shown as text: \"%s\"."), Shown(*directory.text),
                     wxString::From8BitData(name.c_str()));
    }
    const auto index = static_cast<std::uint32_t>(m_directories.size());
    if (!listing.files.empty())
        m_directories.push_back(directory.bytes);
    for (platform::DirEntry& entry : listing.files) {
        m_gate.Pass();
        if (Halted())
            return false;
        HandleFile(directory, index, listing, entry);
    }
    subdirs = std::move(listing.dirs);
    return true;
}

void FileScanner::HandleFile(const Directory& directory, std::uint32_t directoryIndex,
                             const platform::DirListing& listing, platform::DirEntry& entry)
{
    platform::OpenFile file;
    if (!file.OpenIn(listing, entry.bytes)) {
        wxLogWarning(_("Cannot open the file \"%s\"."), platform::JoinPath(*directory.text, entry.text));
        return;
    }
    if (!m_seen.insert(file.Id()).second)
        return;

    ScannedFile scanned;
    scanned.sequence = m_nextSequence++;
    scanned.folder = m_folder;
    scanned.directory = directory.text;
    scanned.name = std::move(entry.text);
    scanned.size = file.Size();
    scanned.hasCreated = file.CreationTime(scanned.created);

    if (m_mode == DigestMode::Plain) {
        scanned.decide = true;
        scanned.pending.reset(new PendingDigest);
        scanned.pending->file.TakeFrom(file);
    } else {
        DecideOnDemand(file, directoryIndex, entry.bytes, scanned);
    }
    file.Close();
    if (!Halted())
        m_out.Push(std::move(scanned));
}

void FileScanner::DecideOnDemand(platform::OpenFile& file, std::uint32_t directoryIndex, const std::string& name,
                                 ScannedFile& scanned)
{
    std::vector<Candidate>& sameSize = m_bySize[file.Size()];
    Candidate self;
    self.sequence = scanned.sequence;
    self.directory = directoryIndex;
    self.name = name;
    if (sameSize.empty()) {
        // No earlier file can hold this content: it is not read at all.
        sameSize.push_back(std::move(self));
        return;
    }

    // This file's start is read once, for both the prefix key and the digest.
    std::string head;
    if (!ReadHead(file, head)) {
        self.prefixState = Candidate::Prefix::Unreadable;
        sameSize.push_back(std::move(self));
        return;
    }
    self.prefix = std::hash<std::string>()(head);
    self.prefixState = Candidate::Prefix::Known;

    std::vector<Candidate*> matches;
    PartRead partRead;
    for (Candidate& earlier : sameSize) {
        if (earlier.prefixState == Candidate::Prefix::Unknown)
            PrefixOf(earlier, partRead);
        if (earlier.prefixState == Candidate::Prefix::Known && earlier.prefix == self.prefix)
            matches.push_back(&earlier);
    }
    if (matches.empty()) {
        sameSize.push_back(std::move(self));
        return;
    }

    // Only now can this file's content matter: the earlier candidates get
    // their digests, then this file, and the recorder decides as if every
    // file had been fingerprinted on arrival.
    for (Candidate* earlier : matches) {
        if (earlier->hashed)
            continue;
        scanned.earlier.emplace_back(earlier->sequence, DigestOf(*earlier, partRead));
        earlier->hashed = true;
    }
    // The rest of this file is read by the recorder, while this thread goes
    // on with the next files.
    scanned.decide = true;
    scanned.pending.reset(new PendingDigest);
    scanned.pending->file.TakeFrom(file);
    scanned.pending->head = std::move(head);
    self.hashed = true;
    sameSize.push_back(std::move(self));
}

bool FileScanner::ReadHead(platform::OpenFile& file, std::string& head)
{
    head.resize(kPrefixSize);
    const long n = file.Read(&head[0], kPrefixSize);
    if (n < 0)
        return false;
    head.resize(static_cast<std::size_t>(n));
    m_bytesRead += static_cast<std::uint64_t>(n);
    return true;
}

std::string FileScanner::PathOf(const Candidate& candidate) const
{
    return m_directories[candidate.directory] + "/" + candidate.name;
}

bool FileScanner::PrefixOf(Candidate& candidate, PartRead& partRead)
{
    candidate.prefixState = Candidate::Prefix::Unreadable;
    partRead.sequence = candidate.sequence;
    if (!partRead.file.Open(PathOf(candidate)))
        return false;
    if (!ReadHead(partRead.file, partRead.head)) {
        partRead.file.Close();
        return false;
    }
    candidate.prefix = std::hash<std::string>()(partRead.head);
    candidate.prefixState = Candidate::Prefix::Known;
    return true;
}

std::unique_ptr<PendingDigest> FileScanner::DigestOf(const Candidate& candidate, PartRead& partRead)
{
    // The recorder completes it; a start just read is not read again.
    std::unique_ptr<PendingDigest> pending(new PendingDigest);
    if (partRead.sequence == candidate.sequence && partRead.file.IsOpen()) {
        pending->file.TakeFrom(partRead.file);
        pending->head = std::move(partRead.head);
    } else {
        pending->path = PathOf(candidate);
    }
    return pending;
}
