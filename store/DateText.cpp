/*
 * Splits the time into local calendar fields and takes the month's name from a fixed table, so the
 * locale has no say.
 */
#include "store/DateText.h"

#include <wx/datetime.h>

#include <cstdio>

wxString DateText(std::int64_t seconds)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const wxDateTime time(static_cast<time_t>(seconds));
    if (!time.IsValid())
        return "...";
    const wxDateTime::Tm local = time.GetTm(wxDateTime::Local);
    char text[64];
    // The month counts from 0: March is 2 and picks "Mar".
    std::snprintf(text, sizeof text, "%04d-%s-%02d %02d:%02d:%02d", local.year, months[local.mon], local.mday,
                  local.hour, local.min, local.sec);
    return wxString::FromAscii(text);
}
