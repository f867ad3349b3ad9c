// The MD5 of one class of identical files, filled in once by whichever thread
// computes it and waited for by the recorder.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

class DigestSlot {
public:
    // Any thread, once: the 32-character text.
    void Fill(std::string hex)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hex = std::move(hex);
        m_ready = true;
        m_changed.notify_all();
    }
    // True with the text once it is there; false when `limit` passed first.
    bool WaitFor(std::chrono::milliseconds limit, std::string& hex)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_for(lock, limit, [this] { return m_ready; }))
            return false;
        hex = m_hex;
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ready = false;
    std::string m_hex;
};
