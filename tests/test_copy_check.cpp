// What Delete Copies may remove: the cases that rest on Linux. The cases
// both systems share are in test_copy_check_shared.cpp.
#include "CopyCheckCases.h"

#include <wx/filefn.h>

#include <unistd.h>

namespace {

const CopyCase kLinuxCopies[] = {
    {"ASymbolicLinkToTheKeptFileInItsPlace",
     [](const TempDir& dir, const wxString&, wxString& candidate) { candidate = dir.File("copy", kKeptContent); },
     [](const TempDir&, const wxString& kept, const wxString& candidate, HeldOpen&) {
         ASSERT_TRUE(wxRemoveFile(candidate));
         ASSERT_EQ(0, symlink(kept.fn_str(), candidate.fn_str()));
     },
     Removal::Changed},
    // The walk found the copy in a folder that is a link to another folder
    // now: nothing is reached through it.
    {"ItsFolderSwappedForALink",
     [](const TempDir& dir, const wxString&, wxString& candidate) {
         candidate = dir.File("sub/copy", kKeptContent);
     },
     [](const TempDir& dir, const wxString&, const wxString&, HeldOpen&) {
         dir.File("elsewhere/copy", kKeptContent);
         ASSERT_TRUE(wxRenameFile(dir.PathOf("sub"), dir.PathOf("moved")));
         ASSERT_EQ(0, symlink(dir.PathOf("elsewhere").fn_str(), dir.PathOf("sub").fn_str()));
     },
     Removal::FolderChanged},
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Linux, CopyVerdictTest, ::testing::ValuesIn(kLinuxCopies), CopyCaseName);
