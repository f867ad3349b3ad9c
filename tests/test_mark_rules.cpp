// The rules of Mark Copies, case by case: which file each keeps, how ties
// and unknown times go, folders matched by whole components and, Windows
// style, without regard to letter case; that a rule replaces the marks there
// were and never marks a whole group; and the words that describe marks.
#include "MarksFixture.h"

#include "results/MarkRules.h"
#include "results/MarkText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The two values are the ignoreCase flag and the separator, in that order. Linux paths compare
// with letter case and split at '/'.
PathStyle LinuxStyle()
{
    return PathStyle{false, '/'};
}

// The backslash is the only separator here: a '/' inside a path is an ordinary character in this
// style, which the helper test relies on.
PathStyle WindowsStyle()
{
    return PathStyle{true, '\\'};
}

constexpr std::int64_t kUnknown = MarksFixture::kUnknown;
// A base time in seconds that fits in the 32 bits the model keeps. The cases add small offsets to
// it, so T + 5 is simply "five seconds newer", and equal values make ties.
constexpr std::int64_t T = 1700000000;

// A file of the tested group. Its place in the list becomes its member number, since the files are
// added in this order.
struct Member {
    const char* path;
    std::int64_t created;
    // Gone from the tree before the rule runs.
    bool removed = false;
};

struct RuleCase {
    // Goes into the failure trace, so a failing row can be found without counting rows.
    const char* name;
    bool windows;
    KeepRule::Kind kind;
    // Matters to InFolder only; the rows of the other kinds pass an empty text.
    const char* folder;
    std::vector<Member> members;
    // One letter per member: 'x' marked, '-' not.
    const char* expected;
};

// Walks over all numbered members, removed ones too, so that the letters stay in line with the
// table. A removed file shows as '-', the same as one that is present and not marked.
std::string MarksOf(const Marks& marks, int group)
{
    std::string text;
    for (std::uint32_t i = 0; i < marks.Members(group); ++i)
        text += marks.IsMarked({group, i}) ? 'x' : '-';
    return text;
}

using K = KeepRule::Kind;

