// Another local user who may write a folder of the paths being removed, for
// the tests of the removal road on Linux.
#pragma once

#include "platform/Paths.h"

#include <wx/string.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

// Stands in for another local user who may write the folder `work`: swaps
// its folder `sub` for a link to `victim` and back, as fast as it can, until
// the object goes.
class FolderSwapper {
public:
    // `rest`: how long the real folder stays in place between two swaps.
    FolderSwapper(const wxString& sub, const wxString& victim,
                  std::chrono::microseconds rest = std::chrono::microseconds(0))
        : m_sub(platform::PathBytes(sub)), m_real(platform::PathBytes(sub) + ".real"),
          m_victim(platform::PathBytes(victim)), m_rest(rest), m_thread([this] { Run(); })
    {
    }
    ~FolderSwapper()
    {
        m_stop = true;
        m_thread.join();
        // Back as it was.
        if (unlink(m_sub.c_str()) == 0 || errno == ENOENT)
            rename(m_real.c_str(), m_sub.c_str());
    }
    long Swaps() const { return m_swaps; }

private:
    void Run()
    {
        while (!m_stop) {
            if (rename(m_sub.c_str(), m_real.c_str()) != 0)
                continue;
            symlink(m_victim.c_str(), m_sub.c_str());
            ++m_swaps;
            std::this_thread::yield();
            unlink(m_sub.c_str());
            rename(m_real.c_str(), m_sub.c_str());
            if (m_rest.count())
                std::this_thread::sleep_for(m_rest);
        }
    }

    std::string m_sub, m_real, m_victim;
    std::chrono::microseconds m_rest;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_swaps{0};
    std::thread m_thread;
};
