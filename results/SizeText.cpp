#include "results/SizeText.h"

wxString CountText(std::uint64_t count)
{
    const wxString digits = wxString::Format("%llu", static_cast<unsigned long long>(count));
    wxString text;
    for (size_t i = 0; i < digits.length(); ++i) {
        if (i > 0 && (digits.length() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

wxString SizeText(std::uint64_t bytes)
{
    if (bytes == 1)
        return "1 byte";
    if (bytes < 1000)
        return wxString::Format("%u bytes", static_cast<unsigned>(bytes));
    static const char* const units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    // Tenths of the unit, by integer arithmetic: a double cannot hold every
    // 64-bit size, and printf would round 1.25 down to 1.2.
    std::uint64_t unit = 1000;
    for (size_t i = 0;; ++i) {
        const std::uint64_t tenth = unit / 10;
        const std::uint64_t tenths = bytes / tenth + (bytes % tenth >= tenth / 2 ? 1 : 0);
        // 999,950 bytes round to 1000.0 kB: that is 1.0 MB.
        if (tenths < 10000 || i + 1 == sizeof units / sizeof *units)
            return wxString::Format("%llu.%llu %s", static_cast<unsigned long long>(tenths / 10),
                                    static_cast<unsigned long long>(tenths % 10), units[i]);
        unit *= 1000;
    }
}
