/*
 * Turns picture names into bitmaps and bundles. A name must pass a fixed list before it becomes a
 * path in the data folder; a bundle starts from the plain picture and adds its larger renderings.
 * The document and window pictures are compiled in as XPM and need no file.
 */
#include "mainwindow/Pictures.h"

#include "common/DataFolder.h"

#include <wx/filefn.h>

#include <set>
#include <utility>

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
    // Decoding needs wxWidgets' PNG image handler registered before the first call.
    return wxFileExists(path) ? wxBitmap(path, wxBITMAP_TYPE_PNG) : wxBitmap();
}

}  // namespace

wxBitmap LoadProgramPicture(const wxString& name)
{
    // A name off the list is never made into a path.
    if (!IsProgramPicture(name))
        return wxNullBitmap;
    return LoadPng(DataFolder::Path(name));
}

wxBitmapBundle LoadProgramBundle(const wxString& name)
{
    const wxBitmap normal = LoadProgramPicture(name);
    if (!normal.IsOk())
        return wxBitmapBundle();
    // A rendering of another size than its scale says would be taken for
    // the picture at another scale: it is left out, and the picture scaled.
    wxVector<wxBitmap> renderings(1, normal);
    const wxString stem = DataFolder::Path(name.BeforeLast('.'));
    // Sizes are whole pixels, the division rounding down: a 24x24 picture takes renderings of
    // 36x36 and 48x48, a 25x25 one 37x37 and 50x50.
    for (const auto& [suffix, size] : {std::make_pair("@1.5x.png", normal.GetSize() * 3 / 2),
                                       std::make_pair("@2x.png", normal.GetSize() * 2)}) {
        const wxBitmap rendering = LoadPng(stem + suffix);
        if (rendering.IsOk() && rendering.GetSize() == size)
            renderings.push_back(rendering);
    }
    return wxBitmapBundle::FromBitmaps(renderings);
}

wxBitmap GenericDocumentBitmap()
{
    return wxBitmap(document_xpm);
}

wxBitmapBundle GenericDocumentBundle()
{
    // The smaller bitmap gives the bundle its default size.
    return wxBitmapBundle::FromBitmaps(GenericDocumentBitmap(), wxBitmap(document_2x_xpm));
}

wxIcon WindowIcon()
{
    return wxIcon(window_icon_xpm);
}
