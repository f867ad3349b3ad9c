/*
 * Checks that a recorded file still stands where the search found it, then removes it, moves it to
 * the trash or opens it through the same held place. The ReachedFile constructor opens the place,
 * looks at the file and leaves its verdict in m_state; the actions return that verdict unchanged
 * if it is not as recorded. Otherwise they pass the recorded facts on to the place, which can
 * still answer that the file has changed since. PutBackFromTrash goes the other way, from a
 * TrashedFile that MoveToTrash filled in.
 */
#include "results/RecordedFile.h"

#include <wx/intl.h>

wxString WhatChanged(const platform::FileFacts& recorded, const platform::FileFacts& now)
{
    // A birth time that moved is a new file under a reused identity (ext4
    // hands freed inode numbers back at once), whatever else agrees.
    if (!(recorded.id == now.id) || recorded.born != now.born)
        return _("another file stands at its name");
    // The first difference found names the change, so a file that was both resized and rewritten
    // is reported by its size.
    if (recorded.size != now.size)
        return _("its size changed");
    if (recorded.modified != now.modified)
        return _("its content was written");
    // No difference among those tested; a Changed result built from this has no detail.
    return wxString();
}

ReachedFile::ReachedFile(const RecordedFile& file) : m_file(file)
{
    // Stands for "nothing against it so far" and remains if the place is held and the facts agree;
    // nothing has been removed yet.
    m_state.outcome = Removal::Removed;
    // Without a known identity there is nothing to compare with, so the path is not even opened.
    if (!file.identity.known || file.path.empty()) {
        m_state.outcome = Removal::Unknown;
        return;
    }
    switch (m_place.Open(file.path, file.identity.folder)) {
    case platform::RecordedPlace::Reach::Held:
        break;
    case platform::RecordedPlace::Reach::Gone:
        m_state.outcome = Removal::Gone;
        return;
    case platform::RecordedPlace::Reach::FolderChanged:
        m_state.outcome = Removal::FolderChanged;
        return;
    case platform::RecordedPlace::Reach::Refused:
        m_state = {Removal::Refused, m_place.Why()};
        return;
    }
    platform::FileFacts now;
    // Reached only with the place held. The file may still have gone or been replaced by something
    // else, which is why Gone and Refused are handled a second time.
    switch (m_place.LookAt(now)) {
    case platform::RecordedPlace::Look::Regular:
        if (!platform::SameRecordedFile(file.identity.facts, now))
            m_state = {Removal::Changed, WhatChanged(file.identity.facts, now)};
        return;
    case platform::RecordedPlace::Look::Gone:
        m_state.outcome = Removal::Gone;
        return;
    case platform::RecordedPlace::Look::NotRegular:
        m_state = {Removal::Changed, _("something that is not a file stands at its name")};
        return;
    case platform::RecordedPlace::Look::Refused:
        m_state.outcome = Removal::Refused;
        return;
    }
}

bool ReachedFile::OpenForReading(platform::OpenFile& file, platform::FileFacts& opened) const
{
    // The facts of the file actually opened are compared again, because the name may have come to
    // lead to another file since the constructor looked. The caller must go by the return value,
    // not by whether `file` was filled.
    return AsRecorded() && m_place.OpenForReading(file, opened) &&
           platform::SameRecordedFile(m_file.identity.facts, opened);
}

RemovalResult ReachedFile::Remove() const
{
    if (!AsRecorded())
        return m_state;
    RemovalResult result;
    // The recorded facts go along so that the place can compare once more when it acts; the
    // constructor's look may be out of date by now.
    switch (m_place.Remove(m_file.identity.facts, result.detail)) {
    case platform::RecordedPlace::Removed::Yes:
        result.outcome = Removal::Removed;
        break;
    case platform::RecordedPlace::Removed::Gone:
        result.outcome = Removal::Gone;
        break;
    case platform::RecordedPlace::Removed::Changed:
        result.outcome = Removal::Changed;
        result.detail = _("it changed a moment ago");
        break;
    case platform::RecordedPlace::Removed::Refused:
        result.outcome = Removal::Refused;
        break;
    }
    return result;
}

RemovalResult ReachedFile::MoveToTrash(platform::TrashedFile& where) const
{
    if (!AsRecorded())
        return m_state;
    RemovalResult result;
    switch (m_place.MoveToTrash(m_file.identity.facts, where, result.detail)) {
    // The path and identity are set only on success, and PutBackFromTrash finds the folder by
    // them.
    case platform::RecordedPlace::Trashed::Yes:
        where.original = m_file.path;
        where.identity = m_file.identity;
        result.outcome = Removal::Removed;
        break;
    case platform::RecordedPlace::Trashed::Gone:
        result.outcome = Removal::Gone;
        break;
    case platform::RecordedPlace::Trashed::Changed:
        result.outcome = Removal::Changed;
        // A detail given by the place is kept; the general wording only fills a gap.
        if (result.detail.empty())
            result.detail = _("it changed a moment ago");
        break;
    case platform::RecordedPlace::Trashed::NoTrash:
        result.outcome = Removal::NoTrash;
        break;
    case platform::RecordedPlace::Trashed::Refused:
        result.outcome = Removal::Refused;
        break;
    }
    return result;
}

RemovalResult PutBackFromTrash(const platform::TrashedFile& trashed)
{
    platform::RecordedPlace place;
    switch (place.Open(trashed.original, trashed.identity.folder)) {
    case platform::RecordedPlace::Reach::Held:
        break;
    // For a file being put back, this means its folder is missing, hence FolderChanged and not
    // Gone, which here says that the trash no longer has the file.
    case platform::RecordedPlace::Reach::Gone:
        return {Removal::FolderChanged, _("its folder is no longer there")};
    case platform::RecordedPlace::Reach::FolderChanged:
        return {Removal::FolderChanged, wxString()};
    case platform::RecordedPlace::Reach::Refused:
        return {Removal::Refused, place.Why()};
    }
    RemovalResult result;
    switch (place.PutBackFromTrash(trashed, result.detail)) {
    case platform::RecordedPlace::PutBack::Yes:
        // Removed is the success value here as well: the file is back at its path.
        result.outcome = Removal::Removed;
        break;
    case platform::RecordedPlace::PutBack::Taken:
        // Replaces the whole result, with any detail the place wrote; Changed and Refused below
        // keep theirs.
        result = {Removal::Changed, _("another file stands at its path now")};
        break;
    case platform::RecordedPlace::PutBack::Missing:
        result = {Removal::Gone, _("it is no longer in the trash")};
        break;
    case platform::RecordedPlace::PutBack::Changed:
        result.outcome = Removal::Changed;
        break;
    case platform::RecordedPlace::PutBack::Refused:
        result.outcome = Removal::Refused;
        break;
    }
    return result;
}

RemovalResult RemoveRecordedFile(const RecordedFile& file)
{
    // The look and the removal happen in one expression, through one held place, which is let go
    // when the temporary ends.
    return ReachedFile(file).Remove();
}
