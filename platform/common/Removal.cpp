/*
 * Compares two files byte for byte, 64 KiB at a time; one that cannot be opened or read counts as
 * different.
 */
#include "platform/Removal.h"

#include "platform/Files.h"
#include "platform/Paths.h"

#include <cstring>
#include <vector>

namespace platform {

bool SameContent(const wxString& first, const wxString& second)
{
    OpenFile a, b;
    if (!a.Open(PathBytes(first)) || !b.Open(PathBytes(second)) || a.Size() != b.Size())
        return false;
    std::vector<char> bufferA(65536), bufferB(65536);
    for (;;) {
        const long na = a.Read(bufferA.data(), bufferA.size());
        const long nb = b.Read(bufferB.data(), bufferB.size());
        // The sizes matched at opening, but a file may shrink or grow while it is read, which
        // shows as unequal counts.
        if (na < 0 || nb < 0 || na != nb)
            return false;
        if (na == 0)
            return true;
        if (std::memcmp(bufferA.data(), bufferB.data(), static_cast<std::size_t>(na)) != 0)
            return false;
    }
}

}  // namespace platform
