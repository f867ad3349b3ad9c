#include "search/FileDigest.h"

#include <wx/log.h>
#include <wx/wfstream.h>

#include <vector>

wxString StreamDigest(wxInputStream& stream)
{
    if (!stream.IsOk())
        return wxString();
    Md5 md5;
    // One buffer for the whole file, on the heap: worker threads have small stacks.
    std::vector<unsigned char> buffer(kDigestBufferSize);
    for (;;) {
        stream.Read(buffer.data(), buffer.size());
        const size_t n = stream.LastRead();
        if (n > 0)
            md5.Update(buffer.data(), n);
        if (stream.Eof())
            break;
        if (n == 0)
            return wxString();
    }
    return md5.FinishHex();
}

wxString FileDigest(const wxString& path)
{
    wxFileInputStream stream(path);
    return StreamDigest(stream);
}
