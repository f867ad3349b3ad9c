// What Delete Copies may remove, on real files without a display: the cases
// that rest on no system's own kind of file.
#include "CopyCheckCases.h"

#include <wx/filefn.h>

#include <fstream>

// Each row runs in a fixed order: `make` puts the candidate in place, its state is recorded,
// `change` plays what happens between the search and the deletion, and only then is RemoveCopy
// asked. The check on the kept file is built before any of this, so a row that expects Removed
// shows that an untouched kept file and an untouched record are enough.
TEST_P(CopyVerdictTest, OnlyARealCopyIsRemoved)
{
    const CopyCheck check(AsRecorded(m_kept));
    ASSERT_TRUE(check.KeptIsAsRecorded());
    wxString candidate;
    GetParam().make(m_dir, m_kept, candidate);
    // A failed ASSERT or a GTEST_SKIP inside a row's function returns from that function only, so
    // the test has to look for it and stop here.
    if (HasFatalFailure() || IsSkipped())
        return;
    // Must come after `make` and before `change`: recorded any later, the altered file would match
    // its own record.
    const RecordedFile recorded = AsRecorded(candidate);
    HeldOpen held;
    if (GetParam().change)
        GetParam().change(m_dir, m_kept, candidate, held);
    if (HasFatalFailure() || IsSkipped())
        return;
    const Removal outcome = check.RemoveCopy(recorded).outcome;
    EXPECT_EQ(GetParam().outcome, outcome);
    // What a row holds open has to last through RemoveCopy, and is let go before the files are
    // looked at.
    held.clear();
    EXPECT_TRUE(wxFileName::Exists(m_kept)) << "the kept file stays, whatever happens";
    if (outcome != Removal::Removed && outcome != Removal::Gone) {
        // Not following links makes a link at the name count by itself, and accepting any kind
        // lets the folder of AFolderInItsPlace count too.
        EXPECT_TRUE(wxFileName::Exists(candidate, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW))
            << "what is not removed stays";
    }
}

namespace {

void MakeCopy(const TempDir& dir, const wxString&, wxString& candidate)
{
    candidate = dir.File("copy", kKeptContent);
}

// Writes `content` over the file and moves its modification time well away
// from the recorded one, as a later edit would (two writes within one tick
// of the clock can leave the same time).
void Rewrite(const wxString& path, const std::string& content)
{
    {
        // The inner block closes the stream before the time is set; a flush at a later close would
        // put the present time back.
        std::ofstream out(path.fn_str(), std::ios::binary | std::ios::trunc);
        out << content;
    }
    const wxDateTime later = wxDateTime::Now() + wxTimeSpan::Hours(1);
    ASSERT_TRUE(wxFileName(path).SetTimes(nullptr, &later, nullptr));
}

const CopyCase kSharedCopies[] = {
    {"ACopy", MakeCopy, nullptr, Removal::Removed},
    {"DifferentBytesOfTheSameSize",
     [](const TempDir& dir, const wxString&, wxString& candidate) {
         // No `change` follows, so the record still fits and only the bytes can tell this file
         // from a copy.
         candidate = dir.File("different", "the SAME twenty bytes");
     },
     nullptr, Removal::NotACopy},
    {"WrittenSinceTheSearch", MakeCopy,
     [](const TempDir&, const wxString&, const wxString& candidate, HeldOpen&) {
         Rewrite(candidate, "the SAME twenty bytes");
     },
     Removal::Changed},
    {"GrownSinceTheSearch", MakeCopy,
     [](const TempDir&, const wxString&, const wxString& candidate, HeldOpen&) {
         Rewrite(candidate, std::string(kKeptContent) + "!");
     },
     Removal::Changed},
    // Made beside it first, so that the newcomer cannot take the freed
    // identity; then moved to the name.
    {"ReplacedByAnotherCopy", MakeCopy,
     [](const TempDir& dir, const wxString&, const wxString& candidate, HeldOpen&) {
         const wxString other = dir.File("newcomer", kKeptContent);
         // `true` lets the rename overwrite the candidate. The content stays equal, so the bytes
         // alone could not give Changed.
         ASSERT_TRUE(wxRenameFile(other, candidate, true));
     },
     Removal::Changed},
    {"TheKeptFileItself", [](const TempDir&, const wxString& kept, wxString& candidate) { candidate = kept; },
     nullptr, Removal::NotACopy},
    {"TheKeptFileUnderASecondName",
     [](const TempDir& dir, const wxString&, wxString& candidate) {
         // Both names lead to one file, so its bytes equal the kept ones and the answer must come
         // from something other than content.
         ASSERT_TRUE(dir.HardLink("kept", "second-name"));
         candidate = dir.PathOf("second-name");
     },
     nullptr, Removal::NotACopy},
    {"Gone", MakeCopy,
     [](const TempDir&, const wxString&, const wxString& candidate, HeldOpen&) {
         ASSERT_TRUE(wxRemoveFile(candidate));
     },
     Removal::Gone},
    {"AFolderInItsPlace", MakeCopy,
     [](const TempDir&, const wxString&, const wxString& candidate, HeldOpen&) {
         // The name has to be free before a folder can take it. Something still stands there,
         // hence Changed and not Gone.
         ASSERT_TRUE(wxRemoveFile(candidate));
         ASSERT_TRUE(wxMkdir(candidate));
     },
     Removal::Changed},
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(BothSystems, CopyVerdictTest, ::testing::ValuesIn(kSharedCopies), CopyCaseName);

TEST(CopyCheckTest, TheFileToKeepMustBeAsRecorded)
{
    wxInitializer init;
    struct Case {
        const char* what;
        std::function<void(const wxString& kept)> change;
        Removal state;
    };
    // For the kept file, Removed is the state that means "as recorded"; nothing has been deleted
    // at that point.
    const Case cases[] = {
        {"unchanged", [](const wxString&) {}, Removal::Removed},
        {"written since", [](const wxString& kept) { Rewrite(kept, "THE same twenty bytes"); }, Removal::Changed},
        {"gone", [](const wxString& kept) { ASSERT_TRUE(wxRemoveFile(kept)); }, Removal::Gone},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const wxString kept = dir.File("kept", kKeptContent);
        const wxString copy = dir.File("copy", kKeptContent);
        const RecordedFile recorded = AsRecorded(kept);
        const RecordedFile copyRecorded = AsRecorded(copy);
        c.change(kept);
        // Built after `change`, unlike in the test above, so that it meets the kept file already
        // altered or gone.
        const CopyCheck check(recorded);
        EXPECT_EQ(c.state, check.KeptState().outcome) << c.what;
        EXPECT_EQ(c.state == Removal::Removed, check.KeptIsAsRecorded()) << c.what;
        if (check.KeptIsAsRecorded()) {
            EXPECT_EQ(Removal::Removed, check.RemoveCopy(copyRecorded).outcome) << c.what;
        }
    }
}
