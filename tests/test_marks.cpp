// The marks model: files keep their keys while the search adds to their
// groups, counts and sizes follow every change, a file that leaves the tree
// takes its mark with it, and a long random run of marks, rules, removals
// and restorations never leaves the totals apart from a recount or a group
// with every file marked by a rule.
#include "MarksFixture.h"

#include "results/MarkRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Takes the fixture in as a protected base, so the test bodies reach marks, arena, Add and PathOf
// without a prefix.
class MarksTest : public ::testing::Test, protected MarksFixture {};

// A file's number is the count of files its group had before it, whatever the other groups did in
// between. The keys stay valid while the search is still running, so marks can be made early.
TEST_F(MarksTest, MembersAreNumberedByArrivalInTheirGroupWhateverCameBetween)
{
    // The search announces groups in turn and adds to an old one at any
    // time, also after the model was read (and laid out) once.
    const FileKey a0 = Add(1, "/a/0");
    const FileKey a1 = Add(1, "/a/1");
    const FileKey b0 = Add(2, "/b/0");
    const FileKey b1 = Add(2, "/b/1");
    // Arrives after two files of group 2, yet is number 2 of group 1.
    const FileKey a2 = Add(1, "/a/2");
    EXPECT_EQ(2u, a2.member);
    ASSERT_TRUE(marks.Mark(a1));
    ASSERT_TRUE(marks.Mark(b0));
    // The number of a removed file is not given out again: b2, added later, gets 2 and not 1.
    marks.Remove(b1);
    const FileKey c0 = Add(3, "/c/0");
    const FileKey a3 = Add(1, "/a/3");
    const FileKey c1 = Add(3, "/c/1");
    const FileKey b2 = Add(2, "/b/2");

    // Path and mark are checked together for each key, since a shift in the layout could move one
    // without the other.
    const struct {
        FileKey file;
        const char* path;
        bool marked;
    } expected[] = {{a0, "/a/0", false}, {a1, "/a/1", true},  {a2, "/a/2", false}, {a3, "/a/3", false},
                    {b0, "/b/0", true},  {b1, "/b/1", false}, {b2, "/b/2", false}, {c0, "/c/0", false},
                    {c1, "/c/1", false}};
    for (const auto& e : expected) {
        EXPECT_EQ(e.path, PathOf(e.file)) << e.file.group << "/" << e.file.member;
        EXPECT_EQ(e.marked, marks.IsMarked(e.file)) << e.path;
    }
    EXPECT_FALSE(marks.IsPresent(b1));
    // Present leaves out the removed b1 and gives 2, while Members below still counts its number
    // and gives 3.
    EXPECT_EQ(2u, marks.Present(2));
    EXPECT_EQ(3u, a3.member);
    EXPECT_EQ(2u, b2.member);
    EXPECT_EQ(4u, marks.Members(1));
    EXPECT_EQ(3u, marks.Members(2));
    EXPECT_EQ(2u, marks.Members(3));
    EXPECT_EQ(2u, marks.MarkedCount());
}

