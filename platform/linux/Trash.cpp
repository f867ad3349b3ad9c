// The freedesktop.org trash through GIO, which knows which trash a file goes
// to (the home trash for the home's file system, $topdir/.Trash/$uid or
// $topdir/.Trash-$uid elsewhere) and writes the trash's record. GIO takes a
// path and resolves it again, folder by folder, following links: so the file
// is checked in the held folder before, and afterwards the held folder and
// the trash are looked at to make sure that what went is the recorded file.
// Putting back acts through the held folder and the trash's own folder only.
#include "platform/Removal.h"

#include "platform/linux/GlibOwners.h"
#include "platform/linux/HeldPlace.h"
#include "platform/linux/Statx.h"

#include <gio/gio.h>
#include <wx/intl.h>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace platform {

namespace {

using FilePtr = ObjectPtr<GFile>;

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

wxString SystemWords(int error)
{
    return wxString::FromUTF8(std::strerror(error));
}

wxString Text(const std::string& bytes)
{
    wxString text = wxString::FromUTF8(bytes.c_str());
    return text.empty() && !bytes.empty() ? wxString(bytes.c_str(), wxConvISO8859_1) : text;
}

std::string Parent(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The folders holding files/ and info/ where GIO may have put a file of
// `device` that was in `folder`: the home trash, then the two kinds a volume
// may have at its top (the top found as GIO finds it, climbing while the
// device stays the same).
std::vector<std::string> TrashFolders(const std::string& folder, std::uint64_t device)
{
    std::vector<std::string> folders{Join(g_get_user_data_dir(), "Trash")};
    std::string top = folder.empty() ? std::string("/") : folder;
    while (top != "/") {
        const std::string parent = Parent(top);
        struct stat st;
        if (stat(parent.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != device)
            break;
        top = parent;
    }
    const std::string uid = std::to_string(static_cast<unsigned long>(geteuid()));
    folders.push_back(Join(top, ".Trash/" + uid));
    folders.push_back(Join(top, ".Trash-" + uid));
    return folders;
}

// The names GIO tries in turn for a file named `base`, the first one whose
// record does not exist yet being taken: "a.tar.gz", "a.2.tar.gz",
// "a.3.tar.gz"...
std::string TrashName(const std::string& base, unsigned n)
{
    if (n == 1)
        return base;
    const std::size_t dot = base.find('.');
    if (dot == std::string::npos)
        return base + "." + std::to_string(n);
    return base.substr(0, dot) + "." + std::to_string(n) + base.substr(dot);
}

bool Exists(int dirFd, const std::string& name)
{
    struct stat st;
    return fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// Reads the trash's record of `name` and gives the path it says the file
// came from, made whole; false when there is no such record or it names no
// path. Relative paths in a volume's trash are relative to the volume's top.
bool RecordedOrigin(const std::string& trashFolder, const std::string& record, std::string& origin)
{
    const Descriptor fd(open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.IsOpen())
        return false;
    // A record is a few lines; anything much larger is no record of GIO's.
    std::string text(65536, '\0');
    const ssize_t got = read(fd.Get(), &text[0], text.size());
    if (got <= 0)
        return false;
    text.resize(static_cast<std::size_t>(got));
    std::size_t line = 0;
    bool inGroup = false;
    while (line < text.size()) {
        std::size_t end = text.find('\n', line);
        if (end == std::string::npos)
            end = text.size();
        const std::string entry = text.substr(line, end - line);
        line = end + 1;
        if (!entry.empty() && entry[0] == '[') {
            inGroup = entry == "[Trash Info]";
            continue;
        }
        if (!inGroup || entry.compare(0, 5, "Path=") != 0)
            continue;
        const TextPtr path(g_uri_unescape_string(entry.c_str() + 5, nullptr));
        if (!path || !*path.get())
            return false;
        if (path.get()[0] == '/') {
            origin = path.get();
            return true;
        }
        // In $topdir/.Trash-$uid or $topdir/.Trash/$uid.
        std::string top = Parent(trashFolder);
        if (BaseName(trashFolder).compare(0, 7, ".Trash-") != 0)
            top = Parent(top);
        origin = Join(top, path.get());
        return true;
    }
    return false;
}

struct InTrash {
    std::string folder;
    std::string name;
    std::string Files() const { return folder + "/files"; }
    std::string Record() const { return folder + "/info/" + name + ".trashinfo"; }
};

// Goes through the names GIO would have tried for `base` in each trash that
// may hold it, and hands each item there to `visit` with its facts; stops
// when `visit` says so. True when `visit` stopped it.
template <typename Visit>
bool EachCandidate(const std::vector<std::string>& trashFolders, const std::string& base, Visit visit)
{
    for (const std::string& trash : trashFolders) {
        const Descriptor files(open((trash + "/files").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        const Descriptor info(open((trash + "/info").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!files.IsOpen())
            continue;
        for (unsigned n = 1;; ++n) {
            const std::string name = TrashName(base, n);
            struct statx stx;
            if (statx(files.Get(), name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kFactsMask, &stx) != 0) {
                // GIO takes the first name with no record: past it, nothing
                // of this file can be.
                if (!info.IsOpen() || !Exists(info.Get(), name + ".trashinfo"))
                    break;
                continue;
            }
            if (visit(InTrash{trash, name}, stx))
                return true;
        }
    }
    return false;
}

bool IsFile(const struct statx& stx, const FileFacts& expected)
{
    if (!S_ISREG(stx.stx_mode))
        return false;
    FileFacts now;
    FillFacts(stx, now);
    return SameRecordedFile(expected, now);
}

std::int64_t Nanoseconds(const struct statx_timestamp& at)
{
    return static_cast<std::int64_t>(at.tv_sec) * 1000000000 + at.tv_nsec;
}

constexpr int kPutBackAttempts = 1000;

// Moves back whatever the trash took from `path` at or after `since` that
// is not `expected`: with a folder of the path swapped for a link, GIO took
// another file than the one checked. It goes back to where the trash says it
// came from, over nothing; what cannot go back is named in `why`.
void PutBackOthers(const std::vector<std::string>& trashFolders, const std::string& path, const FileFacts& expected,
                   std::int64_t since, wxString& why)
{
    std::vector<InTrash> others;
    EachCandidate(trashFolders, BaseName(path), [&](const InTrash& item, const struct statx& stx) {
        std::string origin;
        if (Nanoseconds(stx.stx_ctime) >= since && !IsFile(stx, expected) &&
            RecordedOrigin(item.folder, item.Record(), origin) && origin == path)
            others.push_back(item);
        return false;
    });
    for (const InTrash& item : others) {
        const std::string from = Join(item.Files(), item.name);
        // The path is resolved again, as GIO resolved it: while a swapped
        // folder is back in place the name holds the recorded file, so the
        // put-back waits a moment for the path to lead where the other file
        // came from. Nothing is ever replaced.
        int error = 0;
        for (int attempt = 0; attempt < kPutBackAttempts; ++attempt) {
            error = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
            if (error != EEXIST && error != ENOENT)
                break;
            sched_yield();
        }
        if (error == 0) {
            unlink(item.Record().c_str());
            continue;
        }
        if (!why.empty())
            why += "; ";
        why += wxString::Format(_("another file went to the trash in its place and could not be put back (%s): "
                                  "it is %s"),
                                SystemWords(error), Text(from));
    }
}

}  // namespace

RecordedPlace::Trashed RecordedPlace::MoveToTrash(const FileFacts& expected, TrashedFile& where, wxString& why) const
{
    if (!m_held)
        return Trashed::Refused;
    FileFacts now;
    switch (LookAt(now)) {
    case Look::Gone:
        return Trashed::Gone;
    case Look::NotRegular:
        return Trashed::Changed;
    case Look::Refused:
        why = SystemWords(errno);
        return Trashed::Refused;
    case Look::Regular:
        break;
    }
    if (!SameRecordedFile(expected, now))
        return Trashed::Changed;

    const std::string path = Join(m_held->folder.Path().empty() ? "/" : m_held->folder.Path(), m_held->name);
    // Rename sets the status change time of what it moves: anything the
    // trash holds with an older one was there before this call. The file
    // systems stamp with the coarse clock, so that is the one to read.
    struct timespec before;
    clock_gettime(CLOCK_REALTIME_COARSE, &before);
    const std::int64_t since = static_cast<std::int64_t>(before.tv_sec) * 1000000000 + before.tv_nsec;
    {
        const FilePtr file(g_file_new_for_path(path.c_str()));
        GError* raw = nullptr;
        if (!g_file_trash(file.get(), nullptr, &raw)) {
            const ErrorPtr error(raw);
            why = wxString::FromUTF8(error->message);
            // The path is what GIO found missing; the held folder tells
            // whether the file is.
            FileFacts after;
            const Look look = LookAt(after);
            if (look == Look::Gone)
                return Trashed::Gone;
            if (look != Look::Regular || !SameRecordedFile(expected, after) ||
                g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_NOT_FOUND))
                return Trashed::Changed;
            // Whatever the reason (no trash on this volume, a trash that
            // cannot be made or written, a file that may not be moved), the
            // file stays: the user asked for the trash, not a delete.
            return Trashed::NoTrash;
        }
    }

    const std::vector<std::string> trashFolders = TrashFolders(m_held->folder.Path(), expected.id.device);
    InTrash found;
    const bool inTrash = EachCandidate(trashFolders, m_held->name, [&](const InTrash& item, const struct statx& stx) {
        if (!IsFile(stx, expected))
            return false;
        found = item;
        return true;
    });
    if (inTrash) {
        where.inTrash = Join(found.Files(), found.name);
        where.record = found.Record();
        return Trashed::Yes;
    }
    // The trash took something, but not the file checked: a folder of the
    // path led elsewhere by then.
    PutBackOthers(trashFolders, path, expected, since, why);
    if (why.empty())
        why = _("it changed a moment ago");
    return Trashed::Changed;
}

RecordedPlace::PutBack RecordedPlace::PutBackFromTrash(const TrashedFile& trashed, wxString& why) const
{
    if (!m_held || trashed.inTrash.empty())
        return PutBack::Refused;
    const std::string filesFolder = Parent(trashed.inTrash);
    const std::string inTrashName = BaseName(trashed.inTrash);
    std::string origin;
    if (!RecordedOrigin(Parent(filesFolder), trashed.record, origin)) {
        if (access(trashed.inTrash.c_str(), F_OK) != 0 && errno == ENOENT)
            return PutBack::Missing;
        why = _("the trash no longer records where it came from");
        return PutBack::Changed;
    }
    if (origin != Join(m_held->folder.Path().empty() ? "/" : m_held->folder.Path(), m_held->name)) {
        why = wxString::Format(_("the trash records another path for it: %s"), Text(origin));
        return PutBack::Changed;
    }
    const Descriptor files(open(filesFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!files.IsOpen()) {
        if (errno == ENOENT)
            return PutBack::Missing;
        why = SystemWords(errno);
        return PutBack::Refused;
    }
    struct statx stx;
    if (statx(files.Get(), inTrashName.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kFactsMask, &stx) != 0) {
        if (errno == ENOENT)
            return PutBack::Missing;
        why = SystemWords(errno);
        return PutBack::Refused;
    }
    if (!IsFile(stx, trashed.identity.facts)) {
        why = _("the trash holds another file under its name");
        return PutBack::Changed;
    }
    const int folder = static_cast<int>(m_held->folder.Handle());
    if (renameat2(files.Get(), inTrashName.c_str(), folder, m_held->name.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST)
            return PutBack::Taken;
        if (errno != EINVAL && errno != ENOSYS) {
            why = SystemWords(errno);
            return PutBack::Refused;
        }
        // A file system that cannot rename without replacing: a second name
        // is never made over an existing one either.
        if (linkat(files.Get(), inTrashName.c_str(), folder, m_held->name.c_str(), 0) != 0) {
            if (errno == EEXIST)
                return PutBack::Taken;
            why = SystemWords(errno);
            return PutBack::Refused;
        }
        unlinkat(files.Get(), inTrashName.c_str(), 0);
    }
    // The file is back; a record left over would only show a ghost in the
    // trash, so its failure is not the user's concern.
    unlink(trashed.record.c_str());
    return PutBack::Yes;
}

}  // namespace platform
