// The Windows platform layer on real files, run under Wine by the cross build.
#include "platform/Files.h"
#include "platform/InstanceLock.h"
#include "platform/Listing.h"
#include "platform/Locations.h"
#include "platform/Md5.h"
#include "platform/Paths.h"
#include "platform/Removal.h"
#include "platform/Volumes.h"
#include "platform/windows/RemoteContent.h"
#include "platform/windows/SystemPath.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>

// Last: it brings in <windows.h>, which must follow the socket headers.
#include "WindowsTestSupport.h"

#include <aclapi.h>
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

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

// The walk's first look at a file is the listing's: the same facts as the
// open file gives, so that reading it and removing it later know it again.
// Any later look asks the file itself, or a change since the listing would
// go unseen.
TEST_F(FilesTest, TheListingTellsWhatTheOpenFileTellsAndOnlyOnce)
{
    const wxString root = m_dir.Dir("root");
    const wxString path = m_dir.File("root/file.txt", "twelve bytes");
    const std::string folder = platform::PathBytes(root);
    std::uint64_t device = 0;
    platform::DirListing listing;
    ASSERT_TRUE(platform::DirectoryDevice(folder, device));
    ASSERT_TRUE(platform::ListDirectory(folder, device, listing));
    platform::FileFacts listed;
    {
        // Held with no sharing while the listing's facts are taken: the
        // file is not opened for them.
        const ExclusiveHandle held(path);
        ASSERT_TRUE(held.IsOpen());
        ASSERT_TRUE(platform::ExamineIn(*listing.folder, "file.txt", listed));
        platform::FileFacts again;
        EXPECT_FALSE(platform::ExamineIn(*listing.folder, "file.txt", again)) << "a second look opens the file";
    }
    platform::OpenFile file;
    ASSERT_TRUE(file.OpenExamined(*listing.folder, "file.txt", listed));
    platform::FileFacts opened;
    ASSERT_TRUE(file.Facts(opened));
    EXPECT_EQ(12u, listed.size);
    EXPECT_EQ(opened.id, listed.id);
    EXPECT_EQ(opened.modified, listed.modified);
    EXPECT_EQ(opened.changed, listed.changed);
    EXPECT_EQ(opened.born, listed.born);
    EXPECT_EQ(opened.created, listed.created);
    EXPECT_TRUE(platform::Unchanged(listed, opened));
    EXPECT_TRUE(platform::SameRecordedFile(listed, opened));
    // The walk reaches the folder later than the listing ahead of it: the
    // folder opened again tells the facts as they are then.
    file.Close();
    ASSERT_TRUE(WriteExactly(path, "longer than twelve bytes"));
    platform::NameListing names;
    ASSERT_TRUE(platform::ListNames(nullptr, folder, folder, device, names));
    std::shared_ptr<const platform::Folder> reopened;
    platform::FileId id;
    ASSERT_TRUE(platform::OpenListedFolder(nullptr, folder, folder, names, reopened, id));
    EXPECT_EQ(listing.id, id);
    platform::FileFacts now;
    ASSERT_TRUE(platform::ExamineIn(*reopened, "file.txt", now));
    EXPECT_EQ(24u, now.size);
    EXPECT_EQ(listed.id, now.id);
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

// The birth time tells a new file at an old name: a write in place or write
// protection leaves it as it was.
TEST_F(FilesTest, TheBirthTimeStaysThroughWritesAndProtection)
{
    const wxString path = m_dir.File("file.txt", "first");
    const std::string root = platform::PathBytes(m_dir.Path());
    auto examine = [&] {
        std::uint64_t device = 0;
        platform::DirListing listing;
        platform::FileFacts facts;
        EXPECT_TRUE(platform::DirectoryDevice(root, device) && platform::ListDirectory(root, device, listing) &&
                    platform::ExamineIn(*listing.folder, "file.txt", facts));
        return facts;
    };
    const platform::FileFacts before = examine();
    SetAttributes(path, FILE_ATTRIBUTE_READONLY);
    SetAttributes(path, FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(WriteExactly(path, "second, longer"));
    const platform::FileFacts after = examine();
    EXPECT_EQ(before.id, after.id);
    EXPECT_EQ(before.born, after.born);
    EXPECT_NE(before.size, after.size);
}

// The path exactly as the file API gets it.
TEST(Paths, EveryAbsolutePathTakesTheLongForm)
{
    struct Case {
        const wchar_t* given;
        const wchar_t* system;
    };
    const Case cases[] = {
        // Names keep a final dot or space, and device names are names.
        {L"C:\\Dots\\notes.", L"\\\\?\\C:\\Dots\\notes."},
        {L"C:\\Dots\\name ", L"\\\\?\\C:\\Dots\\name "},
        {L"e:\\aux", L"\\\\?\\e:\\aux"},
        {L"C:\\con.txt", L"\\\\?\\C:\\con.txt"},
        {L"C:\\a...\\b", L"\\\\?\\C:\\a...\\b"},
        // The search's "/" and a bare drive, as the classic form reads them.
        {L"C:/a/b.txt", L"\\\\?\\C:\\a\\b.txt"},
        {L"C:", L"\\\\?\\C:\\"},
        {L"C:\\", L"\\\\?\\C:\\"},
        // The steps the classic form resolves, resolved; never above the root.
        {L"C:\\a\\\\b\\", L"\\\\?\\C:\\a\\b"},
        {L"C:\\a\\.\\b\\..\\c", L"\\\\?\\C:\\a\\c"},
        {L"C:\\..\\..\\x", L"\\\\?\\C:\\x"},
        {L"\\\\server\\share\\notes.", L"\\\\?\\UNC\\server\\share\\notes."},
        {L"\\\\server\\share", L"\\\\?\\UNC\\server\\share\\"},
        {L"\\\\server\\share\\a\\..\\..\\b", L"\\\\?\\UNC\\server\\share\\b"},
        // Already long, a device, relative or unfinished: as given.
        {L"\\\\?\\C:\\x.", L"\\\\?\\C:\\x."},
        {L"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},
        {L"relative\\x.", L"relative\\x."},
        {L"\\rooted\\x", L"\\rooted\\x"},
        {L"C:relative", L"C:relative"},
        {L"\\\\server", L"\\\\server"},
        {L"\\\\server\\\\x", L"\\\\server\\\\x"},
        {L"1:\\x", L"1:\\x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.system), platform::SystemPath(wxString(c.given))) << wxString(c.given);
    EXPECT_EQ(std::wstring(), platform::SystemPath(std::string("C:\\\xff"))) << "bytes that are no text";
}

namespace {

struct ExactName {
    const wchar_t* name;
    std::string content;
};

// Names the classic form of a path takes for another file or a device.
// Equal in size, so that only the bytes tell them apart.
const ExactName kExactNames[] = {
    {L"notes", "plain notes....."}, {L"notes.", "dotted notes...."}, {L"name.", "name with a dot."},
    {L"name ", "name and space.."}, {L"con.txt", "not the console."}, {L"aux", "no serial port.."},
};

}  // namespace

// Each name is its own file to every call that looks at a file: examined,
// opened and read as itself, never as the file its classic form names.
TEST_F(FilesTest, NamesEndingInADotOrASpaceAndDeviceNamesAreTheirOwnFiles)
{
    const wxString root = m_dir.Dir("root");
    const TreeRemover cleanUp(root);
    for (const ExactName& file : kExactNames)
        ASSERT_TRUE(WriteExactly(root + "\\" + file.name, file.content)) << wxString(file.name);
    platform::DirListing listing;
    std::uint64_t device = 0;
    ASSERT_TRUE(platform::DirectoryDevice(platform::PathBytes(root), device));
    ASSERT_TRUE(platform::ListDirectory(platform::PathBytes(root), device, listing));
    std::vector<wxString> listed;
    for (const platform::DirEntry& entry : listing.files)
        listed.push_back(entry.text);
    std::vector<platform::FileId> ids;
    for (const ExactName& file : kExactNames) {
        const wxString name = file.name;
        if (std::find(listed.begin(), listed.end(), name) == listed.end()) {
            std::cout << "not listed here, not checked: \"" << name << "\"" << std::endl;
            continue;
        }
        platform::FileFacts facts;
        ASSERT_TRUE(platform::ExamineIn(*listing.folder, platform::PathBytes(name), facts)) << name;
        EXPECT_EQ(file.content.size(), facts.size) << name;
        for (const platform::FileId& other : ids)
            EXPECT_FALSE(other == facts.id) << name << " examined as another file";
        ids.push_back(facts.id);
        for (int way = 0; way < 2; ++way) {
            platform::OpenFile open;
            ASSERT_TRUE(way == 0 ? open.OpenExamined(*listing.folder, platform::PathBytes(name), facts)
                                 : open.Open(platform::PathBytes(root + "\\" + name)))
                << name;
            std::string read(64, '\0');
            read.resize(std::max(0L, open.Read(&read[0], read.size())));
            EXPECT_EQ(file.content, read) << name << (way == 0 ? " opened as examined" : " opened by its path");
        }
    }
}

namespace platform {

// For the test framework's messages.
void PrintTo(RecordedPlace::Reach reach, std::ostream* out)
{
    static const char* const names[] = {"Held", "Gone", "FolderChanged", "Refused"};
    *out << names[static_cast<int>(reach)];
}

void PrintTo(RecordedPlace::Look look, std::ostream* out)
{
    static const char* const names[] = {"Regular", "Gone", "NotRegular", "Refused"};
    *out << names[static_cast<int>(look)];
}

void PrintTo(RecordedPlace::Removed removed, std::ostream* out)
{
    static const char* const names[] = {"Yes", "Gone", "Changed", "Refused"};
    *out << names[static_cast<int>(removed)];
}

}  // namespace platform

namespace {

class RecordedPlaceTest : public FilesTest {
protected:
    // What the file at `path` is now, looked at through a place of its own.
    static platform::FileFacts FactsOf(const wxString& path)
    {
        platform::RecordedPlace place;
        platform::FileFacts facts;
        EXPECT_EQ(platform::RecordedPlace::Reach::Held, place.Open(path, platform::FileId())) << path;
        EXPECT_EQ(platform::RecordedPlace::Look::Regular, place.LookAt(facts)) << path;
        return facts;
    }
};

}  // namespace

// A link, a junction or a folder at a name is not a file: it is never
// removed as one, and neither is what it leads to. A path through a junction
// reaches nothing.
TEST_F(RecordedPlaceTest, LinksJunctionsAndFoldersAreNeverRemovedAsFiles)
{
    const wxString target = m_dir.File("target.txt", "keep me");
    const platform::FileFacts targetFacts = FactsOf(target);
    const wxString links = m_dir.Dir("links");
    // Wine 8 makes neither symbolic links nor junctions (it reports success
    // and makes nothing); on Windows both are checked.
    const LinkSupport made = MakeLinks(links, target);
    std::cout << made.Describe() << std::endl;
    std::vector<wxString> notFiles = {m_dir.Dir("folder")};
    if (made.fileSymlink)
        notFiles.push_back(links + "\\link-to-file.txt");
    if (made.junction)
        notFiles.push_back(links + "\\junction");
    for (const wxString& path : notFiles) {
        platform::RecordedPlace place;
        ASSERT_EQ(platform::RecordedPlace::Reach::Held, place.Open(path, platform::FileId())) << path;
        platform::FileFacts facts;
        EXPECT_EQ(platform::RecordedPlace::Look::NotRegular, place.LookAt(facts)) << path;
        platform::OpenFile open;
        EXPECT_FALSE(place.OpenForReading(open, facts)) << path;
        wxString why;
        EXPECT_EQ(platform::RecordedPlace::Removed::Changed, place.Remove(targetFacts, why)) << path;
        EXPECT_TRUE(IsThereExactly(path)) << path;
    }
    if (made.junction) {
        platform::RecordedPlace place;
        EXPECT_EQ(platform::RecordedPlace::Reach::FolderChanged,
                  place.Open(links + "\\junction\\target.txt", platform::FileId()));
    }
    EXPECT_TRUE(HoldsExactly(target, "keep me"));
}

// Write protection is the user's word: the file stays until it is lifted.
// A program that holds the file without sharing keeps it too.
TEST_F(RecordedPlaceTest, ProtectedAndHeldFilesStayUntilReleased)
{
    struct Case {
        const char* what;
        // Protects the file; the protection ends with what it returns.
        std::function<std::shared_ptr<void>(const wxString& path)> protect;
    };
    const Case cases[] = {
        {"read-only",
         [](const wxString& path) {
             SetAttributes(path, FILE_ATTRIBUTE_READONLY);
             return std::shared_ptr<void>(nullptr, [path](void*) { SetAttributes(path, FILE_ATTRIBUTE_NORMAL); });
         }},
        {"held without sharing",
         [](const wxString& path) {
             auto holder = std::make_shared<ExclusiveHandle>(path);
             EXPECT_TRUE(holder->IsOpen());
             return std::shared_ptr<void>(holder);
         }},
    };
    for (const Case& c : cases) {
        const wxString path = m_dir.File(c.what, "protected");
        const platform::FileFacts facts = FactsOf(path);
        platform::RecordedPlace place;
        ASSERT_EQ(platform::RecordedPlace::Reach::Held, place.Open(path, platform::FileId())) << c.what;
        wxString why;
        {
            const std::shared_ptr<void> protection = c.protect(path);
            platform::FileFacts now;
            EXPECT_EQ(platform::RecordedPlace::Look::Regular, place.LookAt(now)) << c.what;
            EXPECT_EQ(platform::RecordedPlace::Removed::Refused, place.Remove(facts, why)) << c.what;
            EXPECT_FALSE(why.empty()) << c.what << ": the system's words are passed on";
            EXPECT_TRUE(IsThereExactly(path)) << c.what;
        }
        why.clear();
        EXPECT_EQ(platform::RecordedPlace::Removed::Yes, place.Remove(facts, why)) << c.what << ": " << why;
        platform::FileFacts now;
        EXPECT_EQ(platform::RecordedPlace::Look::Gone, place.LookAt(now)) << c.what;
        EXPECT_FALSE(IsThereExactly(path)) << c.what;
    }
}

// While a place is held, no folder of its path, from the file's own up, can
// be renamed: the path goes on naming the file that was checked.
TEST_F(RecordedPlaceTest, NoFolderOfAHeldPathCanBeRenamed)
{
    const wxString file = m_dir.File("top/middle/file.txt", "held");
    const wxString folders[] = {m_dir.PathOf("top"), m_dir.PathOf("top/middle")};
    {
        platform::RecordedPlace place;
        ASSERT_EQ(platform::RecordedPlace::Reach::Held, place.Open(file, platform::FileId()));
        for (const wxString& folder : folders) {
            const bool moved = MoveFileW(folder.wc_str(), (folder + "-moved").wc_str());
            EXPECT_FALSE(moved) << folder;
            if (moved)
                MoveFileW((folder + "-moved").wc_str(), folder.wc_str());
        }
        platform::FileFacts now;
        EXPECT_EQ(platform::RecordedPlace::Look::Regular, place.LookAt(now));
    }
    // Let go with the place.
    EXPECT_TRUE(MoveFileW(folders[0].wc_str(), (folders[0] + "-moved").wc_str()));
}

// Only whole paths as the walk makes them are reached.
TEST_F(RecordedPlaceTest, RelativeAndUnfinishedPathsAreRefused)
{
    const wxString file = m_dir.File("sub/file.txt", "bytes");
    const wxString given[] = {"sub\\file.txt", "\\sub\\file.txt", "C:file.txt", m_dir.PathOf("sub") + "\\",
                              m_dir.PathOf("sub/../sub/file.txt"), m_dir.PathOf("sub/./file.txt"), ""};
    for (const wxString& path : given) {
        platform::RecordedPlace place;
        EXPECT_EQ(platform::RecordedPlace::Reach::Refused, place.Open(path, platform::FileId())) << path;
        EXPECT_FALSE(place.Why().empty()) << path;
    }
    EXPECT_TRUE(HoldsExactly(file, "bytes"));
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

// ---------------------------------------------------------------------------
// Where the store goes.

namespace {

std::wstring KnownFolderPath(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path)
        result = path;
    CoTaskMemFree(path);
    return result;
}

// Whether this process may make a file in `folder` (Wine, run by root, may
// everywhere; Windows follows the folder's access list).
bool CanWriteIn(const wxString& folder)
{
    const wxString probe = folder + "\\write-test";
    const HANDLE file = CreateFileW(probe.wc_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// Lets everybody read `folder` but nobody make anything in it.
bool DenyWrites(const wxString& folder)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;GRGX;;;WD)", SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return false;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    std::wstring name = folder.ToStdWstring();
    const bool set = SetNamedSecurityInfoW(&name[0], SE_FILE_OBJECT,
                                           DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                           nullptr, dacl, nullptr) == ERROR_SUCCESS;
    LocalFree(descriptor);
    return set;
}

// The folder's access list as SDDL text, "" when the system keeps none.
std::string AccessListOf(const wxString& folder)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring name = folder.ToStdWstring();
    if (GetNamedSecurityInfoW(&name[0], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return std::string();
    LPWSTR text = nullptr;
    std::string result;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &text, nullptr)) {
        result = wxString(text).ToStdString();
        LocalFree(text);
    }
    LocalFree(descriptor);
    return result;
}

// The accounts an access list in SDDL text lets in, less `ignored`, in order.
std::vector<std::string> Grantees(const std::string& sddl, const std::vector<std::string>& ignored)
{
    std::vector<std::string> grantees;
    for (std::size_t at = sddl.find("(A;"); at != std::string::npos; at = sddl.find("(A;", at + 1)) {
        const std::size_t end = sddl.find(')', at);
        const std::string ace = sddl.substr(at, end - at);
        const std::string account = ace.substr(ace.rfind(';') + 1);
        if (std::find(ignored.begin(), ignored.end(), account) == ignored.end())
            grantees.push_back(account);
    }
    return grantees;
}

std::string UserSid()
{
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    std::string result;
    LPWSTR sid = nullptr;
    if (GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
        result = wxString(sid).ToStdString();
        LocalFree(sid);
    }
    CloseHandle(token);
    return result;
}

}  // namespace

TEST(Locations, StoreBesideAPortableCopyElseInTheUsersLocalApplicationData)
{
    wxInitializer init;
    TempDir temp;
    const wxString local = temp.Dir("local");
    const std::wstring programFiles = KnownFolderPath(FOLDERID_ProgramFiles);
    const std::wstring windows = KnownFolderPath(FOLDERID_Windows);
    const std::wstring programData = KnownFolderPath(FOLDERID_ProgramData);
    ASSERT_FALSE(programFiles.empty() || windows.empty() || programData.empty());
    const wxString unique = wxString::Format("samefold-test-%lu", GetCurrentProcessId());
    // Each case: where the program folder is made ("temp" below the test's
    // own folder, or a shared folder of the system), whether the data files
    // are laid beside the program, whether writes there are refused, and
    // where the store should go: the program folder, or the user's folder.
    struct Case {
        const char* name;
        wxString base;
        bool dataFiles;
        bool denyWrites;
        bool besideProgram;
    };
    const Case cases[] = {
        {"portable copy in a folder of the user's", temp.Path(), true, false, true},
        {"program copied out without its data files", temp.Path(), false, false, false},
        {"installed under Program Files", programFiles, true, false, false},
        {"under the Windows folder", windows, true, false, false},
        {"under ProgramData, which every user shares", programData, true, false, false},
        {"portable copy in a folder that refuses writes", temp.Path(), true, true, false},
    };
    SetEnvironmentVariableW(L"LOCALAPPDATA", local.wc_str());
    for (const Case& c : cases) {
        const wxString program = c.base + "\\" + unique + "\\Samefold";
        ASSERT_TRUE(wxFileName::Mkdir(program, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) << c.name;
        if (c.dataFiles) {
            wxMkdir(program + "\\toolbarico");
            wxMkdir(program + "\\htfile");
        }
        bool checkable = true;
        if (c.denyWrites)
            checkable = DenyWrites(program) && !CanWriteIn(program);
        if (checkable) {
            wxString folder;
            ASSERT_TRUE(platform::StoreDirectory(program, program, folder)) << c.name;
            EXPECT_EQ(c.besideProgram ? program : local + "\\Samefold", folder) << c.name;
            // Nothing is left behind by looking.
            wxDir contents(program);
            wxString name;
            EXPECT_FALSE(contents.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN)) << c.name << ": " << name;
        } else {
            std::cout << c.name << ": not checked, this system lets the folder be written all the same" << std::endl;
        }
        std::wstring name = program.ToStdWstring();
        SetNamedSecurityInfoW(&name[0], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, nullptr, nullptr);
        wxFileName::Rmdir(c.base + "\\" + unique, wxPATH_RMDIR_RECURSIVE);
    }
    SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
}

TEST(Locations, TheUsersStoreFolderIsMadeForThatUserAlone)
{
    wxInitializer init;
    TempDir temp;
    const wxString program = temp.Dir("bare");  // no data files: never the store
    struct Case {
        const char* name;
        const char* localAppData;  // relative to the test's folder; "" unset; "~" relative text
        const char* expected;      // relative to the test's folder; "known" the system's own; "none"
    };
    const Case cases[] = {
        {"made where LOCALAPPDATA says", "local", "local\\Samefold"},
        {"an existing one is used", "existing", "existing\\Samefold"},
        {"a relative LOCALAPPDATA is ignored", "~", "known"},
        {"unset: the system's own folder", "", "known"},
        {"LOCALAPPDATA below a file: nowhere", "file\\below", "none"},
    };
    temp.Dir("local");
    temp.Dir("existing\\Samefold");
    temp.File("file", "not a folder");
    const wxString known = wxString(KnownFolderPath(FOLDERID_LocalAppData)) + "\\Samefold";
    const bool knownExisted = wxDirExists(known);
    const std::string user = UserSid();
    for (const Case& c : cases) {
        const std::string value = c.localAppData;
        if (value.empty())
            SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
        else if (value == "~")
            SetEnvironmentVariableW(L"LOCALAPPDATA", L"relative\\folder");
        else
            SetEnvironmentVariableW(L"LOCALAPPDATA", temp.PathOf(value).wc_str());
        wxString folder;
        const bool found = platform::StoreDirectory(program, program, folder);
        const std::string expected = c.expected;
        if (expected == "none") {
            EXPECT_FALSE(found) << c.name << ": " << folder;
            continue;
        }
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(expected == "known" ? known : temp.PathOf(expected), folder) << c.name;
        EXPECT_TRUE(wxDirExists(folder)) << c.name;
        // Nobody but this user (and the system itself, which Wine always
        // names, as it reads the list from the folder's Unix mode) is let in.
        const std::string access = AccessListOf(folder);
        EXPECT_EQ(std::vector<std::string>{user}, Grantees(access, {"SY"})) << c.name << ": " << access;
    }
    if (!knownExisted)
        wxRmdir(known);
    SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
}

// ---------------------------------------------------------------------------
// Files whose content is elsewhere.

TEST(RemoteContent, DecidedFromTheListingsAttributesAndReparseTag)
{
    constexpr DWORD kRecallOnDataAccess = 0x400000, kRecallOnOpen = 0x40000, kPinned = 0x80000, kUnpinned = 0x100000;
    constexpr DWORD kCloudTag = 0x9000001A, kCloudTag3 = 0x9000301A;
    struct Case {
        const char* name;
        DWORD attributes;
        DWORD tag;
        bool elsewhere;
    };
    const Case cases[] = {
        {"plain file", FILE_ATTRIBUTE_ARCHIVE, 0, false},
        {"read-only, sparse, compressed", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SPARSE_FILE | FILE_ATTRIBUTE_COMPRESSED,
         0, false},
        {"offline file of a storage manager", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_OFFLINE, 0, true},
        {"cloud placeholder, fetched on read", FILE_ATTRIBUTE_REPARSE_POINT | kRecallOnDataAccess | kUnpinned, kCloudTag,
         true},
        {"cloud placeholder of another provider", FILE_ATTRIBUTE_REPARSE_POINT | kRecallOnDataAccess, kCloudTag3, true},
        {"cloud placeholder, fetched on open", FILE_ATTRIBUTE_REPARSE_POINT | kRecallOnOpen | FILE_ATTRIBUTE_OFFLINE,
         kCloudTag, true},
        {"cloud file kept on this computer", FILE_ATTRIBUTE_REPARSE_POINT | kPinned, kCloudTag, false},
        {"cloud file downloaded, not pinned", FILE_ATTRIBUTE_REPARSE_POINT, kCloudTag, false},
        {"symbolic link marked offline", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_OFFLINE, IO_REPARSE_TAG_SYMLINK,
         false},
        {"junction marked for recall", FILE_ATTRIBUTE_REPARSE_POINT | kRecallOnOpen, IO_REPARSE_TAG_MOUNT_POINT, false},
        {"tag without the reparse attribute is ignored", FILE_ATTRIBUTE_OFFLINE, IO_REPARSE_TAG_SYMLINK, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.elsewhere, platform::ContentIsElsewhere(c.attributes, c.tag)) << c.name;
}

TEST(RemoteContent, EachListedEntryIsEnteredReadCountedOrSkipped)
{
    using platform::ListedAs;
    constexpr DWORD kRecallOnDataAccess = 0x400000, kRecallOnOpen = 0x40000, kPinned = 0x80000, kUnpinned = 0x100000;
    constexpr DWORD kCloudTag = 0x9000001A, kCloudTagF = 0x9000F01A, kNotCloud = 0x9000101B;
    constexpr DWORD kDir = FILE_ATTRIBUTE_DIRECTORY, kReparse = FILE_ATTRIBUTE_REPARSE_POINT;
    struct Case {
        const char* name;
        DWORD attributes;
        DWORD tag;
        ListedAs expected;
    };
    const Case cases[] = {
        {"plain folder", kDir, 0, ListedAs::Folder},
        {"plain file", FILE_ATTRIBUTE_ARCHIVE, 0, ListedAs::File},
        {"read-only file", FILE_ATTRIBUTE_READONLY, 0, ListedAs::File},
        // OneDrive's root and every folder in it.
        {"cloud folder", kDir | kReparse, kCloudTag, ListedAs::Folder},
        {"cloud folder of another provider", kDir | kReparse | kPinned, kCloudTagF, ListedAs::Folder},
        {"read-only cloud folder (Desktop under Known Folder Move)", kDir | kReparse | FILE_ATTRIBUTE_READONLY,
         kCloudTag, ListedAs::Folder},
        {"cloud file kept on this computer", kReparse | kPinned | FILE_ATTRIBUTE_ARCHIVE, kCloudTag, ListedAs::File},
        {"cloud file downloaded, not pinned", kReparse, kCloudTag, ListedAs::File},
        {"cloud placeholder fetched on read", kReparse | kRecallOnDataAccess | kUnpinned, kCloudTag,
         ListedAs::OnlyInCloud},
        {"cloud placeholder fetched on open", kReparse | kRecallOnOpen | FILE_ATTRIBUTE_OFFLINE, kCloudTagF,
         ListedAs::OnlyInCloud},
        {"offline file of a storage manager", FILE_ATTRIBUTE_OFFLINE, 0, ListedAs::OnlyInCloud},
        {"symbolic link to a file", kReparse, IO_REPARSE_TAG_SYMLINK, ListedAs::Skipped},
        {"symbolic link to a folder", kDir | kReparse, IO_REPARSE_TAG_SYMLINK, ListedAs::Skipped},
        {"junction", kDir | kReparse, IO_REPARSE_TAG_MOUNT_POINT, ListedAs::Skipped},
        {"junction marked for recall", kDir | kReparse | kRecallOnOpen, IO_REPARSE_TAG_MOUNT_POINT,
         ListedAs::Skipped},
        {"symbolic link marked offline", kReparse | FILE_ATTRIBUTE_OFFLINE, IO_REPARSE_TAG_SYMLINK, ListedAs::Skipped},
        {"reparse tag next to the cloud's", kDir | kReparse, kNotCloud, ListedAs::Skipped},
        {"cloud tag without the reparse attribute", kDir, kCloudTag, ListedAs::Folder},
        {"hidden cloud folder", kDir | kReparse | FILE_ATTRIBUTE_HIDDEN, kCloudTag, ListedAs::Skipped},
        {"system file", FILE_ATTRIBUTE_SYSTEM, 0, ListedAs::Skipped},
        {"hidden placeholder", FILE_ATTRIBUTE_HIDDEN | kReparse | kRecallOnDataAccess, kCloudTag, ListedAs::Skipped},
    };
    const char* names[] = {"skip", "enter as folder", "read file", "count as only in the cloud"};
    for (const Case& c : cases) {
        EXPECT_EQ(names[static_cast<int>(c.expected)], names[static_cast<int>(platform::ListedEntry(c.attributes, c.tag))])
            << c.name;
    }
}

TEST_F(FilesTest, AFileMarkedOfflineIsListedAndExaminedWithoutBeingOpened)
{
    const wxString root = m_dir.Dir("root");
    const wxString offline = m_dir.File("root/offline.txt", "twelve bytes");
    m_dir.File("root/plain.txt", "plain");
    const BOOL set = SetFileAttributesW(offline.wc_str(), FILE_ATTRIBUTE_OFFLINE);
    const DWORD kept = GetFileAttributesW(offline.wc_str());
    std::cout << "SetFileAttributesW(OFFLINE) " << (set ? "succeeded" : "failed") << "; the file's attributes now: 0x"
              << std::hex << kept << std::dec << std::endl;
    if (!(kept & FILE_ATTRIBUTE_OFFLINE))
        GTEST_SKIP() << "this system does not keep FILE_ATTRIBUTE_OFFLINE";
    // Held with no sharing: opening it, even to examine it, would fail.
    const ExclusiveHandle held(offline);
    ASSERT_TRUE(held.IsOpen());

    platform::DirListing listing;
    std::uint64_t device = 0;
    ASSERT_TRUE(platform::DirectoryDevice(platform::PathBytes(root), device));
    ASSERT_TRUE(platform::ListDirectory(platform::PathBytes(root), device, listing));
    ASSERT_EQ(2u, listing.files.size());
    platform::FileFacts facts;
    ASSERT_TRUE(platform::ExamineIn(*listing.folder, "offline.txt", facts));
    EXPECT_TRUE(facts.contentElsewhere);
    EXPECT_EQ(12u, facts.size);
    EXPECT_TRUE(facts.hasCreated);
    // The walker reuses one facts value from file to file: the mark does
    // not carry over to the next one.
    ASSERT_TRUE(platform::ExamineIn(*listing.folder, "plain.txt", facts));
    EXPECT_FALSE(facts.contentElsewhere);
}
