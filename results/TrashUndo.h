// Undo Removal: puts back, in steps, every file the last Move to Trash took,
// each to the path it had, from the trash's own record, only into the folder
// the search found it in and only where nothing stands now. No display: the
// window drives the steps and shows the report. GUI thread.
#pragma once

#include "platform/Trash.h"
#include "results/RecordedFile.h"

#include <wx/string.h>

#include <cstddef>
#include <vector>

class TrashUndo {
public:
    static constexpr std::size_t kFilesPerStep = 64;

    // What MarkedRemoval::Trashed() gave.
    explicit TrashUndo(std::vector<platform::TrashedFile> trashed);

    // Puts back the next files; false once none is left to try.
    bool Step();
    void Cancel() { m_cancelled = true; }

    std::size_t Count() const { return m_trashed.size(); }
    std::size_t TriedCount() const { return m_next; }
    // Files back at their paths, as the search recorded them: the window
    // puts them back into their groups and the store.
    const std::vector<RecordedFile>& Back() const { return m_back; }
    // Files still in the trash (or gone from it), with why; the window may
    // keep them for another try.
    struct NotBack {
        platform::TrashedFile file;
        RemovalResult result;
    };
    const std::vector<NotBack>& NotBackFiles() const { return m_notBack; }

    wxString Report() const;

private:
    std::vector<platform::TrashedFile> m_trashed;
    std::size_t m_next = 0;
    bool m_cancelled = false;
    std::vector<RecordedFile> m_back;
    std::vector<NotBack> m_notBack;
};
