#include "mainwindow/Pictures.h"

#include "common/DataFolder.h"

#include <wx/filefn.h>

#include <set>

#include "mainwindow/document.xpm"
#include "mainwindow/document_2x.xpm"
#include "mainwindow/window_icon.xpm"

namespace {

bool IsProgramPicture(const wxString& name)
{
    static const std::set<wxString> pictures = {
        "toolbarico/start.png", "toolbarico/pause.png",         "toolbarico/stop.png",
        "toolbarico/open.png",  "toolbarico/delete_item.png",   "toolbarico/delete_copies.png",
        "toolbarico/help.png",  "samefoldlogo.png",             "toolbarico/blank.png",
    };
    return pictures.count(name) > 0;
}

wxBitmap LoadPng(const wxString& path)
{
    return wxFileExists(path) ? wxBitmap(path, wxBITMAP_TYPE_PNG) : wxBitmap();
}

}  // namespace

wxBitmap LoadProgramPicture(const wxString& name)
{
    if (!IsProgramPicture(name))
        return wxNullBitmap;
    return LoadPng(DataFolder::Path(name));
}

wxBitmapBundle LoadProgramBundle(const wxString& name)
{
    const wxBitmap normal = LoadProgramPicture(name);
    if (!normal.IsOk())
        return wxBitmapBundle();
    // A double rendering of another size than twice the picture's would be
    // taken for its own scale: it is left out, and the picture scaled.
    const wxBitmap twice = LoadPng(DataFolder::Path(name.BeforeLast('.') + "@2x.png"));
    if (!twice.IsOk() || twice.GetSize() != normal.GetSize() * 2)
        return wxBitmapBundle::FromBitmap(normal);
    return wxBitmapBundle::FromBitmaps(normal, twice);
}

wxBitmap GenericDocumentBitmap()
{
    return wxBitmap(document_xpm);
}

wxBitmapBundle GenericDocumentBundle()
{
    return wxBitmapBundle::FromBitmaps(GenericDocumentBitmap(), wxBitmap(document_2x_xpm));
}

wxIcon WindowIcon()
{
    return wxIcon(window_icon_xpm);
}
