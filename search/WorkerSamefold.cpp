#include "search/WorkerSamefold.h"

#include "search/FileDigest.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cstring>

namespace {

// Bytes of a file's start compared before its whole content is read.
constexpr std::size_t kPrefixSize = 4096;

// Longest time the rows of a search stay in one uncommitted batch.
constexpr long kBatchMilliseconds = 200;

wxString SizeText(std::uint64_t size)
{
    return wxString::Format("%llu", static_cast<unsigned long long>(size));
}

}  // namespace

// An earlier file of one size, remembered in memory so that the store is only
// asked when another file of that size arrives.
struct WorkerSamefold::Candidate {
    enum class Prefix : unsigned char { Unknown, Known, Unreadable };
    wxLongLong row;
    unsigned char prefix[16] = {};
    Prefix prefixState = Prefix::Unknown;
    bool hashed = false;
};

// An earlier file whose start has just been read, kept open for the rest of
// one step in case its whole content is needed next.
struct WorkerSamefold::PartRead {
    wxLongLong row = -1;
    platform::OpenFile file;
    Md5 md5;
};

WorkerSamefold::WorkerSamefold(Bridge* bridge, const wxArrayString& roots, wxSQLite3Database* database,
                               ReportFunction report, DigestMode mode)
    : wxThread(wxTHREAD_DETACHED),
      m_roots(roots),
      m_database(database),
      m_bridge(bridge),
      m_report(std::move(report)),
      m_mode(mode),
      m_store(new DuplicateStore(database))
{
    m_store->ClearFiles();
    m_keepGoing = true;
}

WorkerSamefold::~WorkerSamefold() = default;

void WorkerSamefold::RequestStop()
{
    m_keepGoing = false;
}

void WorkerSamefold::Abandon()
{
    m_abandoned = true;
    m_keepGoing = false;
}

wxString WorkerSamefold::FindOtherMember(const wxString& path, int group)
{
    return m_store->FindOtherMember(path, group);
}

wxThread::ExitCode WorkerSamefold::Entry()
{
    m_buffer.resize(kDigestBufferSize);
    try {
        for (const wxString& root : m_roots)
            ScanDirectory(root);
    } catch (const wxSQLite3Exception& e) {
        wxLogError(_("The search ended early: %s"), e.GetMessage());
    }
    return 0;
}

void WorkerSamefold::OnExit()
{
    m_store->EndBatch();
    m_bridge->SearchFinished();
    std::optional<wxString> text;
    if (!m_abandoned) {
        try {
            const int grouped = m_store->CountGroupedFiles();
            const int groups = m_store->CountGroups();
            text = wxString::Format("Search of duplicate files is over.\nFiles with duplicate: %d\n"
                                    "Count of copies all files: %d",
                                    groups, grouped);
        } catch (const wxSQLite3Exception& e) {
            wxLogError(_("The search could not be counted: %s"), e.GetMessage());
        }
    }
    // The report may wait for the user; the statements go first so that the
    // connection is free of this thread once the report returns.
    m_store.reset();
    if (m_report)
        m_report(text);
}

bool WorkerSamefold::ShouldQuit()
{
    // The one point where a pause takes hold: between files, with no file,
    // statement or result set open, and no batch of writes left open when
    // the thread is about to be held.
    if (m_store->InBatch() && (IsPaused() || m_batchWatch.Time() >= kBatchMilliseconds))
        m_store->EndBatch();
    if (!m_store->InBatch()) {
        m_store->BeginBatch();
        m_batchWatch.Start();
    }
    if (TestDestroy())
        m_abandoned = true;
    return m_abandoned;
}

void WorkerSamefold::ScanDirectory(const wxString& directory)
{
    // An explicit stack rather than recursion: a tree thousands of levels
    // deep must not overflow the thread's stack.
    struct Level {
        Directory directory;
        std::vector<platform::DirEntry> subdirs;
        std::size_t next = 0;
    };

    const Directory root{platform::PathBytes(directory), directory};
    std::uint64_t device = 0;
    if (!m_keepGoing)
        return;
    if (!platform::DirectoryDevice(root.bytes, device)) {
        wxLogWarning(_("Cannot read the folder \"%s\"."), directory.empty() ? wxString("/") : directory);
        return;
    }

    std::vector<Level> levels;
    auto enter = [&](const Directory& dir) {
        if (!m_keepGoing)
            return;
        Level level{dir, {}, 0};
        if (ListAndHandleFiles(dir, device, level.subdirs))
            levels.push_back(std::move(level));
    };

    enter(root);
    const wxString separator = platform::PathSeparator();
    while (!levels.empty() && !m_abandoned) {
        Level& top = levels.back();
        if (top.next == top.subdirs.size()) {
            levels.pop_back();
            continue;
        }
        const platform::DirEntry& sub = top.subdirs[top.next++];
        const Directory child{top.directory.bytes + "/" + sub.bytes, top.directory.text + separator + sub.text};
        enter(child);
    }
}

