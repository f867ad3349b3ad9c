// The one road by which files are removed, on real files: only the file the
// search recorded at a path goes, never what has taken its place since, and
// never a file reached through a folder swapped for a link.
#include "RecordedSupport.h"
#include "SearchTestSupport.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/init.h>

#include <fstream>

namespace {

bool IsThere(const wxString& path)
{
    return wxFileName::Exists(path, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW);
}

TEST(RemoveRecordedFileTest, RemovesOnlyTheFileTheSearchSaw)
{
    wxInitializer init;
    TempDir dir;
    struct Case {
        const char* what;
        // Turns the recorded file into the case's situation.
        std::function<void(const wxString& path)> change;
        Removal expected;
        bool stillThere;
    };
    const Case cases[] = {
        {"unchanged", [](const wxString&) {}, Removal::Removed, false},
        {"already gone", [](const wxString& path) { wxRemoveFile(path); }, Removal::Gone, false},
        // Made beside it first, so that the new file cannot take the freed
        // identity; then moved to the name.
        {"replaced by another file",
         [&](const wxString& path) {
             const wxString other = dir.File("newcomer", "other bytes");
             ASSERT_TRUE(wxRenameFile(other, path, true));
         },
         Removal::Changed, true},
        {"written since",
         [](const wxString& path) {
             std::ofstream(path.fn_str(), std::ios::app) << "more";
         },
         Removal::Changed, true},
        {"a folder in its place",
         [&](const wxString& path) {
             wxRemoveFile(path);
             wxMkdir(path);
         },
         Removal::Changed, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const wxString path = dir.File(wxString::Format("case%d", n++), "recorded bytes");
        const RecordedFile recorded = AsRecorded(path);
        ASSERT_TRUE(recorded.identity.known) << c.what;
        c.change(path);
        EXPECT_EQ(c.expected, RemoveRecordedFile(recorded).outcome) << c.what;
        EXPECT_EQ(c.stillThere, IsThere(path)) << c.what;
    }
    const wxString path = dir.File("unknown", "recorded bytes");
    RecordedFile unknown = AsRecorded(path);
    unknown.identity.known = false;
    EXPECT_EQ(Removal::Unknown, RemoveRecordedFile(unknown).outcome) << "no identity, no removal";
    EXPECT_TRUE(IsThere(path));
    EXPECT_EQ(Removal::Unknown, RemoveRecordedFile(RecordedFile()).outcome) << "an empty path names nothing";
}

TEST(RemoveRecordedFileTest, SaysWhatChanged)
{
    platform::FileFacts recorded;
    recorded.id = {1, 2};
    recorded.size = 10;
    recorded.modified = 100;
    recorded.changed = 100;
    recorded.born = 50;
    struct Case {
        std::function<void(platform::FileFacts&)> change;
        const char* words;
    };
    const Case cases[] = {
        {[](platform::FileFacts&) {}, ""},
        {[](platform::FileFacts& f) { f.id.inode = 3; }, "another file stands at its name"},
        // A reused inode number: only the birth time tells.
        {[](platform::FileFacts& f) { f.born = 51; f.modified = 101; }, "another file stands at its name"},
        {[](platform::FileFacts& f) { f.size = 11; f.modified = 101; }, "its size changed"},
        {[](platform::FileFacts& f) { f.modified = 101; }, "its content was written"},
        // Write protection, a second link or a rename: still the file chosen.
        {[](platform::FileFacts& f) { f.changed = 101; }, ""},
    };
    for (const Case& c : cases) {
        platform::FileFacts now = recorded;
        c.change(now);
        EXPECT_EQ(c.words, WhatChanged(recorded, now));
        EXPECT_EQ(std::string(c.words).empty(), platform::SameRecordedFile(recorded, now)) << c.words;
    }
}

}  // namespace
