/*
 * Keeps marks and presence flags in flat arrays sorted by group, with running totals of marked
 * files and bytes. Add only queues an arrival and hands out its member number; Settle later merges
 * the queue into the arrays, and readers reach it through Valid or Members before they index.
 * Single changes go through SetMark, which keeps the totals in step with the flags. A file that is
 * absent is never marked: the marking methods test presence, and Remove clears the mark before the
 * presence flag.
 */
#include "results/Marks.h"

#include <algorithm>

namespace {

std::int32_t CompactTime(const platform::FileFacts& facts)
{
    if (!facts.hasCreated)
        return Marks::kNoTime;
    // A file created one minute after the base gives 60. The lower bound stops one above INT32_MIN
    // because that value is kNoTime, so a very old time stays distinct from an unknown one.
    const std::int64_t seconds = facts.created - Marks::kTimeBase;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(seconds, INT32_MIN + 1, INT32_MAX));
}

}  // namespace

void Marks::Clear()
{
    // Swapped with empty vectors so that a large search's memory goes too.
    std::vector<std::uint32_t>().swap(m_first);
    std::vector<PathArena::Handle>().swap(m_paths);
    std::vector<std::int32_t>().swap(m_created);
    std::vector<bool>().swap(m_marked);
    std::vector<bool>().swap(m_present);
    std::vector<Arrival>().swap(m_arrivals);
    std::vector<std::uint32_t>().swap(m_arrivedIn);
    std::vector<std::uint64_t>().swap(m_groupSize);
    m_markedCount = 0;
    m_markedBytes = 0;
}

std::uint32_t Marks::Add(int group, PathArena::Handle path, const platform::FileFacts& facts)
{
    if (group <= 0)
        return 0;
    const auto number = static_cast<std::size_t>(group);
    if (number >= m_groupSize.size()) {
        m_groupSize.resize(number + 1, 0);
        m_arrivedIn.resize(number + 1, 0);
    } else if (m_arrivedIn.size() < m_groupSize.size()) {
        m_arrivedIn.resize(m_groupSize.size(), 0);
    }
    // The first size that is not zero stands for the whole group; later arrivals do not alter it.
    if (m_groupSize[number] == 0)
        m_groupSize[number] = facts.size;
    // The member number is the laid-out count plus those waiting: with members 0 and 1 laid out
    // and one arrival queued, the next file gets 3. Settle must place arrivals in this same order.
    const std::uint32_t laidOut = number + 1 < m_first.size() ? m_first[number + 1] - m_first[number] : 0;
    m_arrivals.push_back({group, CompactTime(facts), path});
    return laidOut + m_arrivedIn[number]++;
}

// Rebuilds the arrays in one pass over groups, one over old members and one over arrivals. Indices
// into the arrays shift when it has work to do, so an index must not be held across an Add
// followed by a read; a FileKey stays good.
void Marks::Settle() const
{
    if (m_arrivals.empty())
        return;
    const std::size_t groups = m_groupSize.size();
    std::vector<std::uint32_t> first(groups + 1, 0);
    // Where the next arrival of each group goes, once the group's laid-out
    // members have been copied.
    std::vector<std::uint32_t> next(groups, 0);
    // With two laid-out members and one arrival in group 1, and two arrivals in group 2, first
    // becomes 0, 0, 3, 5, and next is 2 for group 1 and 3 for group 2.
    std::uint32_t total = 0;
    for (std::size_t g = 0; g < groups; ++g) {
        first[g] = total;
        const std::uint32_t laidOut = g + 1 < m_first.size() ? m_first[g + 1] - m_first[g] : 0;
        next[g] = total + laidOut;
        total += laidOut + (g < m_arrivedIn.size() ? m_arrivedIn[g] : 0);
    }
    first[groups] = total;

    std::vector<PathArena::Handle> paths(total);
    std::vector<std::int32_t> created(total);
    // These defaults are the state of a new arrival, unmarked and present; the loop over arrivals
    // therefore sets only path and time.
    std::vector<bool> marked(total, false);
    std::vector<bool> present(total, true);
    for (std::size_t g = 0; g + 1 < m_first.size() && g < groups; ++g) {
        for (std::uint32_t from = m_first[g], to = first[g]; from < m_first[g + 1]; ++from, ++to) {
            paths[to] = m_paths[from];
            created[to] = m_created[from];
            marked[to] = m_marked[from];
            present[to] = m_present[from];
        }
    }
    // Taken in the order of Add, which makes each position match the member number Add returned.
    for (const Arrival& arrival : m_arrivals) {
        const std::uint32_t to = next[arrival.group]++;
        paths[to] = arrival.path;
        created[to] = arrival.created;
    }
    m_first.swap(first);
    m_paths.swap(paths);
    m_created.swap(created);
    m_marked.swap(marked);
    m_present.swap(present);
    std::vector<Arrival>().swap(m_arrivals);
    std::vector<std::uint32_t>().swap(m_arrivedIn);
    m_groupSize.shrink_to_fit();
}

