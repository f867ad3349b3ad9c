// What a search has cost so far, and what it could not look at. Written by
// the search's threads, read by anyone.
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

struct SearchCounters {
    // Bytes read from files.
    std::atomic<std::uint64_t> bytesRead{0};
    // Bytes given to MD5.
    std::atomic<std::uint64_t> md5Bytes{0};
    UnseenFiles unseen;
};
