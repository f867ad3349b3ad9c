// Inside the Linux platform layer only.
#pragma once

#include <string>

namespace platform {

// True when a desktop entry's command line (its Exec value, as GIO hands it
// back) can be given a file name safely: every field code that stands for
// files (%f %F %u %U) is a whole word of its own, outside quotes.
//
// GIO expands a field code into the file name quoted for the shell, then
// splits the whole line the way the shell would. Where the line itself puts
// the code inside quotes (`sh -c "prog '%f'"`, which desktop entries in the
// wild do), the name's own quoting is read as part of the outer string, and
// a name such as `x$(touch y)` runs a command. Anything else about the line
// is no concern here: it is the entry's own.
bool FileCodesStandAlone(const std::string& commandLine);

}  // namespace platform
