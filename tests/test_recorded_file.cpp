// The one road by which files are removed, on real files: only the file the
// search recorded at a path goes, never what has taken its place since.
#include "RecordedSupport.h"
#include "SearchTestSupport.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/init.h>

namespace {

TEST(RemoveRecordedFileTest, RemovesOnlyTheFileTheSearchSaw)
{
    wxInitializer init;
    TempDir dir;
    struct Case {
        const char* what;
        // Turns the recorded file into the case's situation.
        std::function<void(const wxString& path)> change;
        bool withIdentity;
        Removal expected;
        bool stillThere;
    };
    const Case cases[] = {
        {"unchanged", [](const wxString&) {}, true, Removal::Removed, false},
        {"unchanged, no identity known", [](const wxString&) {}, false, Removal::Removed, false},
        {"already gone", [](const wxString& path) { wxRemoveFile(path); }, true, Removal::Gone, false},
        // Made beside it first, so that the new file cannot take the freed
        // identity; then moved to the name.
        {"replaced by another file",
         [&](const wxString& path) {
             const wxString other = dir.File("newcomer", "other bytes");
             ASSERT_TRUE(wxRemoveFile(path));
             ASSERT_TRUE(wxRenameFile(other, path, false));
         },
         true, Removal::Replaced, true},
        {"a folder in its place, no identity known",
         [&](const wxString& path) {
             wxRemoveFile(path);
             wxMkdir(path);
         },
         false, Removal::Replaced, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const wxString path = dir.File(wxString::Format("case%d", n++), "recorded bytes");
        RecordedFile recorded = AsRecorded(path);
        recorded.hasId = c.withIdentity;
        c.change(path);
        EXPECT_EQ(c.expected, RemoveRecordedFile(recorded)) << c.what;
        EXPECT_EQ(c.stillThere, platform::Examine(path).exists) << c.what;
    }
    EXPECT_EQ(Removal::Failed, RemoveRecordedFile(RecordedFile())) << "an empty path names nothing";
}

}  // namespace
