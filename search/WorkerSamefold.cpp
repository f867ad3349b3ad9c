#include "search/WorkerSamefold.h"

#include "platform/Paths.h"
#include "platform/Threads.h"
#include "platform/TimeText.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <exception>
#include <thread>

namespace {

// Longest time the rows of a search stay in one uncommitted batch.
constexpr long kBatchMilliseconds = 200;
// How long the recorder waits for the other threads before it looks at the
// pause gate and the halt flag again.
constexpr std::chrono::milliseconds kWaitSlice(20);

wxString SizeText(std::uint64_t size)
{
    return wxString::FromAscii(std::to_string(size).c_str());
}

// Runs a thread body so that no exception leaves it: a thread of the search
// that fails halts the search with a logged message instead of ending the
// process.
template <class Body>
void Guarded(const char* what, const std::function<void()>& onFailure, Body body)
{
    try {
        body();
    } catch (const std::exception& e) {
        wxLogError(_("The search ended early: %s failed: %s"), what, e.what());
        onFailure();
    } catch (...) {
        wxLogError(_("The search ended early: %s failed."), what);
        onFailure();
    }
}

}  // namespace

WorkerSamefold::WorkerSamefold(Bridge* bridge, const wxArrayString& roots, wxSQLite3Database* database,
                               ReportFunction report, EndFunction ended, DigestMode mode)
    : wxThread(wxTHREAD_DETACHED),
      m_roots(roots),
      m_database(database),
      m_bridge(bridge),
      m_report(std::move(report)),
      m_ended(std::move(ended)),
      m_store(new DuplicateStore(database)),
      m_hasher(m_gate, m_counters),
      m_scanner(roots, m_keepGoing, m_halt, m_gate, m_queue),
      m_classifier(m_gate, m_counters, m_hasher, m_queue, m_keepGoing, m_halt),
      m_mode(mode)
{
    m_store->ClearFiles();
    m_keepGoing = true;
    m_storeWatch.Pause();
}

WorkerSamefold::~WorkerSamefold()
{
    // A worker whose thread never ran signals here instead.
    if (m_ended)
        m_ended();
}

void WorkerSamefold::PauseSearch()
{
    m_gate.Pause();
}

void WorkerSamefold::ResumeSearch()
{
    m_gate.Resume();
}

bool WorkerSamefold::IsSearchPaused() const
{
    return m_gate.IsPaused();
}

void WorkerSamefold::RequestStop()
{
    m_keepGoing = false;
    m_gate.Release();
}

void WorkerSamefold::Abandon()
{
    m_abandoned = true;
    m_keepGoing = false;
    m_gate.Release();
    Halt();
}

void WorkerSamefold::Halt()
{
    m_halt = true;
    m_queue.Close();
    m_hasher.Close();
}

wxString WorkerSamefold::FindOtherMember(const wxString& path, int group)
{
    return m_store->FindOtherMember(path, group);
}

wxThread::ExitCode WorkerSamefold::Entry()
{
    // Signalled once the toolkit's own code for a detached thread (which
    // deletes this object and then still runs) has returned, so that a
    // process ending on this signal never ends under that code.
    platform::RunAtThreadEnd(std::move(m_ended));
    m_ended = EndFunction();
    auto halt = [this] { Halt(); };
    platform::YieldToTheWindow();
    // Both helper threads are joined on every path out of here, whatever
    // went wrong.
    auto start = [halt](const char* what, std::function<void()> body) {
        return std::thread([what, halt, body] {
            platform::YieldToTheWindow();
            Guarded(what, halt, body);
        });
    };
    std::thread hasher = start("hashing", [this] { m_hasher.Run(); });
    std::thread classifier = start("reading", [this] { m_classifier.Run(m_mode); });
    std::thread scanner = start("walking", [this] { m_scanner.Run(); });
    try {
        RecordAll();
    } catch (const Halted&) {
        // Abandoned, or a helper thread failed and logged why.
    } catch (const StoreFailure& failure) {
        m_storeFailure = failure.message;
        wxLogError(_("The search ended early because the store could not be written: %s"), failure.message);
    } catch (const wxSQLite3Exception& e) {
        wxLogError(_("The search ended early: %s"), e.GetMessage());
    } catch (const std::exception& e) {
        wxLogError(_("The search ended early: %s"), e.what());
    } catch (...) {
        wxLogError(_("The search ended early."));
    }
    Halt();
    scanner.join();
    classifier.join();
    hasher.join();
    return 0;
}

void WorkerSamefold::OnExit()
{
    SearchReport report;
    Guarded("the end of the search", [] {}, [&] {
        if (m_storeFailure.empty() && !m_store->EndBatch()) {
            m_storeFailure = m_store->LastError();
            wxLogError(_("The search ended early because the store could not be written: %s"), m_storeFailure);
        }
        report.storeFailure = m_storeFailure;
        m_bridge->SearchFinished();
        if (!m_abandoned) {
            try {
                const int grouped = m_store->CountGroupedFiles();
                const int groups = m_store->CountGroups();
                report.result = wxString::Format("Search of duplicate files is over.\nFiles with duplicate: %d\n"
                                                  "Count of copies all files: %d",
                                                  groups, grouped);
            } catch (const wxSQLite3Exception& e) {
                wxLogError(_("The search could not be counted: %s"), e.GetMessage());
            }
        }
    });
    // The report may wait for the user; the statements go first so that the
    // connection is free of this thread once the report returns.
    m_store.reset();
    if (m_report)
        m_report(report);
}

