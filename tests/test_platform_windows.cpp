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

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <algorithm>
#include <ctime>
#include <iostream>
#include <memory>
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
    // The examiner's slots are reused from file to file: the mark does not
    // carry over to the next one.
    platform::FileExaminer examiner;
    const std::string names[] = {"offline.txt", "plain.txt"};
    const std::string* order[] = {&names[0], &names[1]};
    platform::FileFacts both[2];
    bool ok[2] = {};
    examiner.Examine(*listing.folder, order, 2, both, ok);
    EXPECT_TRUE(ok[0] && both[0].contentElsewhere);
    EXPECT_TRUE(ok[1] && !both[1].contentElsewhere);
    examiner.Examine(*listing.folder, order + 1, 1, both, ok);
    EXPECT_TRUE(ok[0] && !both[0].contentElsewhere);
}