// Group 1 has three files of 1000 bytes and group 2 two of 5, so a total shows which files are in
// it: 1005 is one of each.
TEST_F(MarksTest, CountAndSizeFollowMarkUnmarkToggleAndKeepOnly)
{
    for (int i = 0; i < 3; ++i)
        Add(1, wxString::Format("/one/%d", i), 1700000000, 1000);
    for (int i = 0; i < 2; ++i)
        Add(2, wxString::Format("/two/%d", i), 1700000000, 5);

    EXPECT_TRUE(marks.Mark({1, 0}));
    EXPECT_TRUE(marks.Mark({1, 0}));  // twice is once
    // Toggle returns the state after the change: true here, false when the same file is toggled
    // again.
    EXPECT_TRUE(marks.Toggle({2, 1}));
    EXPECT_EQ(2u, marks.MarkedCount());
    EXPECT_EQ(1005u, marks.MarkedBytes());
    EXPECT_FALSE(marks.Toggle({2, 1}));
    EXPECT_TRUE(marks.Unmark({1, 0}));
    EXPECT_EQ(0u, marks.MarkedCount());
    EXPECT_EQ(0u, marks.MarkedBytes());

    // Marks the other files of the group and clears the file itself: members 0 and 2, 2000 bytes.
    marks.KeepOnly({1, 1});
    EXPECT_EQ((std::vector<FileKey>{{1, 0}, {1, 2}}), marks.MarkedIn(1));
    EXPECT_EQ(2000u, marks.MarkedBytes());
    EXPECT_FALSE(marks.AllMarked(1));
    // By hand a whole group may be marked. The model allows it and tells of it through AllMarked;
    // only the rules hold back.
    marks.Mark({1, 1});
    EXPECT_TRUE(marks.AllMarked(1));
    EXPECT_EQ(1u, marks.MarkedGroups());

    marks.UnmarkAll();
    EXPECT_EQ(0u, marks.MarkedCount());
    EXPECT_EQ(0u, marks.MarkedBytes());
    // Checked apart from the file count, as the number of groups with marks must return to zero as
    // well.
    EXPECT_EQ(0u, marks.MarkedGroups());
    EXPECT_FALSE(marks.IsMarked({1, 1}));
}

// Removal drops the mark and its bytes but keeps the number and the path, which is what lets
// Restore work from the key alone.
TEST_F(MarksTest, AFileThatLeavesTheTreeTakesItsMarkAndCannotBeMarkedUntilItComesBack)
{
    for (int i = 0; i < 3; ++i)
        Add(1, wxString::Format("/one/%d", i), 1700000000, 100);
    for (int i = 0; i < 2; ++i)
        Add(2, wxString::Format("/two/%d", i), 1700000000, 7);
    // Marks members 1 and 2 of group 1; with the one in group 2 that makes three files and 207
    // bytes.
    marks.KeepOnly({1, 0});
    marks.Mark({2, 0});
    ASSERT_EQ(3u, marks.MarkedCount());

    marks.Remove({1, 1});
    EXPECT_FALSE(marks.IsPresent({1, 1}));
    EXPECT_FALSE(marks.IsMarked({1, 1}));
    EXPECT_EQ(2u, marks.MarkedCount());
    // One file of 100 bytes left with its mark: 207 - 100 = 107.
    EXPECT_EQ(107u, marks.MarkedBytes());
    EXPECT_FALSE(marks.Mark({1, 1}));
    EXPECT_FALSE(marks.Toggle({1, 1}));
    EXPECT_EQ(2u, marks.Present(1));

    // The unmarked file of group 1 goes: what is left is all marked.
    marks.Remove({1, 0});
    // Only files that are present count for this, so removing the last unmarked one turns the
    // answer to true without any new mark.
    EXPECT_TRUE(marks.AllMarked(1));
    // KeepOnly of an absent file changes nothing.
    marks.KeepOnly({1, 0});
    EXPECT_TRUE(marks.IsMarked({1, 2}));

    marks.RemoveGroup(2);
    EXPECT_EQ(0u, marks.Present(2));
    // A group with no files left is not "all marked", although it has no unmarked file either.
    EXPECT_FALSE(marks.AllMarked(2));
    EXPECT_EQ(1u, marks.MarkedCount());
    EXPECT_EQ(100u, marks.MarkedBytes());

    // An undone removal: back in its place, unmarked, markable again.
    marks.Restore({1, 1});
    EXPECT_TRUE(marks.IsPresent({1, 1}));
    EXPECT_FALSE(marks.IsMarked({1, 1}));
    // The path was kept through the removal, so nothing has to be added again.
    EXPECT_EQ("/one/1", PathOf({1, 1}));
    EXPECT_TRUE(marks.Mark({1, 1}));
    EXPECT_EQ(200u, marks.MarkedBytes());
}

