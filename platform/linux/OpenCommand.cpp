/*
 * Splits a command line by shell-like quoting and starts the resulting arguments without a shell,
 * so nothing expands variables or wildcards in them.
 */
#include "platform/OpenCommand.h"

#include "platform/Paths.h"

#include <wx/utils.h>

#include <string>

namespace platform {

std::vector<wxString> OpenCommandArguments(const wxString& command, const wxString& marker, const wxString& path)
{
    std::vector<wxString> arguments;
    wxString current;
    // Tells an empty quoted argument from no argument: `a ""` yields two, the second empty.
    bool inArgument = false;
    wxUniChar quote = 0;
    for (size_t i = 0; i < command.length(); ++i) {
        const wxUniChar c = command[i];
        if (quote != 0) {
            // Between double quotes a backslash escapes only the four listed characters, so "a\n"
            // keeps its backslash; between single quotes it is plain text.
            if (c == quote)
                quote = 0;
            else if (c == '\\' && quote == '"' && i + 1 < command.length() &&
                     wxString("\"\\$`").Find(command[i + 1]) != wxNOT_FOUND)
                current += command[++i];
            else
                current += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            inArgument = true;
        } else if (c == '\\' && i + 1 < command.length()) {
            current += command[++i];
            inArgument = true;
        } else if (c == ' ' || c == '\t') {
            if (inArgument)
                arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(current);
    // Done after splitting, so spaces and quotes in the path stay in one argument: with marker %1
    // and path "/a b", `view %1` gives "view" and "/a b".
    for (wxString& argument : arguments)
        argument.Replace(marker, path);
    return arguments;
}

bool StartProgram(const std::vector<wxString>& arguments, wxProcess* watch)
{
    // Bytes, not text: given wide strings, the toolkit converts them with
    // the locale's conversion, which writes the private-use character that
    // stands for a stray byte (PathText) as four bytes of UTF-8, naming no
    // file.
    std::vector<std::string> bytes;
    bytes.reserve(arguments.size());
    for (const wxString& argument : arguments)
        bytes.push_back(PathBytes(argument));
    // These pointers borrow from `bytes`, which must stay unchanged until wxExecute returns.
    std::vector<const char*> argv;
    for (const std::string& argument : bytes)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    return wxExecute(argv.data(), wxEXEC_ASYNC, watch) != 0;
}

}  // namespace platform
