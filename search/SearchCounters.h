// What a search has cost so far, how far along it is, and what it could not
// look at. Written by the search's threads, read by anyone.
#pragma once

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <mutex>

// Files and folders the search could not look at, so that its end can say
// it may have missed copies, and why, rather than be taken for complete.
class UnseenFiles {
public:
    // Any thread. `why` is a sentence for the user naming the file or folder.
    void Add(const wxString& why)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count++ == 0)
            m_first = wxString(why.wc_str());
    }
    std::uint64_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }
    wxString First() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return wxString(m_first.wc_str());
    }

private:
    mutable std::mutex m_mutex;
    std::uint64_t m_count = 0;
    wxString m_first;
};

// How far along a search is, as one reading of its counters.
struct SearchProgress {
    // Files the walk has handed on, and whether it has listed every folder
    // (or stopped listing: a stop request or a failure ends it too).
    std::uint64_t filesFound = 0;
    bool walkOver = false;
    // Files listed ahead of the walk, and whether every folder was listed
    // (FolderLister). It may count a few files the walk then
    // leaves out (a second name of a file, a file mounted over another).
    std::uint64_t filesListed = 0;
    bool listingOver = false;
    // Files the recorder has written to the store.
    std::uint64_t filesRecorded = 0;
    std::uint64_t bytesRead = 0;
    // The sizes of the files found, and of those recorded; and bytesRead
    // as it was when the last file was recorded.
    std::uint64_t sizeFound = 0;
    std::uint64_t sizeRecorded = 0;
    std::uint64_t readAtRecord = 0;

    // The number of files the search will record, once it is known.
    bool TotalKnown() const { return walkOver || listingOver; }
    std::uint64_t TotalFiles() const
    {
        if (walkOver)
            return filesFound;
        return filesListed > filesFound ? filesListed : filesFound;
    }
    // Files met so far, by the walk or the listing ahead of it.
    std::uint64_t FilesSeen() const { return filesListed > filesFound ? filesListed : filesFound; }
};

struct SearchCounters {
    // Bytes read from files.
    std::atomic<std::uint64_t> bytesRead{0};
    // Bytes given to MD5.
    std::atomic<std::uint64_t> md5Bytes{0};
    // See SearchProgress. Each has one writing thread; relaxed order is
    // enough for figures that are only shown.
    std::atomic<std::uint64_t> filesFound{0};
    std::atomic<bool> walkOver{false};
    std::atomic<std::uint64_t> filesListed{0};
    std::atomic<bool> listingOver{false};
    std::atomic<std::uint64_t> filesRecorded{0};
    std::atomic<std::uint64_t> sizeFound{0};
    std::atomic<std::uint64_t> sizeRecorded{0};
    std::atomic<std::uint64_t> readAtRecord{0};
    UnseenFiles unseen;

    // Any thread.
    SearchProgress Progress() const
    {
        SearchProgress now;
        // The flags first: a total read as over is never smaller than the
        // count read with it.
        now.walkOver = walkOver.load(std::memory_order_acquire);
        now.listingOver = listingOver.load(std::memory_order_acquire);
        now.filesFound = filesFound.load(std::memory_order_relaxed);
        now.filesListed = filesListed.load(std::memory_order_relaxed);
        now.filesRecorded = filesRecorded.load(std::memory_order_relaxed);
        now.bytesRead = bytesRead.load(std::memory_order_relaxed);
        now.sizeFound = sizeFound.load(std::memory_order_relaxed);
        now.sizeRecorded = sizeRecorded.load(std::memory_order_relaxed);
        now.readAtRecord = readAtRecord.load(std::memory_order_relaxed);
        return now;
    }
};
