// What Delete Copies may remove, judged on real files without a display.
#include "SearchTestSupport.h"

#include "RecordedSupport.h"
#include "results/CopyCheck.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class CopyCheckTest : public ::testing::Test {
protected:
    TempDir m_dir;
    const wxString m_kept = m_dir.File("kept", "the same twenty bytes");
};

TEST_F(CopyCheckTest, TheFileToKeepMustBeAsRecorded)
{
    struct Case {
        const char* what;
        wxString recordedSize;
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
        if (c.removeKept) {
            ASSERT_EQ(0, unlink(m_kept.fn_str()));
        }
        EXPECT_EQ(c.asRecorded, CopyCheck(AsRecorded(m_kept), c.recordedSize).KeptIsAsRecorded()) << c.what;
    }
}

TEST_F(CopyCheckTest, OnlyARealCopyIsRemoved)
{
    const CopyCheck check(AsRecorded(m_kept), "21");
    ASSERT_TRUE(check.KeptIsAsRecorded());
    const wxString hardLink = m_dir.Path() + "/hard";
    ASSERT_EQ(0, link(m_kept.fn_str(), hardLink.fn_str()));
    const wxString symbolic = m_dir.Path() + "/symbolic";
    ASSERT_EQ(0, symlink(m_kept.fn_str(), symbolic.fn_str()));

    struct Case {
        const char* what;
        wxString path;
        CopyCheck::Verdict verdict;
    };
    const Case cases[] = {
        {"a copy", m_dir.File("copy", "the same twenty bytes"), CopyCheck::Verdict::Remove},
        {"changed since the search", m_dir.File("changed", "the SAME twenty bytes"), CopyCheck::Verdict::NotACopy},
        {"grown since the search", m_dir.File("grown", "the same twenty bytes!"), CopyCheck::Verdict::NotACopy},
        {"the kept file itself", m_kept, CopyCheck::Verdict::NotACopy},
        {"the kept file under a second name", hardLink, CopyCheck::Verdict::NotACopy},
        {"a link to the kept file", symbolic, CopyCheck::Verdict::NotACopy},
        {"a folder in its place", m_dir.Dir("folder"), CopyCheck::Verdict::NotACopy},
        {"gone", m_dir.Path() + "/never", CopyCheck::Verdict::Gone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.verdict, check.Judge(c.path)) << c.what;
}

}  // namespace
