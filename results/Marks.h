// Which files of the results the user has marked, beside the result tree and
// never read back from it: a rule, a count or a removal over 150,000 files
// runs over these arrays, not over the control's items. The control shows
// what this says.
//
// A file is known by its group number and its member number, the order in
// which it joined its group (0 and 1 for the pair that made the group, 2,
// 3... for the files the search added later). A member keeps its number for
// the model's life: a file that leaves the tree is only flagged absent, so a
// file put back (an undone removal) takes its old place again.
//
// The model keeps per file only what the rules read: where its path lies in
// the tree's PathArena, its creation time in 32 bits and two flags, about
// 12 bytes, plus 12 bytes per group for its place and file size.
// GUI thread only.
#pragma once

#include "results/PathArena.h"

#include "platform/FileFacts.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct FileKey {
    int group = 0;
    std::uint32_t member = 0;
    bool operator==(const FileKey& other) const { return group == other.group && member == other.member; }
    bool operator!=(const FileKey& other) const { return !(*this == other); }
};

class Marks {
public:
    // Creation times are kept as seconds from this moment (2030-01-01 UTC)
    // in 32 bits: from 1962 to 2098. A time outside is taken as the nearest
    // end, so that a placeholder time (Windows' zero, 1601) still counts as
    // old; two such files tie, and a tie goes to path order.
    static constexpr std::int64_t kTimeBase = 1893456000;

    Marks() = default;
    Marks(const Marks&) = delete;
    Marks& operator=(const Marks&) = delete;

    // Forgets every file and group: a new search numbers its groups from 1.
    void Clear();
    // A file that joins group `group` (a number above 0), as the tree
    // appends it; returns its member number. `path` lies in the tree's
    // arena, which keeps it until the model is cleared; the size and the
    // creation time are taken from `facts` (the files of a group have one
    // size). An Add costs a constant time: the arrays are laid out by group
    // when they are next read, once per search.
    std::uint32_t Add(int group, PathArena::Handle path, const platform::FileFacts& facts);

    // One past the highest group number added.
    int GroupLimit() const { return static_cast<int>(m_groupSize.size()); }
    // Every member number the group has had, present or not.
    std::uint32_t Members(int group) const;
    // The files of the group still in the tree.
    std::size_t Present(int group) const;
    bool IsPresent(FileKey file) const;

    bool IsMarked(FileKey file) const;
    // False, and nothing changes, for a file that is not in the tree.
    bool Mark(FileKey file, bool marked = true);
    bool Unmark(FileKey file) { return Mark(file, false); }
    // The file's mark afterwards.
    bool Toggle(FileKey file);
    void UnmarkAll();
    // Marks every other file of the group in the tree and unmarks `keep`.
    void KeepOnly(FileKey keep);

    std::size_t MarkedCount() const { return m_markedCount; }
    std::uint64_t MarkedBytes() const { return m_markedBytes; }
    // Groups holding at least one marked file; a walk over the model.
    std::size_t MarkedGroups() const;
    std::vector<FileKey> MarkedIn(int group) const;
    std::size_t MarkedCountIn(int group) const;
    // True when the group has files in the tree and every one is marked:
    // removing the marked files would leave none of its content.
    bool AllMarked(int group) const;

    // The file left the tree (removed, or its group went); its mark goes
    // with it.
    void Remove(FileKey file);
    void RemoveGroup(int group);
    // A removed file came back to its place, unmarked.
    void Restore(FileKey file);

    // What the rules read. Meaningful for any member number below Members.
    PathArena::Handle PathOf(FileKey file) const;
    std::uint64_t FileSize(int group) const;
    // Seconds from kTimeBase; kNoTime when the search learnt none.
    static constexpr std::int32_t kNoTime = INT32_MIN;
    std::int32_t CreatedOf(FileKey file) const;

    // Sets the marks of one group at once, as a rule decides: member i is
    // marked when marked[i] (absent members stay unmarked). `marked` holds
    // Members(group) entries. True when any mark of the group changed.
    bool SetGroupMarks(int group, const std::vector<bool>& marked);

    // The bytes the model holds, for the benchmark.
    std::size_t Bytes() const;

private:
    // The arrays by group: group g's members are the indices
    // m_first[g] .. m_first[g + 1] - 1, in member order.
    void Settle() const;
    std::size_t IndexOf(FileKey file) const;
    bool Valid(FileKey file) const;
    void SetMark(std::size_t index, int group, bool marked);

    struct Arrival {
        int group;
        std::int32_t created;
        PathArena::Handle path;
    };

    // Laid out by Settle; mutable because a read may be the first after an
    // Add. One thread only, so a const read may lay them out.
    mutable std::vector<std::uint32_t> m_first;
    mutable std::vector<PathArena::Handle> m_paths;
    mutable std::vector<std::int32_t> m_created;
    mutable std::vector<bool> m_marked;
    mutable std::vector<bool> m_present;
    // Files added since the last layout, and how many each group got.
    mutable std::vector<Arrival> m_arrivals;
    mutable std::vector<std::uint32_t> m_arrivedIn;

    // By group number; entry 0 is unused. Trimmed by Settle.
    mutable std::vector<std::uint64_t> m_groupSize;
    std::size_t m_markedCount = 0;
    std::uint64_t m_markedBytes = 0;
};
