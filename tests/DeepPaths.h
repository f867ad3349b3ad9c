// Folders beyond the system's path limit, made and filled by descriptor so
// that no call takes the whole path. Linux only.
#pragma once

#include <wx/string.h>

#include <string>

// Makes `depth` folders of long names below `top`, one inside the other;
// the deepest one's path, empty when one could not be made.
wxString MakeDeepFolder(const wxString& top, int depth);

// Writes the file `name` in `folder`, however long its path.
bool WriteDeep(const wxString& folder, const std::string& name, const std::string& content);
