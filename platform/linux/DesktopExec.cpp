#include "platform/linux/DesktopExec.h"

namespace platform {

namespace {

// Stands for an expanded file code; an Exec value, a C string, holds none.
constexpr char kFileCode = '\0';

// The field codes replaced as GIO replaces them, with a plain letter for the
// codes that name no file (icon, name, entry path), which GIO expands to
// quoted text of their own or to nothing.
std::string WithFileCodesMarked(const std::string& commandLine)
{
    std::string text;
    text.reserve(commandLine.size());
    for (std::size_t i = 0; i < commandLine.size(); ++i) {
        const char c = commandLine[i];
        if (c != '%' || i + 1 == commandLine.size()) {
            text += c;
            continue;
        }
        const char code = commandLine[++i];
        if (code == '%')
            text += '%';
        else if (code == 'f' || code == 'F' || code == 'u' || code == 'U')
            text += kFileCode;
        else
            text += 'x';
    }
    return text;
}

}  // namespace

bool FileCodesStandAlone(const std::string& commandLine)
{
    // The line is then read as GLib's g_shell_parse_argv reads it: words
    // split at blanks outside quotes; a backslash outside quotes takes the
    // next character as it is, inside double quotes only before " \ $ `;
    // nothing escapes inside single quotes; a word that begins with # starts
    // a comment to the end of the line.
    const std::string text = WithFileCodesMarked(commandLine);
    enum class Quote { None, Single, Double } quote = Quote::None;
    std::size_t wordLength = 0;
    bool wordHasFile = false;
    const auto wordEnds = [&] {
        const bool whole = !wordHasFile || wordLength == 1;
        wordLength = 0;
        wordHasFile = false;
        return whole;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == kFileCode) {
            if (quote != Quote::None)
                return false;
            wordHasFile = true;
            ++wordLength;
            continue;
        }
        if (quote == Quote::Single) {
            if (c == '\'')
                quote = Quote::None;
            ++wordLength;
            continue;
        }
        if (quote == Quote::None && (c == ' ' || c == '\t' || c == '\n')) {
            if (!wordEnds())
                return false;
            continue;
        }
        if (quote == Quote::None && c == '#' && wordLength == 0) {
            while (i + 1 < text.size() && text[i + 1] != '\n')
                ++i;
            continue;
        }
        if (c == '\\' && i + 1 < text.size()) {
            // An escaped file code would escape the opening quote of the
            // name GIO puts there.
            if (text[i + 1] == kFileCode)
                return false;
            ++i;
        } else if (c == '"') {
            quote = quote == Quote::Double ? Quote::None : Quote::Double;
        } else if (c == '\'' && quote == Quote::None) {
            quote = Quote::Single;
        }
        ++wordLength;
    }
    // A quote left open is the entry's own fault, which GIO reports when it
    // starts the program; a file code inside it was turned away above.
    return wordEnds();
}

}  // namespace platform
