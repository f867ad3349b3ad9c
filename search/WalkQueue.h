// The files of a search in walk order, passed along three threads:
//   - the walker pushes each file as soon as it has looked at it;
//   - the classifier takes them in the same order and writes each verdict;
//   - the recorder takes them from the front once their verdict is written.
// A file is handed to the recorder before its verdict, so that the recorder
// can name a file in the status bar before the classifier reads a large
// file's bytes.
#pragma once

#include "search/FoundFile.h"
#include "search/SearchCounters.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

class WalkQueue {
public:
    // Counts the files pushed, and the end of the walk, into `counters`,
    // which must outlive the queue.
    explicit WalkQueue(SearchCounters& counters) : m_counters(counters) {}

    // Walker. The file stays where it is, for the classifier to write its
    // verdict into, until the recorder pops it after MarkReady. Waits while
    // the queue is full; null once the queue is closed.
    FoundFile* Push(FoundFile&& file);
    // Walker: no more files will come.
    void Finish();
    // Before the walk: at most `most` listed folders are held open at once.
    void LimitOpenFolders(int most);
    // Walker, before it opens a folder: waits while too many listed folders
    // are still held open by files without a verdict; false once closed.
    bool WaitForFolderRoom();
    // Walker, when the system had no room for one more open folder: waits
    // until a folder held open closes. False when none is held (waiting
    // would not help) or the queue is closed.
    bool WaitForAFolderToClose();
    // Walker: `folder`, counted among the open folders until the last copy
    // of the returned pointer goes.
    std::shared_ptr<const platform::Folder> Counted(std::shared_ptr<const platform::Folder> folder);

    // Classifier: up to `most` files without a verdict, in walk order from
    // the first, once there is one; they stay in place until their
    // MarkReady. 0 when every file has its verdict and the walk is over, or
    // when the queue is closed.
    std::size_t WaitUnclassified(FoundFile** files, std::size_t most);
    // Classifier, in walk order: the verdict of `file` is written.
    // `urgent` when the recorder is known to wait for this very file.
    void MarkReady(FoundFile* file, bool urgent);
    // Classifier: waits until the recorder has announced `sequence` (made its
    // ShowScanning call); false when the queue was closed first.
    bool WaitAnnounced(std::uint64_t sequence);

    // Recorder: the files at the front whose verdict is written, up to
    // `most`, into `files`; or, when the classifier waits for the first file
    // to be announced, that file alone, with `announce` set. 0 when `limit`
    // passed first or the queue is over (then `over` is set: finished and
    // empty, or closed). The files stay in place until PopFront.
    std::size_t WaitFront(std::chrono::milliseconds limit, FoundFile** files, std::size_t most, bool& announce,
                          bool& over);
    void Announce(std::uint64_t sequence);
    // Recorder: true once the first file is ready; false after `limit` or
    // when the queue is closed.
    bool WaitFrontReady(std::chrono::milliseconds limit);
    // Recorder: the first `count` files, all ready, are done with.
    void PopFront(std::size_t count);

    // Any thread: every side stops waiting and gives up.
    void Close();
    bool Closed() const;

private:
    static constexpr std::size_t kCapacity = 4096;
    // Folders stay open only while files found in them wait for a verdict;
    // far below the usual limit of 1024 open files per process, and lowered
    // where the process may open fewer.
    static constexpr int kMaxOpenFolders = 256;
    int m_maxOpenFolders = kMaxOpenFolders;
    // A thread switch per file would cost more than the file: a waiting
    // thread is woken when a batch has gathered, when another side needs it,
    // or looks again after a short while on its own.
    static constexpr std::size_t kWakeBatch = 256;
    static constexpr std::size_t kClassifyBatch = 32;

    void ReleaseFolder();

    SearchCounters& m_counters;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<FoundFile> m_files;
    // Files at the front whose verdict is written; they are always a prefix.
    std::size_t m_ready = 0;
    bool m_consumerWaiting = false;
    bool m_classifierWaiting = false;
    bool m_producerWaitingForSpace = false;
    bool m_walkerWaitingForFolders = false;
    int m_openFolders = 0;
    // Sequence + 1 of the file the classifier waits to see announced; 0: none.
    std::uint64_t m_producerWaitingFor = 0;
    // Sequence + 1 of the last file announced; 0: none.
    std::uint64_t m_announced = 0;
    bool m_finished = false;
    bool m_closed = false;
};