bool WorkerSamefold::ListAndHandleFiles(const Directory& directory, std::uint64_t device,
                                        std::vector<platform::DirEntry>& subdirs)
{
    platform::DirListing listing;
    if (!platform::ListDirectory(directory.bytes, device, listing)) {
        wxLogWarning(_("Cannot read the folder \"%s\"."), directory.text.empty() ? wxString("/") : directory.text);
        return false;
    }
    for (const std::string& name : listing.unnamed) {
        wxLogWarning(_("Skipped a name in \"%s\" that cannot be shown as text: \"%s\"."), directory.text,
                     wxString::From8BitData(name.c_str()));
    }
    for (const platform::DirEntry& entry : listing.files) {
        if (ShouldQuit())
            return false;
        HandleFile(directory, listing, entry);
    }
    subdirs = std::move(listing.dirs);
    return true;
}

void WorkerSamefold::HandleFile(const Directory& directory, const platform::DirListing& listing,
                                const platform::DirEntry& entry)
{
    const wxString path = DuplicateStore::JoinPath(directory.text, entry.text);
    platform::OpenFile file;
    if (!file.OpenIn(listing, entry.bytes)) {
        wxLogWarning(_("Cannot open the file \"%s\"."), path);
        return;
    }
    if (!m_seen.insert(file.Id()).second)
        return;

    const wxString size = SizeText(file.Size());
    std::int64_t seconds = 0;
    const wxString created = file.CreationTime(seconds) ? platform::FormatCreated(seconds) : wxString("...");
    m_bridge->ShowScanning(path);

    if (m_mode == DigestMode::Plain) {
        Md5 md5;
        const wxString digest = DigestRest(file, md5);
        file.Close();
        Decide(digest, directory.text, entry.text, created, size);
        return;
    }
    HandleOnDemand(file, directory.text, entry.text, created, size);
}

void WorkerSamefold::HandleOnDemand(platform::OpenFile& file, const wxString& directory, const wxString& name,
                                    const wxString& created, const wxString& size)
{
    std::vector<Candidate>& sameSize = m_bySize[file.Size()];
    Candidate self;
    if (sameSize.empty()) {
        // No earlier file can hold this content: record it without reading it.
        file.Close();
        self.row = RecordUngrouped(wxString(), directory, name, created, size);
        if (self.row >= 0)
            sameSize.push_back(self);
        return;
    }

    // Read this file's start once, feeding both the prefix key and the whole digest.
    Md5 prefixMd5, fullMd5;
    const long n = ReadPiece(file, kPrefixSize);
    if (n < 0) {
        file.Close();
        self.prefixState = Candidate::Prefix::Unreadable;
        self.row = RecordUngrouped(wxString(), directory, name, created, size);
        if (self.row >= 0)
            sameSize.push_back(self);
        return;
    }
    prefixMd5.Update(m_buffer.data(), static_cast<std::size_t>(n));
    fullMd5.Update(m_buffer.data(), static_cast<std::size_t>(n));
    prefixMd5.Finish(self.prefix);
    self.prefixState = Candidate::Prefix::Known;

    std::vector<Candidate*> matches;
    PartRead partRead;
    for (Candidate& earlier : sameSize) {
        if (earlier.prefixState == Candidate::Prefix::Unknown)
            PrefixOfRow(earlier, partRead);
        if (earlier.prefixState == Candidate::Prefix::Known && std::memcmp(earlier.prefix, self.prefix, 16) == 0)
            matches.push_back(&earlier);
    }
    if (matches.empty()) {
        file.Close();
        self.row = RecordUngrouped(wxString(), directory, name, created, size);
        if (self.row >= 0)
            sameSize.push_back(self);
        return;
    }

    // Only now can this file's content matter: give the earlier candidates
    // their digests, then take this file's, and decide as if every file had
    // been fingerprinted on arrival.
    for (Candidate* earlier : matches) {
        if (earlier->hashed)
            continue;
        const wxString digest = DigestOfRow(earlier->row, &partRead);
        if (m_abandoned)
            return;
        if (!digest.empty())
            m_store->SetHash(earlier->row, digest);
        earlier->hashed = true;
    }
    const wxString digest = DigestRest(file, fullMd5);
    file.Close();
    if (m_abandoned)
        return;
    self.hashed = true;
    self.row = Decide(digest, directory, name, created, size);
    if (self.row >= 0)
        sameSize.push_back(self);
}

