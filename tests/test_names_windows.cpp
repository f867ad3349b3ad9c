// Names the classic form of a Windows path takes for another file or for a
// device: "notes." and "name " (a final dot or space is dropped, so
// "notes." would be read and removed as "notes"), "con.txt" and "aux". On
// real files under Wine: the search lists each under its own name and
// groups it only with its true copy, and removing one leaves every other
// file as it was.
#include "SearchTestSupport.h"

#include "platform/Paths.h"
#include "results/CopyCheck.h"
#include "results/RecordedFile.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

// Last: it brings in <windows.h>, which must follow the socket headers.
#include "WindowsTestSupport.h"

namespace {

struct NamedFile {
    const wchar_t* name;
    // Equal in size, so that only the bytes tell them apart.
    const char* content;
    // A file the classic form of this name would reach instead; removing
    // this one must leave it. May be null.
    const wchar_t* classicTwin;
};

// Each has a true copy, "copy of " and its name, beside it. "notes" and
// "notes." differ only by the dot, and in content.
const NamedFile kFiles[] = {
    {L"notes", "plain notes.....", nullptr},        {L"notes.", "dotted notes....", L"notes"},
    {L"name.", "name with a dot.", nullptr},        {L"name ", "name and space..", nullptr},
    {L"con.txt", "not the console.", nullptr}, {L"aux", "no serial port..", nullptr},
};

wxString CopyName(const wxString& name)
{
    return "copy of " + name;
}

class OddNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const NamedFile& file : kFiles) {
            for (const wxString& name : {wxString(file.name), CopyName(file.name)})
                ASSERT_TRUE(WriteExactly(PathOf(name), file.content)) << name;
        }
        // Wine lists names as the Linux side holds them; a system that made
        // a name other than the one asked for, or hides it, cannot be
        // checked.
        std::set<wxString> listed;
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW((LongForm(m_root) + L"\\*").c_str(), &found);
        ASSERT_NE(INVALID_HANDLE_VALUE, search);
        do
            listed.insert(found.cFileName);
        while (FindNextFileW(search, &found));
        FindClose(search);
        for (const NamedFile& file : kFiles) {
            if (!listed.count(file.name))
                GTEST_SKIP() << "this system does not show a file named \"" << wxString(file.name) << "\"";
        }
    }


    wxString PathOf(const wxString& name) const { return m_root + "\\" + name; }

    // Every file but those removed holds its own bytes.
    void ExpectUntouchedBut(const std::set<wxString>& removed) const
    {
        for (const NamedFile& file : kFiles) {
            for (const wxString& name : {wxString(file.name), CopyName(file.name)}) {
                if (removed.count(name))
                    EXPECT_FALSE(IsThereExactly(PathOf(name))) << "\"" << name << "\" is still there";
                else
                    EXPECT_TRUE(HoldsExactly(PathOf(name), file.content)) << "\"" << name << "\" was touched";
            }
        }
    }

    wxInitializer m_init;
    TempDir m_dir;
    const wxString m_root = m_dir.Dir("root");
    const TreeRemover m_cleanUp{m_root};
};

// The search's groups as sets of names, each with the path the search gave.
TEST_F(OddNamesTest, TheSearchListsEachUnderItsOwnNameAndGroupsItWithItsTrueCopy)
{
    RecordingBridge bridge;
    const SearchOutcome outcome = RunSearch(wxArrayString(1, &m_root), DigestMode::OnDemand, nullptr,
                                            &bridge);
    // Paths in UTF-8, which the test framework prints as text.
    const auto text = [](const wxString& path) { return std::string(path.utf8_str().data()); };
    std::map<int, std::set<std::string>> groups;
    std::set<std::string> recorded;
    for (const StoreRow& row : outcome.rows) {
        recorded.insert(text(row.path));
        groups[row.group].insert(text(row.path));
    }
    std::set<std::string> expectedRecorded;
    std::set<std::set<std::string>> expectedGroups, foundGroups;
    for (const NamedFile& file : kFiles) {
        const std::string path = text(PathOf(file.name)), copy = text(PathOf(CopyName(file.name)));
        expectedRecorded.insert(path);
        expectedRecorded.insert(copy);
        expectedGroups.insert({path, copy});
    }
    for (const auto& [group, members] : groups) {
        EXPECT_NE(0, group) << "a file in no group: " << *members.begin();
        foundGroups.insert(members);
    }
    EXPECT_EQ(expectedRecorded, recorded);
    EXPECT_EQ(expectedGroups, foundGroups);
    EXPECT_EQ(Counts(6, 12), outcome.end.counts);

    // What each group report carries is the file itself, not its twin.
    const std::map<wxString, platform::FileIdentity> identities = bridge.Identities();
    for (const NamedFile& file : kFiles) {
        if (!file.classicTwin)
            continue;
        const auto self = identities.find(PathOf(file.name));
        const auto twin = identities.find(PathOf(file.classicTwin));
        ASSERT_TRUE(self != identities.end() && twin != identities.end()) << wxString(file.name);
        EXPECT_FALSE(self->second.facts.id == twin->second.facts.id) << wxString(file.name);
    }
    ExpectUntouchedBut({});
}

// The file at `path` as the search's group reports gave it.
RecordedFile AsReported(const RecordingBridge& bridge, const wxString& path)
{
    RecordedFile file;
    file.path = path;
    const std::map<wxString, platform::FileIdentity> identities = bridge.Identities();
    const auto found = identities.find(path);
    if (found != identities.end())
        file.identity = found->second;
    return file;
}

// Each odd name removed as the search recorded it, by either road: only that
// file goes; "notes" stays when "notes." goes.
TEST_F(OddNamesTest, RemovingOneLeavesEveryOtherFile)
{
    RecordingBridge bridge;
    RunSearch(wxArrayString(1, &m_root), DigestMode::OnDemand, nullptr, &bridge);
    std::set<wxString> removed;
    bool copyRoad = false;
    for (const NamedFile& file : kFiles) {
        if (wxString(file.name) == "notes")
            continue;
        const RecordedFile odd = AsReported(bridge, PathOf(file.name));
        ASSERT_TRUE(odd.identity.known) << wxString(file.name);
        // The roads take turns.
        const RemovalResult result = copyRoad
                                         ? CopyCheck(AsReported(bridge, PathOf(CopyName(file.name)))).RemoveCopy(odd)
                                         : RemoveRecordedFile(odd);
        EXPECT_EQ(Removal::Removed, result.outcome)
            << "\"" << wxString(file.name) << "\" by " << (copyRoad ? "RemoveCopy" : "RemoveRecordedFile") << ": "
            << result.detail;
        removed.insert(file.name);
        ExpectUntouchedBut(removed);
        copyRoad = !copyRoad;
    }
    // "notes." went by RemoveRecordedFile; made again and found again, it
    // goes by the other road.
    ASSERT_TRUE(WriteExactly(PathOf("notes."), "dotted notes...."));
    RecordingBridge again;
    RunSearch(wxArrayString(1, &m_root), DigestMode::OnDemand, nullptr, &again);
    const RecordedFile dotted = AsReported(again, PathOf("notes."));
    ASSERT_TRUE(dotted.identity.known);
    EXPECT_EQ(Removal::Removed, CopyCheck(AsReported(again, PathOf(CopyName("notes.")))).RemoveCopy(dotted).outcome);
    ExpectUntouchedBut(removed);
}

}  // namespace
