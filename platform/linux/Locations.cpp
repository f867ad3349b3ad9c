#include "platform/Locations.h"

#include "platform/Paths.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder of this user's own that this user can write into.
bool IsOwnWritableFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           access(path.c_str(), W_OK | X_OK) == 0;
}

// The XDG base directory rules ignore a relative XDG_CACHE_HOME; with no
// HOME either, the password database names the home folder.
std::string CacheHome()
{
    const char* xdg = getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.cache";
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
        return std::string(entry->pw_dir) + "/.cache";
    return std::string();
}

// Makes `path` with mode 0700, and its parent, the cache folder, when that is
// missing; nothing further up is made, so a HOME that does not exist stays so.
// The folder must end up this user's, private and writable; an existing one
// that others can read is narrowed, since the store lists the user's file names.
bool MakePrivateFolder(const std::string& path)
{
    mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    if ((st.st_mode & 07777) != 0700 && chmod(path.c_str(), 0700) != 0)
        return false;
    return access(path.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

wxString ExecutableDirectory()
{
    return wxPathOnly(wxStandardPaths::Get().GetExecutablePath());
}

wxString DataDirectory(const wxString& programDirectory)
{
    const std::string program = PathBytes(programDirectory);
    for (const char* item : {"/toolbarico", "/htfile", "/samefoldlogo.png"}) {
        if (access((program + item).c_str(), F_OK) == 0)
            return programDirectory;
    }
    // The FHS layout: bin/samefold beside share/samefold.
    wxFileName installed = wxFileName::DirName(programDirectory + "/../share/samefold");
    installed.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    const wxString shared = installed.GetPath();
    return IsDirectory(PathBytes(shared)) ? shared : programDirectory;
}

bool StoreDirectory(const wxString& programDirectory, const wxString& dataDirectory, wxString& directory)
{
    // An installed program's folder (/usr/bin) is never used, not even when
    // root runs it. A folder of another user's is not either: two users
    // sharing one store would remove each other's database.
    if (dataDirectory == programDirectory && IsOwnWritableFolder(PathBytes(programDirectory))) {
        directory = programDirectory;
        return true;
    }
    const std::string cache = CacheHome();
    if (cache.empty())
        return false;
    const std::string folder = cache + "/samefold";
    wxString text;
    if (!MakePrivateFolder(folder) || !PathText(folder, text))
        return false;
    directory = text;
    return true;
}

}  // namespace platform
