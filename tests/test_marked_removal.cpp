// Remove Marked, Delete Permanently, on real files: a marked file goes only
// while it is still the file the search recorded, its group keeps a file that
// is not marked and is unchanged, and it holds that file's bytes; the rest
// stays, counted by reason, in one report; the work goes in bounded steps and
// stops on Cancel after the file in hand.
#include "RecordedSupport.h"
#include "SearchTestSupport.h"

#include "results/MarkedRemoval.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/init.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Eleven bytes, the same length as "GROUP BYTES" and "other bytes" below. In those cases the size
// gives nothing away, and the difference must be found by time or by content.
const std::string kBytes = "group bytes";

// Without following links, so a link counts as there even when its target is gone.
bool IsThere(const wxString& path)
{
    return wxFileName::Exists(path, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW);
}

// Grows the file from 11 to 15 bytes, a change that shows in the size. The stream is a temporary,
// closed at the end of the statement, so the bytes are written before the removal starts.
void Append(const wxString& path)
{
    std::ofstream(path.fn_str(), std::ios::app | std::ios::binary) << "more";
}

// Rewrites the file at its old length of 11 bytes, so a check that looks at the size alone would
// take it for unchanged.
void SameSizeOtherBytes(const wxString& path)
{
    // Later than the search's reading, past the file system's clock tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ofstream(path.fn_str(), std::ios::binary) << "GROUP BYTES";
}

// One group and what becomes of it. The lists contents, marked and stay run in parallel: the same
// index means the same file.
struct GroupCase {
    const char* what;
    // Files of the group, by content; the first `marked` flags say which
    // are marked.
    std::vector<std::string> contents;
    // Needs one flag per entry of contents, since it is handed to the group as it is.
    std::vector<bool> marked;
    // Runs after the search recorded the files.
    std::function<void(const std::vector<wxString>& paths)> change;
    // Which files are still there at the end.
    std::vector<bool> stay;
    // One reason for each marked file that was left, in the order in which the removal reports
    // them. Empty when nothing was left behind.
    std::vector<LeftReason> left;
};

// Each case records the files, changes them, runs the removal to its end, and then checks both the
// disk and the reasons. Checking the disk alone would not tell a file kept for the right reason
// from one kept for a wrong one.
TEST(MarkedRemovalTest, DeletesOnlyCopiesOfAnUnchangedKeptFile)
{
    // Keeps wxWidgets initialized for the length of the test. It is declared before the folder, so
    // it is also the last to be destroyed.
    wxInitializer init;
    TempDir dir;
    const auto none = [](const std::vector<wxString>&) {};
    // One case's change captures dir by reference to create its newcomer file, so the table must
    // not outlive the folder.
    const GroupCase cases[] = {
        {"all as recorded", {kBytes, kBytes, kBytes}, {false, true, true}, none, {true, false, false}, {}},
        {"a marked file written since",
         {kBytes, kBytes},
         {false, true},
         [](const std::vector<wxString>& p) { Append(p[1]); },
         {true, true},
         {LeftReason::Changed}},
        {"a marked file replaced by another",
         {kBytes, kBytes},
         {false, true},
         [&](const std::vector<wxString>& p) { ASSERT_TRUE(wxRenameFile(dir.File("newcomer", kBytes), p[1], true)); },
         {true, true},
         {LeftReason::Changed}},
        {"the kept file gone",
         {kBytes, kBytes},
         {false, true},
         [](const std::vector<wxString>& p) { wxRemoveFile(p[0]); },
         {false, true},
         {LeftReason::NoKept}},
        {"the kept file written since",
         {kBytes, kBytes, kBytes},
         {false, true, true},
         [](const std::vector<wxString>& p) { SameSizeOtherBytes(p[0]); },
         {true, true, true},
         {LeftReason::NoKept, LeftReason::NoKept}},
        {"the first kept file changed, a second unchanged",
         {kBytes, kBytes, kBytes},
         {false, false, true},
         [](const std::vector<wxString>& p) { Append(p[0]); },
         {true, true, false},
         {}},
        {"every file marked",
         {kBytes, kBytes},
         {true, true},
         none,
         {true, true},
         {LeftReason::NoKept, LeftReason::NoKept}},
        {"bytes that differ from the kept file's",
         {kBytes, "other bytes"},
         {false, true},
         none,
         {true, true},
         {LeftReason::NotACopy}},
        {"a marked file already gone",
         {kBytes, kBytes},
         {false, true},
         [](const std::vector<wxString>& p) { wxRemoveFile(p[1]); },
         {true, false},
         {}},
    };
    int n = 0;
    for (const GroupCase& c : cases) {
        MarkedGroup group;
        std::vector<wxString> paths;
        for (std::size_t f = 0; f < c.contents.size(); ++f) {
            paths.push_back(dir.File(wxString::Format("g%d/f%zu", n, f), c.contents[f]));
            // The record is taken at once, before the change runs. Recording later would take in
            // the change, and the removal would see nothing wrong.
            group.files.push_back(AsRecorded(paths.back()));
        }
        // Gives the next case a folder of its own, so files left by this one cannot get in its
        // way.
        ++n;
        group.marked = c.marked;
        c.change(paths);
        MarkedRemoval removal({group}, RemovalKind::DeletePermanently);
        // All the work happens in the condition: Step returns true while files are left to try.
        while (removal.Step()) {
        }
        for (std::size_t f = 0; f < paths.size(); ++f)
            EXPECT_EQ(c.stay[f], IsThere(paths[f])) << c.what << ", file " << f;
        std::vector<LeftReason> left;
        for (const MarkedRemoval::Done& done : removal.Left())
            left.push_back(done.reason);
        // A marked file that was already gone adds no reason: what the user asked for is already
        // so.
        EXPECT_EQ(c.left, left) << c.what;
        // A permanent deletion must not report anything as moved to the trash.
        EXPECT_TRUE(removal.Trashed().empty()) << c.what;
    }
}

