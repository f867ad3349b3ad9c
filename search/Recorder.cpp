#include "search/Recorder.h"

#include "platform/Paths.h"
#include "store/DateText.h"

#include <wx/intl.h>

#include <algorithm>
#include <chrono>

namespace {

// Longest time the rows of a search stay in one uncommitted batch.
constexpr long kBatchMilliseconds = 200;
// How long the recorder waits for the other threads before it looks at the
// pause gate and the halt flag again.
constexpr std::chrono::milliseconds kWaitSlice(20);

platform::FileIdentity IdentityOf(const FoundFile& file)
{
    platform::FileIdentity identity;
    identity.facts = file.facts;
    identity.folder = file.folderId;
    // A file whose content is elsewhere was only listed: nothing identifies it.
    identity.known = !file.facts.contentElsewhere && !(file.facts.id == platform::FileId());
    return identity;
}

}  // namespace

Recorder::Recorder(Bridge* bridge, DuplicateStore& store, WalkQueue& queue, PauseGate& gate, SearchCounters& counters,
                   const std::atomic<bool>& keepGoing, const std::atomic<bool>& abandoned,
                   const std::atomic<bool>& halt)
    : m_bridge(bridge),
      m_store(store),
      m_queue(queue),
      m_gate(gate),
      m_counters(counters),
      m_keepGoing(keepGoing),
      m_abandoned(abandoned),
      m_halt(halt)
{
    m_storeWatch.Pause();
}

void Recorder::Run()
{
    // Files are taken from the queue a batch at a time: one lock for many
    // files rather than several per file.
    constexpr std::size_t kBatch = 256;
    FoundFile* files[kBatch];
    for (;;) {
        bool announce = false, over = false;
        const std::size_t count = m_queue.WaitFront(kWaitSlice, files, kBatch, announce, over);
        if (over)
            return;
        if (count == 0) {
            WhileWaiting();
            continue;
        }
        for (std::size_t i = 0; i < count; ++i) {
            FoundFile& file = *files[i];
            // Entering a folder is where a stop request is seen: the files of
            // the folder in hand are still recorded, no later ones.
            if (file.folder != m_folder) {
                if (!m_keepGoing)
                    return;
                m_folder = file.folder;
            }
            AtSafePoint();
            if (m_abandoned)
                return;
            const wxString path = platform::JoinPath(*file.directory, file.name);
            m_bridge->ShowScanning(path);
            if (announce) {
                // Only now may the classifier read this file's bytes.
                m_queue.Announce(file.sequence);
                while (!m_queue.WaitFrontReady(kWaitSlice)) {
                    if (m_queue.Closed())
                        return;
                    WhileWaiting();
                }
            }
            Record(file);
            m_counters.sizeRecorded.fetch_add(file.facts.size, std::memory_order_relaxed);
            m_counters.readAtRecord.store(m_counters.bytesRead.load(std::memory_order_relaxed),
                                          std::memory_order_relaxed);
            m_counters.filesRecorded.fetch_add(1, std::memory_order_relaxed);
        }
        m_queue.PopFront(count);
    }
}

void Recorder::AtSafePoint()
{
    // Between two files, with no statement or result set open. The batch is
    // committed before the thread is held, and the next one begun only after.
    if (m_store.InBatch() && (m_gate.IsPaused() || m_batchWatch.Time() >= kBatchMilliseconds)) {
        WriteRows();
        m_storeWatch.Resume();
        const bool committed = m_store.EndBatch();
        m_storeWatch.Pause();
        if (!committed)
            throw StoreFailure{m_store.LastError()};
    }
    m_gate.Pass();
    if (!m_store.InBatch() && !m_abandoned) {
        m_storeWatch.Resume();
        const bool begun = m_store.BeginBatch();
        m_storeWatch.Pause();
        if (!begun)
            throw StoreFailure{m_store.LastError()};
        m_batchWatch.Start();
    }
}

void Recorder::WhileWaiting()
{
    // The store is brought up to date whenever the recorder has nothing to
    // do. The other threads may be held at the gate: the batch is not left
    // open meanwhile.
    WriteRows();
    if (m_gate.IsPaused() && m_store.InBatch() && !m_store.EndBatch())
        throw StoreFailure{m_store.LastError()};
}

std::string Recorder::WaitForDigest(FoundFile& file)
{
    std::string hex;
    while (!file.digest->WaitFor(kWaitSlice, hex)) {
        if (m_halt)
            throw Halted{};
        WhileWaiting();
    }
    return hex;
}

const char* Recorder::CreatedUtf8(const platform::FileFacts& facts)
{
    if (!facts.hasCreated)
        return "...";
    RecentDate& slot = m_createdTexts[static_cast<std::uint64_t>(facts.created) % m_createdTexts.size()];
    if (!slot.made || slot.seconds != facts.created) {
        slot.text = DateText(facts.created).utf8_str().data();
        slot.seconds = facts.created;
        slot.made = true;
    }
    return slot.text.c_str();
}

