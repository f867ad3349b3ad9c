#include "search/SearchPipeline.h"

#include "platform/OpenFileLimit.h"
#include "platform/Paths.h"
#include "platform/Threads.h"
#include "platform/TimeText.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Longest time the rows of a search stay in one uncommitted batch.
constexpr long kBatchMilliseconds = 200;
// How long the recorder waits for the other threads before it looks at the
// pause gate and the halt flag again.
constexpr std::chrono::milliseconds kWaitSlice(20);

// Runs a thread body so that no exception leaves it: a thread of the search
// that fails ends the search with its reason instead of ending the process.
template <class Body>
void Guarded(const std::function<void(const wxString& detail)>& onFailure, Body body)
{
    try {
        body();
    } catch (const std::exception& e) {
        onFailure(wxString::FromUTF8(e.what()));
    } catch (...) {
        onFailure(wxString());
    }
}

}  // namespace

SearchPipeline::SearchPipeline(Bridge* bridge, const wxArrayString& roots, wxSQLite3Database* database,
                               DigestMode mode)
    : m_roots(roots),
      m_bridge(bridge),
      m_store(new DuplicateStore(database)),
      m_queue(m_counters),
      m_hasher(m_gate, m_counters),
      m_lister(roots, m_keepGoing, m_halt, m_gate, m_counters, Walker::LevelHandles()),
      m_walker(roots, m_keepGoing, m_halt, m_gate, m_lister, m_queue, m_counters.unseen),
      m_classifier(m_gate, m_counters, m_hasher, m_queue, m_keepGoing, m_halt),
      m_mode(mode)
{
    // Rows of the last search left in the table would be counted as this
    // one's: the search then does not begin at all.
    // Each folder held open costs a descriptor, and reading costs a few
    // more; the rest of the program keeps its own.
    const std::size_t openFiles = platform::RaiseOpenFileLimit();
    m_queue.LimitOpenFolders(static_cast<int>(openFiles > 160 ? (openFiles - 128) / 2 : 16));
    m_cleared = m_store->ClearFiles(mode == DigestMode::Plain);
    if (!m_cleared)
        m_clearFailure = m_store->LastError();
    m_storeWatch.Pause();
}

void SearchPipeline::PauseSearch()
{
    m_gate.Pause();
}

void SearchPipeline::ResumeSearch()
{
    m_gate.Resume();
}

bool SearchPipeline::IsSearchPaused() const
{
    return m_gate.IsPaused();
}

void SearchPipeline::RequestStop()
{
    m_keepGoing = false;
    m_gate.Release();
}

void SearchPipeline::Abandon()
{
    m_abandoned = true;
    m_keepGoing = false;
    m_gate.Release();
    Halt();
}

void SearchPipeline::Halt()
{
    m_halt = true;
    m_queue.Close();
    m_lister.Close();
    m_hasher.Close();
}

wxString SearchPipeline::FindOtherMember(const wxString& path, int group)
{
    return m_store->FindOtherMember(path, group);
}

void SearchPipeline::Fail(SearchEnd::Cause cause, SearchEnd::Part part, const wxString& detail)
{
    {
        std::lock_guard<std::mutex> lock(m_endMutex);
        // The first failure is the reason; what fails after it is a
        // consequence of the halt.
        if (m_end.cause == SearchEnd::Cause::None) {
            m_end.cause = cause;
            m_end.part = part;
            m_end.detail = wxString(detail.wc_str());
        }
    }
    wxLogError(_("The search ended early: %s"), detail.empty() ? wxString(_("unknown error")) : detail);
    Halt();
}

bool SearchPipeline::Failed() const
{
    std::lock_guard<std::mutex> lock(m_endMutex);
    return m_end.cause != SearchEnd::Cause::None;
}

