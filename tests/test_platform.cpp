// The thin platform layer: the mounted-volume list read from mount tables
// written by the test, and the splitting of open commands.
#include "platform/Platform.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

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

TEST(Volumes, UnreadableTableGivesNoVolumes)
{
    wxInitializer init;
    EXPECT_TRUE(platform::MountedVolumes("/nonexistent/mountinfo").empty());
}

TEST(OpenCommand, PathStaysOneArgumentWhateverItHolds)
{
    const wxString marker = "MARK";
    struct Case {
        const char* command;
        const char* path;
        std::vector<wxString> arguments;
    };
    const Case cases[] = {
        {"viewer \"MARK\"", "/t/a \"b\" c.txt", {"viewer", "/t/a \"b\" c.txt"}},
        {"viewer --new-window 'MARK'", "/t/it's $HOME `x`", {"viewer", "--new-window", "/t/it's $HOME `x`"}},
        {"/usr/bin/app  --file=MARK  --flag", "/t/x y", {"/usr/bin/app", "--file=/t/x y", "--flag"}},
        {"sh -c \"echo \\\"MARK\\\"\"", "/t/z", {"sh", "-c", "echo \"/t/z\""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.arguments, platform::OpenCommandArguments(c.command, marker, c.path)) << c.command;
}

TEST(Files, CreationTextUsesEnglishMonthsInAnyLocale)
{
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ("2010-Jan-30 14:05:09", platform::FormatCreated(1264860309));
    EXPECT_EQ("1999-Dec-31 23:59:59", platform::FormatCreated(946684799));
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
