// The words about marks: the status bar's field and the line of the Mark
// Copies dialog, with counts and sizes as SizeText writes them.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>

struct RuleEffect;

// "3,412 marked, 12.4 GB". The window shows it while anything is marked.
wxString MarkedText(std::size_t files, std::uint64_t bytes);

// "Marks 3,412 files in 1,201 groups and frees 12.4 GB. Every group keeps
// at least one file.", and for a folder rule how many groups it leaves
// unmarked for having no file inside the folder.
wxString RuleEffectText(const RuleEffect& effect);
