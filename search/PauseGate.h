// The one place where every thread of a search is held while the user has
// paused it. Threads wait only at their safe points: between files, between
// pieces of a file, never while they hold a statement, a result set or the
// store's open transaction, which the GUI thread may be waiting for.
#pragma once

#include <condition_variable>
#include <mutex>

class PauseGate {
public:
    // GUI thread.
    void Pause();
    void Resume();
    bool IsPaused() const;
    // Any thread: lets every waiting thread through, now and from then on;
    // a stopped or abandoned search must be able to wind down.
    void Release();

    // Search threads, at a safe point: returns at once unless paused. True
    // when the thread waited.
    bool Pass();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_paused = false;
    bool m_released = false;
};
