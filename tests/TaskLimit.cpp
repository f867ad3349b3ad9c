/*
 * Moves the test process into a pids cgroup of its own and sets its task limit through the group's
 * control files.
 */
#include "TaskLimit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

TaskLimit::TaskLimit() : m_group("/sys/fs/cgroup/pids/samefold-test-" + std::to_string(getpid()))
{
    if (mkdir(m_group.c_str(), 0755) != 0)
        return;
    m_made = Write("/cgroup.procs", std::to_string(getpid()));
    if (!m_made)
        rmdir(m_group.c_str());
}

TaskLimit::~TaskLimit()
{
    if (!m_made)
        return;
    Write("/pids.max", "max");
    // A group that still holds a process cannot be removed, so the process leaves first.
    std::ofstream("/sys/fs/cgroup/pids/cgroup.procs") << getpid() << std::flush;
    rmdir(m_group.c_str());
}

bool TaskLimit::AllowMore(int more)
{
    std::ifstream current(m_group + "/pids.current");
    int running = 0;
    // The limit is a total: 3 running and 2 more write 5.
    return current >> running && Write("/pids.max", std::to_string(running + more));
}

void TaskLimit::Lift()
{
    Write("/pids.max", "max");
}

bool TaskLimit::Write(const std::string& file, const std::string& text)
{
    std::ofstream out(m_group + file);
    // Flushed so that a write the kernel refuses shows in the stream's state below.
    out << text << std::flush;
    return static_cast<bool>(out);
}
