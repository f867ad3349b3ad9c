// The thin platform layer: the mounted-volume list read from mount tables
// written by the test, and which desktop entries' commands take a file name
// safely.
#include "platform/Files.h"
#include "platform/HeadReader.h"
#include "platform/Listing.h"
#include "platform/Locations.h"
#include "platform/Paths.h"
#include "platform/Threads.h"
#include "platform/Volumes.h"
#include "platform/linux/DesktopExec.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/init.h>
#include <wx/strconv.h>

#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace {

class MountTable {
public:
    explicit MountTable(const std::string& lines)
    {
        char pattern[] = "/tmp/samefold-mounts-XXXXXX";
        m_dir = mkdtemp(pattern);
        m_path = m_dir + "/mountinfo";
        std::ofstream(m_path) << lines;
    }
    ~MountTable()
    {
        std::remove(m_path.c_str());
        rmdir(m_dir.c_str());
    }
    wxString Path() const { return wxString(m_path); }
    const std::string& Dir() const { return m_dir; }

private:
    std::string m_dir;
    std::string m_path;
};

std::string Line(int id, const std::string& target, const std::string& type, const std::string& source)
{
    return std::to_string(id) + " 1 8:1 / " + target + " rw,relatime shared:1 - " + type + " " + source + " rw\n";
}

}  // namespace

TEST(Volumes, KindsLabelsAndLeftOutSystemMounts)
{
    wxInitializer init;
    const MountTable table(Line(21, "/", "ext4", "/dev/sda1") + Line(22, "/proc", "proc", "proc") +
                           Line(23, "/sys", "sysfs", "sysfs") + Line(24, "/dev/pts", "devpts", "devpts") +
                           Line(25, "/run/user/1000", "tmpfs", "tmpfs") + Line(26, "/tmp", "tmpfs", "tmpfs") +
                           Line(27, "/media/cd", "iso9660", "/dev/sr0") + Line(28, "/media/dvd", "udf", "/dev/sr1") +
                           Line(29, "/mnt/share", "nfs4", "server:/export") +
                           Line(30, "/mnt/usb", "vfat", "/dev/sdb1") +
                           Line(31, "/sys/fs/cgroup", "cgroup2", "cgroup2") +
                           Line(32, "/proc/sys/fs/binfmt_misc", "binfmt_misc", "binfmt_misc"));
    const auto labels = [](const std::string& device) { return device == "/dev/sdb1" ? wxString("STICK") : wxString(); };
    const std::vector<platform::Volume> volumes = platform::MountedVolumes(table.Path(), labels);

    struct Expected {
        const char* name;
        const char* display;
        platform::VolumeKind kind;
    };
    const Expected expected[] = {
        {"/", "/", platform::VolumeKind::Disk},
        {"/tmp/", "/tmp", platform::VolumeKind::Other},
        {"/media/cd/", "/media/cd", platform::VolumeKind::CdRom},
        {"/media/dvd/", "/media/dvd", platform::VolumeKind::DvdRom},
        {"/mnt/share/", "/mnt/share", platform::VolumeKind::Network},
        {"/mnt/usb/", "STICK (/mnt/usb)", platform::VolumeKind::Disk},
    };
    ASSERT_EQ(std::size(expected), volumes.size());
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        EXPECT_EQ(expected[i].name, volumes[i].name) << i;
        EXPECT_EQ(expected[i].display, volumes[i].displayName) << i;
        EXPECT_EQ(expected[i].kind, volumes[i].kind) << i;
    }
    EXPECT_TRUE(volumes[0].usable);
    EXPECT_TRUE(volumes[1].usable);
    EXPECT_FALSE(volumes[2].usable) << "a mount point that does not exist cannot be listed";
}