const char* Recorder::PathUtf8(const FoundFile& file)
{
    // The same text as the path joined in wide characters, made without
    // converting most of it: a folder's text is converted once for all its
    // files, and an ASCII name's bytes are its UTF-8. Other bytes may not be
    // (a name that is not valid UTF-8 has a text form of its own, see
    // platform::PathText): the text is converted.
    if (file.directory != m_directory) {
        m_directory = file.directory;
        m_directoryUtf8 = platform::JoinPath(*m_directory, wxString()).utf8_str().data();
    }
    m_pathUtf8.assign(m_directoryUtf8);
    const bool ascii = std::all_of(file.nameBytes.begin(), file.nameBytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        m_pathUtf8.append(file.nameBytes);
    else
        m_pathUtf8.append(file.name.utf8_str().data());
    return m_pathUtf8.c_str();
}

void Recorder::Insert(const char* hash, int group, const Row& row, std::uint64_t sequence)
{
    WaitingRow& waiting = m_waitingRows[m_waiting++];
    waiting.hash.assign(hash);
    waiting.path.assign(row.path);
    waiting.group = group;
    waiting.created.assign(row.created);
    waiting.size = row.size;
    waiting.sequence = sequence;
    if (m_waiting == m_waitingRows.size())
        WriteRows();
}

void Recorder::WriteRows()
{
    if (m_waiting == 0)
        return;
    DuplicateStore::RowText rows[DuplicateStore::kMaxRowsAtOnce];
    for (std::size_t i = 0; i < m_waiting; ++i) {
        const WaitingRow& waiting = m_waitingRows[i];
        rows[i] = {waiting.hash.c_str(), waiting.path.c_str(), waiting.group, waiting.created.c_str(), waiting.size};
    }
    const std::size_t count = m_waiting;
    // Whatever happens, these rows are not offered again: after a failure
    // the search ends with SQLite's message.
    m_waiting = 0;
    m_storeWatch.Resume();
    wxLongLong first;
    const bool inserted = m_store.InsertRows(rows, count, first);
    m_storeWatch.Pause();
    if (!inserted)
        throw StoreFailure{m_store.LastError()};
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t sequence = m_waitingRows[i].sequence;
        if (m_rows.size() <= sequence)
            m_rows.resize(sequence + 1, wxLongLong(-1));
        m_rows[sequence] = first + static_cast<long>(i);
    }
}

void Recorder::Record(FoundFile& file)
{
    const Row row{PathUtf8(file), CreatedUtf8(file.facts), file.facts.size};
    const wxString& directory = *file.directory;
    // Listed, never read: counted among what the search could not read, so
    // that its end says copies may be missing.
    if (file.facts.contentElsewhere)
        m_counters.unseen.Add(wxString::Format(_("Did not read \"%s\": its content is only in the cloud."),
                                               platform::JoinPath(directory, file.name)));
    switch (file.content) {
    case FoundFile::Content::Alone:
        Insert("", 0, row, file.sequence);
        break;
    case FoundFile::Content::SecondCopy: {
        const std::string hash = WaitForDigest(file);
        // Numbers come from this search alone: a number once shown is never
        // handed out again, whatever the store holds.
        const int group = ++m_lastGroup;
        m_groups[file.contentClass] = group;
        Insert(hash.c_str(), group, row, file.sequence);
        WriteRows();
        m_storeWatch.Resume();
        const bool updated = m_store.SetGroupOfRow(m_rows[file.firstSequence], group, wxString::FromAscii(hash.c_str()));
        m_storeWatch.Pause();
        if (!updated)
            throw StoreFailure{m_store.LastError()};
        m_bridge->AddNewGroup(directory, file.name, group, IdentityOf(file),
                              file.earlier ? *file.earlier : platform::FileIdentity());
        break;
    }
    case FoundFile::Content::LaterCopy: {
        const std::string hash = WaitForDigest(file);
        const int group = m_groups[file.contentClass];
        Insert(hash.c_str(), group, row, file.sequence);
        WriteRows();
        m_bridge->AddToGroup(directory, file.name, group, IdentityOf(file));
        break;
    }
    case FoundFile::Content::Digested:
        RecordByDigest(file, row);
        break;
    }
}

void Recorder::RecordByDigest(FoundFile& file, const Row& row)
{
    // The reference algorithm: every file's digest, looked up in the store.
    const std::string hex = WaitForDigest(file);
    const wxString& directory = *file.directory;
    // A file whose content could not be read has no fingerprint to share:
    // it is recorded, but never grouped with other unreadable files.
    if (hex.empty()) {
        Insert("", 0, row, file.sequence);
        return;
    }
    const wxString digest = wxString::FromAscii(hex.c_str());
    WriteRows();
    m_storeWatch.Resume();
    const int group = m_store.FindGroup(digest);
    m_storeWatch.Pause();
    if (group == -2)
        throw StoreFailure{m_store.LastError()};
    if (group == -1) {
        Insert(hex.c_str(), 0, row, file.sequence);
        m_firstWithDigest[hex] = IdentityOf(file);
        return;
    }
    if (group == 0) {
        Insert(hex.c_str(), 0, row, file.sequence);
        WriteRows();
        m_storeWatch.Resume();
        const int made = m_store.MakeGroup(digest);
        m_storeWatch.Pause();
        if (made == -1)
            throw StoreFailure{m_store.LastError()};
        platform::FileIdentity earlier;
        const auto first = m_firstWithDigest.find(hex);
        if (first != m_firstWithDigest.end()) {
            earlier = first->second;
            m_firstWithDigest.erase(first);
        }
        m_bridge->AddNewGroup(directory, file.name, made, IdentityOf(file), earlier);
        return;
    }
    Insert(hex.c_str(), group, row, file.sequence);
    WriteRows();
    m_bridge->AddToGroup(directory, file.name, group, IdentityOf(file));
}
