// How the tests read text made for boxes that wrap.
#pragma once

#include "results/BoxText.h"

#include <wx/string.h>

#include <algorithm>
#include <cstddef>

// The text as it reads: without the zero-width spaces that let it wrap.
inline wxString Visible(wxString text)
{
    text.Replace(wxString(kZeroWidthSpace), wxString());
    return text;
}

// The most characters between two places where a line may break.
inline std::size_t LongestRun(const wxString& text)
{
    std::size_t longest = 0, run = 0;
    for (wxUniChar c : text) {
        if (c == ' ' || c == '\n' || c == kZeroWidthSpace) {
            run = 0;
        } else {
            ++run;
            longest = std::max(longest, run);
        }
    }
    return longest;
}
