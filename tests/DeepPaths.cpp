/*
 * Goes down one folder at a time, holding only the current folder's descriptor and passing one
 * name per step. MakeDeepFolder joins the names into a path, which WriteDeep takes apart again
 * from the root.
 */
#include "DeepPaths.h"

#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

wxString MakeDeepFolder(const wxString& top, int depth)
{
    std::string path = platform::PathBytes(top);
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < depth && fd >= 0; ++level) {
        // Level 0's name has 198 bytes, within Linux's usual 255; 21 levels add 4190 with their
        // slashes, past PATH_MAX's 4096.
        const std::string name = "level " + std::to_string(level) + " " + std::string(190, 'x');
        // A folder already there will do: openat decides, and its -1 ends the loop.
        mkdirat(fd, name.c_str(), 0755);
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        path += "/" + name;
    }
    if (fd < 0)
        return wxString();
    close(fd);
    return wxString::FromUTF8(path.c_str());
}

bool WriteDeep(const wxString& folder, const std::string& name, const std::string& content)
{
    const std::string path = platform::PathBytes(folder);
    int fd = open("/", O_RDONLY | O_DIRECTORY);
    // Skips the leading slash, so the path must be absolute: "/a/bc" gives "a", then "bc".
    std::size_t start = 1;
    while (fd >= 0 && start < path.size()) {
        const std::size_t end = path.find('/', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        start = end == std::string::npos ? path.size() : end + 1;
    }
    if (fd < 0)
        return false;
    const int file = openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    close(fd);
    if (file < 0)
        return false;
    // A short write counts as failure.
    const bool written = write(file, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    close(file);
    return written;
}
