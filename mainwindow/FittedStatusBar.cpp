#include "mainwindow/FittedStatusBar.h"

#include <algorithm>

wxBEGIN_EVENT_TABLE(FittedStatusBar, wxStatusBar)
    EVT_SIZE(FittedStatusBar::OnSize)
wxEND_EVENT_TABLE()

namespace {

// Between a field's edge and its text, on each side, in device-independent
// pixels: the toolkit's own inset (3 pixels in wxGTK's bar, more in the
// native Windows one) with room to spare.
constexpr int kTextMargin = 4;

}  // namespace

FittedStatusBar::FittedStatusBar(wxWindow* parent, wxWindowID id, long style, const wxString& name)
    : wxStatusBar(parent, id, style, name)
{
}

void FittedStatusBar::SetFields(const std::vector<Field>& fields)
{
    m_fields = fields;
    m_applied.clear();
    SetFieldsCount(static_cast<int>(fields.size()));
    FitFields();
}

void FittedStatusBar::PlaceInField(wxWindow* window, int field)
{
    m_placed.emplace_back(window, field);
    FitFields();
}

int FittedStatusBar::WidthToShow(const wxString& text, int rest) const
{
    int width = rest + GripWidth();
    bool textPlaced = false;
    for (const Field& field : m_fields) {
        if (field.kind == Field::Kind::Fixed)
            width += field.pixels;
        else if (field.kind == Field::Kind::Text && !textPlaced) {
            width += TextWidth(text);
            textPlaced = true;
        }
    }
    return width;
}

void FittedStatusBar::DoUpdateStatusText(int number)
{
    if (number >= 0 && static_cast<size_t>(number) < m_fields.size() && m_fields[number].kind == Field::Kind::Text)
        FitFields();
    wxStatusBar::DoUpdateStatusText(number);
}

void FittedStatusBar::OnSize(wxSizeEvent& event)
{
    // The fields are fitted to the new width before the toolkit lays them
    // out for it (the event goes on to the bar's own handler).
    FitFields();
    event.Skip();
}

void FittedStatusBar::FitFields()
{
    if (m_fields.empty() || static_cast<size_t>(GetFieldsCount()) != m_fields.size())
        return;
    // A text field takes no more than the fixed fields leave: a text too
    // wide for the bar is cut at its end, and the fields after it, the
    // gauge's among them, stay in view.
    int room = GetClientSize().x - GripWidth();
    for (const Field& field : m_fields) {
        if (field.kind == Field::Kind::Fixed)
            room -= field.pixels;
    }
    std::vector<int> widths;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        switch (m_fields[i].kind) {
        case Field::Kind::Fixed:
            widths.push_back(m_fields[i].pixels);
            break;
        case Field::Kind::Rest:
            widths.push_back(-1);
            break;
        case Field::Kind::Text: {
            const int width = std::min(TextWidth(GetStatusText(static_cast<int>(i))), std::max(room, 0));
            room -= width;
            widths.push_back(width);
            break;
        }
        }
    }
    // Set only when they change: setting them repaints the whole bar, and
    // on Windows sets every field's text again, which comes back here.
    if (widths != m_applied) {
        m_applied = widths;
        SetStatusWidths(static_cast<int>(widths.size()), widths.data());
    }
    for (const auto& [window, field] : m_placed) {
        wxRect rect;
        if (GetFieldRect(field, rect))
            window->SetSize(rect.Deflate(2));
    }
}

int FittedStatusBar::TextWidth(const wxString& text) const
{
    return (text.empty() ? 0 : GetTextExtent(text).x) + 2 * GetBorderX() + 2 * FromDIP(kTextMargin);
}

int FittedStatusBar::GripWidth() const
{
    // wxGTK's grip is as wide as the bar is high; Windows' is 20 pixels at
    // 100%, and grows with the screen's scale.
    return HasFlag(wxSTB_SIZEGRIP) ? std::max(GetClientSize().y, FromDIP(20)) : 0;
}
