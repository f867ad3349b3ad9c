#include "search/WorkerSamefold.h"

#include "platform/Threads.h"
#include "search/SearchPipeline.h"

WorkerSamefold::WorkerSamefold(Bridge* bridge, const wxArrayString& roots, wxSQLite3Database* database,
                               ReportFunction report, EndFunction ended, const SearchOptions& options)
    : wxThread(wxTHREAD_DETACHED),
      m_pipeline(new SearchPipeline(bridge, roots, database, options)),
      m_report(std::move(report)),
      m_ended(std::move(ended))
{
}

WorkerSamefold::~WorkerSamefold()
{
    // A worker whose thread never ran signals here instead.
    if (m_ended)
        m_ended();
}

void WorkerSamefold::PauseSearch()
{
    m_pipeline->PauseSearch();
}

void WorkerSamefold::ResumeSearch()
{
    m_pipeline->ResumeSearch();
}

bool WorkerSamefold::IsSearchPaused() const
{
    return m_pipeline->IsSearchPaused();
}

void WorkerSamefold::RequestStop()
{
    m_pipeline->RequestStop();
}

void WorkerSamefold::Abandon()
{
    m_pipeline->Abandon();
}

wxString WorkerSamefold::FindOtherMember(const wxString& path, int group)
{
    return m_pipeline->FindOtherMember(path, group);
}

SearchProgress WorkerSamefold::Progress() const
{
    return m_pipeline->Counters().Progress();
}

std::uint64_t WorkerSamefold::BytesRead() const
{
    return m_pipeline->Counters().bytesRead;
}

std::uint64_t WorkerSamefold::Md5Bytes() const
{
    return m_pipeline->Counters().md5Bytes;
}

double WorkerSamefold::StoreSeconds() const
{
    return m_pipeline->StoreSeconds();
}

wxThread::ExitCode WorkerSamefold::Entry()
{
    // Signalled once the toolkit's own code for a detached thread (which
    // deletes this object and then still runs) has returned, so that a
    // process ending on this signal never ends under that code.
    platform::RunAtThreadEnd(std::move(m_ended));
    m_ended = EndFunction();
    m_pipeline->Run();
    return 0;
}

void WorkerSamefold::OnExit()
{
    const SearchEnd end = m_pipeline->Finish();
    if (m_report)
        m_report(end);
}
