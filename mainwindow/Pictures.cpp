#include "mainwindow/Pictures.h"

#include "common/DataFolder.h"

#include <wx/filefn.h>

#include <set>

#include "mainwindow/document.xpm"
#include "mainwindow/window_icon.xpm"

wxBitmap LoadProgramPicture(const wxString& name)
{
    static const std::set<wxString> pictures = {
        "toolbarico/start.png", "toolbarico/pause.png",         "toolbarico/stop.png",
        "toolbarico/open.png",  "toolbarico/delete_item.png",   "toolbarico/delete_copies.png",
        "toolbarico/help.png",  "samefoldlogo.png",             "toolbarico/blank.png",
    };
    if (pictures.count(name) == 0)
        return wxNullBitmap;
    const wxString path = DataFolder::Path(name);
    if (!wxFileExists(path))
        return wxBitmap();
    return wxBitmap(path, wxBITMAP_TYPE_PNG);
}

wxBitmap GenericDocumentBitmap()
{
    return wxBitmap(document_xpm);
}

wxIcon WindowIcon()
{
    return wxIcon(window_icon_xpm);
}