bool Marks::Valid(FileKey file) const
{
    // Tested before Settle and the lookup, because m_first has an entry for group + 1 only when
    // the group is below m_groupSize.size().
    if (file.group <= 0 || static_cast<std::size_t>(file.group) >= m_groupSize.size())
        return false;
    Settle();
    return file.member < Members(file.group);
}

std::size_t Marks::IndexOf(FileKey file) const
{
    // Needs a key that has passed Valid, which also made sure the arrays are laid out.
    return m_first[file.group] + file.member;
}

std::uint32_t Marks::Members(int group) const
{
    if (group <= 0 || static_cast<std::size_t>(group) >= m_groupSize.size())
        return 0;
    Settle();
    return m_first[group + 1] - m_first[group];
}

std::size_t Marks::Present(int group) const
{
    const std::uint32_t members = Members(group);
    std::size_t present = 0;
    for (std::uint32_t i = 0; i < members; ++i)
        present += m_present[m_first[group] + i] ? 1 : 0;
    return present;
}

bool Marks::IsPresent(FileKey file) const
{
    return Valid(file) && m_present[IndexOf(file)];
}

bool Marks::IsMarked(FileKey file) const
{
    return Valid(file) && m_marked[IndexOf(file)];
}

void Marks::SetMark(std::size_t index, int group, bool marked)
{
    // Without this return, marking a file twice would count it twice, and unmarking an unmarked
    // one would wrap the unsigned totals below zero.
    if (m_marked[index] == marked)
        return;
    m_marked[index] = marked;
    const std::uint64_t size = m_groupSize[group];
    if (marked) {
        ++m_markedCount;
        m_markedBytes += size;
    } else {
        --m_markedCount;
        m_markedBytes -= size;
    }
}

bool Marks::Mark(FileKey file, bool marked)
{
    if (!IsPresent(file))
        return false;
    SetMark(IndexOf(file), file.group, marked);
    return true;
}

bool Marks::Toggle(FileKey file)
{
    if (!IsPresent(file))
        return false;
    const bool marked = !m_marked[IndexOf(file)];
    SetMark(IndexOf(file), file.group, marked);
    return marked;
}

void Marks::UnmarkAll()
{
    Settle();
    // Goes round SetMark, so both totals have to be reset by hand below.
    m_marked.assign(m_marked.size(), false);
    m_markedCount = 0;
    m_markedBytes = 0;
}

void Marks::KeepOnly(FileKey keep)
{
    // An absent `keep` changes nothing; going on would mark every present file of the group and
    // keep none.
    if (!IsPresent(keep))
        return;
    const std::uint32_t members = Members(keep.group);
    for (std::uint32_t i = 0; i < members; ++i) {
        const std::size_t index = m_first[keep.group] + i;
        SetMark(index, keep.group, m_present[index] && i != keep.member);
    }
}

