// The Windows platform layer on real files, run under Wine by the cross build.
#include "platform/Files.h"
#include "platform/InstanceLock.h"
#include "platform/Listing.h"
#include "platform/Locations.h"
#include "platform/Md5.h"
#include "platform/OpenCommand.h"
#include "platform/Paths.h"
#include "platform/Removal.h"
#include "platform/Volumes.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/init.h>

#include <algorithm>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>

// Last: it brings in <windows.h>, which must follow the socket headers.
#include "WindowsTestSupport.h"

namespace {

class FilesTest : public ::testing::Test {
protected:
    wxInitializer m_init;
    TempDir m_dir;
};

std::string Md5Of(const std::string& text)
{
    Md5 md5;
    md5.Update(text.data(), text.size());
    return md5.FinishHex().ToStdString();
}

}  // namespace

TEST(Md5, KnownVectors)
{
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", Md5Of(""));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", Md5Of("abc"));
    EXPECT_EQ("9e107d9d372bb6826bd81d3542a419d6", Md5Of("The quick brown fox jumps over the lazy dog"));
}

TEST(Volumes, DrivesFromTheToolkitWithKindsAndDisplayNames)
{
    wxInitializer init;
    const std::vector<platform::Volume> volumes = platform::MountedVolumes();
    ASSERT_FALSE(volumes.empty());
    bool sawC = false;
    for (const platform::Volume& volume : volumes) {
        // Every name is a root with its separator, so the dialog's root is
        // the name less its last character.
        EXPECT_TRUE(volume.name.EndsWith("\\")) << volume.name;
        if (volume.name.Upper() == "C:\\") {
            sawC = true;
            EXPECT_TRUE(volume.usable);
            EXPECT_EQ(platform::VolumeKind::Disk, volume.kind);
            EXPECT_TRUE(volume.displayName.Contains("(C:)")) << volume.displayName;
        }
    }
    EXPECT_TRUE(sawC);
}

TEST(Paths, BackslashAndRootsAsTheDialogGivesThem)
{
    EXPECT_EQ("\\", platform::PathSeparator());
    EXPECT_EQ("C:\\Windows", platform::JoinPath("C:", "Windows"));
    EXPECT_EQ("C:\\Windows", platform::JoinPath("C:\\", "Windows"));
    EXPECT_EQ("C:\\a b\\c.txt", platform::JoinPath("C:\\a b", "c.txt"));
    const wxString directory = platform::ExecutableDirectory();
    EXPECT_TRUE(wxFileExists(platform::JoinPath(directory, "test_platform.exe"))) << directory;
}

TEST(Paths, NamesSurviveTheByteFormAndLoneSurrogatesAreNotText)
{
    const wxString names[] = {L"plain", L"\u00e9t\u00e9 \u65e5\u672c", L"emoji \U0001F600", L"100% & ^ !"};
    for (const wxString& name : names) {
        wxString back;
        EXPECT_TRUE(platform::PathText(platform::PathBytes(name), back)) << name;
        EXPECT_EQ(name, back);
    }
    const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xd800), L'b', 0};
    wxString back;
    EXPECT_FALSE(platform::PathText(platform::PathBytes(wxString(lone)), back));
}

