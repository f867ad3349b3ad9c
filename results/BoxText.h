// Text for message boxes and tooltips that GTK can wrap inside a path. GTK
// wraps a box's text only where Unicode allows a line break, so a long path
// component, or a long run of any text without a space, makes the box as
// wide as the run, far wider than the screen. No display needed.
#pragma once

#include <wx/string.h>

// The longest run a box's line may need to hold whole.
constexpr size_t kBoxRunLength = 40;

// U+200B ZERO WIDTH SPACE: a line may break after it, and it shows nothing.
constexpr wchar_t kZeroWidthSpace = 0x200B;

// `text` with a zero-width space (U+200B) after each path separator ('/' and
// '\\') and, inside any run of more than kBoxRunLength characters with no
// space, separator or zero-width space, before every further
// kBoxRunLength-th character. The added spaces are all that changes: it
// reads the same and copies out the same but for them. No space is put before a character
// that may belong to the one before it (a combining mark, a joiner, the
// second half of a surrogate pair) or that shapes with it (scripts written
// joined or in clusters), so a break never splits what the reader sees as
// one letter; such runs are left for the toolkit to break. Applying it to
// its own result changes nothing.
wxString BreakablePaths(const wxString& text);

