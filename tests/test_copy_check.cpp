// What Delete Copies may remove: the cases that rest on Linux. The cases
// both systems share are in test_copy_check_shared.cpp.
#include "CopyCheckCases.h"

#include <unistd.h>

namespace {

const CopyCase kLinuxCopies[] = {
    {"ASymbolicLinkToTheKeptFile",
     [](const TempDir& dir, const wxString& kept, wxString& candidate, HeldOpen&) {
         candidate = dir.PathOf("symbolic");
         ASSERT_EQ(0, symlink(kept.fn_str(), candidate.fn_str()));
     },
     CopyCheck::Verdict::NotACopy},
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Linux, CopyVerdictTest, ::testing::ValuesIn(kLinuxCopies), CopyCaseName);
