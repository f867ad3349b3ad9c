/*
 * Decides which files of each group to mark so that at least one present file stays unmarked. One
 * function works out the marks of a single group; a walk over the groups calls it, adds up the
 * effect and hands each result to a callback. Previewing and applying share that walk and differ
 * only in the callback, so the preview's numbers are those the rule would give on the same model.
 * The folder, stripped of its end separators, and a path buffer are made once per walk and reused
 * for every group.
 */
#include "results/MarkRules.h"

#include "results/Marks.h"

#include "platform/Paths.h"

#include <wx/wxcrt.h>

#include <algorithm>
#include <string>

namespace {

// Paths are compared as the arena gives them back, in wide units, into
// buffers reused from one file to the next: a rule reads 150,000 paths while
// the window waits.
wchar_t Folded(wchar_t c)
{
    return static_cast<wchar_t>(wxToupper(c));
}

// The folded pass decides first, then the length; only paths equal in both reach the exact
// comparison. Ignoring case, "a" comes before "B", though its code unit is larger; "/A" and "/a"
// tie when folded, and the exact comparison puts "/A" first.
int CompareUnits(const std::wstring& a, const std::wstring& b, bool ignoreCase)
{
    if (ignoreCase) {
        const std::size_t common = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < common; ++i) {
            const wchar_t fa = Folded(a[i]);
            const wchar_t fb = Folded(b[i]);
            if (fa != fb)
                return fa < fb ? -1 : 1;
        }
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
    }
    const int exact = a.compare(b);
    return exact < 0 ? -1 : exact > 0 ? 1 : 0;
}

// A folder made ready for many paths: without its separators at the end.
struct Folder {
    // Emptiness is taken from the text as given, before the separators are stripped. The root "/"
    // also ends up with no units, but it still counts as a folder and contains "/x", while an
    // empty text contains nothing.
    Folder(const wxString& folder, const PathStyle& style)
        : units(folder.ToStdWstring()), separator(static_cast<wchar_t>(style.separator.GetValue())),
          ignoreCase(style.ignoreCase), empty(folder.empty())
    {
        while (!units.empty() && units.back() == separator)
            units.pop_back();
    }

    bool Contains(const std::wstring& path) const
    {
        // At least one character must follow the separator, so the folder itself is not inside
        // itself; the size test also keeps the index in range. For "/home/an" the length is 8, and
        // "/home/anna/x" has "n" at index 8, so it is refused before any other character is
        // compared.
        const std::size_t length = units.size();
        if (empty || path.size() <= length + 1 || path[length] != separator)
            return false;
        for (std::size_t i = 0; i < length; ++i) {
            if (path[i] != units[i] && (!ignoreCase || Folded(path[i]) != Folded(units[i])))
                return false;
        }
        return true;
    }

    std::wstring units;
    wchar_t separator;
    bool ignoreCase;
    bool empty;
};

// The member to keep by a rule that keeps one file: the present member of
// the smallest `keyOf`, and of those the first in path order.
template <typename Key, typename KeyOf>
std::uint32_t BestMember(const Marks& marks, int group, const PathStyle& style, KeyOf keyOf)
{
    const std::uint32_t members = marks.Members(group);
    // The member count, which is no valid index, means that none has been found yet; it is
    // returned as it is when no member is present.
    std::uint32_t best = members;
    Key bestKey{};
    std::wstring bestPath;
    std::wstring path;
    bool bestPathRead = false;
    for (std::uint32_t i = 0; i < members; ++i) {
        const FileKey file{group, i};
        if (!marks.IsPresent(file))
            continue;
        const Key key = keyOf(file);
        if (best == members || key < bestKey) {
            best = i;
            bestKey = key;
            // The best path is read only when a tie needs it, so a new best by key makes the
            // stored one stale.
            bestPathRead = false;
            continue;
        }
        if (bestKey < key)
            continue;
        // A tie: the first in path order.
        if (!bestPathRead) {
            PathArena::Read(marks.PathOf({group, best}), bestPath);
            bestPathRead = true;
        }
        PathArena::Read(marks.PathOf(file), path);
        if (CompareUnits(path, bestPath, style.ignoreCase) < 0) {
            best = i;
            // After the swap the buffer holds the new best's path, so the flag stays true; the old
            // text left in the other buffer is overwritten by the next read.
            bestPath.swap(path);
        }
    }
    return best;
}

// Orders creation times so that the smallest key is the one to keep; an
// unknown time loses to every known one.
struct TimeKey {
    bool unknown = true;
    std::int64_t value = 0;
    bool operator<(const TimeKey& other) const
    {
        if (unknown != other.unknown)
            return !unknown;
        return value < other.value;
    }
};

