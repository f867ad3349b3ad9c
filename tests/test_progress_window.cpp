// How far along a search is, in the status bar's second field and its gauge,
// through the real window: the files found while the walk lists them, then
// "x of y files" with the time left, "Paused", where it stopped, and the end's
// own figures after it.
#include "TaskLimit.h"
#include "WindowFixture.h"

#include <wx/gauge.h>
#include <wx/regex.h>

#include <unistd.h>

#include <fstream>

namespace {

// Two equal files of zeros too large to be compared before the test is done
// with the search: written sparse, they take no room, and the recorder waits
// at the second while the first's bytes are compared with it.
void LargeTwins(const TempDir& dir)
{
    constexpr off_t kSize = off_t(64) << 30;
    for (const char* name : {"a.big", "b.big"})
        ASSERT_EQ(0, truncate(dir.File(name, "").fn_str(), kSize)) << name;
}

bool Matches(const wxString& pattern, const wxString& text)
{
    return wxRegEx(pattern, wxRE_ADVANCED).Matches(text);
}

const char* const kRunningWithTime = "^[0-9,]+ of [0-9,]+ files, (about [0-9]+ (s|min|h)( [0-9]+ min)? left|less "
                                     "than a second left)$";

}  // namespace

class ProgressWindowTest : public WindowTest {
protected:
    wxString Field() const { return m_window->GetStatusBar()->GetStatusText(1); }
    wxGauge* Gauge() const { return Find<wxGauge>(ID_PROGRESS_GAUGE); }
};

TEST_F(ProgressWindowTest, OfAllFilesWithTheTimeLeftThenPausedThenWhereItStopped)
{
    LargeTwins(m_volumes);
    for (int i = 0; i < 200; ++i)
        m_volumes.File(wxString::Format("more/f%03d", i), std::to_string(i));
    StartSearchOfAllVolumes();
    ASSERT_TRUE(PumpUntil([this] { return Matches(kRunningWithTime, Field()); }, 20000)) << Field();
    ASSERT_TRUE(Gauge());
    EXPECT_TRUE(Gauge()->IsShown());
    // The recorder waits at the second twin: the first is all it has.
    EXPECT_TRUE(Field().StartsWith("1 of 202 files, ")) << Field();

    Command(ID_PAUSE_SEARCH);
    EXPECT_EQ("Paused: 1 of 202 files", Field());
    Pump(600);
    EXPECT_EQ("Paused: 1 of 202 files", Field()) << "frozen while paused";

    Command(ID_START_SEARCH);
    EXPECT_TRUE(PumpUntil([this] { return Matches(kRunningWithTime, Field()); }, 5000)) << Field();

    Command(ID_STOP_SEARCH);
    EXPECT_EQ("Stopped at 1 of 202 files", Field());
    // The read in progress ends without a group; the end's figures take the
    // field over.
    EXPECT_EQ(Report(0, 0), AnswerResult().ToStdString());
    EXPECT_EQ("0 groups, 0 bytes in copies", Field());
    EXPECT_FALSE(Gauge()->IsShown());
}

// Without a thread to list the folders ahead of the walk, the walker lists
// them itself and the total is known only once the walk is over; until then
// the field counts the files found.
// The walk cannot be over while the recorder waits at the twins: it runs at
// most a few thousand files ahead of it.
TEST_F(ProgressWindowTest, WhileTheWalkListsTheFieldCountsTheFilesFound)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a task group needs root";
    LargeTwins(m_volumes);
    for (int i = 0; i < 5000; ++i)
        m_volumes.File(wxString::Format("more/f%04d", i), std::to_string(i));
    TaskLimit limit;
    if (!limit.Made())
        GTEST_SKIP() << "no task groups here";
    // The search's thread and its three helpers, not the lister.
    ASSERT_TRUE(limit.AllowMore(4));
    bool failed = false;
    wxTEST_DIALOG(StartSearchOfAllVolumes(); PumpUntil([&] { return failed || Field().EndsWith(" files"); }, 20000),
                  // Only where the runtime needs threads of its own
                  // (ThreadSanitizer's) and takes the search's.
                  ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {
                      failed = box->GetMessage().Contains("thread");
                  }, wxID_OK).Optional());
    if (failed)
        GTEST_SKIP() << "this runtime needs threads of its own";
    Pump(300);
    const wxString during = Field();
    EXPECT_TRUE(Matches("^[0-9,]+ files$", during)) << during;
    EXPECT_FALSE(during.StartsWith("0 ")) << during;

    Command(ID_STOP_SEARCH);
    EXPECT_TRUE(Field().StartsWith("Stopped at ")) << Field();
    EXPECT_FALSE(Field().Contains(" of ")) << Field();
    AnswerResult();
    limit.Lift();
}
