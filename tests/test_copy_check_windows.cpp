// What Delete Copies may remove: the cases that rest on Windows, on real
// files under Wine. A link, a junction, a file another program holds and a
// file locked against reading are never taken for copies. The cases both
// systems share are in test_copy_check_shared.cpp.
#include "CopyCheckCases.h"

#include <memory>

// Last: it brings in <windows.h>, which must follow the socket headers.
#include "WindowsTestSupport.h"

namespace {

const CopyCase kWindowsCopies[] = {
    {"ASymbolicLinkToTheKeptFile",
     [](const TempDir& dir, const wxString& kept, wxString& candidate, HeldOpen&) {
         const LinkSupport made = MakeLinks(dir.Dir("links"), kept);
         if (!made.fileSymlink)
             GTEST_SKIP() << "Links made here: " << made.Describe();
         candidate = dir.PathOf("links/link-to-file.txt");
     },
     CopyCheck::Verdict::NotACopy},
    {"AJunctionInItsPlace",
     [](const TempDir& dir, const wxString& kept, wxString& candidate, HeldOpen&) {
         const LinkSupport made = MakeLinks(dir.Dir("links"), kept);
         if (!made.junction)
             GTEST_SKIP() << "Links made here: " << made.Describe();
         candidate = dir.PathOf("links/junction");
     },
     CopyCheck::Verdict::NotACopy},
    {"HeldByAnotherProgram",
     [](const TempDir& dir, const wxString&, wxString& candidate, HeldOpen& held) {
         candidate = dir.File("held", kKeptContent);
         const auto holder = std::make_shared<ExclusiveHandle>(candidate);
         ASSERT_TRUE(holder->IsOpen());
         held.push_back(holder);
     },
     CopyCheck::Verdict::NotACopy},
    // Its bytes cannot be compared with the kept file's, so it must stay.
    {"LockedAgainstReading",
     [](const TempDir& dir, const wxString&, wxString& candidate, HeldOpen& held) {
         candidate = dir.File("locked", kKeptContent);
         const auto lock = std::make_shared<ReadLock>(candidate);
         ASSERT_TRUE(lock->IsLocked());
         if (!lock->RefusesReads())
             GTEST_SKIP() << "this system takes the lock but lets other handles read";
         held.push_back(lock);
     },
     CopyCheck::Verdict::NotACopy},
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Windows, CopyVerdictTest, ::testing::ValuesIn(kWindowsCopies), CopyCaseName);
