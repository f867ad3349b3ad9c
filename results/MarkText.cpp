#include "results/MarkText.h"

#include "results/MarkRules.h"
#include "results/SizeText.h"

#include <wx/translation.h>

wxString MarkedText(std::size_t files, std::uint64_t bytes)
{
    // One form in English, but not in every language that "marked" agrees
    // with its number in.
    return wxString::Format(wxPLURAL("%s marked, %s", "%s marked, %s", files), CountText(files), SizeText(bytes));
}

wxString RuleEffectText(const RuleEffect& effect)
{
    wxString text;
    if (effect.files == 0) {
        text = _("Marks no file: no group has a copy to mark by this choice.");
    } else {
        // Two numbers, each with its own plural: the sentence is made of the
        // two counted parts.
        const wxString files =
            wxString::Format(wxPLURAL("Marks %s file", "Marks %s files", effect.files), CountText(effect.files));
        const wxString groups =
            wxString::Format(wxPLURAL("in %s group", "in %s groups", effect.groups), CountText(effect.groups));
        text = wxString::Format(_("%s %s and frees %s."), files, groups, SizeText(effect.bytes)) + " " +
               _("Every group keeps at least one file.");
    }
    if (effect.groupsWithoutKept > 0) {
        text += " " + wxString::Format(wxPLURAL("%s group has no file inside the folder and stays unmarked.",
                                                "%s groups have no file inside the folder and stay unmarked.",
                                                effect.groupsWithoutKept),
                                       CountText(effect.groupsWithoutKept));
    }
    return text;
}
