// The main window's status bar. Its text fields are as wide as their texts:
// whenever such a field's text changes, the field takes the width the bar's
// font gives the text, plus the field's margins, and the field that shares
// what is left (the scanned path) gets the rest. A window placed in a field
// (the progress gauge) is kept inside it whenever the fields move. GUI thread
// only.
#pragma once

#include <wx/statusbr.h>

#include <utility>
#include <vector>

class FittedStatusBar : public wxStatusBar {
public:
    // A field's width: fixed, in the bar's pixels; a share of what the other fields
    // leave; or its text's.
    struct Field {
        enum class Kind { Fixed, Rest, Text };
        static Field Fixed(int pixels) { return {Kind::Fixed, pixels}; }
        static Field Rest() { return {Kind::Rest, 0}; }
        static Field Text() { return {Kind::Text, 0}; }
        Kind kind;
        int pixels;
    };

    FittedStatusBar(wxWindow* parent, wxWindowID id, long style, const wxString& name);

    // Sets the number of fields and their widths.
    void SetFields(const std::vector<Field>& fields);
    // `window`, a child of the bar, is kept 2 pixels inside `field`.
    void PlaceInField(wxWindow* window, int field);
    // The bar's width at which `text`, in the first text field, is shown
    // whole beside the fixed fields and the grip, with `rest` pixels left
    // for the field that shares what is left.
    int WidthToShow(const wxString& text, int rest) const;

protected:
    void DoUpdateStatusText(int number) override;

private:
    void OnSize(wxSizeEvent& event);
    // Sets the fields' widths for the texts they hold now and the bar's
    // width; places the windows.
    void FitFields();
    int TextWidth(const wxString& text) const;
    // Room the grip takes at the bar's end; estimated, the same on every
    // system, as the toolkits do not tell it.
    int GripWidth() const;

    std::vector<Field> m_fields;
    // The widths last given to the toolkit.
    std::vector<int> m_applied;
    // Windows kept in fields, and their fields; the bar owns them as their
    // parent.
    std::vector<std::pair<wxWindow*, int>> m_placed;

    wxDECLARE_EVENT_TABLE();
};
