// What Delete Copies may remove: the cases that rest on Windows, on real
// files under Wine. A link or a junction put where a copy was found, a file
// another program holds without sharing and a file locked against reading
// are never removed as copies. The cases both systems share are in
// test_copy_check_shared.cpp.
#include "CopyCheckCases.h"

#include <memory>

// Last: it brings in <windows.h>, which must follow the socket headers.
#include "WindowsTestSupport.h"

namespace {

void MakeCopy(const TempDir& dir, const wxString&, wxString& candidate)
{
    candidate = dir.File("copy", kKeptContent);
}

// Makes a link beside the copy with `make`, then takes the copy's name for
// it. Made first, so that a system that makes no link skips the case with
// the copy untouched.
void PutInItsPlace(const wxString& candidate, const std::function<bool(const wxString& at)>& make)
{
    const wxString beside = candidate + "-link";
    if (!make(beside))
        GTEST_SKIP() << "this system makes no such link";
    ASSERT_TRUE(DeleteFileW(candidate.wc_str()));
    ASSERT_TRUE(MoveFileW(beside.wc_str(), candidate.wc_str()));
}

const CopyCase kWindowsCopies[] = {
    {"ASymbolicLinkToTheKeptFileInItsPlace", MakeCopy,
     [](const TempDir&, const wxString& kept, const wxString& candidate, HeldOpen&) {
         PutInItsPlace(candidate, [&](const wxString& at) { return MakeFileLink(at, kept); });
     },
     Removal::Changed},
    {"AJunctionInItsPlace", MakeCopy,
     [](const TempDir& dir, const wxString&, const wxString& candidate, HeldOpen&) {
         PutInItsPlace(candidate, [&](const wxString& at) { return MakeJunction(at, dir.Path()); });
     },
     Removal::Changed},
    // Its bytes cannot be read again to be compared with the kept file's.
    {"HeldByAnotherProgram", MakeCopy,
     [](const TempDir&, const wxString&, const wxString& candidate, HeldOpen& held) {
         const auto holder = std::make_shared<ExclusiveHandle>(candidate);
         ASSERT_TRUE(holder->IsOpen());
         held.push_back(holder);
     },
     Removal::Changed},
    {"LockedAgainstReading", MakeCopy,
     [](const TempDir&, const wxString&, const wxString& candidate, HeldOpen& held) {
         const auto lock = std::make_shared<ReadLock>(candidate);
         ASSERT_TRUE(lock->IsLocked());
         if (!lock->RefusesReads())
             GTEST_SKIP() << "this system takes the lock but lets other handles read";
         held.push_back(lock);
     },
     Removal::NotACopy},
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Windows, CopyVerdictTest, ::testing::ValuesIn(kWindowsCopies), CopyCaseName);