void WorkerSamefold::RecordAll()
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
            Record(file, path);
        }
        m_queue.PopFront(count);
    }
}

void WorkerSamefold::AtSafePoint()
{
    // Between two files, with no statement or result set open. The batch is
    // committed before the thread is held, and the next one begun only after.
    if (m_store->InBatch() && (m_gate.IsPaused() || m_batchWatch.Time() >= kBatchMilliseconds)) {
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

void WorkerSamefold::WhileWaiting()
{
    // The other threads may be held at the gate: the batch is not left open
    // meanwhile.
    if (m_gate.IsPaused() && m_store->InBatch() && !m_store->EndBatch())
        throw StoreFailure{m_store->LastError()};
}

std::string WorkerSamefold::WaitForDigest(FoundFile& file)
{
    std::string hex;
    while (!file.digest->WaitFor(kWaitSlice, hex)) {
        if (m_halt)
            throw Halted{};
        WhileWaiting();
    }
    return hex;
}

const wxString& WorkerSamefold::CreatedText(std::int64_t seconds)
{
    // Files made together share their second; the text is made once for them.
    if (!m_hasLastCreated || seconds != m_lastCreated) {
        m_lastCreatedText = platform::FormatCreated(seconds);
        m_lastCreated = seconds;
        m_hasLastCreated = true;
    }
    return m_lastCreatedText;
}

wxLongLong WorkerSamefold::Insert(const wxString& hash, const wxString& path, int group, const wxString& created,
                                  const wxString& size)
{
    m_storeWatch.Resume();
    const bool inserted = m_store->InsertPath(hash, path, group, created, size);
    const wxLongLong row = inserted ? m_store->LastInsertId() : wxLongLong(-1);
    m_storeWatch.Pause();
    if (!inserted)
        throw StoreFailure{m_store->LastError()};
    return row;
}

void WorkerSamefold::Record(FoundFile& file, const wxString& path)
{
    const wxString size = SizeText(file.facts.size);
    const wxString created = file.facts.hasCreated ? CreatedText(file.facts.created) : wxString("...");
    const wxString& directory = *file.directory;
    if (m_rows.size() <= file.sequence)
        m_rows.resize(file.sequence + 1, wxLongLong(-1));

    switch (file.content) {
    case FoundFile::Content::Alone:
        m_rows[file.sequence] = Insert(wxString(), path, 0, created, size);
        break;
    case FoundFile::Content::SecondCopy: {
        const wxString hash = wxString::FromAscii(WaitForDigest(file).c_str());
        // Numbers come from this search alone: a number once shown is never
        // handed out again, whatever the store holds.
        const int group = ++m_lastGroup;
        m_groups[file.contentClass] = group;
        m_rows[file.sequence] = Insert(hash, path, group, created, size);
        m_storeWatch.Resume();
        const bool updated = m_store->SetGroupOfRow(m_rows[file.firstSequence], group, hash);
        m_storeWatch.Pause();
        if (!updated)
            throw StoreFailure{m_store->LastError()};
        m_bridge->AddNewGroup(directory, file.name, group);
        break;
    }
    case FoundFile::Content::LaterCopy: {
        const wxString hash = wxString::FromAscii(WaitForDigest(file).c_str());
        const int group = m_groups[file.contentClass];
        m_rows[file.sequence] = Insert(hash, path, group, created, size);
        m_bridge->AddToGroup(directory, file.name, group);
        break;
    }
    case FoundFile::Content::Digested:
        RecordByDigest(file, path, created, size);
        break;
    }
}

void WorkerSamefold::RecordByDigest(FoundFile& file, const wxString& path, const wxString& created,
                                    const wxString& size)
{
    // The reference algorithm: every file's digest, looked up in the store.
    const wxString digest = wxString::FromAscii(WaitForDigest(file).c_str());
    const wxString& directory = *file.directory;
    // A file whose content could not be read has no fingerprint to share:
    // it is recorded, but never grouped with other unreadable files.
    if (digest.empty()) {
        Insert(digest, path, 0, created, size);
        return;
    }
    m_storeWatch.Resume();
    const int group = m_store->FindGroup(digest);
    m_storeWatch.Pause();
    if (group == -2)
        return;
    if (group == -1) {
        Insert(digest, path, 0, created, size);
        return;
    }
    if (group == 0) {
        Insert(digest, path, 0, created, size);
        m_storeWatch.Resume();
        const int made = m_store->MakeGroup(digest);
        m_storeWatch.Pause();
        if (made == -1)
            throw StoreFailure{m_store->LastError()};
        m_bridge->AddNewGroup(directory, file.name, made);
        return;
    }
    Insert(digest, path, group, created, size);
    m_bridge->AddToGroup(directory, file.name, group);
}
