// The half of a search that touches only the file system: it walks the roots,
// opens each file and reads what must be read, and hands each file on, in
// walk order, to the half that records it (WorkerSamefold). The two halves run
// on two threads, so reading and fingerprinting overlap with the store.
#pragma once

#include "platform/Platform.h"
#include "search/PauseGate.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>


// OnDemand fingerprints a file only once another file could share its
// content; Plain fingerprints every file. Both give the same rows, groups and
// calls; Plain is kept as the reference the other is measured against.
enum class DigestMode { OnDemand, Plain };

// A file whose digest is still to be completed: it is open after `head`, the
// bytes already read of it, or it is still to be opened at `path`.
struct PendingDigest {
    platform::OpenFile file;
    std::string head;
    std::string path;
    // Reads the rest and gives the digest; empty on a read error or when
    // `halt` is set. `buffer` must hold kDigestBufferSize bytes.
    wxString Finish(std::vector<unsigned char>& buffer, const std::atomic<bool>& halt, PauseGate& gate,
                    std::atomic<std::uint64_t>& bytesRead);
};

// One file found by the walk, with what the recorder needs to know of it.
struct ScannedFile {
    // Position in the walk, from 0; earlier files are named by it.
    std::uint64_t sequence = 0;
    // Which entry into a folder this file was found after, counted from 1.
    // The recorder reads the stop request where this changes, so a stop
    // takes effect where the user sees the search, not where the scanner
    // has got to ahead of it.
    std::uint64_t folder = 0;
    // Shared by every file of one folder rather than copied per file.
    std::shared_ptr<const wxString> directory;
    wxString name;
    std::uint64_t size = 0;
    bool hasCreated = false;
    std::int64_t created = 0;
    // False: no earlier file can share the content, so it is recorded
    // without a digest and without a lookup.
    bool decide = false;
    // When `decide`: the digest, to be completed from `pending` when that is
    // set, or empty when the content could not be read.
    wxString digest;
    std::unique_ptr<PendingDigest> pending;
    // Earlier files whose digests are needed only now, to be completed and
    // stored before this file is decided.
    std::vector<std::pair<std::uint64_t, std::unique_ptr<PendingDigest>>> earlier;
};

// A bounded hand-over from the scanner thread to the recorder thread.
class ScanQueue {
public:
    // Producer: false once the consumer has closed the queue.
    bool Push(ScannedFile&& file);
    // Producer: no more files will come.
    void Finish();
    // Consumer: false when the queue is finished and empty, or closed.
    bool Pop(ScannedFile& file);
    // Either side or another thread: both ends stop waiting and give up.
    void Close();

private:
    static constexpr std::size_t kCapacity = 2048;
    // Files handed over open; kept well below the process's limit of
    // open files.
    static constexpr std::size_t kMaxOpen = 64;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<ScannedFile> m_files;
    std::size_t m_open = 0;
    // A thread switch per file would cost more than the file: the consumer
    // is woken when a batch has gathered, and otherwise looks again after a
    // short while on its own.
    static constexpr std::size_t kWakeBatch = 256;
    bool m_producerWaiting = false;
    bool m_consumerWaiting = false;
    bool m_finished = false;
    bool m_closed = false;
};

class FileScanner {
public:
    // `keepGoing` is read on entering each directory; `halt` at every file
    // and piece read. Neither is owned.
    FileScanner(const wxArrayString& roots, DigestMode mode, const std::atomic<bool>& keepGoing,
                const std::atomic<bool>& halt, PauseGate& gate, ScanQueue& out);
    ~FileScanner();

    // Scanner thread: walks every root, then finishes the queue.
    void Run();
    std::uint64_t BytesRead() const { return m_bytesRead; }
    // Shared with the recorder, which completes digests too.
    std::atomic<std::uint64_t>& BytesReadCounter() { return m_bytesRead; }

private:
    struct Candidate;
    struct PartRead;
    struct Directory {
        std::string bytes;
        std::shared_ptr<const wxString> text;
    };

    void ScanDirectory(const wxString& root);
    bool ListAndHandleFiles(const Directory& directory, std::uint64_t device, std::vector<platform::DirEntry>& subdirs);
    bool Halted() const { return m_halt; }
    void HandleFile(const Directory& directory, std::uint32_t directoryIndex, const platform::DirListing& listing,
                    platform::DirEntry& entry);
    void DecideOnDemand(platform::OpenFile& file, std::uint32_t directoryIndex, const std::string& name,
                        ScannedFile& scanned);
    // Reads a file's start into `head`; false on a read error.
    bool ReadHead(platform::OpenFile& file, std::string& head);
    std::string PathOf(const Candidate& candidate) const;
    bool PrefixOf(Candidate& candidate, PartRead& partRead);
    std::unique_ptr<PendingDigest> DigestOf(const Candidate& candidate, PartRead& partRead);

    wxArrayString m_roots;
    DigestMode m_mode;
    const std::atomic<bool>& m_keepGoing;
    const std::atomic<bool>& m_halt;
    PauseGate& m_gate;
    ScanQueue& m_out;
    std::uint64_t m_nextSequence = 0;
    std::uint64_t m_folder = 0;
    std::atomic<std::uint64_t> m_bytesRead{0};
    // Every directory walked, so that earlier files are kept as a folder
    // number and a short name rather than a whole path each.
    std::vector<std::string> m_directories;
    // Files already seen in this search: a file reached again through a hard
    // link or another mount is not recorded twice.
    std::unordered_set<platform::FileId, platform::FileIdHash> m_seen;
    std::unordered_map<std::uint64_t, std::vector<Candidate>> m_bySize;
};