TEST_F(MarksTest, KeysThatNameNoFileAreRefusedQuietly)
{
    Add(1, "/a");
    Add(1, "/b");
    // In turn: group 0, which is not a valid group; a negative group; the first group past the
    // end; the first member past the end; and a key far outside both.
    for (const FileKey file : {FileKey{0, 0}, FileKey{-1, 0}, FileKey{2, 0}, FileKey{1, 2}, FileKey{1000, 5}}) {
        EXPECT_FALSE(marks.Mark(file)) << file.group << "/" << file.member;
        EXPECT_FALSE(marks.IsMarked(file));
        EXPECT_FALSE(marks.IsPresent(file));
        EXPECT_EQ(nullptr, marks.PathOf(file));
        // These three return nothing to check, so the counts after the loop show that they touched
        // neither marks nor files.
        marks.Remove(file);
        marks.Restore(file);
        marks.KeepOnly(file);
    }
    EXPECT_EQ(0u, marks.MarkedCount());
    EXPECT_EQ(2u, marks.Present(1));
    // Group numbers start at 1. An addition to group 0 returns 0 and must not change the limit.
    EXPECT_EQ(0u, marks.Add(0, arena.Add("/nowhere"), platform::FileFacts()));
    // The limit is one past the highest group, so loops run from 1 while below it.
    EXPECT_EQ(2, marks.GroupLimit());
}

TEST_F(MarksTest, ClearForgetsEverySearchFileAndMark)
{
    Add(1, "/a");
    Add(1, "/b");
    // Leaves groups 2 to 4 without files, so clearing also has to deal with gaps in the numbering.
    Add(5, "/c");
    marks.Mark({1, 0});
    marks.Clear();
    EXPECT_EQ(0u, marks.MarkedCount());
    EXPECT_EQ(0u, marks.MarkedBytes());
    // Zero and not 1: a loop from 1 up to the limit does not run at all.
    EXPECT_EQ(0, marks.GroupLimit());
    EXPECT_EQ(0u, marks.Members(1));
    const FileKey again = Add(1, "/new");
    // Numbering starts over, so a key from before the Clear would now name a different file. Old
    // keys must be dropped along with it.
    EXPECT_EQ(0u, again.member);
    EXPECT_FALSE(marks.IsMarked(again));
    EXPECT_EQ("/new", PathOf(again));
}

// ---- A seeded random run.

struct Recount {
    std::size_t files = 0;
    std::uint64_t bytes = 0;
};

// Asks about each file one by one and uses none of the running totals, so it can catch a total
// that has drifted.
Recount CountAgain(const Marks& marks)
{
    Recount count;
    for (int g = 1; g < marks.GroupLimit(); ++g) {
        for (std::uint32_t i = 0; i < marks.Members(g); ++i) {
            if (marks.IsMarked({g, i})) {
                ++count.files;
                // The size belongs to the group: its files all have the same one.
                count.bytes += marks.FileSize(g);
            }
        }
    }
    return count;
}

// The file a one-file rule must keep, found by sorting: the reference
// against which the rule's single pass is checked.
std::uint32_t KeptByReference(const MarksFixture& f, int group, KeepRule::Kind kind, const PathStyle& style)
{
    // Files that left the tree are out of the running, however old, new or short they were.
    std::vector<std::uint32_t> present;
    for (std::uint32_t i = 0; i < f.marks.Members(group); ++i) {
        if (f.marks.IsPresent({group, i}))
            present.push_back(i);
    }
    // A smaller rank is a better claim to stay. The first part puts unknown times (1) behind all
    // known ones (0), so an unknown time can win only when the group has no known one.
    const auto rank = [&](std::uint32_t i) {
        const std::int32_t created = f.marks.CreatedOf({group, i});
        const bool unknown = created == Marks::kNoTime;
        switch (kind) {
        case KeepRule::Kind::Oldest:
            return std::pair<std::int64_t, std::int64_t>(unknown, created);
        case KeepRule::Kind::Newest:
            // Negated so that the newest sorts first. The value is widened to 64 bits before that,
            // because the lowest 32-bit number has no positive counterpart in 32 bits.
            return std::pair<std::int64_t, std::int64_t>(unknown, -static_cast<std::int64_t>(created));
        // Stands for the shortest path. InFolder does not get here, as the caller skips it: that
        // rule can keep several files or none.
        default:
            return std::pair<std::int64_t, std::int64_t>(0, static_cast<std::int64_t>(f.PathOf({group, i}).length()));
        }
    };
    std::sort(present.begin(), present.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        return ComparePaths(f.PathOf({group, a}), f.PathOf({group, b}), style) < 0;
    });
    // Needs at least one file present; the caller asks only for groups with two or more.
    return present.front();
}