// Absent members are never marked. The index to keep must be that of a present member, or every
// present file would be marked; the check for two present files in MarksOf comes first for that
// reason.
std::vector<bool> KeepOne(const Marks& marks, int group, std::uint32_t keep)
{
    std::vector<bool> marked(marks.Members(group), false);
    for (std::uint32_t i = 0; i < marked.size(); ++i)
        marked[i] = i != keep && marks.IsPresent({group, i});
    return marked;
}

// The marks of one group, and whether any file is kept by the folder rule.
std::vector<bool> MarksOf(const Marks& marks, int group, const KeepRule& rule, const Folder& folder,
                          std::wstring& path, bool& anyInside)
{
    const std::uint32_t members = marks.Members(group);
    anyInside = false;
    if (marks.Present(group) < 2)
        return std::vector<bool>(members, false);
    switch (rule.kind) {
    case KeepRule::Kind::Oldest:
    case KeepRule::Kind::Newest: {
        const bool newest = rule.kind == KeepRule::Kind::Newest;
        const std::uint32_t keep = BestMember<TimeKey>(marks, group, rule.style, [&](FileKey file) {
            const std::int32_t created = marks.CreatedOf(file);
            TimeKey key;
            key.unknown = created == Marks::kNoTime;
            // Negating turns the latest time into the smallest key: 100 and 200 become -100 and
            // -200, and 200 is kept. The value is widened first because the lowest 32-bit number
            // has no 32-bit negative. Unknown times all get the same value, so they tie and path
            // order decides.
            key.value = newest ? -static_cast<std::int64_t>(created) : created;
            return key;
        });
        return KeepOne(marks, group, keep);
    }
    case KeepRule::Kind::ShortestPath: {
        const std::uint32_t keep = BestMember<std::size_t>(marks, group, rule.style, [&](FileKey file) {
            PathArena::Read(marks.PathOf(file), path);
            return path.size();
        });
        return KeepOne(marks, group, keep);
    }
    case KeepRule::Kind::InFolder: {
        std::vector<bool> marked(members, false);
        for (std::uint32_t i = 0; i < members; ++i) {
            const FileKey file{group, i};
            if (!marks.IsPresent(file))
                continue;
            PathArena::Read(marks.PathOf(file), path);
            const bool inside = folder.Contains(path);
            anyInside = anyInside || inside;
            marked[i] = !inside;
        }
        // With no file inside, the loop has marked every present file; clearing the marks keeps
        // the group from losing all its copies.
        if (!anyInside)
            marked.assign(members, false);
        return marked;
    }
    }
    return std::vector<bool>(members, false);
}

// The callback runs for every group, also when nothing is to be marked, so that applying a rule
// can clear marks left from before. One size serves the whole group: three marked files of 1,000
// bytes add 3,000.
template <typename Each>
RuleEffect WalkRule(const Marks& marks, const KeepRule& rule, Each each)
{
    RuleEffect effect;
    const Folder folder(rule.folder, rule.style);
    std::wstring path;
    for (int group = 1; group < marks.GroupLimit(); ++group) {
        bool anyInside = false;
        const std::vector<bool> marked = MarksOf(marks, group, rule, folder, path, anyInside);
        std::size_t count = 0;
        for (bool m : marked)
            count += m ? 1 : 0;
        if (count > 0) {
            effect.files += count;
            ++effect.groups;
            effect.bytes += count * marks.FileSize(group);
        } else if (rule.kind == KeepRule::Kind::InFolder && !anyInside && marks.Present(group) >= 2) {
            ++effect.groupsWithoutKept;
        }
        each(group, marked);
    }
    return effect;
}

}  // namespace

PathStyle PathStyle::Native()
{
    PathStyle style;
    style.ignoreCase = platform::NamesIgnoreCase();
    style.separator = platform::PathSeparator()[0];
    return style;
}

int ComparePaths(const wxString& a, const wxString& b, const PathStyle& style)
{
    return CompareUnits(a.ToStdWstring(), b.ToStdWstring(), style.ignoreCase);
}

bool IsInsideFolder(const wxString& path, const wxString& folder, const PathStyle& style)
{
    return Folder(folder, style).Contains(path.ToStdWstring());
}

std::vector<bool> RuleMarksOf(const Marks& marks, int group, const KeepRule& rule)
{
    std::wstring path;
    bool anyInside = false;
    return MarksOf(marks, group, rule, Folder(rule.folder, rule.style), path, anyInside);
}

RuleEffect PreviewRule(const Marks& marks, const KeepRule& rule)
{
    return WalkRule(marks, rule, [](int, const std::vector<bool>&) {});
}

RuleEffect ApplyRule(Marks& marks, const KeepRule& rule, std::vector<int>* changed)
{
    // Cleared first, so the list holds this run's groups only; the walk goes up by group number,
    // which gives the order.
    if (changed)
        changed->clear();
    return WalkRule(marks, rule, [&](int group, const std::vector<bool>& marked) {
        if (marks.SetGroupMarks(group, marked) && changed)
            changed->push_back(group);
    });
}
