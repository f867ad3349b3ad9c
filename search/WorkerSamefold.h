// One search, as the window and the tests see it: a detached thread that
// records, in walk order, the files of the chosen roots, numbers the groups
// of copies in the store and reports through a Bridge. SearchPipeline puts
// its parts together and leads its life.
//
// The threads. Five share one search, one class each, and all of them wait
// at one PauseGate between pieces of work:
//   - the lister (FolderLister) lists the folders ahead of the walk, so that
//     the window knows early how many files there are and the walker only
//     looks at files; when it cannot have a thread, the walker lists each
//     folder itself as it comes to it;
//   - the walker (Walker) takes the roots' folders depth-first, every file of
//     a folder before its subfolders, and looks at each file without opening
//     it;
//   - the classifier (ContentClassifier) decides, in walk order, which
//     earlier file holds the same bytes;
//   - the hasher (ClassHasher) computes one MD5 per class of identical files;
//   - the recorder (Recorder) runs on the worker thread itself: it writes the
//     store and makes every Bridge call.
//
// A file's journey. The walker puts it into the WalkQueue as a FoundFile
// (name, folder, size, identity, creation time). The classifier reads it only
// if an earlier file has its size, then only as far as needed: its first
// 4 KiB, then byte for byte against the class's first member; a copy joins
// that class, and the hasher digests the bytes that compared equal when the
// second member joined. The recorder takes the file when its verdict is
// written (for a large file, only after naming it in the status), inserts its
// row, and reports a new group or a new member, so groups, numbers and calls
// come out exactly as a file-by-file search would make them.
#pragma once

#include "platform/FileFacts.h"
#include "search/SearchCounters.h"
#include "search/SearchEnd.h"
#include "search/SearchOptions.h"

#include <wx/arrstr.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <cstdint>
#include <functional>
#include <memory>

class Bridge;
class SearchPipeline;
class wxSQLite3Database;

class WorkerSamefold : public wxThread {
public:
    // Called once on the worker thread after SearchFinished. It returns once
    // the user has closed the box; the thread ends afterwards.
    using ReportFunction = std::function<void(const SearchEnd& end)>;
    // Called on the worker thread as the very last thing the search does,
    // once the toolkit's own code for the thread has run too: the signal
    // that the thread is ending. A worker whose thread never ran calls it
    // from its destructor.
    using EndFunction = std::function<void()>;

    // GUI thread. Empties the store; the caller then runs Create and Run.
    // Neither `bridge` nor `database` is owned; both must outlive the thread.
    WorkerSamefold(Bridge* bridge, const wxArrayString& roots, wxSQLite3Database* database,
                   ReportFunction report = ReportFunction(), EndFunction ended = EndFunction(),
                   const SearchOptions& options = SearchOptions());
    ~WorkerSamefold() override;

    // GUI thread. Within a fraction of a second no thread of the search
    // reads, hashes or writes, until ResumeSearch. RequestStop and Abandon
    // release a paused search so that it can wind down.
    void PauseSearch();
    void ResumeSearch();
    bool IsSearchPaused() const;

    // GUI thread. The walk notices on entering its next directory; the files
    // of the directory it is in are still handled, but no file larger than
    // ContentClassifier::kReadAheadBytes is read any more (such files are
    // recorded without a group), and a read of one in progress ends.
    void RequestStop();
    // GUI thread, when the window goes: the search ends at the next file or
    // piece read, without reporting further.
    void Abandon();

    // Worker thread only, from inside AddNewGroup.
    wxString FindOtherMember(const wxString& path, int group);

    // Any thread: how far along the search is.
    SearchProgress Progress() const;
    // Any thread; for measurements.
    std::uint64_t BytesRead() const;
    std::uint64_t Md5Bytes() const;
    // Worker thread, or after the report: seconds spent in store statements.
    double StoreSeconds() const;

protected:
    ExitCode Entry() override;
    void OnExit() override;

private:
    std::unique_ptr<SearchPipeline> m_pipeline;
    ReportFunction m_report;
    EndFunction m_ended;
};
