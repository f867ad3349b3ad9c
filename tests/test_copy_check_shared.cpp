// What Delete Copies may remove, judged on real files without a display:
// the cases that rest on no system's own kind of file.
#include "CopyCheckCases.h"

#include <wx/filefn.h>

TEST_P(CopyVerdictTest, OnlyARealCopyIsRemoved)
{
    const CopyCheck check(AsRecorded(m_kept), "21");
    ASSERT_TRUE(check.KeptIsAsRecorded());
    wxString candidate;
    HeldOpen held;
    GetParam().make(m_dir, m_kept, candidate, held);
    if (HasFatalFailure() || IsSkipped())
        return;
    EXPECT_EQ(GetParam().verdict, check.Judge(candidate));
}

namespace {

const CopyCase kSharedCopies[] = {
    {"ACopy",
     [](const TempDir& dir, const wxString&, wxString& candidate, HeldOpen&) {
         candidate = dir.File("copy", kKeptContent);
     },
     CopyCheck::Verdict::Remove},
    {"ChangedSinceTheSearch",
     [](const TempDir& dir, const wxString&, wxString& candidate, HeldOpen&) {
         candidate = dir.File("changed", "the SAME twenty bytes");
     },
     CopyCheck::Verdict::NotACopy},
    {"GrownSinceTheSearch",
     [](const TempDir& dir, const wxString&, wxString& candidate, HeldOpen&) {
         candidate = dir.File("grown", std::string(kKeptContent) + "!");
     },
     CopyCheck::Verdict::NotACopy},
    {"TheKeptFileItself",
     [](const TempDir&, const wxString& kept, wxString& candidate, HeldOpen&) { candidate = kept; },
     CopyCheck::Verdict::NotACopy},
    {"TheKeptFileUnderASecondName",
     [](const TempDir& dir, const wxString&, wxString& candidate, HeldOpen&) {
         ASSERT_TRUE(dir.HardLink("kept", "second-name"));
         candidate = dir.PathOf("second-name");
     },
     CopyCheck::Verdict::NotACopy},
    {"Gone",
     [](const TempDir& dir, const wxString&, wxString& candidate, HeldOpen&) { candidate = dir.PathOf("never"); },
     CopyCheck::Verdict::Gone},
    {"AFolderInItsPlace",
     [](const TempDir& dir, const wxString&, wxString& candidate, HeldOpen&) { candidate = dir.Dir("folder"); },
     CopyCheck::Verdict::NotACopy},
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(BothSystems, CopyVerdictTest, ::testing::ValuesIn(kSharedCopies), CopyCaseName);

TEST(CopyCheckTest, TheFileToKeepMustBeAsRecorded)
{
    wxInitializer init;
    struct Case {
        const char* what;
        const char* recordedSize;
        bool removeKept;
        bool asRecorded;
    };
    const Case cases[] = {
        {"unchanged", "21", false, true},
        {"another size now", "20", false, false},
        {"no row in the store", "", false, false},
        {"gone", "21", true, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const wxString kept = dir.File("kept", kKeptContent);
        const RecordedFile recorded = AsRecorded(kept);
        if (c.removeKept) {
            ASSERT_TRUE(wxRemoveFile(kept));
        }
        EXPECT_EQ(c.asRecorded, CopyCheck(recorded, c.recordedSize).KeptIsAsRecorded()) << c.what;
    }
}
