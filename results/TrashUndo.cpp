/*
 * Puts trashed files back in batches. The caller repeats Step until it returns false; Report then
 * sums up both result lists.
 */
#include "results/TrashUndo.h"

#include "results/RemovalReport.h"

#include <utility>

TrashUndo::TrashUndo(std::vector<platform::TrashedFile> trashed) : m_trashed(std::move(trashed)) {}

bool TrashUndo::Step()
{
    for (std::size_t tried = 0; !m_cancelled && m_next < m_trashed.size(); ++tried) {
        if (tried == kFilesPerStep)
            return true;
        // Advancing before the attempt means a failed file is not tried again.
        const platform::TrashedFile& trashed = m_trashed[m_next++];
        const RemovalResult result = PutBackFromTrash(trashed);
        if (result.outcome == Removal::Removed)
            m_back.push_back(RecordedFile{trashed.original, trashed.identity});
        else
            m_notBack.push_back({trashed, result});
    }
    return false;
}

wxString TrashUndo::Report() const
{
    RemovalReport report(RemovalReport::Kind::PutBack);
    for (const RecordedFile& file : m_back)
        report.AddDone(file.identity.facts.size);
    for (const NotBack& left : m_notBack) {
        if (left.result.outcome == Removal::Gone)
            report.AddGone();
        else
            report.AddLeft(left.file.original, LeftReason::Changed, left.result);
    }
    // After a cancel m_next stands at the first untried file: 10 files with 4 tried leave 6.
    report.SetNotTried(m_trashed.size() - m_next);
    return report.Text();
}
