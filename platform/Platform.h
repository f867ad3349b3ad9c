// The thin layer over what differs between operating systems. Nothing else in
// the program includes a system header or tests the platform.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Directory of the running executable, without a trailing separator.
wxString ExecutableDirectory();

// The separator the program puts between a directory and a name.
wxString PathSeparator();
// The directory browser's filter that shows every file.
wxString AllFilesFilter();

// A file's full path: `directory`, one separator, `name`. The store, the tree
// and the details query all key on this exact text.
wxString JoinPath(const wxString& directory, const wxString& name);

// Held for the program's whole run so that a second copy using the same store
// folder cannot remove the database file the first copy is using. Each user's
// store folder is their own, so two users of one machine each run a copy.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another process holds the lock for `directory`. Taking the
    // lock again for the same folder succeeds.
    bool Acquire(const wxString& directory);

private:
    int m_fd = -1;
    wxString m_directory;
};

// ---------------------------------------------------------------------------
// Where the program's files live.

// The folder the pictures and help page are read from: `programDirectory`
// when they are beside the executable (a build folder, a portable copy),
// else the folder an installation puts them in. With neither, the program
// folder, where the missing pictures leave their places empty.
wxString DataDirectory(const wxString& programDirectory);

// The folder for the store and the instance lock: the program folder for a
// build folder or portable copy (its data files are read from there too) that
// belongs to this user and that this user can write; else a folder of this
// user's own, made private. False when no such folder can be had.
bool StoreDirectory(const wxString& programDirectory, const wxString& dataDirectory, wxString& directory);

// The most memory the process has held at once, in KiB (peak resident set
// on Linux, peak working set on Windows); 0 when unknown. For the benchmark.
std::uint64_t PeakMemoryKilobytes();

// ---------------------------------------------------------------------------
// Threads.

// Runs `function` on the calling thread when that thread ends, after
// everything else that runs on it, the toolkit's thread code included.
// One function per thread.
void RunAtThreadEnd(std::function<void()> function);

// Lowers the priority of the calling thread a little, so that a search that
// keeps every core busy still leaves the window the time it needs to answer
// the user. It changes nothing when the machine has nothing else to do.
void YieldToTheWindow();

// ---------------------------------------------------------------------------
// Mounted volumes, for the volume selection dialog.

enum class VolumeKind { Floppy, Disk, CdRom, DvdRom, Network, Other };

struct Volume {
    wxString name;          // ends with the path separator; "/" for the root
    wxString displayName;
    VolumeKind kind = VolumeKind::Other;
    bool usable = false;
};

// Gives a device's file-system label, or the empty string.
using LabelLookup = std::function<wxString(const std::string& device)>;

// Volumes in mount order. `mountTable` names the table to read and `labels`
// finds labels; empty arguments mean the running system's.
std::vector<Volume> MountedVolumes(const wxString& mountTable = wxString(), const LabelLookup& labels = LabelLookup());

// ---------------------------------------------------------------------------
// Files, as the search sees them.

// Identity of a file on this machine: two paths name one file exactly when
// both parts are equal.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId& other) const { return device == other.device && inode == other.inode; }
};

struct FileIdHash {
    std::size_t operator()(const FileId& id) const { return std::hash<std::uint64_t>()(id.inode * 1000003u ^ id.device); }
};

// One entry of a directory listing: the name in the file system's own bytes
// and as the program shows it.
struct DirEntry {
    std::string bytes;
    wxString text;
};

// A listed directory, kept open so that its files are examined and opened
// by name without walking the whole path again. Shared by the files found in
// it until the last of them has been read; closed when the last owner goes.
class Folder {
public:
    Folder(std::intptr_t handle, std::string path) : m_handle(handle), m_path(std::move(path)) {}
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::intptr_t Handle() const { return m_handle; }
    // In file-system bytes, as it was listed.
    const std::string& Path() const { return m_path; }

private:
    std::intptr_t m_handle;
    std::string m_path;
};

struct DirListing {
    std::vector<DirEntry> files;   // regular files, in listing order
    std::vector<DirEntry> dirs;    // directories on `device`, in listing order
    std::vector<std::string> unnamed;  // entries whose name has no faithful text form
    std::shared_ptr<const Folder> folder;
    // The listed folder's own identity; all zero where the system gives none.
    FileId id;
};

// What the search needs to know of a file before it reads any of it.
struct FileFacts {
    std::uint64_t size = 0;
    FileId id;
    // Names the file has in its file system (hard links); 1 for most files.
    std::uint32_t links = 1;
    bool hasCreated = false;
    // As OpenFile::CreationTime.
    std::int64_t created = 0;
};

// Looks at the file `name` of a listed folder without following a final link.
// False when it is not a regular file, or not one this process may read.
// On Linux this costs one call and leaves the file unopened.
bool ExamineIn(const Folder& folder, const std::string& name, FileFacts& facts);

// Lists `directory` (a path in file-system bytes). Hidden entries, links and
// special files are left out, and so are directories on another device than
// `device`. A name that is not valid UTF-8, or that has no text form the
// program can turn back into the same bytes, goes to `unnamed` (the search
// skips such entries and logs each one). A path longer than the system's
// limit is still listed. Returns false when the directory cannot be read.
bool ListDirectory(const std::string& directory, std::uint64_t device, DirListing& listing);

// Device of an existing directory; false when it cannot be examined.
bool DirectoryDevice(const std::string& directory, std::uint64_t& device);

