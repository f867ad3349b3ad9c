#include "search/WorkerSamefold.h"

#include "platform/Platform.h"
#include "search/FileDigest.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <thread>

namespace {

// Longest time the rows of a search stay in one uncommitted batch.
constexpr long kBatchMilliseconds = 200;

// Runs its function when the thread that owns it ends: after the toolkit's
// own code for a detached thread (which deletes the worker and then still
// runs) has returned, so that a process ending on this signal never ends
// under that code.
struct AtThreadEnd {
    std::function<void()> run;
    ~AtThreadEnd()
    {
        if (run)
            run();
    }
};
thread_local AtThreadEnd t_atThreadEnd;

wxString SizeText(std::uint64_t size)
{
    return wxString::FromAscii(std::to_string(size).c_str());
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
      m_scanner(roots, mode, m_keepGoing, m_halt, m_queue)
{
    m_store->ClearFiles();
    m_keepGoing = true;
}

WorkerSamefold::~WorkerSamefold()
{
    // A worker whose thread never ran signals here instead.
    if (m_ended)
        m_ended();
}

void WorkerSamefold::PauseSearch()
{
    Pause();
}

void WorkerSamefold::ResumeSearch()
{
    Resume();
}

bool WorkerSamefold::IsSearchPaused() const
{
    return const_cast<WorkerSamefold*>(this)->IsPaused();
}

void WorkerSamefold::RequestStop()
{
    m_keepGoing = false;
    if (IsPaused())
        Resume();
}

void WorkerSamefold::Abandon()
{
    m_abandoned = true;
    m_keepGoing = false;
    m_halt = true;
    m_queue.Close();
    if (IsPaused())
        Resume();
}

wxString WorkerSamefold::FindOtherMember(const wxString& path, int group)
{
    return m_store->FindOtherMember(path, group);
}

wxThread::ExitCode WorkerSamefold::Entry()
{
    t_atThreadEnd.run = std::move(m_ended);
    m_ended = EndFunction();
    // The scanner reads and fingerprints on a thread of its own while this
    // one records, in the order the walk found the files.
    m_buffer.resize(kDigestBufferSize);
    std::thread scanner([this] { m_scanner.Run(); });
    try {
        ScannedFile file;
        while (m_queue.Pop(file)) {
            // Entering a folder is where a stop request is seen: the files of
            // the folder in hand are still recorded, no later ones.
            if (file.folder != m_folder) {
                if (!m_keepGoing)
                    break;
                m_folder = file.folder;
            }
            if (ShouldQuit())
                break;
            Record(file);
        }
    } catch (const wxSQLite3Exception& e) {
        wxLogError(_("The search ended early: %s"), e.GetMessage());
    }
    m_halt = true;
    m_queue.Close();
    scanner.join();
    return 0;
}

void WorkerSamefold::OnExit()
{
    m_store->EndBatch();
    m_bridge->SearchFinished();
    SearchReport report;
    std::optional<wxString>& text = report.result;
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
        m_report(report);
}

bool WorkerSamefold::ShouldQuit()
{
    // The one point where a pause takes hold: between files, with no
    // statement or result set open, and no batch of writes left open when
    // the thread is about to be held.
    if (m_store->InBatch() && (IsPaused() || m_batchWatch.Time() >= kBatchMilliseconds))
        m_store->EndBatch();
    if (!m_store->InBatch()) {
        m_store->BeginBatch();
        m_batchWatch.Start();
    }
    if (TestDestroy())
        Abandon();
    return m_abandoned;
}

void WorkerSamefold::Record(ScannedFile& file)
{
    for (auto& [sequence, pending] : file.earlier) {
        const wxString digest = pending->Finish(m_buffer, m_halt, m_scanner.BytesReadCounter());
        pending.reset();
        if (m_halt)
            return;
        if (sequence < m_rows.size() && m_rows[sequence] >= 0 && !digest.empty())
            m_store->SetHash(m_rows[sequence], digest);
    }
    const wxString size = SizeText(file.size);
    const wxString created = file.hasCreated ? platform::FormatCreated(file.created) : wxString("...");
    if (file.pending) {
        file.digest = file.pending->Finish(m_buffer, m_halt, m_scanner.BytesReadCounter());
        file.pending.reset();
        if (m_halt)
            return;
    }
    const wxString& directory = *file.directory;
    const wxString path = platform::JoinPath(directory, file.name);
    m_bridge->ShowScanning(path);
    const wxLongLong row = file.decide ? Decide(file.digest, directory, file.name, path, created, size)
                                       : Insert(wxString(), path, 0, created, size);
    if (m_rows.size() <= file.sequence)
        m_rows.resize(file.sequence + 1, wxLongLong(-1));
    m_rows[file.sequence] = row;
}

wxLongLong WorkerSamefold::Insert(const wxString& hash, const wxString& path, int group, const wxString& created,
                                  const wxString& size)
{
    if (!m_store->InsertPath(hash, path, group, created, size))
        return -1;
    return m_store->LastInsertId();
}

wxLongLong WorkerSamefold::Decide(const wxString& digest, const wxString& directory, const wxString& name,
                                  const wxString& path, const wxString& created, const wxString& size)
{
    // A file whose content could not be read has no fingerprint to share:
    // it is recorded, but never grouped with other unreadable files.
    if (digest.empty())
        return Insert(digest, path, 0, created, size);

    const int group = m_store->FindGroup(digest);
    if (group == -2)
        return -1;
    if (group == -1)
        return Insert(digest, path, 0, created, size);
    if (group == 0) {
        const wxLongLong row = Insert(digest, path, 0, created, size);
        const int made = m_store->MakeGroup(digest);
        if (made != -1)
            m_bridge->AddNewGroup(directory, name, made);
        return row;
    }
    // The group call follows whether or not the insert worked.
    const wxLongLong row = Insert(digest, path, group, created, size);
    m_bridge->AddToGroup(directory, name, group);
    return row;
}