// To read a row, take the first: the times are T + 5, T and T + 1, so member 1 is the oldest and
// stays, which gives "x-x". In a tie the path that sorts first stays: of "/b/x" and "/a/x", both
// at T, the second row keeps "/a/x".
const RuleCase kRuleCases[] = {
    {"oldest kept", false, K::Oldest, "", {{"/b/new", T + 5}, {"/a/old", T}, {"/c/mid", T + 1}}, "x-x"},
    {"oldest tie goes to path order", false, K::Oldest, "", {{"/b/x", T}, {"/a/x", T}, {"/a/y", T + 9}}, "x-x"},
    {"an unknown time is never the oldest", false, K::Oldest, "", {{"/a/x", kUnknown}, {"/b/x", T + 9}}, "x-"},
    {"all unknown: first in path order", false, K::Oldest, "", {{"/b", kUnknown}, {"/a", kUnknown}}, "x-"},
    {"newest kept", false, K::Newest, "", {{"/b/new", T + 5}, {"/a/old", T}, {"/c/mid", T + 1}}, "-xx"},
    {"newest tie goes to path order", false, K::Newest, "", {{"/z", T + 5}, {"/y", T + 5}, {"/a", T}}, "x-x"},
    {"an unknown time is never the newest", false, K::Newest, "", {{"/a", T}, {"/b", kUnknown}}, "-x"},
    // Windows' zero time and a far future one lie outside what the model
    // keeps: they still count as old and new.
    {"a 1601 time is the oldest", false, K::Oldest, "", {{"/a", T}, {"/b", -11644473600LL}}, "x-"},
    {"a far future time is the newest", false, K::Newest, "", {{"/a", T}, {"/b", 9000000000LL}}, "x-"},
    {"two times out of range tie", false, K::Oldest, "", {{"/b", -11644473600LL}, {"/a", -9000000000LL}}, "x-"},
    {"shortest path kept", false, K::ShortestPath, "", {{"/long/path/x", T}, {"/short/x", T}, {"/medium/x1", T}},
     "x-x"},
    {"shortest tie goes to path order", false, K::ShortestPath, "", {{"/bb/x", T}, {"/ab/x", T}, {"/a/xyz", T}},
     "x-x"},
    {"one file left: nothing marked", false, K::Oldest, "", {{"/a", T}, {"/b", T + 1, true}}, "--"},
    {"removed files are never marked nor kept", false, K::Oldest, "",
     {{"/gone", T - 5, true}, {"/b", T + 1}, {"/a", T + 2}}, "--x"},
    {"folder: outside marked", false, K::InFolder, "/keep", {{"/other/x", T}, {"/keep/x", T}, {"/more/x", T}},
     "x-x"},
    {"folder: every file inside kept", false, K::InFolder, "/keep",
     {{"/keep/a", T}, {"/elsewhere/a", T}, {"/keep/sub/a", T}}, "-x-"},
    {"folder: none inside leaves the group unmarked", false, K::InFolder, "/keep", {{"/a/x", T}, {"/b/x", T}},
     "--"},
    {"folder: all inside marks nothing", false, K::InFolder, "/keep", {{"/keep/a", T}, {"/keep/b", T}}, "--"},
    {"folder: the only file inside is all that is left", false, K::InFolder, "/keep",
     {{"/out/a", T, true}, {"/keep/a", T}}, "--"},
    {"folder: whole components only", false, K::InFolder, "/home/an",
     {{"/home/anna/x", T}, {"/home/an/x", T}, {"/home/an", T}}, "x-x"},
    {"folder: a trailing separator is the same folder", false, K::InFolder, "/keep/",
     {{"/keep/x", T}, {"/keep2/x", T}}, "-x"},
    {"folder: the root holds everything", false, K::InFolder, "/", {{"/a/x", T}, {"/b/x", T}}, "--"},
    {"folder: letter case counts on Linux", false, K::InFolder, "/Keep", {{"/keep/x", T}, {"/Keep/x", T}}, "x-"},
    {"folder: an empty folder holds nothing", false, K::InFolder, "", {{"/a", T}, {"/b", T}}, "--"},
    {"Windows folder: letter case does not count", true, K::InFolder, "C:\\Users\\Ann",
     {{"c:\\users\\ann\\x", T}, {"D:\\x", T}, {"C:\\USERS\\ANN\\sub\\x", T}}, "-x-"},
    {"Windows folder: the drive root", true, K::InFolder, "C:\\", {{"C:\\x", T}, {"D:\\x", T}}, "-x"},
    {"Windows folder: whole components", true, K::InFolder, "C:\\Data", {{"C:\\Data2\\x", T}, {"c:\\data\\x", T}},
     "x-"},
    // Equal but for case: the order is still total, and the same whichever
    // came first.
    {"Windows: equal but for case, upper first", true, K::Oldest, "", {{"C:\\a\\F.txt", T}, {"C:\\A\\f.txt", T}},
     "x-"},
    {"Windows: equal but for case, other order", true, K::Oldest, "", {{"C:\\A\\f.txt", T}, {"C:\\a\\F.txt", T}},
     "-x"},
    {"Windows path order ignores case", true, K::Oldest, "", {{"C:\\B\\x", T}, {"C:\\a\\x", T}}, "x-"},
    {"Linux path order is by code unit", false, K::Oldest, "", {{"/B/x", T}, {"/a/x", T}}, "-x"},
    {"Windows shortest tie ignores case", true, K::ShortestPath, "", {{"C:\\b", T}, {"C:\\A", T}}, "x-"},
};

// Runs each row on its own model and compares the marks of group 2 only. Rows differ in their data
// alone, so a new rule case needs a new row and no new code.
TEST(MarkRulesTest, EachRuleKeepsTheRightFiles)
{
    for (const RuleCase& c : kRuleCases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, so neither marks nor files carry over from the row before.
        MarksFixture f;
        // A neighbour group before and after, so that member numbers and
        // group numbers are not the same thing.
        f.Add(1, "/n/1");
        f.Add(1, "/n/2");
        for (const Member& m : c.members)
            f.Add(2, wxString::FromUTF8(m.path), m.created);
        // Removal waits until all members are added. Each file then has its number from the table,
        // and the rule meets the gap that a removed file leaves.
        for (std::uint32_t i = 0; i < c.members.size(); ++i) {
            if (c.members[i].removed)
                f.marks.Remove({2, i});
        }
        KeepRule rule;
        rule.kind = c.kind;
        rule.folder = wxString::FromUTF8(c.folder);
        // The style steers both the folder match and the order of paths that settles ties, so it
        // is set even for rows without a folder.
        rule.style = c.windows ? WindowsStyle() : LinuxStyle();
        ApplyRule(f.marks, rule);
        EXPECT_EQ(c.expected, MarksOf(f.marks, 2));
        // Holds for every row, also where just one file is present: that file stays unmarked, so
        // the group does not count as all marked.
        EXPECT_FALSE(f.marks.AllMarked(2));
    }
}

