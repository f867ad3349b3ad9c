/*
 * Works through the marked files with a cursor, m_group and m_file, that outlives each Step call,
 * so a long removal is cut into short turns. Step takes the next marked file, RemoveOne looks at
 * it and at its group's kept file afresh and acts, and the result joins m_removed or m_left. Each
 * Done names its file by indices into m_groups, so those vectors must keep their order and length
 * while results are in use. Report turns both lists into text.
 */
#include "results/MarkedRemoval.h"

#include "results/CopyCheck.h"
#include "results/RemovalReport.h"

#include <utility>

namespace {

LeftReason ReasonOf(Removal outcome)
{
    switch (outcome) {
    case Removal::NotACopy:
        return LeftReason::NotACopy;
    case Removal::NoTrash:
        return LeftReason::NoTrash;
    case Removal::Refused:
        return LeftReason::Refused;
    // Removed and Gone land here too, since RemoveOne asks for every outcome; their entries go to
    // m_removed, whose reason Report does not read.
    default:
        return LeftReason::Changed;
    }
}

bool IsMarked(const MarkedGroup& group, std::size_t file)
{
    // A file without a flag counts as not marked: with three files and one flag, files 1 and 2 are
    // never removed and may serve as the kept file.
    return file < group.marked.size() && group.marked[file];
}

}  // namespace

MarkedRemoval::MarkedRemoval(std::vector<MarkedGroup> groups, RemovalKind kind)
    : m_groups(std::move(groups)), m_kind(kind)
{
    for (const MarkedGroup& group : m_groups)
        for (std::size_t f = 0; f < group.files.size(); ++f)
            m_total += IsMarked(group, f);
}

bool MarkedRemoval::Step()
{
    m_bytesThisStep = 0;
    std::size_t tried = 0;
    while (!m_cancelled && m_group < m_groups.size()) {
        // Tested before a file is taken, so the cursor still points at untried work. True may come
        // back with only unmarked files left; the next call then returns false.
        if (tried == kFilesPerStep || m_bytesThisStep >= kBytesPerStep)
            return true;
        const MarkedGroup& group = m_groups[m_group];
        if (m_file >= group.files.size()) {
            ++m_group;
            m_file = 0;
            continue;
        }
        // Moved on before the removal, so a file that fails is not tried again.
        const std::size_t f = m_file++;
        if (!IsMarked(group, f))
            continue;
        ++tried;
        ++m_tried;
        const Done done = RemoveOne(m_group, f);
        if (done.result.outcome == Removal::Removed || done.result.outcome == Removal::Gone)
            m_removed.push_back(done);
        else
            m_left.push_back(done);
    }
    return false;
}

long MarkedRemoval::FindKept(std::size_t g) const
{
    const MarkedGroup& group = m_groups[g];
    for (std::size_t f = 0; f < group.files.size(); ++f)
        if (!IsMarked(group, f) && ReachedFile(group.files[f]).AsRecorded())
            return static_cast<long>(f);
    return -1;
}

MarkedRemoval::Done MarkedRemoval::RemoveOne(std::size_t g, std::size_t f)
{
    const RecordedFile& file = m_groups[g].files[f];
    Done done{g, f, {}, LeftReason::Changed};
    // The file itself first: a file that changed is reported as changed,
    // whatever its group keeps.
    const ReachedFile reached(file);
    if (!reached.AsRecorded()) {
        done.result = reached.State();
        done.reason = ReasonOf(done.result.outcome);
        return done;
    }
    long kept = FindKept(g);
    if (kept < 0) {
        done.result = {Removal::Changed, wxString()};
        done.reason = LeftReason::NoKept;
        return done;
    }
    if (m_kind == RemovalKind::MoveToTrash) {
        platform::TrashedFile where;
        done.result = reached.MoveToTrash(where);
        if (done.result.outcome == Removal::Removed)
            m_trashed.push_back(std::move(where));
    } else {
        // Compared with the kept file, which may change while it is read:
        // then the group's next unchanged file is the one kept.
        bool compared = false;
        for (int attempt = 0; attempt < 2 && kept >= 0; ++attempt) {
            const RecordedFile& keptFile = m_groups[g].files[static_cast<std::size_t>(kept)];
            const CopyCheck check(keptFile);
            if (check.KeptIsAsRecorded()) {
                // Charged in full for the copy and the kept file on each attempt: two files of 5
                // MiB add 10 MiB, so a second such copy still fits in the step and a third waits.
                m_bytesThisStep += 2 * file.identity.facts.size;
                compared = true;
                done.result = check.RemoveCopy(file);
                // A difference counts only if the kept file is still as recorded; otherwise its
                // own change may be the cause, and another kept file is sought.
                if (done.result.outcome != Removal::NotACopy || ReachedFile(keptFile).AsRecorded())
                    break;
            }
            kept = FindKept(g);
        }
        if (!compared) {
            done.result = {Removal::Changed, wxString()};
            done.reason = LeftReason::NoKept;
            return done;
        }
    }
    done.reason = ReasonOf(done.result.outcome);
    return done;
}

wxString MarkedRemoval::Report() const
{
    RemovalReport report(m_kind == RemovalKind::MoveToTrash ? RemovalReport::Kind::Trash
                                                            : RemovalReport::Kind::Permanent);
    for (const Done& done : m_removed) {
        const RecordedFile& file = m_groups[done.group].files[done.file];
        if (done.result.outcome == Removal::Removed)
            report.AddDone(file.identity.facts.size);
        else
            report.AddGone();
    }
    for (const Done& done : m_left)
        report.AddLeft(m_groups[done.group].files[done.file].path, done.reason, done.result);
    // Above zero when Cancel ended the walk early.
    report.SetNotTried(m_total - m_tried);
    return report.Text();
}