void SearchPipeline::Run()
{
    if (!m_cleared) {
        Fail(SearchEnd::Cause::NotCleared, SearchEnd::Part::None, m_clearFailure);
        return;
    }
    platform::YieldToTheWindow();
    // Every helper thread that started is joined on every path out of here,
    // whatever went wrong; one that cannot start ends the search.
    std::vector<std::thread> helpers;
    const auto start = [this, &helpers](SearchEnd::Part part, std::function<void()> body) {
        helpers.emplace_back([this, part, body] {
            platform::YieldToTheWindow();
            Guarded([this, part](const wxString& detail) { Fail(SearchEnd::Cause::PartFailed, part, detail); },
                    body);
        });
    };
    try {
        start(SearchEnd::Part::Hashing, [this] { m_hasher.Run(); });
        start(SearchEnd::Part::Reading, [this] { m_classifier.Run(m_mode); });
        start(SearchEnd::Part::Walking, [this] { m_walker.Run(); });
    } catch (const std::system_error& e) {
        Fail(SearchEnd::Cause::NoThread, SearchEnd::Part::None, wxString::FromUTF8(e.what()));
    }
    // Listing ahead spares the walk time and tells the window early how
    // many files there are, but the walker lists the folders itself when it
    // has to: a search that may not have one more thread goes on without it.
    if (!Failed() && FolderLister::OwnThread()) {
        try {
            start(SearchEnd::Part::Walking, [this] { m_lister.Run(); });
        } catch (const std::system_error&) {
            wxLogDebug("The search lists its folders as it walks: no thread to list them ahead.");
        }
    }
    if (!Failed()) {
        try {
            RecordAll();
        } catch (const Halted&) {
            // Abandoned, or another thread failed and said why.
        } catch (const StoreFailure& failure) {
            Fail(SearchEnd::Cause::NotWritten, SearchEnd::Part::None, failure.message);
        } catch (const wxSQLite3Exception& e) {
            Fail(SearchEnd::Cause::StoreFailed, SearchEnd::Part::None, e.GetMessage());
        } catch (const std::exception& e) {
            Fail(SearchEnd::Cause::PartFailed, SearchEnd::Part::Recording, wxString::FromUTF8(e.what()));
        } catch (...) {
            Fail(SearchEnd::Cause::PartFailed, SearchEnd::Part::Recording, wxString());
        }
    }
    Halt();
    for (std::thread& helper : helpers)
        helper.join();
}

SearchEnd SearchPipeline::Finish()
{
    Guarded([this](const wxString& detail) { Fail(SearchEnd::Cause::StoreFailed, SearchEnd::Part::None, detail); },
            [this] {
                // Ended on every path, so that the connection is never left
                // inside a transaction for the next search; after a failure
                // the rows written until then are kept where SQLite can.
                const bool failed = Failed();
                // The rows of files recorded last; after a failure the store
                // is not written to again.
                if (!failed) {
                    try {
                        WriteRows();
                    } catch (const StoreFailure& failure) {
                        Fail(SearchEnd::Cause::NotWritten, SearchEnd::Part::None, failure.message);
                    }
                }
                if (!m_store->EndBatch() && !failed)
                    Fail(SearchEnd::Cause::NotWritten, SearchEnd::Part::None, m_store->LastError());
            });
    m_bridge->SearchFinished();
    SearchEnd end;
    {
        std::lock_guard<std::mutex> lock(m_endMutex);
        end = m_end;
    }
    end.unseen = m_counters.unseen.Count();
    end.firstUnseen = m_counters.unseen.First();
    if (m_abandoned)
        end.outcome = SearchEnd::Outcome::Abandoned;
    else if (end.cause != SearchEnd::Cause::None)
        end.outcome = SearchEnd::Outcome::EndedEarly;
    else
        end.outcome = m_keepGoing ? SearchEnd::Outcome::Complete : SearchEnd::Outcome::Stopped;
    // Partial counts of a search that ended early still tell the user what
    // was found until then.
    if (!m_abandoned && end.cause != SearchEnd::Cause::NotCleared) {
        try {
            SearchCounts counts;
            counts.groupedFiles = m_store->CountGroupedFiles();
            counts.groups = m_store->CountGroups();
            end.counts = counts;
        } catch (const wxSQLite3Exception& e) {
            end.countFailure = e.GetMessage();
            wxLogError(_("The search could not be counted: %s"), end.countFailure);
        }
    }
    // The report may wait for the user; the statements go first so that the
    // connection is free of this thread once the report returns.
    m_store.reset();
    return end;
}

