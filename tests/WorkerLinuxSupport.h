// What the Linux worker tests share: random contents, a log that collects
// what the search logs, and waiting for a condition rather than for a time.
#pragma once

#include "SearchTestSupport.h"
#include "WorkerCases.h"

#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Random bytes that no other call gives.
inline std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Collects what the search logs, from any thread, while it is in place.
class CollectingLog : public wxLog {
public:
    CollectingLog() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~CollectingLog() override { wxLog::SetActiveTarget(m_previous); }
    // Messages logged so far that contain `text`.
    int Count(const wxString& text)
    {
        // Messages of other threads reach the target when the main thread flushes.
        wxLog::FlushActive();
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(std::count_if(m_messages.begin(), m_messages.end(),
                                              [&](const wxString& m) { return m.Contains(text); }));
    }

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& message) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(message);
    }

private:
    wxLog* m_previous;
    std::mutex m_mutex;
    std::vector<wxString> m_messages;
};

// True once `condition` holds; false if it still does not after a deadline
// far beyond what a loaded machine needs.
template <class Condition>
bool WaitUntil(Condition condition, int milliseconds = 30000)
{
    for (int waited = 0; waited < milliseconds; waited += 2) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

// True once `sample` has given one value for `quiet`: what it measures has
// stopped moving (a paused search whose last piece in flight has landed).
// False if it still moves after a deadline far beyond what a loaded machine
// needs.
template <class Sample>
bool WaitUntilStill(Sample sample, std::chrono::milliseconds quiet = std::chrono::milliseconds(200),
                    int milliseconds = 30000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    auto last = sample();
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto now = sample();
        if (!(now == last)) {
            last = now;
            since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - since >= quiet) {
            return true;
        }
    }
    return false;
}
