// What the marks model costs at the size of the million-file tree's results
// (make-tree.py shape Z: about 150,000 files in 43,600 groups): the bytes it
// holds per file, and the time to lay it out, to apply and preview each rule,
// to mark one file and to write the CSV. Prints one line per figure; the
// median of several runs where a run is short.
//
//   samefold-marks-bench [FILES GROUPS]
#include "results/CsvExport.h"
#include "results/MarkRules.h"
#include "results/MarkText.h"
#include "results/Marks.h"
#include "results/PathArena.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace {

// Runs `work` the given number of times in a row and returns the middle time, so one slow run does
// not skew the figure. Five runs give index 2, the third smallest; an even count gives the upper
// of the two middle ones. `runs` must be at least 1, or the index falls outside an empty vector.
// Nothing is reset between runs: each starts from the state the last one left.
double Milliseconds(const std::function<void()>& work, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    // The sizes are read only when both are given; a single argument leaves both defaults. Text
    // that is no number reads as 0 and is caught by the check below.
    const std::size_t files = argc > 2 ? std::strtoul(argv[1], nullptr, 10) : 150000;
    const int groups = argc > 2 ? std::atoi(argv[2]) : 43600;
    // Every group gets two files first, so fewer would make the unsigned `files - 2 * groups`
    // below wrap to a huge count. A group count of 0 would also divide by zero in the modulo.
    if (files < 2 * static_cast<std::size_t>(groups) || groups < 1) {
        std::fprintf(stderr, "usage: samefold-marks-bench [FILES GROUPS], FILES at least twice GROUPS\n");
        return 2;
    }

    // Paths like the home-like tree's, and the files of a group reported in
    // the order a walk finds them: the pairs first, the third and later
    // members of old groups among the new ones.
    std::mt19937 random(31);
    PathArena arena;
    Marks marks;
    // One entry, a group number, for each file beyond the pairs: 150,000 - 2 * 43,600 = 62,800 by
    // default. A group may be drawn several times or not at all.
    std::vector<int> later;
    for (std::size_t extra = files - 2 * groups; extra > 0; --extra)
        later.push_back(1 + static_cast<int>(random() % groups));
    // In group order, `nextLater` can go through the list once, looking only at its front.
    std::sort(later.begin(), later.end());
    std::size_t nextLater = 0;
    // Adds one made-up file to `group`. The running number `n` ends up in the file name, so no two
    // paths are equal whatever folders are drawn.
    const auto add = [&](int group, std::size_t n) {
        platform::FileFacts facts;
        facts.size = 1 + random() % 100;
        facts.hasCreated = true;
        facts.created = 1600000000 + static_cast<std::int64_t>(random() % 100000000);
        const wxString path = wxString::Format("/home/user/data/folder%03u/sub%02u/file-%06zu.dat",
                                               static_cast<unsigned>(random() % 1000),
                                               static_cast<unsigned>(random() % 100), n);
        marks.Add(group, arena.Add(path), facts);
    };
    // Timed once, because a second run would add every file again to the same model.
    const double addMs = Milliseconds(
        [&]() {
            std::size_t n = 0;
            // A further member waits until 100 more groups have begun: one of group 5 is added
            // right after the pair of group 105.
            for (int g = 1; g <= groups; ++g) {
                add(g, n++);
                add(g, n++);
                // Members of groups announced a while ago.
                while (nextLater < later.size() && later[nextLater] + 100 <= g)
                    add(later[nextLater++], n++);
            }
            // What is still waiting when the groups run out: with 43,600 groups, the further
            // members of groups 43,501 and up.
            while (nextLater < later.size())
                add(later[nextLater++], n++);
        },
        1);
    // Only the first request after the adds can show the cost of the first layout, hence a single
    // run.
    const double layoutMs = Milliseconds([&]() { marks.Members(1); }, 1);

    KeepRule rule;
    rule.style = PathStyle{false, '/'};
    // Only the folder rule uses a folder. The paths are spread over folder000 to folder999, so
    // about one file in a thousand lies inside folder005, some 150 of the default 150,000.
    const struct {
        const char* name;
        KeepRule::Kind kind;
        const char* folder;
    } rules[] = {
        {"oldest", KeepRule::Kind::Oldest, ""},
        {"newest", KeepRule::Kind::Newest, ""},
        {"shortest path", KeepRule::Kind::ShortestPath, ""},
        {"inside /home/user/data/folder005", KeepRule::Kind::InFolder, "/home/user/data/folder005"},
    };
    std::printf("files %zu, groups %d\n", files, groups);
    std::printf("model bytes per file: %.2f (%zu bytes in all)\n", static_cast<double>(marks.Bytes()) / files,
                marks.Bytes());
    std::printf("add every file: %.1f ms; first layout: %.1f ms\n", addMs, layoutMs);
    for (const auto& r : rules) {
        rule.kind = r.kind;
        rule.folder = r.folder;
        RuleEffect effect;
        // The preview is timed before the rule is applied, so it meets the marks left by the rule
        // before, not this rule's own.
        const double preview = Milliseconds([&]() { effect = PreviewRule(marks, rule); }, 5);
        const double apply = Milliseconds([&]() { ApplyRule(marks, rule); }, 5);
        std::printf("rule %-32s preview %6.1f ms, apply %6.1f ms: %s\n", r.name, preview, apply,
                    static_cast<const char*>(RuleEffectText(effect).utf8_str()));
    }
    // A single toggle is too short to time, so one run toggles the first member of every group and
    // the print divides by the groups: 43.6 ms over 43,600 groups is 1 us each.
    const double toggleMs = Milliseconds(
        [&]() {
            for (int g = 1; g <= groups; ++g)
                marks.Toggle({g, 0});
        },
        5);
    std::printf("toggle one file: %.3f us\n", toggleMs * 1000 / groups);
    const double unmarkMs = Milliseconds([&]() { marks.UnmarkAll(); }, 5);
    std::printf("unmark all: %.2f ms\n", unmarkMs);

    // The marks were just cleared; applying a rule again gives the export marked rows to write.
    rule.kind = KeepRule::Kind::Oldest;
    ApplyRule(marks, rule);
    // This call also creates the file, which is why it is removed at the end, after its size has
    // been printed.
    const wxString csv = wxFileName::CreateTempFileName("samefold-marks-bench");
    const double csvMs = Milliseconds(
        [&]() {
            // The position starts afresh inside the timed work, so each of the three runs writes
            // the whole list.
            int group = 1;
            std::uint32_t member = 0;
            wxString error;
            const bool written = ExportCsv(
                csv,
                [&](CsvRow& row) {
                    // Moves on once a group's members are used up: a group of two gives members 0
                    // and 1, then member 2 leads to member 0 of the next group. The limit is
                    // tested first, so no group past the end is asked for its members.
                    while (group < marks.GroupLimit() && member >= marks.Members(group)) {
                        ++group;
                        member = 0;
                    }
                    if (group >= marks.GroupLimit())
                        return false;
                    const FileKey file{group, member++};
                    row.group = group;
                    row.path = PathArena::Get(marks.PathOf(file));
                    row.size = marks.FileSize(group);
                    row.hasCreated = true;
                    // The model gives creation times relative to kTimeBase; adding it back yields
                    // the full time for the row.
                    row.created = Marks::kTimeBase + marks.CreatedOf(file);
                    row.marked = marks.IsMarked(file);
                    return true;
                },
                error);
            if (!written)
                std::fprintf(stderr, "%s\n", static_cast<const char*>(error.utf8_str()));
        },
        3);
    std::printf("CSV of every file: %.1f ms (%llu bytes)\n", csvMs,
                static_cast<unsigned long long>(wxFileName::GetSize(csv).GetValue()));
    wxRemoveFile(csv);
    return 0;
}
