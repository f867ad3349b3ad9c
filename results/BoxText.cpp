#include "results/BoxText.h"

namespace {

constexpr wchar_t kZeroWidthJoiner = 0x200D;

bool IsSeparator(wxUniChar c)
{
    return c == '/' || c == '\\';
}

// Where the toolkit breaks a line already: a run ends there.
bool IsBreakingSpace(wxUniChar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0x3000 ||
           c == kZeroWidthSpace;
}

// Whether a line may start with `c` without it changing how `c` or the
// character before it look. Only scripts whose letters stand alone: Latin,
// Greek, Cyrillic and their punctuation, kana and the unified ideographs and
// Hangul syllables (which the toolkit breaks between anyway). Everything else
// may attach to what precedes it (combining marks, joiners, variation
// selectors, the low half of a surrogate pair) or shape together with it
// (Arabic, Hebrew points, the Indic and South-East Asian scripts).
bool MayFollowBreak(wxUniChar c)
{
    const auto code = c.GetValue();
    const auto within = [code](decltype(code) first, decltype(code) last) { return code >= first && code <= last; };
    return code < 0x0300 || within(0x0370, 0x0482) || within(0x048A, 0x052F) || within(0x1E00, 0x1FFF) ||
           within(0x2010, 0x2027) || within(0x2030, 0x205E) || within(0x3040, 0x30FF) || within(0x4E00, 0x9FFF) ||
           within(0xAC00, 0xD7A3);
}

}  // namespace

wxString BreakablePaths(const wxString& text)
{
    const size_t length = text.length();
    wxString out;
    out.reserve(length + length / kBoxRunLength + 16);
    // Characters since the last place a line may break.
    size_t run = 0;
    wxUniChar previous = 0;
    for (size_t i = 0; i < length; ++i) {
        const wxUniChar c = text[i];
        // A space or separator ends the run by itself.
        if (run >= kBoxRunLength && !IsBreakingSpace(c) && !IsSeparator(c) && MayFollowBreak(c) &&
            previous != kZeroWidthJoiner) {
            out += kZeroWidthSpace;
            run = 0;
        }
        out += c;
        previous = c;
        if (IsBreakingSpace(c)) {
            run = 0;
        } else if (IsSeparator(c)) {
            run = 0;
            if (i + 1 < length && !IsBreakingSpace(text[i + 1]) && MayFollowBreak(text[i + 1]))
                out += kZeroWidthSpace;
        } else {
            ++run;
        }
    }
    return out;
}