// Starts from marks that disagree with the rule. Group 1 begins as "x-" and must end as "-x",
// group 2 goes from "xx" to "--", group 3 has no marks before or after, and group 4 is "-x" both
// times.
TEST(MarkRulesTest, ARuleReplacesTheMarksThereWereInEveryGroup)
{
    MarksFixture f;
    f.Add(1, "/keep/a", T + 1);
    f.Add(1, "/x/a", T);
    f.Add(2, "/x/b", T);
    f.Add(2, "/y/b", T + 1);
    // Groups the rule leaves as they were.
    f.Add(3, "/x/c", T);
    f.Add(3, "/y/c", T);
    f.Add(4, "/keep/d", T);
    f.Add(4, "/z/d", T);
    // Marks by hand, among them the file the rule keeps and every file of a
    // group the rule leaves unmarked.
    f.marks.Mark({1, 0});
    f.marks.Mark({2, 0});
    f.marks.Mark({2, 1});
    f.marks.Mark({4, 1});

    KeepRule rule;
    rule.kind = KeepRule::Kind::InFolder;
    rule.folder = "/keep";
    rule.style = LinuxStyle();
    // The 99 is there to be thrown away: the final comparison passes only if ApplyRule empties the
    // list before it fills it.
    std::vector<int> changed{99};
    const RuleEffect effect = ApplyRule(f.marks, rule, &changed);
    EXPECT_EQ("-x", MarksOf(f.marks, 1));
    EXPECT_EQ("--", MarksOf(f.marks, 2));
    EXPECT_EQ("--", MarksOf(f.marks, 3));
    EXPECT_EQ("-x", MarksOf(f.marks, 4));
    // The two files are "/x/a" and "/z/d", one each from groups 1 and 4.
    EXPECT_EQ(2u, effect.files);
    EXPECT_EQ(2u, effect.groups);
    // Groups 2 and 3 have no file inside "/keep". They are counted here instead of being marked
    // whole.
    EXPECT_EQ(2u, effect.groupsWithoutKept);
    // Equal to effect.files only because the earlier marks were cleared: the three left over in
    // groups 1 and 2 would otherwise add to the total.
    EXPECT_EQ(2u, f.marks.MarkedCount());
    // Only the groups whose check boxes must change.
    EXPECT_EQ((std::vector<int>{1, 2}), changed);
}

// Takes the counts of a preview first and then applies the same rule to the same model, so the two
// results can be compared directly.
TEST(MarkRulesTest, APreviewCountsWhatTheRuleWouldMarkAndChangesNothing)
{
    MarksFixture f;
    // Group g gets g + 1 files with rising times, so its last member is the newest and g files are
    // left to mark.
    for (int g = 1; g <= 3; ++g) {
        for (int i = 0; i <= g; ++i)
            f.Add(g, wxString::Format("/g%d/%d", g, i), T + i, 1000 * g);
    }
    // A group of one file left.
    f.Add(4, "/g4/0");
    // With its second file removed, group 4 has nothing to mark. That is why the preview must
    // report three groups and not four.
    f.Add(4, "/g4/1");
    f.marks.Remove({4, 1});
    // A mark by hand that the preview must leave in place and must not mix into its own counts.
    f.marks.Mark({1, 0});

    KeepRule rule;
    rule.kind = KeepRule::Kind::Newest;
    rule.style = LinuxStyle();
    const RuleEffect preview = PreviewRule(f.marks, rule);
    EXPECT_EQ(1u, f.marks.MarkedCount());
    EXPECT_TRUE(f.marks.IsMarked({1, 0}));
    // 1 + 2 + 3 files of 1000, 2000 and 3000 bytes.
    EXPECT_EQ(6u, preview.files);
    EXPECT_EQ(3u, preview.groups);
    // The sum is 1000 + 4000 + 9000 = 14000 bytes: for each group, the number of marked files
    // times the size its files share.
    EXPECT_EQ(1000u + 2 * 2000u + 3 * 3000u, preview.bytes);

    const RuleEffect applied = ApplyRule(f.marks, rule);
    EXPECT_EQ(preview.files, applied.files);
    // Compared with the model's running total. The mark by hand on {1, 0} is one the rule sets
    // too, so a rule that added to old marks without clearing their size would give 15000 here.
    EXPECT_EQ(preview.bytes, f.marks.MarkedBytes());
    // Group 2 has times T, T + 1 and T + 2, so only its last member stays.
    EXPECT_EQ("xx-", MarksOf(f.marks, 2));
}