// Three groups with three outcomes: group 0 loses its copy, group 1 keeps a marked file that
// changed, and group 2 keeps its marked file because the unmarked one is gone.
TEST(MarkedRemovalTest, ReportsCountsByReasonAndNamesTheFirstFiles)
{
    wxInitializer init;
    TempDir dir;
    std::vector<MarkedGroup> groups(3);
    std::vector<wxString> paths;
    for (int g = 0; g < 3; ++g) {
        for (int f = 0; f < 2; ++f) {
            // The flat list holds two paths per group, so file f of group g is paths[2 * g + f]:
            // paths[3] is the marked file of group 1, and paths[4] the unmarked one of group 2.
            paths.push_back(dir.File(wxString::Format("g%d/f%d", g, f), kBytes));
            groups[g].files.push_back(AsRecorded(paths.back()));
        }
        groups[g].marked = {false, true};
    }
    Append(paths[3]);
    wxRemoveFile(paths[4]);
    MarkedRemoval removal(groups, RemovalKind::DeletePermanently);
    // Known before the first step, so a progress display can have its total from the start.
    EXPECT_EQ(3u, removal.MarkedCount());
    while (removal.Step()) {
    }
    // The 11 bytes are those of the single deleted file. The named files follow in group order,
    // each with its reason written out.
    EXPECT_EQ("Deleted 1 file (11 bytes) permanently. 2 files were left where they are: 1 changed since the "
              "search, 1 whose group has no unchanged file left to keep.\n\n" +
                  paths[3] + ": it changed since the search (its size changed)\n" + paths[5] +
                  ": no file of its group that is not marked is left as the search found it",
              removal.Report());
    // Removed files are named by their positions in the list that was passed in, counted from 0,
    // and not by path.
    ASSERT_EQ(1u, removal.Removed().size());
    EXPECT_EQ(0u, removal.Removed()[0].group);
    EXPECT_EQ(1u, removal.Removed()[0].file);
}

// The window runs one step per event-loop turn: each step tries a bounded
// number of files, and Cancel stops after the file in hand.
TEST(MarkedRemovalTest, WorksInBoundedStepsAndStopsOnCancel)
{
    wxInitializer init;
    TempDir dir;
    // With two marked files in each group there are 2 * kFilesPerStep + 20 to try, so neither one
    // step nor two can finish the work.
    constexpr std::size_t kGroups = MarkedRemoval::kFilesPerStep + 10;
    std::vector<MarkedGroup> groups(kGroups);
    for (std::size_t g = 0; g < kGroups; ++g) {
        for (int f = 0; f < 3; ++f)
            groups[g].files.push_back(AsRecorded(dir.File(wxString::Format("g%zu/f%d", g, f), kBytes)));
        groups[g].marked = {false, true, true};
    }
    {
        // The first run is stopped halfway. The list of groups stays as recorded and serves the
        // second run below.
        MarkedRemoval removal(groups, RemovalKind::DeletePermanently);
        EXPECT_EQ(2 * kGroups, removal.MarkedCount());
        EXPECT_TRUE(removal.Step());
        EXPECT_EQ(MarkedRemoval::kFilesPerStep, removal.TriedCount());
        removal.Cancel();
        // After Cancel a further call does no work and returns false, so a loop around Step ends
        // by itself.
        EXPECT_FALSE(removal.Step());
        EXPECT_EQ(MarkedRemoval::kFilesPerStep, removal.Removed().size());
        // Comes to kFilesPerStep + 20: all marked files less the single step that ran.
        const std::size_t notTried = 2 * kGroups - MarkedRemoval::kFilesPerStep;
        EXPECT_TRUE(removal.Report().EndsWith(wxString::Format(" Cancelled: %zu files not tried.", notTried)))
            << removal.Report();
        std::size_t left = 0;
        for (const MarkedGroup& group : groups)
            for (const RecordedFile& file : group.files)
                left += IsThere(file.path);
        // Counts what is on the disk, not what the removal says: three files per group, less one
        // step's worth.
        EXPECT_EQ(3 * kGroups - MarkedRemoval::kFilesPerStep, left);
    }
    MarkedRemoval rest(groups, RemovalKind::DeletePermanently);
    // The flag is tested after the body, so the last step, the one that returns false, has its
    // size checked too.
    for (bool more = true; more;) {
        const std::size_t before = rest.TriedCount();
        more = rest.Step();
        EXPECT_LE(rest.TriedCount() - before, MarkedRemoval::kFilesPerStep);
    }
    // The second run starts from the full list, which still names the files the first run deleted.
    // Those count as removed, so the total is two per group and not just the remainder.
    EXPECT_EQ(2 * kGroups, rest.Removed().size()) << "removed before, or now";
    // The first file of each group is the unmarked one and must outlive both runs.
    for (const MarkedGroup& group : groups)
        EXPECT_TRUE(IsThere(group.files[0].path));
}

}  // namespace
