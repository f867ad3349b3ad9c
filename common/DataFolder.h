// The folder the pictures and help page are read from, chosen once at
// start-up by the main window before any of them is loaded. GUI thread only.
#pragma once

#include <wx/string.h>

class DataFolder {
public:
    static void Set(const wxString& directory) { Directory() = directory; }
    static const wxString& Get() { return Directory(); }
    // `name` is one of the program's relative data names ("htfile/help.html").
    static wxString Path(const wxString& name) { return Directory().empty() ? name : Directory() + "/" + name; }

private:
    static wxString& Directory()
    {
        static wxString directory;
        return directory;
    }
};
