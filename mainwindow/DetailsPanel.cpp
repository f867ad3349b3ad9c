// The details panel under the tree: what the store recorded for the selected
// file, or what the selected group's copies take. GUI thread.
#include "mainwindow/WindowsSamefold.h"

#include "mainwindow/Pictures.h"
#include "platform/Paths.h"
#include "results/ResultTree.h"
#include "results/SizeText.h"
#include "store/DuplicateStore.h"

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/dirctrl.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/wxsqlite3.h>

#include <algorithm>

namespace {

wxBitmap TypePicture(const wxString& path)
{
    const wxBitmap picture = FileTypePicture(path, 32);
    return picture.IsOk() ? picture : GenericDocumentBitmap();
}

const wxString kEllipsis = wxString::FromUTF8("\xE2\x80\xA6");

// `text` as it fits in `width` pixels of `dc`'s font: whole when it fits,
// else its start, an ellipsis and its end. The end gets at least half the
// room, and more, up to three quarters, when that keeps the whole last part
// of a path (the file's own name) in view; the start keeps the rest, so that
// where the file lies can still be read.
wxString Shortened(const wxString& text, int width, const wxDC& dc, const wxString& separator)
{
    if (text.empty() || dc.GetTextExtent(text).x <= width)
        return text;
    const int budget = width - dc.GetTextExtent(kEllipsis).x;
    if (budget <= 0)
        return kEllipsis;
    wxArrayInt extents;
    if (!dc.GetPartialTextExtents(text, extents) || extents.size() != text.length())
        return kEllipsis;
    const size_t length = text.length();
    // Width of the characters from `from` up to `to`.
    const auto span = [&](size_t from, size_t to) {
        return (to == 0 ? 0 : extents[to - 1]) - (from == 0 ? 0 : extents[from - 1]);
    };
    size_t lastPart = text.rfind(separator);
    lastPart = lastPart == wxString::npos ? 0 : lastPart;
    const int endRoom = std::max(budget / 2, std::min(span(lastPart, length), budget - budget / 4));
    size_t tail = length;
    while (tail > 0 && span(tail - 1, length) <= endRoom)
        --tail;
    size_t head = 0;
    while (head < tail && span(0, head + 1) <= budget - span(tail, length))
        ++head;
    // The sum of parts can differ from the whole by kerning: shrink until
    // the real text fits. A whole last part gives way only once the start is
    // gone, or the name the end was sized for would lose its first letters
    // to a pixel of kerning.
    const bool wholeLastPart = tail <= lastPart;
    wxString shown = text.Left(head) + kEllipsis + text.Mid(tail);
    while (dc.GetTextExtent(shown).x > width && (head > 0 || tail < length)) {
        if (head > 0 && (wholeLastPart || tail == length || head >= length - tail))
            --head;
        else
            ++tail;
        shown = text.Left(head) + kEllipsis + text.Mid(tail);
    }
    return shown;
}

}  // namespace

void WindowsSamefold::OnTreeSelChanged(wxTreeEvent&)
{
    const TreeSelection selection = m_resultTree->Selected();
    switch (selection.kind) {
    case TreeSelection::Kind::Group:
        // The folder view stays where it is: a group lies in several.
        ShowGroupDetails(selection.item);
        return;
    case TreeSelection::Kind::Nothing:
        // The hidden root after a new search or the last deletion: nothing is
        // known, and the folder view stays where the user left it.
        ShowFileDetails(wxString());
        return;
    case TreeSelection::Kind::File: {
        const wxString path = m_resultTree->FileOf(selection.item).path;
        m_dirCtrl->SetPath(path);
        ShowFileDetails(path);
        return;
    }
    }
}

void WindowsSamefold::ShowFileDetails(const wxString& path)
{
    wxString date = "...";
    wxString size = "...";
    wxString created, stored;
    if (m_store && !path.empty()) {
        try {
            if (m_store->FindDetails(path, created, stored)) {
                date = created;
                size = stored + " bytes";
            }
        } catch (const wxSQLite3Exception& e) {
            wxLogError(_("Cannot read the details of \"%s\": %s"), path, e.GetMessage());
        }
    }
    ShowName(path, path.empty() ? NameKind::Nothing : NameKind::Path);
    // A path is text, not a label with mnemonics: "&" must show as itself.
    m_dateValue->SetLabelText(date);
    m_sizeValue->SetLabelText(size);
    m_fileBitmap->SetBitmap(TypePicture(path));
}

void WindowsSamefold::ShowGroupDetails(const wxTreeItemId& group)
{
    // During a search the sizes are not loaded yet: this group's is asked
    // for now, and kept.
    if (m_store && !m_resultTree->FileSizeKnown(group)) {
        const int number = m_resultTree->GroupNumber(group);
        try {
            std::uint64_t size = 0;
            if (m_store->GroupFileSize(number, size))
                m_resultTree->SetFileSize(number, size);
        } catch (const wxSQLite3Exception& e) {
            wxLogError(_("Cannot read the size of group %d: %s"), number, e.GetMessage());
        }
    }
    const GroupFigures figures = m_resultTree->FiguresOf(group);
    const wxString label = m_treeCtrl->GetItemText(group);
    ShowName(label, NameKind::Group);
    m_sizeValue->SetLabelText(
        wxString::Format(wxPLURAL("%s file, %s in copies", "%s files, %s in copies", figures.files),
                         CountText(figures.files), SizeText(figures.copyBytes)));
    m_dateValue->SetLabelText(wxString());
    m_fileBitmap->SetBitmap(TypePicture(label));
}

void WindowsSamefold::ShowName(const wxString& text, NameKind kind)
{
    m_shownName = text;
    m_shownKind = kind;
    if (text.empty())
        m_nameValue->UnsetToolTip();
    else
        m_nameValue->SetToolTip(text);
    FitName();
}

void WindowsSamefold::FitName()
{
    wxClientDC dc(m_nameValue);
    dc.SetFont(m_nameValue->GetFont());
    m_nameValue->SetLabelText(
        Shortened(m_shownName, m_nameValue->GetClientSize().x, dc, platform::PathSeparator()));
}

void WindowsSamefold::OnDetailsSize(wxSizeEvent&)
{
    // The labels get their new widths first, then the name is fitted to its.
    m_detailsPanel->Layout();
    FitName();
}

void WindowsSamefold::OnDetailsContextMenu(wxContextMenuEvent&)
{
    if (m_shownKind == NameKind::Nothing)
        return;
    wxMenu menu;
    menu.Append(wxID_COPY, m_shownKind == NameKind::Path ? _("Copy Path") : _("Copy Name"));
    m_detailsPanel->PopupMenu(&menu);
}

void WindowsSamefold::OnCopyName(wxCommandEvent&)
{
    if (m_shownKind == NameKind::Nothing || !wxTheClipboard->Open())
        return;
    wxTheClipboard->SetData(new wxTextDataObject(m_shownName));
    wxTheClipboard->Close();
}
