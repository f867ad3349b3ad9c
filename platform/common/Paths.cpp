#include "platform/Paths.h"

namespace platform {

wxString JoinPath(const wxString& directory, const wxString& name)
{
    // Made once: the search joins a path for every file it finds.
    static const wxString separator = PathSeparator();
    wxString joined;
    joined.reserve(directory.length() + separator.length() + name.length());
    joined += directory;
    // A root given with its separator ("/", "C:\\") takes no second one; the
    // Linux root given as the empty string still yields "/name".
    if (!directory.EndsWith(separator))
        joined += separator;
    joined += name;
    return joined;
}

}  // namespace platform
