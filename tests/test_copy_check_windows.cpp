// What Delete Copies may remove, on real Windows files under Wine: a second
// name of the kept file, a file another program holds and a file locked
// against reading are never taken for copies.
#include "SearchTestSupport.h"

#include "RecordedSupport.h"
#include "results/CopyCheck.h"

#include <gtest/gtest.h>
#include <wx/init.h>

// Last: it brings in <windows.h>, which must follow the socket headers.
#include "WindowsTestSupport.h"

namespace {

class CopyCheckTest : public ::testing::Test {
protected:
    wxInitializer m_init;
    TempDir m_dir;
    const wxString m_kept = m_dir.File("kept", "the same twenty bytes");
};

TEST_F(CopyCheckTest, OnlyARealCopyIsRemoved)
{
    const CopyCheck check(AsRecorded(m_kept), "21");
    ASSERT_TRUE(check.KeptIsAsRecorded());
    const wxString links = m_dir.Dir("links");
    const LinkSupport made = MakeLinks(links, m_kept);
    std::cout << "Links made here: " << made.Describe() << std::endl;
    const wxString held = m_dir.File("held", "the same twenty bytes");
    const ExclusiveHandle holder(held);
    ASSERT_TRUE(holder.IsOpen());

    struct Case {
        const char* what;
        wxString path;
        CopyCheck::Verdict verdict;
        bool possible;
    };
    const Case cases[] = {
        {"a copy", m_dir.File("copy", "the same twenty bytes"), CopyCheck::Verdict::Remove, true},
        {"changed since the search", m_dir.File("changed", "the SAME twenty bytes"), CopyCheck::Verdict::NotACopy, true},
        {"grown since the search", m_dir.File("grown", "the same twenty bytes!"), CopyCheck::Verdict::NotACopy, true},
        {"the kept file itself", m_kept, CopyCheck::Verdict::NotACopy, true},
        {"the kept file under a second name", links + "\\hard-link.txt", CopyCheck::Verdict::NotACopy, made.hardLink},
        {"a symbolic link to the kept file", links + "\\link-to-file.txt", CopyCheck::Verdict::NotACopy, made.fileSymlink},
        {"a junction in its place", links + "\\junction", CopyCheck::Verdict::NotACopy, made.junction},
        {"held by another program", held, CopyCheck::Verdict::NotACopy, true},
        {"a folder in its place", m_dir.Dir("folder"), CopyCheck::Verdict::NotACopy, true},
        {"gone", m_dir.Path() + "\\never", CopyCheck::Verdict::Gone, true},
    };
    for (const Case& c : cases) {
        if (c.possible) {
            EXPECT_EQ(c.verdict, check.Judge(c.path)) << c.what;
        }
    }
}

TEST_F(CopyCheckTest, TheFileToKeepMustBeThereAsRecorded)
{
    EXPECT_TRUE(CopyCheck(AsRecorded(m_kept), "21").KeptIsAsRecorded());
    EXPECT_FALSE(CopyCheck(AsRecorded(m_kept), "20").KeptIsAsRecorded());
    EXPECT_FALSE(CopyCheck(AsRecorded(m_kept), "").KeptIsAsRecorded());
    EXPECT_FALSE(CopyCheck(AsRecorded(m_dir.Path() + "\\never"), "21").KeptIsAsRecorded());
}

}  // namespace
