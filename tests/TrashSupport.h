// The trash the Linux trash tests share: the home trash in a temporary
// XDG_DATA_HOME (the temporary folder is on the home's file system here),
// and what the tests read of files.
#pragma once

#include "platform/Paths.h"
#include "results/RecordedFile.h"

#include <wx/string.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

inline std::string Bytes(const wxString& path)
{
    return platform::PathBytes(path);
}

// The home trash of every test here: GLib reads XDG_DATA_HOME once, at its
// first use, so it is set before main.
class TrashHome {
public:
    TrashHome()
    {
        char pattern[] = "/tmp/samefold-trash-XXXXXX";
        if (mkdtemp(pattern))
            m_path = pattern;
        setenv("XDG_DATA_HOME", m_path.c_str(), 1);
    }
    ~TrashHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string Trash() const { return m_path + "/Trash"; }

private:
    std::string m_path;
};
inline const TrashHome trashHome;

inline bool Holds(const std::string& path, const std::string& content)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return got == content;
}

inline bool IsThere(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline RemovalResult Trash(const RecordedFile& file, platform::TrashedFile& where)
{
    return ReachedFile(file).MoveToTrash(where);
}
