#include "mainwindow/DetailsPanel.h"

#include "mainwindow/Pictures.h"
#include "platform/Paths.h"
#include "results/ResultTree.h"
#include "results/SizeText.h"
#include "store/DuplicateStore.h"

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/wxsqlite3.h>

#include <algorithm>

wxBEGIN_EVENT_TABLE(DetailsPanel, wxPanel)
    EVT_SIZE(DetailsPanel::OnSize)
    EVT_CONTEXT_MENU(DetailsPanel::OnContextMenu)
    EVT_MENU(wxID_COPY, DetailsPanel::OnCopy)
wxEND_EVENT_TABLE()

namespace {

// 32 device-independent pixels square, from the desktop's pictures at 32 and
// 64 pixels, or the generic document's.
wxBitmapBundle TypePicture(const wxString& path)
{
    const wxBitmap picture = FileTypePicture(path, 32);
    if (!picture.IsOk())
        return GenericDocumentBundle();
    const wxBitmap twice = FileTypePicture(path, 64);
    return twice.IsOk() ? wxBitmapBundle::FromBitmaps(picture, twice) : wxBitmapBundle::FromBitmap(picture);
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

DetailsPanel::DetailsPanel(wxWindow* parent, wxWindowID id, DuplicateStore* store)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxSTATIC_BORDER | wxTAB_TRAVERSAL, "panel"),
      m_store(store)
{
    SetBackgroundColour(*wxWHITE);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(sizer);
    // Sizes and borders in device-independent pixels, so that the panel's
    // rows keep their room on a scaled screen as the text grows.
    const int border = FromDIP(5);
    m_fileBitmap = new wxStaticBitmap(this, wxID_STATIC, LoadProgramBundle("toolbarico/blank.png"),
                                      wxDefaultPosition, FromDIP(wxSize(40, 34)), 0, "staticBitmap");
    sizer->Add(m_fileBitmap, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
    auto* captions = new wxBoxSizer(wxVERTICAL);
    sizer->Add(captions, 0, wxALIGN_CENTER_VERTICAL | wxALL, 0);
    auto caption = [&](const char* text, int flags) {
        captions->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation(text), wxDefaultPosition, wxDefaultSize,
                                       0, "staticText"),
                      0, flags, border);
    };
    caption("Name:", wxALL);
    caption("Size:", wxALIGN_RIGHT | wxALL);
    caption("Date:", wxALIGN_RIGHT | wxALL);
    auto* values = new wxBoxSizer(wxVERTICAL);
    sizer->Add(values, 1, wxALIGN_CENTER_VERTICAL | wxALL, 0);
    // The name takes the width the panel gives it and no more: a long path
    // is shortened to it (FitName) instead of widening the layout beyond the
    // window, where its end, the file's own name, would be cut off.
    for (wxStaticText** value : {&m_nameValue, &m_sizeValue, &m_dateValue}) {
        const bool name = value == &m_nameValue;
        *value = new wxStaticText(this, wxID_STATIC, "...", wxDefaultPosition, wxDefaultSize,
                                  name ? wxST_NO_AUTORESIZE : 0, "staticText");
        values->Add(*value, 0, name ? wxEXPAND | wxALL : wxALL, border);
    }
    m_nameValue->SetMinSize(wxSize(1, -1));
}

void DetailsPanel::ShowFileDetails(const wxString& path)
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

void DetailsPanel::ShowGroupDetails(const wxString& label, const GroupFigures& figures)
{
    ShowName(label, NameKind::Group);
    m_sizeValue->SetLabelText(
        wxString::Format(wxPLURAL("%s file, %s in copies", "%s files, %s in copies", figures.files),
                         CountText(figures.files), SizeText(figures.copyBytes)));
    m_dateValue->SetLabelText(wxString());
    m_fileBitmap->SetBitmap(TypePicture(label));
}

void DetailsPanel::ForgetRemoved(const std::vector<wxString>& paths)
{
    if (m_shownKind == NameKind::Path && std::find(paths.begin(), paths.end(), m_shownName) != paths.end())
        ShowFileDetails(wxString());
}

void DetailsPanel::ShowName(const wxString& text, NameKind kind)
{
    m_shownName = text;
    m_shownKind = kind;
    if (text.empty())
        m_nameValue->UnsetToolTip();
    else
        m_nameValue->SetToolTip(text);
    FitName();
}

void DetailsPanel::FitName()
{
    wxClientDC dc(m_nameValue);
    dc.SetFont(m_nameValue->GetFont());
    m_nameValue->SetLabelText(
        Shortened(m_shownName, m_nameValue->GetClientSize().x, dc, platform::PathSeparator()));
}

void DetailsPanel::OnSize(wxSizeEvent&)
{
    // The labels get their new widths first, then the name is fitted to its.
    Layout();
    FitName();
}

void DetailsPanel::OnContextMenu(wxContextMenuEvent&)
{
    if (m_shownKind == NameKind::Nothing)
        return;
    wxMenu menu;
    menu.Append(wxID_COPY, m_shownKind == NameKind::Path ? _("Copy Path") : _("Copy Name"));
    PopupMenu(&menu);
}

void DetailsPanel::OnCopy(wxCommandEvent&)
{
    CopyName();
}

void DetailsPanel::CopyName()
{
    if (m_shownKind == NameKind::Nothing || !wxTheClipboard->Open())
        return;
    wxTheClipboard->SetData(new wxTextDataObject(m_shownName));
    wxTheClipboard->Close();
}