TEST(OpenCommand, SplitAsTheStartedProgramWillAndThePathStaysWhole)
{
    const wxString marker = "MARK";
    const wxString path = "C:\\users\\me\\My Files\\100% & ^ (x) 'y'.txt";
    struct Case {
        const char* command;
        std::vector<wxString> arguments;
    };
    const Case cases[] = {
        {"\"C:\\Program Files\\Viewer\\view.exe\" \"MARK\"", {"C:\\Program Files\\Viewer\\view.exe", path}},
        {"notepad.exe MARK", {"notepad.exe", path}},
        {"  C:\\apps\\tool.exe /open \"MARK\" /quiet", {"C:\\apps\\tool.exe", "/open", path, "/quiet"}},
        {"rundll32.exe \"C:\\Program Files\\x.dll\",Show MARK",
         {"rundll32.exe", "C:\\Program Files\\x.dll,Show", path}},
        // Backslashes count only before a quote: 2n give n, 2n+1 give n and a quote.
        {"app.exe a\\\\\\\"b \"c\\\\\" d\\e MARK", {"app.exe", "a\\\"b", "c\\", "d\\e", path}},
        {"app.exe \"say \"\"hi\"\"\" MARK", {"app.exe", "say \"hi\"", path}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.arguments, platform::OpenCommandArguments(c.command, marker, path)) << c.command;
}

TEST_F(FilesTest, ListingLeavesOutHiddenSystemAndEveryKindOfLink)
{
    const wxString root = m_dir.Dir("root");
    const wxString plain = m_dir.File("root/plain.txt", "plain");
    m_dir.Dir("root/folder");
    SetAttributes(m_dir.File("root/hidden.txt", "h"), FILE_ATTRIBUTE_HIDDEN);
    SetAttributes(m_dir.File("root/system.txt", "s"), FILE_ATTRIBUTE_SYSTEM);
    SetAttributes(m_dir.Dir("root/hidden-folder"), FILE_ATTRIBUTE_HIDDEN);
    const LinkSupport links = MakeLinks(root, plain);

    platform::DirListing listing;
    std::uint64_t device = 0;
    ASSERT_TRUE(platform::DirectoryDevice(platform::PathBytes(root), device));
    ASSERT_TRUE(platform::ListDirectory(platform::PathBytes(root), device, listing));
    std::vector<std::string> files, dirs;
    for (const platform::DirEntry& entry : listing.files)
        files.push_back(entry.text.ToStdString());
    for (const platform::DirEntry& entry : listing.dirs)
        dirs.push_back(entry.text.ToStdString());
    // The hard link is a file in its own right; links and junctions are not.
    std::vector<std::string> expectedFiles = {"plain.txt"};
    if (links.hardLink)
        expectedFiles.push_back("hard-link.txt");
    std::sort(files.begin(), files.end());
    std::sort(expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ(expectedFiles, files);
    EXPECT_EQ(std::vector<std::string>{"folder"}, dirs);
    std::cout << links.Describe() << std::endl;
}

TEST_F(FilesTest, ExaminedFilesKnowIdentitySizeAndBirth)
{
    const std::time_t before = std::time(nullptr);
    const wxString file = m_dir.File("a.txt", "twelve bytes");
    m_dir.File("b.txt", "twelve bytes");
    const wxString sub = m_dir.Dir("sub");
    const bool hardLink = CreateHardLinkW((m_dir.Path() + "\\hard.txt").wc_str(), file.wc_str(), nullptr);
    const std::string root = platform::PathBytes(m_dir.Path());
    std::uint64_t device = 0;
    platform::DirListing listing;
    ASSERT_TRUE(platform::DirectoryDevice(root, device));
    ASSERT_TRUE(platform::ListDirectory(root, device, listing));
    const platform::Folder& folder = *listing.folder;

    platform::FileFacts a;
    ASSERT_TRUE(platform::ExamineIn(folder, "a.txt", a));
    EXPECT_EQ(12u, a.size);
    ASSERT_TRUE(a.hasCreated);
    EXPECT_LE(std::llabs(a.created - static_cast<std::int64_t>(before)), 5);

    // One file reached by two names is one identity; another file is not.
    if (hardLink) {
        platform::FileFacts hard;
        ASSERT_TRUE(platform::ExamineIn(folder, "hard.txt", hard));
        EXPECT_EQ(a.id, hard.id);
    }
    platform::FileFacts b;
    ASSERT_TRUE(platform::ExamineIn(folder, "b.txt", b));
    EXPECT_FALSE(a.id == b.id);

    // The examined file opens as such; another file of the same size in its
    // place does not.
    platform::OpenFile open;
    EXPECT_TRUE(open.OpenExamined(folder, "a.txt", a));
    EXPECT_EQ(12u, open.Size());
    EXPECT_FALSE(platform::OpenFile().OpenExamined(folder, "b.txt", a));

    // A folder is not a file.
    platform::FileFacts folderFacts;
    EXPECT_FALSE(platform::ExamineIn(folder, "sub", folderFacts));
    EXPECT_FALSE(platform::OpenFile().Open(platform::PathBytes(sub)));
}

TEST_F(FilesTest, RemovalTakesTheNameNeverTheTargetAndRespectsProtection)
{
    const wxString target = m_dir.File("target.txt", "keep me");
    const wxString links = m_dir.Dir("links");
    // Wine 8 makes neither symbolic links nor junctions (it reports success
    // and makes nothing); on Windows both are checked.
    const LinkSupport made = MakeLinks(links, target);
    if (made.fileSymlink) {
        const wxString link = links + "\\link-to-file.txt";
        EXPECT_FALSE(platform::Examine(link).regular);
        EXPECT_TRUE(platform::RemoveFile(link));
        EXPECT_FALSE(platform::Examine(link).exists);
        EXPECT_TRUE(platform::Examine(target).exists);
    }
    if (made.junction) {
        EXPECT_FALSE(platform::RemoveFile(links + "\\junction"));
        EXPECT_TRUE(platform::Examine(links).exists);
    }
    const wxString folder = m_dir.Dir("folder");
    EXPECT_FALSE(platform::RemoveFile(folder));
    EXPECT_TRUE(platform::Examine(folder).exists);

    const wxString readOnly = m_dir.File("read-only.txt", "protected");
    SetAttributes(readOnly, FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(platform::RemoveFile(readOnly));
    EXPECT_TRUE(platform::Examine(readOnly).exists);
    SetAttributes(readOnly, FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(platform::RemoveFile(readOnly));
    EXPECT_FALSE(platform::Examine(readOnly).exists);
}

TEST_F(FilesTest, SameContentOnlyForTwoReadableEqualFiles)
{
    const wxString a = m_dir.File("a", "same bytes");
    const wxString b = m_dir.File("b", "same bytes");
    const wxString c = m_dir.File("c", "SAME bytes");
    const wxString longer = m_dir.File("d", "same bytes!");
    EXPECT_TRUE(platform::SameContent(a, b));
    EXPECT_FALSE(platform::SameContent(a, c));
    EXPECT_FALSE(platform::SameContent(a, longer));
    EXPECT_FALSE(platform::SameContent(a, m_dir.Path() + "\\missing"));
    {
        // Held by another program without sharing: cannot be compared, so
        // it is not a copy.
        const ExclusiveHandle held(b);
        ASSERT_TRUE(held.IsOpen());
        EXPECT_FALSE(platform::SameContent(a, b));
        EXPECT_TRUE(platform::Examine(b).exists);
    }
    EXPECT_TRUE(platform::SameContent(a, b));
}

TEST_F(FilesTest, ASecondInstanceLockOnOneFolderIsRefused)
{
    auto first = std::make_unique<platform::InstanceLock>();
    ASSERT_TRUE(first->Acquire(m_dir.Path()));
    EXPECT_TRUE(first->Acquire(m_dir.Path()));
    {
        platform::InstanceLock second;
        EXPECT_FALSE(second.Acquire(m_dir.Path()));
        platform::InstanceLock elsewhere;
        EXPECT_TRUE(elsewhere.Acquire(m_dir.Dir("other")));
    }
    // Released with its holder, as when the first copy ends.
    first.reset();
    platform::InstanceLock third;
    EXPECT_TRUE(third.Acquire(m_dir.Path()));
}
