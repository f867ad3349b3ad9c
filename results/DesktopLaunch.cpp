#include "results/DesktopLaunch.h"

#include "platform/OpenCommand.h"

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

namespace desktop {

namespace {

// Splits a command into words without touching anything: a text that no
// command holds stands for the path.
std::vector<wxString> Words(const wxString& command)
{
    return platform::OpenCommandArguments(command, "\x01", wxString());
}

wxString Environment(const char* name)
{
    wxString value;
    return wxGetEnv(name, &value) ? value.Strip(wxString::both) : wxString();
}

// The folders of desktop entries, in the order the desktop searches them.
std::vector<wxString> ApplicationFolders()
{
    wxString home = Environment("XDG_DATA_HOME");
    if (home.empty())
        home = wxGetHomeDir() + "/.local/share";
    wxString system = Environment("XDG_DATA_DIRS");
    if (system.empty())
        system = "/usr/local/share:/usr/share";
    std::vector<wxString> folders{home + "/applications"};
    wxStringTokenizer dirs(system, ":", wxTOKEN_STRTOK);
    while (dirs.HasMoreTokens())
        folders.push_back(dirs.GetNextToken() + "/applications");
    return folders;
}

// The keys of an entry's main group that matter here.
struct Entry {
    wxString type;
    wxString hidden;
    wxString mimeTypes;
    wxString exec;
    wxString terminal;
};

bool ReadEntry(const wxString& path, Entry& entry)
{
    wxFFile file(path, "rb");
    wxString text;
    if (!file.IsOpened() || !file.ReadAll(&text, wxConvUTF8))
        return false;
    bool inMainGroup = false;
    wxStringTokenizer lines(text, "\n", wxTOKEN_STRTOK);
    while (lines.HasMoreTokens()) {
        wxString line = lines.GetNextToken();
        line.Trim(true);
        if (line.StartsWith("[")) {
            // Keys of actions ("[Desktop Action ...]") are not the entry's.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup || line.StartsWith("#") || !line.Contains("="))
            continue;
        const wxString key = line.BeforeFirst('=').Trim(true);
        const wxString value = line.AfterFirst('=').Trim(false);
        if (key == "Type")
            entry.type = value;
        else if (key == "Hidden")
            entry.hidden = value;
        else if (key == "MimeType")
            entry.mimeTypes = value;
        else if (key == "Exec")
            entry.exec = value;
        else if (key == "Terminal")
            entry.terminal = value;
    }
    return true;
}

bool Lists(const wxString& mimeTypes, const wxString& wanted)
{
    wxStringTokenizer types(mimeTypes, ";", wxTOKEN_STRTOK);
    while (types.HasMoreTokens())
        if (types.GetNextToken().Strip(wxString::both).IsSameAs(wanted, false))
            return true;
    return false;
}

}  // namespace

wxString FindProgram(const wxString& program)
{
    if (program.empty())
        return wxString();
    if (wxFileName(program).IsAbsolute())
        return wxFileName::IsFileExecutable(program) ? program : wxString();
    // A relative path with folders would depend on the working directory.
    if (program.find_first_of("/\\") != wxString::npos)
        return wxString();
    wxPathList path;
    path.AddEnvList("PATH");
    const wxString found = path.FindAbsoluteValidPath(program);
    return !found.empty() && wxFileName::IsFileExecutable(found) ? found : wxString();
}

bool RunsInTerminal(const wxString& mimeType, const wxString& program)
{
    if (mimeType.empty() || program.empty())
        return false;
    // Unreadable folders and entries are skipped, as the desktop skips them.
    wxLogNull quiet;
    for (const wxString& folder : ApplicationFolders()) {
        if (!wxDir::Exists(folder))
            continue;
        wxArrayString files;
        // A link to a folder could lead back up: links are not followed.
        wxDir::GetAllFiles(folder, &files, "*.desktop", wxDIR_FILES | wxDIR_DIRS | wxDIR_NO_FOLLOW);
        for (const wxString& file : files) {
            Entry entry;
            if (!ReadEntry(file, entry) || !entry.type.IsSameAs("Application", false) || entry.hidden == "true" ||
                entry.terminal != "true" || !Lists(entry.mimeTypes, mimeType))
                continue;
            const std::vector<wxString> words = Words(entry.exec);
            if (!words.empty() && words.front().IsSameAs(program, false))
                return true;
        }
    }
    return false;
}

std::vector<wxString> TerminalCommand()
{
    const wxString chosen = Environment("TERMINAL");
    if (!chosen.empty()) {
        std::vector<wxString> words = Words(chosen);
        if (!words.empty()) {
            const wxString program = FindProgram(words.front());
            if (!program.empty()) {
                words.front() = program;
                if (words.size() == 1)
                    words.push_back("-e");
                return words;
            }
        }
    }
    struct Known {
        const char* program;
        const char* run;
    };
    // Debian's and Ubuntu's choice of terminal first, then the terminals of
    // the common desktops, each with its own word for "run what follows".
    static const Known known[] = {
        {"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"}, {"konsole", "-e"},
        {"xfce4-terminal", "-x"},      {"xterm", "-e"},
    };
    for (const Known& terminal : known) {
        const wxString program = FindProgram(terminal.program);
        if (!program.empty())
            return {program, terminal.run};
    }
    return {};
}

wxString DesktopOpener()
{
    return FindProgram("xdg-open");
}

}  // namespace desktop
