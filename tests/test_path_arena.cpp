// The compact copy of the paths the result tree shows is what the file
// actions open and delete: a path that came back different by one unit would
// name another file, or none.
#include "results/PathArena.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/strconv.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

wxString Units(std::initializer_list<std::uint32_t> units)
{
    std::wstring text;
    for (std::uint32_t unit : units)
        text.push_back(static_cast<wchar_t>(unit));
    return wxString(text.data(), text.size());
}

// Unit by unit, so that a failure shows where the two part.
std::vector<std::uint32_t> UnitsOf(const wxString& text)
{
    std::vector<std::uint32_t> units;
    for (std::size_t i = 0; i < text.length(); ++i)
        units.push_back(static_cast<std::uint32_t>(text.wc_str()[i]));
    return units;
}

TEST(PathArenaTest, EveryPathComesBackUnitForUnit)
{
    wxInitializer init;
    const bool wide = sizeof(wchar_t) == 4;
    struct Case {
        const char* what;
        wxString path;
    };
    std::vector<Case> cases = {
        {"empty (a group's other member the store no longer had)", wxString()},
        {"quotes, percent signs, backslashes", "/v/\"a\" 100% b\\c 'd'.txt"},
        {"every width of UTF-8",
         wxString::FromUTF8("/v/\xc3\xa9t\xc3\xa9/\xe6\x96\x87\xe4\xbb\xb6/\xf0\x9f\x93\x81.png")},
        {"the last units of each width", Units({0x7F, 0x80, 0x7FF, 0x800, 0xFFFF})},
        {"an unpaired surrogate", Units({'/', 0xD800, 'x', 0xDC00})},
        {"a name valid in no encoding, as the toolkit converts it",
         wxString("/v/\xff\xfe\x80.bin", *wxConvFileName)},
        {"a path longer than a block", wxString('/') + wxString('n', 70000)},
    };
    if (wide) {
        cases.push_back({"units beyond Unicode, to the last one",
                         Units({0x10FFFF, 0x110000, 0x1FFFFF, 0x200000, 0x3FFFFFF, 0x4000000, 0x7FFFFFFF,
                                0x80000000u, 0xFFFFFFFFu})});
    }

    PathArena arena;
    std::vector<PathArena::Handle> handles;
    for (const Case& c : cases)
        handles.push_back(arena.Add(c.path));
    // Enough short paths to fill several blocks after the ones above, which
    // must stay where they are.
    std::vector<PathArena::Handle> many;
    for (int i = 0; i < 20000; ++i)
        many.push_back(arena.Add(wxString::Format("/v/d%03d/f%07d.bin", i % 1000, i)));

    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(UnitsOf(cases[i].path), UnitsOf(PathArena::Get(handles[i]))) << cases[i].what;
    for (int i = 0; i < 20000; i += 997)
        EXPECT_EQ(wxString::Format("/v/d%03d/f%07d.bin", i % 1000, i), PathArena::Get(many[i]));

    arena.Clear();
    EXPECT_EQ(0u, arena.Bytes());
    EXPECT_EQ("/again", PathArena::Get(arena.Add("/again")));
}

}  // namespace
