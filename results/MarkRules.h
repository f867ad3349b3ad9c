// The rules of Mark Copies: in every group, which file (or files) to keep;
// every other file of the group is marked. A rule never marks every file of
// a group, and it replaces the marks there were, in every group.
// GUI thread only, like the model it reads.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class Marks;

// How this system's file names compare: Windows takes names that differ
// only in letter case for one name.
struct PathStyle {
    bool ignoreCase = false;
    wxUniChar separator = '/';
    static PathStyle Native();
};

// Path order: letter case aside where the style says so, and then, so that
// the order is total, exactly (code unit by code unit). Below 0 when `a`
// comes first.
int ComparePaths(const wxString& a, const wxString& b, const PathStyle& style);
// True when `path` lies inside `folder` or a folder below it. The folder
// matches whole components ("/home/an" does not contain "/home/anna/x"), a
// separator at its end or none is the same, and a root contains every path
// on its volume. An empty folder contains nothing.
bool IsInsideFolder(const wxString& path, const wxString& folder, const PathStyle& style);

struct KeepRule {
    enum class Kind {
        // The earliest creation time; ties go to the first in path order.
        // A file of unknown creation time is kept only when no file of the
        // group has a known one.
        Oldest,
        Newest,
        // The fewest characters; ties go to the first in path order.
        ShortestPath,
        // Every file inside `folder`; a group with none is left unmarked.
        InFolder,
    };
    Kind kind = Kind::Oldest;
    wxString folder;
    PathStyle style = PathStyle::Native();
};

// What a rule marks, over the whole model.
struct RuleEffect {
    std::size_t files = 0;
    std::size_t groups = 0;
    std::uint64_t bytes = 0;
    // InFolder: groups of two files or more with none inside the folder,
    // which the rule leaves unmarked.
    std::size_t groupsWithoutKept = 0;
};

// The marks the rule would set in `group`: one entry per member number,
// false for members no longer in the tree. All false when the group holds
// fewer than two files or the rule keeps nothing there.
std::vector<bool> RuleMarksOf(const Marks& marks, int group, const KeepRule& rule);
// What ApplyRule would do, without doing it: for the dialog's line, which
// follows the choice as it changes.
RuleEffect PreviewRule(const Marks& marks, const KeepRule& rule);
// Applies the rule to every group. `changed`, when given, receives the
// numbers of the groups whose marks the rule changed, in order: the window
// has only their check boxes to redraw.
RuleEffect ApplyRule(Marks& marks, const KeepRule& rule, std::vector<int>* changed = nullptr);
