#include "search/SearchPipeline.h"

#include "platform/OpenFileLimit.h"
#include "platform/Threads.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace {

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
                               const SearchOptions& options)
    : m_roots(roots),
      m_bridge(bridge),
      m_store(new DuplicateStore(database)),
      m_queue(m_counters),
      m_hasher(m_gate, m_counters),
      m_lister(roots, m_keepGoing, m_halt, m_gate, m_counters, Walker::LevelHandles(), options.listAheadBytes),
      m_walker(roots, m_keepGoing, m_halt, m_gate, m_lister, m_queue, m_counters.unseen),
      m_classifier(m_gate, m_counters, m_hasher, m_queue, m_keepGoing, m_halt),
      m_recorder(bridge, *m_store, m_queue, m_gate, m_counters, m_keepGoing, m_abandoned, m_halt),
      m_options(options)
{
    // Each folder held open costs a descriptor, and reading costs a few
    // more; the rest of the program keeps its own.
    const std::size_t openFiles = platform::RaiseOpenFileLimit();
    m_queue.LimitOpenFolders(static_cast<int>(openFiles > 160 ? (openFiles - 128) / 2 : 16));
    // Rows of the last search left in the table would be counted as this
    // one's: the search then does not begin at all.
    m_cleared = m_store->ClearFiles(options.digestMode == DigestMode::Plain);
    if (!m_cleared)
        m_clearFailure = m_store->LastError();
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
        start(SearchEnd::Part::Reading, [this] { m_classifier.Run(m_options.digestMode); });
        start(SearchEnd::Part::Walking, [this] { m_walker.Run(); });
    } catch (const std::system_error& e) {
        Fail(SearchEnd::Cause::NoThread, SearchEnd::Part::None, wxString::FromUTF8(e.what()));
    }
    // Listing ahead spares the walk time and tells the window early how
    // many files there are, but the walker lists the folders itself when it
    // has to: a search that may not have one more thread goes on without it.
    if (!Failed() && m_options.listerThread) {
        try {
            start(SearchEnd::Part::Walking, [this] { m_lister.Run(); });
        } catch (const std::system_error&) {
            wxLogDebug("The search lists its folders as it walks: no thread to list them ahead.");
        }
    }
    if (!Failed()) {
        try {
            m_recorder.Run();
        } catch (const Recorder::Halted&) {
            // Abandoned, or another thread failed and said why.
        } catch (const Recorder::StoreFailure& failure) {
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
                        m_recorder.WriteRows();
                    } catch (const Recorder::StoreFailure& failure) {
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
            // Here, on the worker thread: over a large search the query
            // takes longer than the window may stand still.
            end.groupSizes = m_store->GroupFileSizes();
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