// An Ubuntu desktop's table, as such machines have it: every snap revision a
// read-only squashfs on a loop device, snapd's own mounts, a running
// AppImage, beside the real disks, a USB stick and a network share. Only
// these last are volumes a user searches.
TEST(Volumes, SoftwareImagesOfADesktopAreLeftOut)
{
    wxInitializer init;
    const std::string lines =
        "26 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw,errors=remount-ro\n"
        "31 26 259:1 / /boot/efi rw,relatime shared:2 - vfat /dev/nvme0n1p1 rw,fmask=0077\n"
        "32 26 259:3 / /home rw,relatime shared:3 - ext4 /dev/nvme0n1p3 rw\n"
        "701 26 7:1 / /snap/core22/1380 ro,nodev,relatime shared:350 - squashfs /dev/loop1 ro,errors=continue\n"
        "704 26 7:2 / /snap/firefox/4173 ro,nodev,relatime shared:356 - squashfs /dev/loop2 ro,errors=continue\n"
        "707 26 7:3 / /snap/gnome-42-2204/176 ro,nodev,relatime shared:359 - squashfs /dev/loop3 ro\n"
        "710 26 0:48 / /var/lib/snapd/hostfs rw,relatime shared:365 - tmpfs tmpfs rw\n"
        "812 26 0:61 / /tmp/.mount_KritaAb3dE ro,nosuid,nodev,relatime shared:420 - "
        "fuse.krita-5.2.2-x86_64.AppImage krita-5.2.2-x86_64.AppImage ro,user_id=1000,group_id=1000\n"
        "815 26 0:62 / /tmp/.mount_ObsidiQx1 ro,nosuid,nodev,relatime shared:421 - fuse.Obsidian Obsidian ro\n"
        "820 26 8:17 / /media/ana/STICK rw,nosuid,nodev,relatime shared:430 - vfat /dev/sdb1 rw\n"
        "830 26 0:70 / /mnt/nas rw,relatime shared:440 - cifs //nas/photos rw,vers=3.1.1\n";
    const MountTable table(lines);
    std::vector<std::string> names;
    for (const platform::Volume& volume : platform::MountedVolumes(table.Path(), platform::LabelLookup()))
        names.push_back(volume.name.ToStdString());
    EXPECT_EQ((std::vector<std::string>{"/", "/boot/efi/", "/home/", "/media/ana/STICK/", "/mnt/nas/"}), names);
}

TEST(Volumes, UnreadableTableGivesNoVolumes)
{
    wxInitializer init;
    EXPECT_TRUE(platform::MountedVolumes("/nonexistent/mountinfo").empty());
}

