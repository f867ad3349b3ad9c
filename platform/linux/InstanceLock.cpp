#include "platform/InstanceLock.h"

#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool InstanceLock::Acquire(const wxString& directory)
{
    // The lock file sits beside the database. When the folder is not writable
    // the lock cannot be made, but then neither can the database, and opening
    // it reports that to the user.
    if (m_fd >= 0 && m_directory == directory)
        return true;
    if (m_fd >= 0)
        close(m_fd);
    m_directory = directory;
    const std::string path = PathBytes(directory + "/.samefold.lock");
    m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0)
        m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return true;
    if (flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    close(m_fd);
    m_fd = -1;
    return errno != EWOULDBLOCK;
}

}  // namespace platform