wxLongLong WorkerSamefold::RecordUngrouped(const wxString& hash, const wxString& directory, const wxString& name,
                                           const wxString& created, const wxString& size)
{
    if (!m_store->InsertFile(hash, directory, name, created, size))
        return -1;
    return m_store->LastInsertId();
}

wxLongLong WorkerSamefold::Decide(const wxString& digest, const wxString& directory, const wxString& name,
                                  const wxString& created, const wxString& size)
{
    // A file whose content could not be read has no fingerprint to share:
    // it is recorded, but never grouped with other unreadable files.
    if (digest.empty())
        return RecordUngrouped(digest, directory, name, created, size);

    const int group = m_store->FindGroup(digest);
    if (group == -2)
        return -1;
    if (group == -1)
        return RecordUngrouped(digest, directory, name, created, size);
    if (group == 0) {
        const wxLongLong row = RecordUngrouped(digest, directory, name, created, size);
        const int made = m_store->MakeGroup(digest);
        if (made != -1)
            m_bridge->AddNewGroup(directory, name, made);
        return row;
    }
    const bool inserted = m_store->InsertFileInGroup(digest, directory, name, group, created, size);
    const wxLongLong row = inserted ? m_store->LastInsertId() : wxLongLong(-1);
    m_bridge->AddToGroup(directory, name, group);
    return row;
}

long WorkerSamefold::ReadPiece(platform::OpenFile& file, std::size_t size)
{
    const long n = file.Read(m_buffer.data(), size);
    if (n > 0)
        m_bytesRead += static_cast<std::uint64_t>(n);
    return n;
}

bool WorkerSamefold::ReadRest(platform::OpenFile& file, Md5& md5)
{
    for (;;) {
        if (m_abandoned)
            return false;
        const long n = ReadPiece(file, m_buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        md5.Update(m_buffer.data(), static_cast<std::size_t>(n));
    }
}

wxString WorkerSamefold::DigestOfRow(wxLongLong row, PartRead* partRead)
{
    if (partRead && partRead->row == row && partRead->file.IsOpen()) {
        const wxString digest = DigestRest(partRead->file, partRead->md5);
        partRead->file.Close();
        return digest;
    }
    const wxString path = m_store->PathOf(row);
    platform::OpenFile file;
    if (path.empty() || !file.Open(platform::PathBytes(path))) {
        wxLogWarning(_("Cannot open the file \"%s\"."), path);
        return wxString();
    }
    Md5 md5;
    return DigestRest(file, md5);
}

wxString WorkerSamefold::DigestRest(platform::OpenFile& file, Md5& md5)
{
    return ReadRest(file, md5) ? md5.FinishHex() : wxString();
}

bool WorkerSamefold::PrefixOfRow(Candidate& candidate, PartRead& partRead)
{
    const wxString path = m_store->PathOf(candidate.row);
    candidate.prefixState = Candidate::Prefix::Unreadable;
    partRead.row = candidate.row;
    if (path.empty() || !partRead.file.Open(platform::PathBytes(path)))
        return false;
    const long n = ReadPiece(partRead.file, kPrefixSize);
    if (n < 0) {
        partRead.file.Close();
        return false;
    }
    Md5 prefix;
    prefix.Update(m_buffer.data(), static_cast<std::size_t>(n));
    prefix.Finish(candidate.prefix);
    partRead.md5.Update(m_buffer.data(), static_cast<std::size_t>(n));
    candidate.prefixState = Candidate::Prefix::Known;
    return true;
}
