#include "platform/OpenCommand.h"

#include <wx/utils.h>

#include <string>

namespace platform {

std::vector<wxString> OpenCommandArguments(const wxString& command, const wxString& marker, const wxString& path)
{
    // Split the way the C runtime of the started program will split its
    // command line: the program name runs to the next blank unless quoted;
    // in the arguments 2n backslashes before a quote give n and the quote
    // opens or closes, 2n+1 give n and a literal quote, and other
    // backslashes are plain characters. The toolkit quotes each argument
    // again when it starts the program, and a Windows path holds no quote,
    // so the path arrives as one argument.
    std::vector<wxString> arguments;
    const std::wstring line = command.ToStdWstring();
    std::size_t i = 0;
    const std::size_t n = line.size();
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
    while (i < n && blank(line[i]))
        ++i;
    if (i == n)
        return arguments;

    std::wstring program;
    if (line[i] == L'"') {
        const std::size_t end = line.find(L'"', i + 1);
        program = line.substr(i + 1, end == std::wstring::npos ? std::wstring::npos : end - i - 1);
        i = end == std::wstring::npos ? n : end + 1;
    }
    while (i < n && !blank(line[i]))
        program += line[i++];
    arguments.emplace_back(program);

    for (;;) {
        while (i < n && blank(line[i]))
            ++i;
        if (i == n)
            break;
        std::wstring current;
        bool quoted = false;
        while (i < n && (quoted || !blank(line[i]))) {
            if (line[i] == L'\\') {
                std::size_t slashes = 0;
                while (i < n && line[i] == L'\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && line[i] == L'"') {
                    current.append(slashes / 2, L'\\');
                    if (slashes % 2) {
                        current += L'"';
                        ++i;
                    }
                } else {
                    current.append(slashes, L'\\');
                }
            } else if (line[i] == L'"') {
                if (quoted && i + 1 < n && line[i + 1] == L'"') {
                    current += L'"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                current += line[i++];
            }
        }
        arguments.emplace_back(current);
    }
    for (wxString& argument : arguments)
        argument.Replace(marker, path);
    return arguments;
}

bool StartProgram(const std::vector<wxString>& arguments, wxProcess* watch)
{
    // Wide strings: the toolkit hands them to the system unconverted.
    std::vector<const wchar_t*> argv;
    for (const wxString& argument : arguments)
        argv.push_back(argument.wc_str());
    argv.push_back(nullptr);
    return wxExecute(argv.data(), wxEXEC_ASYNC, watch) != 0;
}

}  // namespace platform
