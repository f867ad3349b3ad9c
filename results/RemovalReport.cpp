/*
 * Turns the tally of a removal or an undo into the text shown at its end. The caller reports each
 * file through AddDone, AddGone or AddLeft, and Text then puts the sentences together from the
 * counters without changing them. The counters cover every reported file, while the list of paths
 * stops at kNamed. The kind given at construction picks the wording, both in Text and for each
 * path AddLeft stores.
 */
#include "results/RemovalReport.h"

#include "results/SizeText.h"

#include <wx/intl.h>

namespace {

// The plural form is picked by the raw number, while the text shows the grouped one: 4312 gives
// "4,312 files".
wxString Files(std::size_t count)
{
    return wxString::Format(wxPLURAL("%s file", "%s files", count), CountText(count));
}

// "1 changed since the search": the count, then what holds for those files.
wxString CountedReason(LeftReason reason, std::size_t count)
{
    const wxString n = CountText(count);
    switch (reason) {
    case LeftReason::Changed:
        return wxString::Format(_("%s changed since the search"), n);
    case LeftReason::NoKept:
        return wxString::Format(_("%s whose group has no unchanged file left to keep"), n);
    case LeftReason::NotACopy:
        return wxString::Format(_("%s no longer holding the bytes of the file kept"), n);
    case LeftReason::NoTrash:
        return wxString::Format(_("%s that cannot be moved to the trash on this volume"), n);
    case LeftReason::Refused:
        return wxString::Format(_("%s the system refused"), n);
    }
    // Reached only for a reason the switch does not name; the bare count then stands in the list.
    return n;
}

}  // namespace

void RemovalReport::AddDone(std::uint64_t bytes)
{
    ++m_done;
    m_bytes += bytes;
}

void RemovalReport::AddLeft(const wxString& path, LeftReason reason, const RemovalResult& result)
{
    // Counted past kNamed too, so that Text can tell how many files it did not name.
    ++m_left;
    // The reason's value is the index, so it must stay below the array's five slots; a further
    // reason needs a larger array.
    ++m_byReason[static_cast<std::size_t>(reason)];
    if (m_named.size() < kNamed)
        m_named.push_back(path + ": " + (m_kind == Kind::PutBack ? PutBackReason(result) : FileReason(reason, result)));
}

// The detail, when there is one, is the whole answer; the outcome is looked at only without it.
wxString RemovalReport::PutBackReason(const RemovalResult& result)
{
    if (!result.detail.empty())
        return result.detail;
    switch (result.outcome) {
    case Removal::Gone:
        return _("it is no longer in the trash");
    case Removal::FolderChanged:
        return _("its folder is a link now, or another folder than the search went through");
    default:
        return _("the system refused");
    }
}

// How the detail is used depends on the reason: for a file gone or a changed folder it replaces
// the stock words, for other changes and for the last three reasons it follows them in brackets. A
// refusal with the detail "Read-only" reads "the system refused (Read-only)".
wxString RemovalReport::FileReason(LeftReason reason, const RemovalResult& result)
{
    wxString words;
    switch (reason) {
    case LeftReason::Changed:
        switch (result.outcome) {
        case Removal::Gone:
            words = result.detail.empty() ? wxString(_("it is no longer there")) : result.detail;
            break;
        case Removal::FolderChanged:
            words = result.detail.empty()
                        ? wxString(_("a folder of its path is a link now, or another folder than the search "
                                     "went through"))
                        : result.detail;
            break;
        case Removal::Unknown:
            words = _("the search could not record which file it was");
            break;
        default:
            words = result.detail.empty() ? wxString(_("it changed since the search"))
                                          : wxString::Format(_("it changed since the search (%s)"), result.detail);
            break;
        }
        // Returns here because the detail is already worked in; the last line would add it a
        // second time.
        return words;
    case LeftReason::NoKept:
        return _("no file of its group that is not marked is left as the search found it");
    case LeftReason::NotACopy:
        words = _("it no longer holds the bytes of the file kept");
        break;
    case LeftReason::NoTrash:
        words = _("it cannot be moved to the trash on this volume");
        break;
    case LeftReason::Refused:
        words = _("the system refused");
        break;
    }
    return result.detail.empty() ? words : words + " (" + result.detail + ")";
}

wxString RemovalReport::Text() const
{
    wxString text;
    // Three files of 500,000 bytes each read "3 files (1.5 MB)".
    const wxString done = wxString::Format("%s (%s)", Files(m_done), SizeText(m_bytes));
    switch (m_kind) {
    case Kind::Trash:
        text = m_done ? wxString::Format(_("Moved %s to the trash."), done)
                      : wxString(_("No file was moved to the trash."));
        break;
    case Kind::Permanent:
        text = m_done ? wxString::Format(_("Deleted %s permanently."), done) : wxString(_("No file was deleted."));
        break;
    case Kind::PutBack:
        text = m_done ? wxString::Format(wxPLURAL("Put back %s where it was.", "Put back %s where they were.", m_done),
                                         done)
                      : wxString(_("No file was put back."));
        break;
    }
    // Files already gone are not part of m_left, so they get a sentence of their own.
    if (m_gone)
        text += " " + wxString::Format(
                          m_kind == Kind::PutBack
                              ? wxPLURAL("%s was no longer in the trash.", "%s were no longer in the trash.", m_gone)
                              : wxPLURAL("%s was no longer there.", "%s were no longer there.", m_gone),
                          Files(m_gone));
    if (m_left) {
        wxString reasons;
        // The reasons come in the order of their enumerators, and those that no file had are
        // skipped.
        for (std::size_t r = 0; r < m_byReason.size(); ++r) {
            if (!m_byReason[r])
                continue;
            if (!reasons.empty())
                reasons += ", ";
            reasons += CountedReason(static_cast<LeftReason>(r), m_byReason[r]);
        }
        // TrashUndo gives the same reason for every file it could not put back, so a count by
        // reason would tell nothing here.
        if (m_kind == Kind::PutBack)
            text += " " + wxString::Format(_("%s could not be put back."), Files(m_left));
        else
            text += " " + wxString::Format(
                              wxPLURAL("%s was left where it is: %s.", "%s were left where they are: %s.", m_left),
                              Files(m_left), reasons);
    }
    if (m_notTried)
        text += " " + wxString::Format(_("Cancelled: %s not tried."), Files(m_notTried));
    if (!m_named.empty()) {
        text += "\n";
        for (const wxString& line : m_named)
            text += "\n" + line;
        // Both grow only in AddLeft, and m_named never faster, so the difference cannot wrap: 8
        // files left with 5 named gives "and 3 more."
        if (m_left > m_named.size())
            text += "\n" + wxString::Format(_("and %s more."), CountText(m_left - m_named.size()));
    }
    return text;
}