// Plays random steps on the model and on a plain copy of its state, and compares the two in full
// after each step. That finds faults which need a certain order of calls, such as an addition
// between a mark and a rule.
TEST(MarksRandomTest, TotalsMatchARecountAndNoRuleEverMarksAWholeGroup)
{
    for (const bool windows : {false, true}) {
        SCOPED_TRACE(windows ? "Windows-style paths" : "Linux-style paths");
        PathStyle style;
        style.ignoreCase = windows;
        style.separator = windows ? '\\' : '/';
        const wxString sep(style.separator);
        // The seed is fixed and set anew for each path style, so a step number in a failure
        // message can be reached again with the same build.
        std::mt19937 random(20261218);
        // Gives 0 to n - 1, and n must not be 0. The calls below meet this because every group
        // starts with two members and the number of members does not go down.
        const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

        MarksFixture f;
        // What the model must say of each file, by group and member, kept
        // apart: the model lays its arrays out again whenever files were
        // added, and nothing may be lost on the way.
        struct Shadow {
            bool present = true;
            bool marked = false;
        };
        // Entry 0 is a filler, so that group numbers serve as indexes directly.
        std::vector<std::vector<Shadow>> shadow(1);
        // Few folder and time values, so that ties and equal-but-for-case
        // paths come often.
        const char* const folders[] = {"home", "Home", "data", "data2", "d", "home" /* again */};
        const auto addRandom = [&](int group) {
            const wxString path = sep + folders[pick(6)] + sep + (pick(2) ? "sub" : "Sub") + sep +
                                  wxString::Format("f%d", pick(4)) + (pick(3) == 0 ? ".longer" : "");
            // One file in eight has no known time; the others share four values, so ties are
            // frequent.
            const std::int64_t created = pick(8) == 0 ? MarksFixture::kUnknown : 1700000000 + pick(4);
            // The size is the same within a group and different between groups, so bytes booked to
            // the wrong group would upset the total.
            f.Add(group, path, created, 1000 + group);
            if (shadow.size() <= static_cast<std::size_t>(group))
                shadow.resize(group + 1);
            shadow[group].push_back(Shadow());
        };
        const int groups = 60;
        for (int g = 1; g <= groups; ++g) {
            addRandom(g);
            addRandom(g);
        }

        for (int step = 0; step < 3000; ++step) {
            // Any group, including one whose files have all been removed.
            const int group = 1 + pick(groups);
            // Picks among all numbers ever given out, so the calls also meet files that are absent
            // at the time.
            const FileKey file{group, static_cast<std::uint32_t>(pick(static_cast<int>(f.marks.Members(group))))};
            // Points into the group's list, which addRandom may move when it grows. Case 5
            // therefore must not use it after adding a file.
            Shadow& mine = shadow[group][file.member];
            // Values 8 to 11 fall to the default, so about a third of the steps are rules.
            const int what = pick(12);
            bool byRule = false;
            KeepRule rule;
            rule.style = style;
            switch (what) {
            case 0:
            case 1:
                f.marks.Mark(file);
                // Marking an absent file has no effect, so its shadow stays unmarked.
                mine.marked = mine.present;
                break;
            case 2:
                f.marks.Unmark(file);
                mine.marked = false;
                break;
            case 3:
                f.marks.Toggle(file);
                mine.marked = mine.present && !mine.marked;
                break;
            case 4:
                f.marks.KeepOnly(file);
                // When the chosen file is absent the call does nothing, and the marks of the
                // others stay.
                if (mine.present) {
                    for (Shadow& other : shadow[group])
                        other.marked = other.present;
                    mine.marked = false;
                }
                break;
            case 5:
                // Clearing everything is kept to one time in ten of this case, as otherwise few
                // marks would build up between steps.
                if (pick(10) == 0) {
                    f.marks.UnmarkAll();
                    for (auto& members : shadow) {
                        for (Shadow& other : members)
                            other.marked = false;
                    }
                } else {
                    addRandom(group);
                }
                break;
            case 6:
                f.marks.Remove(file);
                mine = Shadow{false, false};
                break;
            case 7:
                // Removing a whole group is the rarer choice, one time in five; otherwise too few
                // files would be left to work on.
                if (pick(5) == 0) {
                    f.marks.RemoveGroup(group);
                    for (Shadow& other : shadow[group])
                        other = Shadow{false, false};
                } else {
                    f.marks.Restore(file);
                    // Only the presence changes. A file that was present keeps its mark, and an
                    // absent one has none to bring back.
                    mine.present = true;
                }
                break;
            default: {
                byRule = true;
                // To draw all four kinds, the cast needs them numbered 0 to 3 without gaps.
                rule.kind = static_cast<KeepRule::Kind>(pick(4));
                // The upper-case name holds files only where case is ignored. In the Linux style
                // no path has it, so no group has a file to keep and nothing may be marked.
                const wxString folders2[] = {sep + "home", sep + "HOME" + sep, sep + "data", sep + "home" + sep + "sub",
                                             sep};
                rule.folder = folders2[pick(5)];
                // Comes before ApplyRule, as both must see the same marks.
                const RuleEffect preview = PreviewRule(f.marks, rule);
                const RuleEffect applied = ApplyRule(f.marks, rule);
                ASSERT_EQ(preview.files, applied.files) << "step " << step;
                ASSERT_EQ(preview.bytes, applied.bytes) << "step " << step;
                // Equal only if no mark from an earlier step outlived the rule.
                ASSERT_EQ(applied.files, f.marks.MarkedCount()) << "step " << step;
                ASSERT_EQ(applied.groups, f.marks.MarkedGroups()) << "step " << step;
                break;
            }
            }

            const Recount count = CountAgain(f.marks);
            ASSERT_EQ(count.files, f.marks.MarkedCount()) << "step " << step;
            ASSERT_EQ(count.bytes, f.marks.MarkedBytes()) << "step " << step;
            for (int g = 1; g <= groups; ++g) {
                ASSERT_EQ(shadow[g].size(), f.marks.Members(g)) << "step " << step;
                for (std::uint32_t i = 0; i < f.marks.Members(g); ++i) {
                    // A mark on an absent file would add to the totals without showing in the
                    // tree.
                    ASSERT_FALSE(f.marks.IsMarked({g, i}) && !f.marks.IsPresent({g, i})) << "step " << step;
                    ASSERT_EQ(shadow[g][i].present, f.marks.IsPresent({g, i})) << "step " << step;
                    // A rule's marks are checked below; from then on the
                    // shadow follows them.
                    if (byRule)
                        shadow[g][i].marked = f.marks.IsMarked({g, i});
                    ASSERT_EQ(shadow[g][i].marked, f.marks.IsMarked({g, i})) << "step " << step;
                }
                if (!byRule)
                    continue;
                ASSERT_FALSE(f.marks.AllMarked(g)) << "step " << step << ", group " << g;
                // A folder rule need not leave exactly one file, and a group with fewer than two
                // present has nothing to mark, so the reference does not apply to either.
                if (rule.kind == KeepRule::Kind::InFolder || f.marks.Present(g) < 2)
                    continue;
                const std::uint32_t kept = KeptByReference(f, g, rule.kind, style);
                ASSERT_FALSE(f.marks.IsMarked({g, kept})) << "step " << step << ", group " << g;
                // Together with the check above, this fixes the marks completely: the one right
                // file stays and all other present ones are marked.
                ASSERT_EQ(f.marks.Present(g) - 1, f.marks.MarkedCountIn(g)) << "step " << step << ", group " << g;
            }
        }
    }
}

}  // namespace
