#include "platform/Paths.h"

namespace platform {

wxString JoinPath(const wxString& directory, const wxString& name)
{
    const wxString separator = PathSeparator();
    // A root given with its separator ("/", "C:\\") takes no second one; the
    // Linux root given as the empty string still yields "/name".
    if (directory.EndsWith(separator))
        return directory + name;
    return directory + separator + name;
}

}  // namespace platform