// GIO puts a file's name, quoted for the shell, where a file code stands, and
// then splits the whole line: only a code that is a word of its own, outside
// quotes, gives the name as one argument whatever it holds.
TEST(DesktopExec, AFileCodeMustStandAloneOutsideQuotes)
{
    struct Case {
        const char* line;
        bool safe;
    };
    const Case cases[] = {
        {"viewer %f", true},
        {"viewer --new-window %U", true},
        {"viewer\t%u", true},
        {"viewer", true},
        {"viewer %i %c %k %F", true},
        {"viewer \"a b\" 'it\"s' %f", true},
        {"sh -c 'exec prog \"$1\"' sh %f", true},
        {"viewer 100%% %f", true},
        {"viewer %%f", true},
        {"viewer %f # the '%f' of a comment", true},
        {"sh -c \"prog '%f'\"", false},
        {"viewer '%f'", false},
        {"viewer \"%u\"", false},
        {"sh -c \"prog %F\"", false},
        {"viewer --file=%f", false},
        {"viewer %f.bak", false},
        {"viewer %k%f", false},
        {"viewer %%%f", false},
        {"viewer \\%f", false},
        {"viewer \"\\\"\" %f \"\\\"\"", true},
        {"viewer \"\\\" %f", false},
        {"viewer 'a\\' %f", true},
        {"viewer \"unclosed %f", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.safe, platform::FileCodesStandAlone(c.line)) << c.line;
}

// A file's name is bytes; the program works on its text, and turns the text
// back into bytes to act on the file. Every name that has a text must come
// back as its own bytes, and get the same text whatever conversion of file
// names the process started with: the search runs where the toolkit's
// console conversion is in force, the window where wxGTK installed its own
// (UTF-8, or the locale's encoding).
TEST(Paths, NamesThatAreNotUtf8HaveATextThatTurnsBackIntoTheirBytes)
{
    wxInitializer init;
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case named[] = {
        {"ASCII", "/v/plain name.txt"},
        {"UTF-8 of every width", "/v/d\xc3\xa9j\xc3\xa0/\xe6\x96\x87\xf0\x9f\x93\x81"},
        {"Latin-1", "/v/caf\xe9.txt"},
        {"bytes that begin no sequence", "/v/\xff\xfe\x80.bin"},
        {"a cut sequence", "/v/cut\xc3"},
        {"an overlong form", "/v/overlong\xc0\xaf"},
        {"a stray byte before the UTF-8 of the same letter", "/v/\xe9\xc3\xa9"},
        {"a valid sequence of a character the mapping uses", "/v/x\xf4\x80\x83\xa9"},
        {"the last character of Unicode", "/v/\xf4\x8f\xbf\xbf"},
        {"control characters", "/v/\x01\x7f"},
    };
    // Codes that are no Unicode character: neither the store's UTF-8 nor
    // the window's labels could hold their text.
    const Case unnamed[] = {
        {"an encoded surrogate", "/v/surrogate\xed\xa0\x80"},
        {"past U+10FFFF", "/v/beyond\xf4\x90\x80\x80"},
        {"a five-byte form", "/v/five\xf8\x88\x80\x80\x80"},
    };
    struct Restore {
        wxMBConv* original = wxConvFileName;
        ~Restore() { wxConvFileName = original; }
    } restore;
    wxMBConvUTF8 octal(wxMBConvUTF8::MAP_INVALID_UTF8_TO_OCTAL);
    wxCSConv latin1(wxFONTENCODING_ISO8859_1);
    const std::pair<const char*, wxMBConv*> starts[] = {
        {"a console process", restore.original},
        {"strict UTF-8", &wxConvUTF8},
        {"UTF-8 with stray bytes as octal escapes", &octal},
        {"a Latin-1 locale", &latin1},
    };
    std::vector<wxString> texts;
    for (const auto& [start, conversion] : starts) {
        SCOPED_TRACE(start);
        wxConvFileName = conversion;
        for (std::size_t i = 0; i < std::size(named); ++i) {
            const Case& c = named[i];
            wxString text;
            ASSERT_TRUE(platform::PathText(c.bytes, text)) << c.what;
            EXPECT_EQ(c.bytes, platform::PathBytes(text)) << c.what;
            EXPECT_EQ(text, wxString::FromUTF8(text.utf8_str())) << c.what << ": the store keeps the text as UTF-8";
            if (texts.size() < std::size(named))
                texts.push_back(text);
            else
                EXPECT_EQ(texts[i], text) << c.what;
        }
        for (const Case& c : unnamed) {
            wxString text;
            EXPECT_FALSE(platform::PathText(c.bytes, text)) << c.what;
        }
    }
    // What is text stays that text; a stray byte is not taken for a letter.
    EXPECT_EQ(wxString::FromUTF8(named[1].bytes.c_str()), texts[1]);
    EXPECT_NE(wxString::FromUTF8("/v/caf\xc3\xa9.txt"), texts[2]);
    EXPECT_TRUE(texts[2].StartsWith("/v/caf") && texts[2].EndsWith(".txt")) << texts[2].ToStdString(wxConvUTF8);
}

// The window's folder view goes to a file through the toolkit's own
// conversion of its path, which wxGTK takes from the locale: once matched,
// it reaches the file the search found under the same text.
TEST(Paths, TheToolkitReachesAFileByTheSearchsTextOfItsName)
{
    wxInitializer init;
    struct Restore {
        wxMBConv* original = wxConvFileName;
        ~Restore() { wxConvFileName = original; }
    } restore;
    wxCSConv latin1(wxFONTENCODING_ISO8859_1);
    wxConvFileName = &latin1;
    char pattern[] = "/tmp/samefold-names-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string file = folder + "/caf\xe9 \xff.txt";
    std::ofstream(file) << "x";
    wxString text;
    ASSERT_TRUE(platform::PathText(file, text));
    platform::MatchToolkitFileNames();
    EXPECT_TRUE(wxFileExists(text));
    EXPECT_EQ(file, std::string(text.fn_str()));
    std::filesystem::remove_all(folder);
}

TEST(Files, TheRootFolderIsListedFromTheEmptyPath)
{
    wxInitializer init;
    std::uint64_t device = 0;
    ASSERT_TRUE(platform::DirectoryDevice("", device));
    platform::DirListing listing;
    ASSERT_TRUE(platform::ListDirectory("", device, listing));
    bool sawEtc = false;
    for (const platform::DirEntry& dir : listing.dirs)
        sawEtc = sawEtc || dir.text == "etc";
    EXPECT_TRUE(sawEtc);
    for (const platform::DirEntry& dir : listing.dirs)
        EXPECT_NE("proc", dir.text) << "another file system below / is not entered";
}

// ---------------------------------------------------------------------------
// The end of a thread: the search's "thread gone" signal must come after the
// thread's own clean-up, or a waiter that then ends the process finds the
// toolkit's per-thread values still held.

namespace {

std::mutex g_endMutex;
std::vector<std::string> g_endOrder;

void NoteEnd(const std::string& what)
{
    const std::lock_guard<std::mutex> lock(g_endMutex);
    g_endOrder.push_back(what);
}

void KeyDestructor(void* value)
{
    NoteEnd(static_cast<const char*>(value));
}

struct LocalObject {
    ~LocalObject() { NoteEnd("thread-local object"); }
};

}  // namespace

TEST(Threads, TheEndFunctionRunsAfterThreadLocalsAndEveryThreadKey)
{
    // One key made before the end function's own, one after, as a library
    // may make them at any time.
    g_endOrder.clear();
    pthread_key_t early, late;
    bool lateMade = false;
    ASSERT_EQ(0, pthread_key_create(&early, KeyDestructor));
    std::thread([&] {
        thread_local LocalObject local;
        (void)local;
        pthread_setspecific(early, const_cast<char*>("early key"));
        platform::RunAtThreadEnd([] { NoteEnd("end"); });
        lateMade = pthread_key_create(&late, KeyDestructor) == 0;
        if (lateMade)
            pthread_setspecific(late, const_cast<char*>("late key"));
    }).join();
    pthread_key_delete(early);
    if (lateMade)
        pthread_key_delete(late);

    const std::lock_guard<std::mutex> lock(g_endMutex);
    ASSERT_EQ(4u, g_endOrder.size());
    EXPECT_EQ("end", g_endOrder.back());
    EXPECT_EQ(1, std::count(g_endOrder.begin(), g_endOrder.end(), "end"));
}

// ---------------------------------------------------------------------------
// Where the data files and the store are found. Real folders; an unwritable
// one is made with chmod, and since root writes anywhere, the cases run as
// an unprivileged user (nobody) in a child process when the test runs as root.

namespace {

std::string Shell(const char* command)
{
    return std::system(command) == 0 ? "" : std::string("failed: ") + command;
}

// Permission bits in octal, as ls and chmod write them.
std::string ModeOf(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return "missing";
    char text[8];
    std::snprintf(text, sizeof text, "%o", static_cast<unsigned>(st.st_mode & 07777));
    return text;
}

// Runs `body` with the privileges of an ordinary user and hands back its text.
std::string AsOrdinaryUser(const std::function<std::string()>& body)
{
    if (geteuid() != 0)
        return body();
    int channel[2];
    if (pipe(channel) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::string text = "could not become nobody";
        if (setgid(65534) == 0 && setuid(65534) == 0)
            text = body();
        if (write(channel[1], text.data(), text.size()) < 0)
            _exit(2);
        _exit(0);
    }
    close(channel[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return text;
}

}  // namespace

TEST(Locations, DataFilesBesideTheProgramElseInTheInstalledShareFolder)
{
    wxInitializer init;
    char pattern[] = "/tmp/samefold-data-XXXXXX";
    const std::string root = mkdtemp(pattern);
    struct Case {
        const char* layout;  // folders made below the root
        const char* program;
        const char* expected;
    };
    const Case cases[] = {
        {"build/toolbarico share/samefold", "build", "build"},
        {"portable/htfile", "portable", "portable"},
        {"usr/bin usr/share/samefold", "usr/bin", "usr/share/samefold"},
        {"bare", "bare", "bare"},
    };
    for (const Case& c : cases) {
        const std::string base = root + "/" + c.program + "-case";
        std::istringstream folders(c.layout);
        for (std::string folder; folders >> folder;)
            std::filesystem::create_directories(base + "/" + folder);
        EXPECT_EQ(base + "/" + c.expected, platform::DataDirectory(base + "/" + c.program).ToStdString()) << c.layout;
    }
    std::filesystem::remove_all(root);
}

TEST(Locations, StoreBesideAWritableProgramElseInThePrivateCacheFolder)
{
    // Each case names its program folder's mode, whether the data files are
    // read from the program folder, XDG_CACHE_HOME and HOME ("-" unset; a
    // relative one is ignored), and where the store should go ("none" when
    // nowhere is writable).
    struct Case {
        const char* name;
        int programMode;
        bool dataBeside;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"writable build folder", 0755, true, "xdg", "home", "program"},
        {"read-only program folder", 0555, true, "-", "home", "home/.cache/samefold"},
        {"XDG_CACHE_HOME honoured", 0555, true, "xdg", "home", "xdg/samefold"},
        {"relative XDG_CACHE_HOME ignored", 0555, true, "relative", "home", "home/.cache/samefold"},
        {"installed layout never uses its own folder", 0755, false, "-", "home", "home/.cache/samefold"},
        {"nothing writable", 0555, true, "locked-xdg", "locked-home", "none"},
        {"cache folder under a file", 0555, true, "-", "file", "none"},
        {"loose cache folder made private", 0555, true, "loose", "home", "loose/samefold"},
    };
    const std::string report = AsOrdinaryUser([&] {
        wxInitializer init;
        std::string lines;
        for (const Case& c : cases) {
            char pattern[] = "/tmp/samefold-store-XXXXXX";
            const std::string root = mkdtemp(pattern);
            const std::string program = root + "/program";
            lines += Shell(("mkdir -p " + root + "/program " + root + "/home " + root + "/xdg " + root +
                          "/locked-xdg " + root + "/locked-home " + root + "/loose/samefold && touch " + root +
                          "/file && chmod 0755 " + root + "/loose/samefold && chmod 0555 " + root +
                          "/locked-xdg " + root + "/locked-home")
                             .c_str());
            chmod(program.c_str(), static_cast<mode_t>(c.programMode));
            const auto place = [&](const char* value) {
                return std::string(value) == "relative" ? std::string("relative") : root + "/" + value;
            };
            std::string(c.xdg) == "-" ? unsetenv("XDG_CACHE_HOME") : setenv("XDG_CACHE_HOME", place(c.xdg).c_str(), 1);
            setenv("HOME", place(c.home).c_str(), 1);

            wxString folder;
            const bool found = platform::StoreDirectory(program, c.dataBeside ? wxString(program) : root + "/share",
                                                        folder);
            std::string where = found ? folder.ToStdString() : "none";
            if (where.rfind(root + "/", 0) == 0)
                where = where.substr(root.size() + 1);
            lines += std::string(c.name) + ": " + where;
            // A cache folder is this user's alone, whether made now or found.
            if (found && where != "program")
                lines += " mode " + ModeOf(folder.ToStdString());
            lines += "\n";
            Shell(("chmod -R u+w " + root + " && rm -rf " + root).c_str());
        }
        return lines;
    });

    std::string expected;
    for (const Case& c : cases) {
        const std::string where = c.expected;
        expected += std::string(c.name) + ": " + where;
        if (where != "program" && where != "none")
            expected += " mode 700";
        expected += "\n";
    }
    EXPECT_EQ(expected, report);
}

TEST(Locations, AFolderOfAnotherUserIsNotTheStoreEvenWhenWritable)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another user";
    wxInitializer init;
    char pattern[] = "/tmp/samefold-owner-XXXXXX";
    const std::string root = mkdtemp(pattern);
    chown(root.c_str(), 65534, 65534);
    chmod(root.c_str(), 0777);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    wxString folder;
    ASSERT_TRUE(platform::StoreDirectory(root, root, folder));
    EXPECT_EQ(root + "/cache/samefold", folder.ToStdString());
    unsetenv("XDG_CACHE_HOME");
    std::filesystem::remove_all(root);
}

// ---------------------------------------------------------------------------
// Files looked at or read many at a time: the batched way and the one-by-one
// way must give the same answers, whatever stands at a listed name by now.

namespace {

// A listed folder with the given files, beside what else a listed name may
// turn out to be: a folder ("folder"), a pipe ("fifo") and a link to
// "small" ("link"). Removed with the object.
class MixedFolder {
public:
    explicit MixedFolder(const std::vector<std::pair<std::string, std::string>>& files)
    {
        char pattern[] = "/tmp/samefold-mixed-XXXXXX";
        m_path = mkdtemp(pattern);
        for (const auto& [name, content] : files)
            std::ofstream(m_path + "/" + name, std::ios::binary) << content;
        std::filesystem::create_directory(m_path + "/folder");
        std::uint64_t device = 0;
        m_ready = mkfifo((m_path + "/fifo").c_str(), 0644) == 0 &&
                  symlink((m_path + "/small").c_str(), (m_path + "/link").c_str()) == 0 &&
                  platform::DirectoryDevice(m_path, device) && platform::ListDirectory(m_path, device, m_listing);
    }
    ~MixedFolder() { std::filesystem::remove_all(m_path); }

    bool Ready() const { return m_ready; }
    const std::string& Path() const { return m_path; }
    const platform::Folder& Listed() const { return *m_listing.folder; }

private:
    std::string m_path;
    platform::DirListing m_listing;
    bool m_ready = false;
};

}  // namespace

TEST(Files, HeadsReadTogetherMatchHeadsReadOneByOne)
{
    wxInitializer init;
    std::string big(10000, 'b');
    big[4095] = 'e';
    const MixedFolder folder({{"small", "hello"}, {"grown", "hello"}, {"big", big}});
    ASSERT_TRUE(folder.Ready());

    struct Case {
        std::string name;
        std::size_t asked;
        long expected;
        std::string bytes;
    };
    // "grown" was 3 bytes when the walk looked: asked for 4, it gives 4,
    // which tells the caller it changed.
    const std::vector<Case> cases = {
        {"small", 6, 5, "hello"},   {"grown", 4, 4, "hell"}, {"big", 4096, 4096, big.substr(0, 4096)},
        {"gone", 6, -1, ""},        {"folder", 6, -1, ""},   {"fifo", 6, 0, ""},
        {"link", 6, -1, ""},
    };
    // A whole batch, the cases over and over, so that a failure in one
    // file's chain is seen not to touch its neighbours'.
    const std::size_t count = platform::HeadReader::kBatch;
    std::vector<std::string> names(count), buffers(count);
    auto prepare = [&](std::vector<platform::HeadRead>& reads) {
        reads.assign(count, platform::HeadRead());
        for (std::size_t i = 0; i < count; ++i) {
            const Case& c = cases[i % cases.size()];
            names[i] = c.name;
            buffers[i].assign(c.asked, '\0');
            reads[i].folder = &folder.Listed();
            reads[i].name = &names[i];
            reads[i].buffer = &buffers[i][0];
            reads[i].size = c.asked;
        }
    };
    auto check = [&](const std::vector<platform::HeadRead>& reads, const char* way) {
        for (std::size_t i = 0; i < count; ++i) {
            const Case& c = cases[i % cases.size()];
            EXPECT_EQ(c.expected, reads[i].result) << way << ": " << c.name << " at " << i;
            if (c.expected > 0) {
                EXPECT_EQ(c.bytes, buffers[i].substr(0, static_cast<std::size_t>(c.expected))) << way << ": " << c.name;
            }
        }
    };

    std::vector<platform::HeadRead> reads;
    prepare(reads);
    platform::ReadHeadsOneByOne(reads.data(), count);
    check(reads, "one by one");

    platform::HeadReader reader;
    if (!reader.Batched())
        std::printf("io_uring is not available here: only the one-by-one way is tested\n");
    for (int round = 0; round < 3; ++round) {
        prepare(reads);
        reader.Read(reads.data(), count);
        check(reads, "together");
    }
}

TEST(Files, ExamineInTakesRegularFilesOnlyAndFollowsNoLink)
{
    wxInitializer init;
    const MixedFolder folder({{"small", "hello"}, {"other", "a longer content"}});
    ASSERT_TRUE(folder.Ready());
    ASSERT_EQ(0, link((folder.Path() + "/small").c_str(), (folder.Path() + "/second-name").c_str()));

    struct Case {
        const char* name;
        bool examined;
        std::uint64_t size;
        std::uint32_t links;
    };
    const Case cases[] = {
        {"small", true, 5, 2},  // a file with a second name says so
        {"other", true, 16, 1},
        {"second-name", true, 5, 2},
        {"folder", false, 0, 0},
        {"fifo", false, 0, 0},
        {"link", false, 0, 0},  // not followed
        {"gone", false, 0, 0},
    };
    // One facts value for every file, as the walker keeps it: nothing of
    // one file carries over to the next.
    platform::FileFacts facts;
    for (const Case& c : cases) {
        ASSERT_EQ(c.examined, platform::ExamineIn(folder.Listed(), c.name, facts)) << c.name;
        if (!c.examined)
            continue;
        EXPECT_EQ(c.size, facts.size) << c.name;
        EXPECT_EQ(c.links, facts.links) << c.name;
    }
    platform::FileFacts small, second;
    ASSERT_TRUE(platform::ExamineIn(folder.Listed(), "small", small));
    ASSERT_TRUE(platform::ExamineIn(folder.Listed(), "second-name", second));
    EXPECT_TRUE(small.id == second.id);
}

// The listing ahead of the walk must hold what the walk would list: the
// same files and folders, whatever else stands in the folder, and no more
// than a handle on the folder itself. A name that is not valid UTF-8 is
// listed like any other; one with no text at all is kept apart, a folder
// at once, a file by the walk.
TEST(Files, AFolderListedAheadHoldsWhatItsListingHolds)
{
    wxInitializer init;
    const std::string noText = "surrogate\xed\xa0\x80";
    const MixedFolder folder({{"small", "hello"}, {"other", "more"}, {".hidden", "x"}, {"caf\xe9", "y"}, {noText, "z"}});
    ASSERT_TRUE(folder.Ready());
    std::filesystem::create_directory(folder.Path() + "/.hidden-folder");
    std::filesystem::create_directory(folder.Path() + "/d\xe9j\xe0");
    std::filesystem::create_directory(folder.Path() + "/five\xf8\x88\x80\x80\x80");
    ASSERT_EQ(0, symlink(folder.Path().c_str(), (folder.Path() + "/folder-link").c_str()));
    std::uint64_t device = 0;
    ASSERT_TRUE(platform::DirectoryDevice(folder.Path(), device));
    platform::DirListing listing;
    ASSERT_TRUE(platform::ListDirectory(folder.Path(), device, listing));
    platform::NameListing ahead;
    ASSERT_TRUE(platform::ListNames(nullptr, folder.Path(), folder.Path(), device, ahead));
    ASSERT_TRUE(ahead.filesCarried);
    const auto split = [](const std::string& block) {
        std::vector<std::string> names;
        for (std::size_t at = 0; at < block.size();)
            names.emplace_back(platform::NextName(block, at));
        return names;
    };
    const std::vector<std::string> names = split(ahead.names);
    ASSERT_EQ(6u, names.size());
    ASSERT_EQ(4u, ahead.files);
    std::vector<std::string> files(names.begin(), names.begin() + ahead.files);
    files.erase(std::find(files.begin(), files.end(), noText));
    std::vector<std::string> listed;
    for (const platform::DirEntry& entry : listing.files)
        listed.push_back(entry.bytes);
    EXPECT_EQ(listed, files) << "small, other and caf\\xe9, in listing order";
    EXPECT_EQ(std::vector<std::string>{noText}, listing.unnamed);
    EXPECT_TRUE(ahead.unnamed.empty()) << "a file's name is left to the walk";

    EXPECT_EQ(2u, ahead.dirs);
    std::vector<std::string> dirs(names.begin() + ahead.files, names.end());
    listed.clear();
    for (const platform::DirEntry& entry : listing.dirs)
        listed.push_back(entry.bytes);
    EXPECT_EQ(listed, dirs);
    std::sort(dirs.begin(), dirs.end());
    EXPECT_EQ((std::vector<std::string>{"d\xe9j\xe0", "folder"}), dirs);
    EXPECT_EQ(std::vector<std::string>{"five\xf8\x88\x80\x80\x80"}, listing.unnamedDirs);
    EXPECT_EQ(listing.unnamedDirs, split(ahead.unnamedDirs));
    EXPECT_TRUE(listing.id == ahead.id);
    ASSERT_TRUE(ahead.folder);

    // Its subfolder, relative to the handle, and the folder opened again
    // for its files.
    platform::NameListing below;
    ASSERT_TRUE(platform::ListNames(ahead.folder.get(), "folder", folder.Path() + "/folder", device, below));
    std::shared_ptr<const platform::Folder> opened;
    platform::FileId id;
    ASSERT_TRUE(platform::OpenListedFolder(ahead.folder.get(), "folder", folder.Path() + "/folder", below, opened, id));
    EXPECT_TRUE(id == below.id);
    EXPECT_FALSE(platform::ListNames(nullptr, folder.Path() + "/gone", folder.Path() + "/gone", device, ahead));
    EXPECT_FALSE(platform::OpenListedFolder(nullptr, folder.Path() + "/gone", folder.Path() + "/gone", below, opened, id));
}
