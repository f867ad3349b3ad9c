// A file system of its own, mounted for the test's life at `folder`/mnt: an
// image of `type` on a loop device, or a tmpfs. Needs root and, for an
// image, loop devices, which a container may lack: Mounted() says.
#pragma once

#include "platform/Paths.h"

#include <wx/string.h>

#include <cstdlib>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

class LoopMount {
public:
    LoopMount(const wxString& folder, const char* type) : m_point(platform::PathBytes(folder) + "/mnt")
    {
        const std::string image = platform::PathBytes(folder) + "/image";
        mkdir(m_point.c_str(), 0755);
        if (geteuid() != 0)
            return;
        if (std::string(type) == "tmpfs") {
            m_mounted = mount("none", m_point.c_str(), "tmpfs", 0, nullptr) == 0;
            return;
        }
        const std::string make = std::string("truncate -s 64M '") + image + "' && mkfs." + type + " -q -F '" + image +
                                 "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + m_point + "' 2>/dev/null";
        m_mounted = std::system(make.c_str()) == 0;
    }
    ~LoopMount()
    {
        if (m_mounted)
            umount2(m_point.c_str(), MNT_DETACH);
    }
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;
    bool Mounted() const { return m_mounted; }
    wxString Point() const { return wxString::FromUTF8(m_point.c_str()); }

private:
    std::string m_point;
    bool m_mounted = false;
};