// Checks the two path functions apart from any rule, so that a failure here points to the matching
// or the order and not to the choice of files.
TEST(MarkRulesTest, FolderAndOrderHelpers)
{
    // A folder is not inside itself, with or without a separator at the end: something must follow
    // the separator. Extra separators at the end of the folder, as in "/a//", change nothing.
    const struct {
        const char* path;
        const char* folder;
        bool windows;
        bool inside;
    } cases[] = {
        {"/a/b", "/a", false, true},       {"/a/b", "/a/", false, true},    {"/a/b", "/a//", false, true},
        {"/a", "/a", false, false},        {"/a/", "/a", false, false},     {"/ab/c", "/a", false, false},
        {"/A/b", "/a", false, false},      {"/a/b/c/d", "/a/b", false, true}, {"/x", "/", false, true},
        {"C:\\A\\b", "c:\\a", true, true}, {"C:\\Ab", "C:\\A", true, false}, {"D:\\a\\b", "C:\\a", true, false},
        {"\\\\srv\\share\\x", "\\\\SRV\\Share", true, true},
        // A separator of the other system is only a character.
        {"C:/a/b", "C:\\a", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.inside, IsInsideFolder(c.path, c.folder, c.windows ? WindowsStyle() : LinuxStyle()))
            << c.path << " in " << c.folder;
    }
    // The first difference is 'a' against 'B'. Without case, a comes before b; by code unit 'B' is
    // 66 and 'a' is 97, so the Linux order is the reverse.
    EXPECT_LT(ComparePaths("C:\\a\\b", "C:\\B\\a", WindowsStyle()), 0);
    EXPECT_GT(ComparePaths("C:\\a\\b", "C:\\B\\a", LinuxStyle()), 0);
    // Paths equal but for case do not compare as equal: code units decide, 'A' (65) before 'a'
    // (97). Zero is left for identical text, so a tie does not depend on the order of arrival.
    EXPECT_LT(ComparePaths("C:\\A", "C:\\a", WindowsStyle()), 0);
    EXPECT_EQ(0, ComparePaths("C:\\a", "C:\\a", WindowsStyle()));
    // A path that is the beginning of another comes first.
    EXPECT_LT(ComparePaths("C:\\a", "C:\\a\\b", WindowsStyle()), 0);
}

// Compares whole sentences, so grouping of digits, singular and plural, and the optional last
// sentence are all part of what is checked.
TEST(MarkTextTest, TheStatusFieldAndThePreviewLine)
{
    // Sizes use decimal units: 12,400,000,000 bytes divided by 1000 three times is 12.4 GB.
    EXPECT_EQ("3,412 marked, 12.4 GB", MarkedText(3412, 12400000000ull));
    EXPECT_EQ("1 marked, 1 byte", MarkedText(1, 1));

    // The numbers are files, groups, bytes and groups without a kept file. {5, 3, 5000, 1}
    // therefore reads as 5 files in 3 groups, 5.0 kB, and one more group that stays unmarked. With
    // no file to mark, the promise about every group is dropped.
    const struct {
        RuleEffect effect;
        const char* text;
    } cases[] = {
        {{3412, 1201, 12400000000ull, 0},
         "Marks 3,412 files in 1,201 groups and frees 12.4 GB. Every group keeps at least one file."},
        {{1, 1, 1000, 0}, "Marks 1 file in 1 group and frees 1.0 kB. Every group keeps at least one file."},
        {{2, 1, 2, 0}, "Marks 2 files in 1 group and frees 2 bytes. Every group keeps at least one file."},
        {{5, 3, 5000, 1}, "Marks 5 files in 3 groups and frees 5.0 kB. Every group keeps at least one file. "
                          "1 group has no file inside the folder and stays unmarked."},
        {{0, 0, 0, 1200},
         "Marks no file: no group has a copy to mark by this choice. "
         "1,200 groups have no file inside the folder and stay unmarked."},
        {{0, 0, 0, 0}, "Marks no file: no group has a copy to mark by this choice."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, RuleEffectText(c.effect));
}

}  // namespace