std::size_t Marks::MarkedGroups() const
{
    Settle();
    std::size_t groups = 0;
    // Starts at 1 because entry 0 belongs to no group. The break below counts a group once,
    // however many marks it has.
    for (int g = 1; g < GroupLimit(); ++g) {
        for (std::uint32_t i = m_first[g]; i < m_first[g + 1]; ++i) {
            if (m_marked[i]) {
                ++groups;
                break;
            }
        }
    }
    return groups;
}

std::vector<FileKey> Marks::MarkedIn(int group) const
{
    std::vector<FileKey> marked;
    const std::uint32_t members = Members(group);
    for (std::uint32_t i = 0; i < members; ++i) {
        // Presence needs no test here, as absent members carry no mark.
        if (m_marked[m_first[group] + i])
            marked.push_back({group, i});
    }
    return marked;
}

std::size_t Marks::MarkedCountIn(int group) const
{
    const std::uint32_t members = Members(group);
    std::size_t marked = 0;
    for (std::uint32_t i = 0; i < members; ++i)
        marked += m_marked[m_first[group] + i] ? 1 : 0;
    return marked;
}

bool Marks::AllMarked(int group) const
{
    const std::uint32_t members = Members(group);
    bool any = false;
    for (std::uint32_t i = 0; i < members; ++i) {
        const std::size_t index = m_first[group] + i;
        if (!m_present[index])
            continue;
        if (!m_marked[index])
            return false;
        any = true;
    }
    // False for an unknown group or one whose files have all left, so "all marked" is not claimed
    // of nothing.
    return any;
}

void Marks::Remove(FileKey file)
{
    if (!Valid(file))
        return;
    const std::size_t index = IndexOf(file);
    // Unmarked first so that the totals drop with the file; a second Remove of the same file
    // changes nothing.
    SetMark(index, file.group, false);
    m_present[index] = false;
}

void Marks::RemoveGroup(int group)
{
    const std::uint32_t members = Members(group);
    for (std::uint32_t i = 0; i < members; ++i)
        Remove({group, i});
}

void Marks::Restore(FileKey file)
{
    // The mark needs no reset, since Remove cleared it.
    if (Valid(file))
        m_present[IndexOf(file)] = true;
}

PathArena::Handle Marks::PathOf(FileKey file) const
{
    return Valid(file) ? m_paths[IndexOf(file)] : nullptr;
}

std::uint64_t Marks::FileSize(int group) const
{
    if (group <= 0 || static_cast<std::size_t>(group) >= m_groupSize.size())
        return 0;
    return m_groupSize[group];
}

std::int32_t Marks::CreatedOf(FileKey file) const
{
    return Valid(file) ? m_created[IndexOf(file)] : kNoTime;
}

bool Marks::SetGroupMarks(int group, const std::vector<bool>& marked)
{
    const std::uint32_t members = Members(group);
    bool changed = false;
    for (std::uint32_t i = 0; i < members; ++i) {
        const std::size_t index = m_first[group] + i;
        const bool mark = m_present[index] && i < marked.size() && marked[i];
        // Compared before SetMark writes the flag, or no change would ever be seen. Members beyond
        // the end of `marked` end up unmarked.
        changed = changed || m_marked[index] != mark;
        SetMark(index, group, mark);
    }
    return changed;
}

std::size_t Marks::Bytes() const
{
    // Counts reserved capacity rather than entries in use, and the two flag vectors at one bit per
    // file. It does not settle first, so queued arrivals show up as such.
    return m_first.capacity() * sizeof(std::uint32_t) + m_paths.capacity() * sizeof(PathArena::Handle) +
           m_created.capacity() * sizeof(std::int32_t) + (m_marked.capacity() + m_present.capacity()) / 8 +
           m_arrivals.capacity() * sizeof(Arrival) + m_arrivedIn.capacity() * sizeof(std::uint32_t) +
           m_groupSize.capacity() * sizeof(std::uint64_t);
}