// An open regular file, closed when the object goes.
class OpenFile {
public:
    OpenFile() = default;
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    // Hands the open file over; `other` is left closed.
    void TakeFrom(OpenFile& other);

    // Opens without following a final link and without blocking; fails for
    // anything but a regular file. A path longer than the system's limit is
    // still opened.
    bool Open(const std::string& path);
    // The same for a file of a listed folder, by its name.
    bool OpenIn(const Folder& folder, const std::string& name);
    // Opens the file that ExamineIn described as `facts`, for reading: false
    // when it is not there or, where the check is cheap, not the same file.
    // On Linux the facts are taken as they are, which spares a call per
    // file; whoever reads must then treat a short read, or a byte past the
    // expected size, as a file that changed (as it must anyway).
    bool OpenExamined(const Folder& folder, const std::string& name, const FileFacts& facts);
    // The same for a file known by its path to hold `size` bytes.
    bool OpenExpecting(const std::string& path, std::uint64_t size);
    // Reads up to `size` bytes in a single call where the system allows;
    // -1 on error. Fewer bytes mean the end of the file was reached, or the
    // file is not what it was.
    long ReadOnce(void* buffer, std::size_t size);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Reads up to `size` bytes at the current position; -1 on error, 0 at end.
    // Fewer than `size` bytes only at the end of the file.
    long Read(void* buffer, std::size_t size);
    // Back to the first byte; false on error.
    bool Rewind();

    std::uint64_t Size() const { return m_size; }
    FileId Id() const { return m_id; }
    std::uint32_t Links() const { return m_links; }
    // Birth time where the file system records it, else the status change
    // time; seconds since the epoch. False when neither is known.
    bool CreationTime(std::int64_t& seconds) const;

private:
    bool Opened();
    // The open file is taken to be as `facts` describe it.
    void Adopt(const FileFacts& facts);

    int m_fd = -1;
    std::uint64_t m_size = 0;
    FileId m_id;
    std::uint32_t m_links = 1;
    // Nothing read since the file was opened: a rewind has nothing to do.
    bool m_atStart = true;
    std::int64_t m_created = 0;
    bool m_hasCreated = false;
};

// Looks at many files of one listed folder at once, as ExamineIn does one:
// on Linux with one system call for a whole batch where io_uring is offered,
// else one by one. One thread at a time.
class FileExaminer {
public:
    static constexpr std::size_t kBatch = 64;

    FileExaminer();
    ~FileExaminer();
    FileExaminer(const FileExaminer&) = delete;
    FileExaminer& operator=(const FileExaminer&) = delete;

    // At most kBatch names; `ok[i]` as ExamineIn would answer for `names[i]`.
    void Examine(const Folder& folder, const std::string* const* names, std::size_t count, FileFacts* facts,
                 bool* ok);

private:
    struct Ring;
    std::unique_ptr<Ring> m_ring;
};

// The first bytes of a file of a listed folder, asked of a HeadReader.
struct HeadRead {
    // Null: `name` is a whole path.
    const Folder* folder = nullptr;
    const std::string* name = nullptr;
    // As ExamineIn described the file; see OpenFile::OpenExamined.
    FileFacts facts;
    char* buffer = nullptr;
    std::size_t size = 0;
    // Out: the bytes read from the start of the file, as OpenFile::ReadOnce
    // counts them; -1 when the file could not be opened or read.
    long result = -1;
};

// Reads the first bytes of many small files. Opening, reading and closing a
// file are three system calls; on Linux a whole batch of files costs one,
// through io_uring where the kernel offers it, which is what makes a search
// of many small files fast. Elsewhere, or where io_uring is refused (an old
// kernel, a container's system-call filter), the files are read one by one.
// One thread at a time.
class HeadReader {
public:
    static constexpr std::size_t kBatch = 64;

    HeadReader();
    ~HeadReader();
    HeadReader(const HeadReader&) = delete;
    HeadReader& operator=(const HeadReader&) = delete;

    // At most kBatch reads.
    void Read(HeadRead* reads, std::size_t count);
    // True when batches go to the kernel together.
    bool Batched() const;

private:
    struct Ring;
    std::unique_ptr<Ring> m_ring;
};

// The portable way, one file after another.
void ReadHeadsOneByOne(HeadRead* reads, std::size_t count);

// "%Y-%b-%d %H:%M:%S" in local time with English month names, whatever the
// user's locale.
wxString FormatCreated(std::int64_t seconds);

// File-system bytes of a path as the program shows it, and back.
std::string PathBytes(const wxString& path);
// False when the bytes have no text form that converts back to them.
bool PathText(const std::string& bytes, wxString& text);

// What is at a path now, looked at without following a final link.
struct PathState {
    bool exists = false;
    bool regular = false;
    std::uint64_t size = 0;
    FileId id;
};
PathState Examine(const wxString& path);

// True when both regular files hold the same bytes now.
bool SameContent(const wxString& first, const wxString& second);

// Removes a file (never what a link points to). False when it could not.
bool RemoveFile(const wxString& path);

// ---------------------------------------------------------------------------
// Opening a file with the application its type is associated with.

// Splits an open command such as `app --flag "MARKER"` into arguments the way
// a shell would, then puts `path` where `marker` stands. The path stays inside
// its one argument whatever quotes or spaces it holds.
std::vector<wxString> OpenCommandArguments(const wxString& command, const wxString& marker, const wxString& path);

}  // namespace platform
