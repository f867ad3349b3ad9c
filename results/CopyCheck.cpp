#include "results/CopyCheck.h"

CopyCheck::CopyCheck(const RecordedFile& kept, const wxString& recordedSize)
    : m_kept(kept.path), m_keptState(platform::Examine(kept.path))
{
    m_keptAsRecorded = m_keptState.exists && m_keptState.regular && (!kept.hasId || m_keptState.id == kept.id) &&
                       !recordedSize.empty() &&
                       recordedSize == wxString::Format("%llu", static_cast<unsigned long long>(m_keptState.size));
}

CopyCheck::Verdict CopyCheck::Judge(const wxString& other) const
{
    const platform::PathState state = platform::Examine(other);
    if (!state.exists)
        return Verdict::Gone;
    // The same file under a second name (a hard link, a bind mount) is no
    // copy: removing it would not free anything and the user keeps one file.
    if (!state.regular || state.id == m_keptState.id || !platform::SameContent(other, m_kept))
        return Verdict::NotACopy;
    return Verdict::Remove;
}