void SearchPipeline::RecordAll()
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

void SearchPipeline::AtSafePoint()
{
    // Between two files, with no statement or result set open. The batch is
    // committed before the thread is held, and the next one begun only after.
    if (m_store->InBatch() && (m_gate.IsPaused() || m_batchWatch.Time() >= kBatchMilliseconds)) {
        WriteRows();
        m_storeWatch.Resume();
        const bool committed = m_store->EndBatch();
        m_storeWatch.Pause();
        if (!committed)
            throw StoreFailure{m_store->LastError()};
    }
    m_gate.Pass();
    if (!m_store->InBatch() && !m_abandoned) {
        m_storeWatch.Resume();
        const bool begun = m_store->BeginBatch();
        m_storeWatch.Pause();
        if (!begun)
            throw StoreFailure{m_store->LastError()};
        m_batchWatch.Start();
    }
}

void SearchPipeline::WhileWaiting()
{
    // The store is brought up to date whenever the recorder has nothing to
    // do. The other threads may be held at the gate: the batch is not left
    // open meanwhile.
    WriteRows();
    if (m_gate.IsPaused() && m_store->InBatch() && !m_store->EndBatch())
        throw StoreFailure{m_store->LastError()};
}

std::string SearchPipeline::WaitForDigest(FoundFile& file)
{
    std::string hex;
    while (!file.digest->WaitFor(kWaitSlice, hex)) {
        if (m_halt)
            throw Halted{};
        WhileWaiting();
    }
    return hex;
}

const char* SearchPipeline::CreatedUtf8(const platform::FileFacts& facts)
{
    if (!facts.hasCreated)
        return "...";
    CreatedText& slot = m_createdTexts[static_cast<std::uint64_t>(facts.created) % m_createdTexts.size()];
    if (!slot.made || slot.seconds != facts.created) {
        slot.text = platform::FormatCreated(facts.created).utf8_str().data();
        slot.seconds = facts.created;
        slot.made = true;
    }
    return slot.text.c_str();
}

const char* SearchPipeline::PathUtf8(const FoundFile& file)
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

void SearchPipeline::Insert(const char* hash, int group, const Row& row, std::uint64_t sequence)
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

void SearchPipeline::WriteRows()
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
    const bool inserted = m_store->InsertRows(rows, count, first);
    m_storeWatch.Pause();
    if (!inserted)
        throw StoreFailure{m_store->LastError()};
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t sequence = m_waitingRows[i].sequence;
        if (m_rows.size() <= sequence)
            m_rows.resize(sequence + 1, wxLongLong(-1));
        m_rows[sequence] = first + static_cast<long>(i);
    }
}

namespace {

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

void SearchPipeline::Record(FoundFile& file)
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
        const bool updated = m_store->SetGroupOfRow(m_rows[file.firstSequence], group, wxString::FromAscii(hash.c_str()));
        m_storeWatch.Pause();
        if (!updated)
            throw StoreFailure{m_store->LastError()};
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

void SearchPipeline::RecordByDigest(FoundFile& file, const Row& row)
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
    const int group = m_store->FindGroup(digest);
    m_storeWatch.Pause();
    if (group == -2)
        throw StoreFailure{m_store->LastError()};
    if (group == -1) {
        Insert(hex.c_str(), 0, row, file.sequence);
        m_firstWithDigest[hex] = IdentityOf(file);
        return;
    }
    if (group == 0) {
        Insert(hex.c_str(), 0, row, file.sequence);
        WriteRows();
        m_storeWatch.Resume();
        const int made = m_store->MakeGroup(digest);
        m_storeWatch.Pause();
        if (made == -1)
            throw StoreFailure{m_store->LastError()};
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
