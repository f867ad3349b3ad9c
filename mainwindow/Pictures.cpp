#include "mainwindow/Pictures.h"

#include "mainwindow/document.xpm"
#include "mainwindow/window_icon.xpm"

wxBitmap GenericDocumentBitmap()
{
    return wxBitmap(document_xpm);
}

wxIcon WindowIcon()
{
    return wxIcon(window_icon_xpm);
}
