/*
 * Holds callers of Pass while one mutex-guarded flag is set, until Resume or Release clears it.
 */
#include "search/PauseGate.h"

void PauseGate::Pause()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // After Release, a late Pause must not hold threads again.
    if (!m_released)
        m_paused = true;
}

void PauseGate::Resume()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paused = false;
    m_changed.notify_all();
}

bool PauseGate::IsPaused() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_paused;
}

void PauseGate::Release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_released = true;
    m_paused = false;
    m_changed.notify_all();
}

bool PauseGate::Pass()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_paused)
        return false;
    // Rechecked on waking, since a new Pause may have come first.
    m_changed.wait(lock, [this] { return !m_paused; });
    return true;
}
