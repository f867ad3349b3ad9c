#include "results/MarkRules.h"

#include "results/Marks.h"

#include "platform/Paths.h"

#include <wx/wxcrt.h>

namespace {

wxUniChar Folded(const wxUniChar& c, bool ignoreCase)
{
    return ignoreCase ? wxUniChar(static_cast<wxUniChar::value_type>(wxToupper(c.GetValue()))) : c;
}

bool SameChar(const wxUniChar& a, const wxUniChar& b, bool ignoreCase)
{
    return a == b || (ignoreCase && Folded(a, true) == Folded(b, true));
}

// The member to keep by a rule that keeps one file: the present member of
// the smallest `keyOf`, and of those the first in path order.
template <typename Key, typename KeyOf>
std::uint32_t BestMember(const Marks& marks, int group, const PathStyle& style, KeyOf keyOf)
{
    const std::uint32_t members = marks.Members(group);
    std::uint32_t best = members;
    Key bestKey{};
    wxString bestPath;
    for (std::uint32_t i = 0; i < members; ++i) {
        const FileKey file{group, i};
        if (!marks.IsPresent(file))
            continue;
        const Key key = keyOf(file);
        if (best == members || key < bestKey) {
            best = i;
            bestKey = key;
            bestPath.clear();
            continue;
        }
        if (bestKey < key)
            continue;
        // A tie: the first in path order. The paths are read only here.
        if (bestPath.empty())
            bestPath = PathArena::Get(marks.PathOf({group, best}));
        wxString path = PathArena::Get(marks.PathOf(file));
        if (ComparePaths(path, bestPath, style) < 0) {
            best = i;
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

std::vector<bool> KeepOne(const Marks& marks, int group, std::uint32_t keep)
{
    std::vector<bool> marked(marks.Members(group), false);
    for (std::uint32_t i = 0; i < marked.size(); ++i)
        marked[i] = i != keep && marks.IsPresent({group, i});
    return marked;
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
    if (style.ignoreCase) {
        const std::size_t common = std::min(a.length(), b.length());
        auto ia = a.begin();
        auto ib = b.begin();
        for (std::size_t i = 0; i < common; ++i, ++ia, ++ib) {
            const wxUniChar fa = Folded(*ia, true);
            const wxUniChar fb = Folded(*ib, true);
            if (fa != fb)
                return fa.GetValue() < fb.GetValue() ? -1 : 1;
        }
        if (a.length() != b.length())
            return a.length() < b.length() ? -1 : 1;
    }
    const int exact = a.compare(b);
    return exact < 0 ? -1 : exact > 0 ? 1 : 0;
}

bool IsInsideFolder(const wxString& path, const wxString& folder, const PathStyle& style)
{
    if (folder.empty())
        return false;
    std::size_t length = folder.length();
    while (length > 0 && folder[length - 1] == style.separator)
        --length;
    if (path.length() <= length + 1 || path[length] != style.separator)
        return false;
    auto ip = path.begin();
    auto i_f = folder.begin();
    for (std::size_t i = 0; i < length; ++i, ++ip, ++i_f) {
        if (!SameChar(*ip, *i_f, style.ignoreCase))
            return false;
    }
    return true;
}

std::vector<bool> RuleMarksOf(const Marks& marks, int group, const KeepRule& rule)
{
    const std::uint32_t members = marks.Members(group);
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
            key.value = newest ? -static_cast<std::int64_t>(created) : created;
            return key;
        });
        return KeepOne(marks, group, keep);
    }
    case KeepRule::Kind::ShortestPath: {
        const std::uint32_t keep = BestMember<std::size_t>(
            marks, group, rule.style, [&](FileKey file) { return PathArena::Get(marks.PathOf(file)).length(); });
        return KeepOne(marks, group, keep);
    }
    case KeepRule::Kind::InFolder: {
        std::vector<bool> marked(members, false);
        bool anyKept = false;
        for (std::uint32_t i = 0; i < members; ++i) {
            const FileKey file{group, i};
            if (!marks.IsPresent(file))
                continue;
            const bool inside = IsInsideFolder(PathArena::Get(marks.PathOf(file)), rule.folder, rule.style);
            anyKept = anyKept || inside;
            marked[i] = !inside;
        }
        if (!anyKept)
            marked.assign(members, false);
        return marked;
    }
    }
    return std::vector<bool>(members, false);
}

namespace {

bool HasFileInside(const Marks& marks, int group, const KeepRule& rule)
{
    for (std::uint32_t i = 0; i < marks.Members(group); ++i) {
        const FileKey file{group, i};
        if (marks.IsPresent(file) && IsInsideFolder(PathArena::Get(marks.PathOf(file)), rule.folder, rule.style))
            return true;
    }
    return false;
}

template <typename Each>
RuleEffect WalkRule(const Marks& marks, const KeepRule& rule, Each each)
{
    RuleEffect effect;
    for (int group = 1; group < marks.GroupLimit(); ++group) {
        const std::vector<bool> marked = RuleMarksOf(marks, group, rule);
        std::size_t count = 0;
        for (bool m : marked)
            count += m ? 1 : 0;
        if (count > 0) {
            effect.files += count;
            ++effect.groups;
            effect.bytes += count * marks.FileSize(group);
        } else if (rule.kind == KeepRule::Kind::InFolder && marks.Present(group) >= 2 &&
                   !HasFileInside(marks, group, rule)) {
            ++effect.groupsWithoutKept;
        }
        each(group, marked);
    }
    return effect;
}

}  // namespace

RuleEffect PreviewRule(const Marks& marks, const KeepRule& rule)
{
    return WalkRule(marks, rule, [](int, const std::vector<bool>&) {});
}

RuleEffect ApplyRule(Marks& marks, const KeepRule& rule)
{
    return WalkRule(marks, rule, [&](int group, const std::vector<bool>& marked) { marks.SetGroupMarks(group, marked); });
}
