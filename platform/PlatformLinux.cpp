#include "platform/Platform.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <blkid/blkid.h>
#include <liburing.h>
#include <libmount/libmount.h>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>

namespace platform {

wxString ExecutableDirectory()
{
    return wxPathOnly(wxStandardPaths::Get().GetExecutablePath());
}

// "*.*" would match only names with a dot, and README, Makefile or LICENSE
// are among the commonest copies here.
wxString AllFilesFilter()
{
    return "All files (*)|*";
}

wxString PathSeparator()
{
    return "/";
}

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

// ---------------------------------------------------------------------------

namespace {

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
    const std::string program = PathBytes(programDirectory);
    struct stat st;
    if (dataDirectory == programDirectory && stat(program.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == geteuid() && access(program.c_str(), W_OK | X_OK) == 0) {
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

// ---------------------------------------------------------------------------

namespace {

// A thread's C++ thread-local objects are destroyed as its very last step,
// after the function it was started with has returned or unwound.
struct ThreadEndFunction {
    std::function<void()> function;
    ~ThreadEndFunction()
    {
        if (function)
            function();
    }
};
thread_local ThreadEndFunction t_threadEnd;

}  // namespace

void YieldToTheWindow()
{
    // On Linux a nice value belongs to the thread named by its id.
    const id_t self = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        setpriority(PRIO_PROCESS, self, std::min(nice + 3, 19));
}

void RunAtThreadEnd(std::function<void()> function)
{
    t_threadEnd.function = std::move(function);
}

std::uint64_t PeakMemoryKilobytes()
{
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return static_cast<std::uint64_t>(usage.ru_maxrss);
}

// ---------------------------------------------------------------------------

namespace {

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool IsBelowSystemTree(const std::string& target)
{
    for (const char* top : {"/proc", "/sys", "/dev", "/run"}) {
        if (target == top || StartsWith(target, (std::string(top) + "/").c_str()))
            return true;
    }
    return false;
}

// Kernel file systems that hold no user files, beyond what libmount itself
// calls pseudo.
bool IsSystemFileSystem(const std::string& type)
{
    static const std::set<std::string> kinds = {
        "proc", "sysfs", "cgroup", "cgroup2", "devpts", "mqueue", "debugfs", "tracefs",
        "securityfs", "pstore", "bpf", "configfs", "fusectl", "binfmt_misc", "autofs",
        "nsfs", "efivarfs", "hugetlbfs", "rpc_pipefs", "devtmpfs", "selinuxfs", "ramfs",
    };
    return kinds.count(type) != 0;
}

VolumeKind KindOf(const std::string& type, bool network)
{
    if (type == "iso9660")
        return VolumeKind::CdRom;
    if (type == "udf")
        return VolumeKind::DvdRom;
    if (network || StartsWith(type, "fuse.sshfs") || type == "sshfs" || type == "cifs" || type == "smb3" ||
        StartsWith(type, "nfs"))
        return VolumeKind::Network;
    static const std::set<std::string> disks = {
        "ext2", "ext3", "ext4", "xfs", "btrfs", "vfat", "msdos", "exfat", "ntfs", "ntfs3",
        "f2fs", "fuseblk", "jfs", "reiserfs", "hfs", "hfsplus", "zfs", "bcachefs", "nilfs2",
    };
    return disks.count(type) ? VolumeKind::Disk : VolumeKind::Other;
}

wxString SystemLabel(const std::string& device)
{
    if (!StartsWith(device, "/dev/"))
        return wxString();
    char* value = blkid_get_tag_value(nullptr, "LABEL", device.c_str());
    if (!value)
        return wxString();
    wxString label = wxString::FromUTF8(value);
    free(value);
    return label;
}

}  // namespace

std::vector<Volume> MountedVolumes(const wxString& mountTable, const LabelLookup& labels)
{
    std::vector<Volume> volumes;
    const std::string tablePath = mountTable.empty() ? std::string("/proc/self/mountinfo") : PathBytes(mountTable);
    std::unique_ptr<libmnt_table, decltype(&mnt_free_table)> table(mnt_new_table(), mnt_free_table);
    if (!table || mnt_table_parse_file(table.get(), tablePath.c_str()) != 0)
        return volumes;
    std::unique_ptr<libmnt_iter, decltype(&mnt_free_iter)> it(mnt_new_iter(MNT_ITER_FORWARD), mnt_free_iter);

    libmnt_fs* fs = nullptr;
    while (mnt_table_next_fs(table.get(), it.get(), &fs) == 0) {
        const char* targetText = mnt_fs_get_target(fs);
        const char* typeText = mnt_fs_get_fstype(fs);
        if (!targetText || !typeText)
            continue;
        const std::string target = targetText;
        const std::string type = typeText;
        if (mnt_fs_is_pseudofs(fs) && type != "tmpfs")
            continue;
        if (IsSystemFileSystem(type) || IsBelowSystemTree(target))
            continue;

        Volume volume;
        wxString mountPoint;
        if (!PathText(target, mountPoint))
            continue;
        volume.name = mountPoint == "/" ? mountPoint : mountPoint + "/";
        volume.kind = KindOf(type, mnt_fs_is_netfs(fs));
        const char* source = mnt_fs_get_srcpath(fs);
        const wxString label = source ? (labels ? labels(source) : SystemLabel(source)) : wxString();
        volume.displayName = label.empty() ? mountPoint : label + " (" + mountPoint + ")";
        struct stat st;
        volume.usable = stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(target.c_str(), R_OK | X_OK) == 0;
        volumes.push_back(volume);
    }
    return volumes;
}

// ---------------------------------------------------------------------------

std::string PathBytes(const wxString& path)
{
    const wxCharBuffer bytes = path.fn_str();
    return bytes.data() ? std::string(bytes.data(), bytes.length()) : std::string();
}

bool PathText(const std::string& bytes, wxString& text)
{
    // Plain ASCII, most names, reads the same in every file-name encoding.
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return c > 0 && c < 0x7f; });
    if (ascii) {
        text = wxString::FromAscii(bytes.c_str(), bytes.size());
        return true;
    }
    text = wxString(bytes.c_str(), *wxConvFileName);
    return PathBytes(text) == bytes;
}

bool DirectoryDevice(const std::string& directory, std::uint64_t& device)
{
    struct stat st;
    if (stat(directory.empty() ? "/" : directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    device = st.st_dev;
    return true;
}

namespace {

// open(2) for paths of any length: a path the kernel refuses as too long is
// opened in stretches shorter than the limit, each relative to the folder
// the one before reached.
int OpenAnyLength(const std::string& path, int flags)
{
    const int fd = open(path.c_str(), flags);
    if (fd >= 0 || errno != ENAMETOOLONG || path.empty() || path[0] != '/')
        return fd;
    constexpr std::size_t kStretch = PATH_MAX - 1;
    int dirFd = -1;
    std::size_t start = 0;
    for (;;) {
        const bool last = path.size() - start <= kStretch;
        std::size_t end = path.size();
        if (!last) {
            end = path.rfind('/', start + kStretch);
            if (end == std::string::npos || end <= start) {
                if (dirFd >= 0)
                    close(dirFd);
                errno = ENAMETOOLONG;
                return -1;
            }
        }
        std::string stretch = path.substr(start, end - start);
        if (stretch.empty())
            stretch = "/";
        const int next = openat(dirFd >= 0 ? dirFd : AT_FDCWD, stretch.c_str(),
                                last ? flags : O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int error = errno;
        if (dirFd >= 0)
            close(dirFd);
        if (last || next < 0) {
            errno = error;
            return next;
        }
        dirFd = next;
        start = end + 1;
    }
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(const std::string& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        int more = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++p;
            continue;
        } else if (c >= 0xc2 && c <= 0xdf) {
            more = 1;
            code = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            more = 2;
            code = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            more = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3f);
        }
        if ((more == 2 && (code < 0x800 || (code >= 0xd800 && code <= 0xdfff))) ||
            (more == 3 && (code < 0x10000 || code > 0x10ffff)))
            return false;
        p += more + 1;
    }
    return true;
}

}  // namespace

Folder::~Folder()
{
    if (m_handle >= 0)
        close(static_cast<int>(m_handle));
}

bool ListDirectory(const std::string& directory, std::uint64_t device, DirListing& listing)
{
    listing.folder.reset();
    listing.id = FileId();
    listing.files.clear();
    listing.dirs.clear();
    listing.unnamed.clear();
    // The root of "/" arrives as the empty string so that joined paths read
    // "/bin", not "//bin".
    const int dirFd = OpenAnyLength(directory.empty() ? "/" : directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    listing.folder = std::make_shared<const Folder>(fcntl(dirFd, F_DUPFD_CLOEXEC, 0), directory);
    struct stat self;
    if (fstat(dirFd, &self) == 0)
        listing.id = FileId{static_cast<std::uint64_t>(self.st_dev), static_cast<std::uint64_t>(self.st_ino)};
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return false;
    }
    while (dirent* entry = readdir(dir)) {
        // Names starting with a dot are hidden on Linux; this also drops "." and "..".
        if (entry->d_name[0] == '.')
            continue;
        unsigned char type = entry->d_type;
        bool sameDevice = true;
        if (type == DT_UNKNOWN || type == DT_DIR) {
            struct stat st;
            if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
            sameDevice = static_cast<std::uint64_t>(st.st_dev) == device;
        }
        if (type != DT_REG && !(type == DT_DIR && sameDevice))
            continue;
        DirEntry item;
        item.bytes = entry->d_name;
        if (!IsUtf8(item.bytes) || !PathText(item.bytes, item.text)) {
            listing.unnamed.push_back(item.bytes);
            continue;
        }
        (type == DT_REG ? listing.files : listing.dirs).push_back(std::move(item));
    }
    closedir(dir);
    return true;
}

// ---------------------------------------------------------------------------

OpenFile::~OpenFile()
{
    Close();
}

void OpenFile::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_atStart = true;
}

// O_NONBLOCK: a FIFO put in place of a listed file must not hang the search;
// the type check then turns it away. On a regular file the flag changes nothing.
constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

bool OpenFile::Open(const std::string& path)
{
    Close();
    m_fd = OpenAnyLength(path, kOpenFlags);
    return Opened();
}

bool OpenFile::OpenIn(const Folder& folder, const std::string& name)
{
    Close();
    m_fd = folder.Handle() >= 0 ? openat(static_cast<int>(folder.Handle()), name.c_str(), kOpenFlags) : -1;
    return Opened();
}

namespace {

constexpr unsigned kFactsMask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_NLINK | STATX_SIZE |
                                STATX_INO | STATX_BTIME | STATX_CTIME;

void FillFacts(const struct statx& stx, FileFacts& facts)
{
    facts.size = stx.stx_size;
    facts.id.device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    facts.id.inode = stx.stx_ino;
    facts.links = stx.stx_nlink;
    facts.hasCreated = true;
    if (stx.stx_mask & STATX_BTIME)
        facts.created = stx.stx_btime.tv_sec;
    else if (stx.stx_mask & STATX_CTIME)
        facts.created = stx.stx_ctime.tv_sec;
    else
        facts.hasCreated = false;
}

bool InGroup(gid_t group)
{
    // The supplementary groups of a process do not change while it runs.
    static const std::vector<gid_t> groups = [] {
        std::vector<gid_t> list(static_cast<std::size_t>(std::max(0, getgroups(0, nullptr))));
        const int count = getgroups(static_cast<int>(list.size()), list.data());
        list.resize(static_cast<std::size_t>(std::max(0, count)));
        return list;
    }();
    return group == getegid() || std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Whether open() would grant reading, decided from the mode bits as the
// kernel does when no access list is involved. Only a "no" is confirmed
// with the kernel, since an access list may grant more than the bits say;
// one that denies more is met later, when the file fails to open, and the
// search then treats it as unreadable.
bool MayRead(int dirFd, const char* name, const struct statx& stx)
{
    if (stx.stx_mode & S_IROTH)
        return true;
    const uid_t user = geteuid();
    const bool allowed = user == 0 || (stx.stx_uid == user   ? (stx.stx_mode & S_IRUSR) != 0
                                       : InGroup(stx.stx_gid) ? (stx.stx_mode & S_IRGRP) != 0
                                                              : false);
    return allowed || faccessat(dirFd, name, R_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

namespace {

// The verdict of ExamineIn on what statx said of `name`.
bool Examined(int dirFd, const char* name, const struct statx& stx, FileFacts& facts)
{
    if (!S_ISREG(stx.stx_mode) || !MayRead(dirFd, name, stx)) {
        errno = S_ISREG(stx.stx_mode) ? EACCES : EINVAL;
        return false;
    }
    FillFacts(stx, facts);
    return true;
}

constexpr int kExamineFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;

// Submits the entries queued on `ring`, `expected` of them, and hands the
// data and result of each completion to `take`. False when the ring failed
// us: not all went in, or waiting broke down; the caller then falls back on
// the portable way for good.
template <class Take>
bool RunBatch(io_uring* ring, std::size_t expected, Take take)
{
    int submitted = io_uring_submit(ring);
    while (submitted == -EINTR)
        submitted = io_uring_submit(ring);
    bool whole = submitted == static_cast<int>(expected);
    for (int pending = std::max(submitted, 0); pending > 0;) {
        io_uring_cqe* cqe = nullptr;
        const int waited = io_uring_wait_cqe(ring, &cqe);
        if (waited == -EINTR)
            continue;
        if (waited < 0) {
            whole = false;
            break;
        }
        take(io_uring_cqe_get_data64(cqe), cqe->res);
        io_uring_cqe_seen(ring, cqe);
        --pending;
    }
    return whole;
}


}  // namespace

bool ExamineIn(const Folder& folder, const std::string& name, FileFacts& facts)
{
    const int dirFd = static_cast<int>(folder.Handle());
    struct statx stx;
    if (dirFd < 0 || statx(dirFd, name.c_str(), kExamineFlags, kFactsMask, &stx) != 0)
        return false;
    return Examined(dirFd, name.c_str(), stx, facts);
}

struct FileExaminer::Ring {
    io_uring ring;
    bool ok = false;
    struct statx results[kBatch];
};

FileExaminer::FileExaminer() : m_ring(new Ring)
{
    m_ring->ok = io_uring_queue_init(static_cast<unsigned>(kBatch), &m_ring->ring, 0) == 0;
}

FileExaminer::~FileExaminer()
{
    if (m_ring->ok)
        io_uring_queue_exit(&m_ring->ring);
}

void FileExaminer::Examine(const Folder& folder, const std::string* const* names, std::size_t count,
                           FileFacts* facts, bool* ok)
{
    const int dirFd = static_cast<int>(folder.Handle());
    auto oneByOne = [&] {
        for (std::size_t i = 0; i < count; ++i)
            ok[i] = ExamineIn(folder, *names[i], facts[i]);
    };
    if (!m_ring->ok || dirFd < 0) {
        oneByOne();
        return;
    }
    io_uring* ring = &m_ring->ring;
    int results[kBatch];
    for (std::size_t i = 0; i < count; ++i) {
        results[i] = -ECANCELED;
        io_uring_sqe* sqe = io_uring_get_sqe(ring);
        io_uring_prep_statx(sqe, dirFd, names[i]->c_str(), kExamineFlags, kFactsMask, &m_ring->results[i]);
        io_uring_sqe_set_data64(sqe, i);
    }
    const bool whole =
        RunBatch(ring, count, [&](std::uint64_t which, int result) { results[which] = result; });
    if (!whole) {
        io_uring_queue_exit(ring);
        m_ring->ok = false;
        oneByOne();
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (results[i] < 0) {
            errno = -results[i];
            ok[i] = false;
        } else {
            ok[i] = Examined(dirFd, names[i]->c_str(), m_ring->results[i], facts[i]);
        }
    }
}

bool OpenFile::OpenExamined(const Folder& folder, const std::string& name, const FileFacts& facts)
{
    Close();
    m_fd = folder.Handle() >= 0 ? openat(static_cast<int>(folder.Handle()), name.c_str(), kOpenFlags) : -1;
    if (m_fd < 0)
        return false;
    Adopt(facts);
    return true;
}

struct HeadReader::Ring {
    io_uring ring;
    bool ok = false;
};

HeadReader::HeadReader() : m_ring(new Ring)
{
    // Each file is opened straight into a slot of the ring's own table, so
    // no descriptor of the process is used; kBatch slots, three entries each.
    if (io_uring_queue_init(static_cast<unsigned>(kBatch * 4), &m_ring->ring, 0) != 0)
        return;
    if (io_uring_register_files_sparse(&m_ring->ring, static_cast<unsigned>(kBatch)) != 0) {
        io_uring_queue_exit(&m_ring->ring);
        return;
    }
    m_ring->ok = true;
}

HeadReader::~HeadReader()
{
    if (m_ring->ok)
        io_uring_queue_exit(&m_ring->ring);
}

bool HeadReader::Batched() const
{
    return m_ring->ok;
}

void HeadReader::Read(HeadRead* reads, std::size_t count)
{
    if (!m_ring->ok) {
        ReadHeadsOneByOne(reads, count);
        return;
    }
    io_uring* ring = &m_ring->ring;
    // Open, read and close of one file are linked: a failed open cancels the
    // rest; the close follows the read even when the read comes up short,
    // which is how a small file's end is found. O_CLOEXEC is refused for a
    // ring's own slots, and meaningless there.
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    for (std::size_t i = 0; i < count; ++i) {
        HeadRead& read = reads[i];
        read.result = -1;
        const unsigned slot = static_cast<unsigned>(i);
        io_uring_sqe* open = io_uring_get_sqe(ring);
        const int dirFd = read.folder ? static_cast<int>(read.folder->Handle()) : AT_FDCWD;
        io_uring_prep_openat_direct(open, dirFd, read.name->c_str(), kFlags, 0, slot);
        open->flags |= IOSQE_IO_LINK;
        io_uring_sqe_set_data64(open, 0);
        io_uring_sqe* data = io_uring_get_sqe(ring);
        io_uring_prep_read(data, static_cast<int>(slot), read.buffer, static_cast<unsigned>(read.size), 0);
        data->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
        io_uring_sqe_set_data64(data, i + 1);
        io_uring_sqe* done = io_uring_get_sqe(ring);
        io_uring_prep_close_direct(done, slot);
        io_uring_sqe_set_data64(done, 0);
    }
    const bool whole = RunBatch(ring, count * 3, [&](std::uint64_t which, int result) {
        if (which > 0)
            reads[which - 1].result = result >= 0 ? result : -1;
    });
    if (!whole) {
        io_uring_queue_exit(ring);
        m_ring->ok = false;
        ReadHeadsOneByOne(reads, count);
    }
}

bool OpenFile::OpenExpecting(const std::string& path, std::uint64_t size)
{
    Close();
    m_fd = OpenAnyLength(path, kOpenFlags);
    if (m_fd < 0)
        return false;
    FileFacts facts;
    facts.size = size;
    Adopt(facts);
    return true;
}

long OpenFile::ReadOnce(void* buffer, std::size_t size)
{
    m_atStart = false;
    for (;;) {
        const ssize_t n = read(m_fd, buffer, size);
        if (n >= 0 || errno != EINTR)
            return static_cast<long>(n);
    }
}

bool OpenFile::Opened()
{
    if (m_fd < 0)
        return false;
    struct statx stx;
    if (statx(m_fd, "", AT_EMPTY_PATH, kFactsMask, &stx) != 0 || !S_ISREG(stx.stx_mode)) {
        Close();
        errno = EINVAL;
        return false;
    }
    FileFacts facts;
    FillFacts(stx, facts);
    Adopt(facts);
    return true;
}

long OpenFile::Read(void* buffer, std::size_t size)
{
    m_atStart = false;
    std::size_t total = 0;
    char* out = static_cast<char*>(buffer);
    while (total < size) {
        const ssize_t n = read(m_fd, out + total, size - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        total += static_cast<std::size_t>(n);
    }
    return static_cast<long>(total);
}

bool OpenFile::Rewind()
{
    if (m_fd >= 0 && m_atStart)
        return true;
    m_atStart = true;
    return m_fd >= 0 && lseek(m_fd, 0, SEEK_SET) == 0;
}

bool OpenFile::CreationTime(std::int64_t& seconds) const
{
    seconds = m_created;
    return m_hasCreated;
}

PathState Examine(const wxString& path)
{
    PathState state;
    struct stat st;
    const std::string bytes = PathBytes(path);
    if (bytes.empty() || lstat(bytes.c_str(), &st) != 0)
        return state;
    state.exists = true;
    state.regular = S_ISREG(st.st_mode);
    state.size = static_cast<std::uint64_t>(st.st_size);
    state.id = FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return state;
}

bool RemoveFile(const wxString& path)
{
    const std::string bytes = PathBytes(path);
    struct stat st;
    // unlink removes a link itself, never its target; a directory is refused.
    if (bytes.empty() || lstat(bytes.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return unlink(bytes.c_str()) == 0;
}

// ---------------------------------------------------------------------------

std::vector<wxString> OpenCommandArguments(const wxString& command, const wxString& marker, const wxString& path)
{
    std::vector<wxString> arguments;
    wxString current;
    bool inArgument = false;
    wxUniChar quote = 0;
    for (size_t i = 0; i < command.length(); ++i) {
        const wxUniChar c = command[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else if (c == '\\' && quote == '"' && i + 1 < command.length() &&
                     wxString("\"\\$`").Find(command[i + 1]) != wxNOT_FOUND)
                current += command[++i];
            else
                current += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            inArgument = true;
        } else if (c == '\\' && i + 1 < command.length()) {
            current += command[++i];
            inArgument = true;
        } else if (c == ' ' || c == '\t') {
            if (inArgument)
                arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(current);
    for (wxString& argument : arguments)
        argument.Replace(marker, path);
    return arguments;
}

}  // namespace platform
