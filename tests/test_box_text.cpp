// Text for boxes that the toolkit can wrap: where the zero-width spaces go,
// and that they are all that changes.
#include "BoxTextSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "|" in a case stands for a zero-width space.
wxString Spelled(const wxString& text)
{
    // Every bar is replaced, so no row of the table can hold a bar as ordinary text.
    wxString spelled = text;
    spelled.Replace("|", wxString(kZeroWidthSpace));
    return spelled;
}

// Undoes Spelled, so that a failed comparison prints bars where the spaces, which can't be seen,
// stand.
wxString Shown(const wxString& text)
{
    wxString shown = text;
    shown.Replace(wxString(kZeroWidthSpace), "|");
    return shown;
}

wxString Repeated(const wxString& part, size_t times)
{
    wxString text;
    for (size_t i = 0; i < times; ++i)
        text += part;
    return text;
}

// Each row goes through BreakablePaths once for where the breaks fall and a second time to show
// that its own output comes back unchanged.
TEST(BoxTextTest, BreaksAfterSeparatorsAndInsideLongRunsOnly)
{
    // Exactly as long as a run may be: alone it stays whole, and one more letter brings a break
    // before that letter.
    const wxString a40 = Repeated("a", 40);
    const wxString x40 = Repeated("x", 40);
    const wxString acute = wxString::FromUTF8("\xCC\x81");  // combining
    // One letter to the reader but two characters in the string. After 39 letters the "e" is the
    // 40th character and its accent the 41st, so the break is expected after the accent.
    const wxString e = "e" + acute;
    // Sixty letters, well over the limit of 40, so that an unchanged result shows the script was
    // left alone and not that the run was short.
    const wxString arabic = Repeated(wxString::FromUTF8("\xD8\xB3"), 60);  // seen
    const wxString hebrew = Repeated(wxString::FromUTF8("\xD7\xA9"), 60);  // shin
    const wxString emoji = wxString::FromUTF8("\xF0\x9F\x98\x80");  // beyond 16 bits
    // Each letter takes two bytes in UTF-8, so these 40 are 80 bytes; a row that joins two of
    // these runs expects its break after 40 letters, which a count of bytes would miss.
    const wxString cyrillic40 = Repeated(wxString::FromUTF8("\xD0\xB6"), 40);
    const struct {
        const char* name;
        wxString text;
        wxString expected;  // "|" for a zero-width space
    } cases[] = {
        {"empty", "", ""},
        {"a sentence", "The search could not be started.", "The search could not be started."},
        {"a Linux path", "/home/user/file.txt", "/|home/|user/|file.txt"},
        {"a Windows path", "C:\\Users\\me\\file.txt", "C:\\|Users\\|me\\|file.txt"},
        {"a share", "\\\\server\\share", "\\|\\|server\\|share"},
        {"digits after a slash, which no line break rule separates", "/2023/12", "/|2023/|12"},
        {"a separator at the end", "/tmp/", "/|tmp/"},
        {"a separator before a space", "in / out", "in / out"},
        {"a run of exactly the limit", a40, a40},
        {"one more than the limit", a40 + "b", a40 + "|b"},
        {"every 40 characters", Repeated(x40, 2) + "tail", x40 + "|" + x40 + "|tail"},
        {"runs counted from each separator", "/" + x40 + "yz/" + x40, "/|" + x40 + "|yz/|" + x40},
        {"a space ends a run", Repeated("a", 30) + " " + Repeated("b", 30),
         Repeated("a", 30) + " " + Repeated("b", 30)},
        {"a new line ends a run", a40 + "\n" + a40, a40 + "\n" + a40},
        {"a path in a message",
         "/home/" + a40 + "bc could not be opened.\n\nThe file is no longer there.",
         "/|home/|" + a40 + "|bc could not be opened.\n\nThe file is no longer there."},
        {"a quoted path in a sentence", "Cannot read the folder \"/mnt/disk\".",
         "Cannot read the folder \"/|mnt/|disk\"."},
        {"Cyrillic letters stand alone", cyrillic40 + cyrillic40, cyrillic40 + "|" + cyrillic40},
        // The break waits for a letter that stands alone: never between a
        // letter and its accent, a surrogate pair's halves or joined letters.
        {"not before a combining mark", Repeated("a", 39) + e + "b", Repeated("a", 39) + e + "|b"},
        {"not inside a character beyond 16 bits", a40 + emoji + "b", a40 + emoji + "|b"},
        {"Arabic is left to the toolkit", arabic, arabic},
        {"Hebrew is left to the toolkit", hebrew, hebrew},
        {"a separator before a combining mark", "/" + acute + "x", "/" + acute + "x"},
        {"spaces it put there already", "/|home/|" + a40 + "|b", "/|home/|" + a40 + "|b"},
    };
    for (const auto& c : cases) {
        const wxString text = Spelled(c.text);
        const wxString expected = Spelled(c.expected);
        const wxString broken = BreakablePaths(text);
        EXPECT_EQ(Shown(expected).ToStdString(), Shown(broken).ToStdString()) << c.name;
        // Both sides go through Visible because the last row's input already holds zero-width
        // spaces.
        EXPECT_EQ(Visible(text).ToStdString(), Visible(broken).ToStdString()) << c.name << ": reads differently";
        EXPECT_EQ(Shown(broken).ToStdString(), Shown(BreakablePaths(broken)).ToStdString())
            << c.name << ": changed again";
    }
}

// The path that made a box 1,673 pixels wide: 5,000 bytes of long folder names.
TEST(BoxTextTest, ALongPathHasNoRunLongerThanTheLimit)
{
    wxString path;
    // Each turn adds a slash and 255 letters, 256 characters in all, so the loop ends after 20
    // folders with 5,120 characters.
    for (int part = 0; path.length() < 5000; ++part)
        path += "/" + Repeated(wxString(wxUniChar('a' + part % 26)), 255);
    const wxString text = path + " could not be opened.\n\nThe file is no longer there.";
    const wxString broken = BreakablePaths(text);
    EXPECT_EQ(text, Visible(broken));
    // A folder name of 255 letters has to be cut into seven pieces to pass: six of 40 and one of
    // 15.
    EXPECT_LE(LongestRun(broken), kBoxRunLength);
}

}  // namespace
