/*
 * Maps the program's image indices to standard pixmaps of the current application style, so the
 * icons follow the desktop's look.
 */
#include "app/IcoImageList.h"

#include <QApplication>
#include <QStyle>

QIcon icoImage(int index)
{
    static const QStyle::StandardPixmap images[] = {
        QStyle::SP_ArrowDown,               // 0 load
        QStyle::SP_FileDialogDetailedView,  // 1 print
        QStyle::SP_FileDialogContentsView,  // 2 search
        QStyle::SP_DialogSaveButton,        // 3 export
        QStyle::SP_DialogOpenButton,        // 4 import
        QStyle::SP_DialogCloseButton,       // 5 exit
        QStyle::SP_FileDialogListView,      // 6 number
        QStyle::SP_FileDialogInfoView,      // 7 date filter
        QStyle::SP_BrowserReload,           // 8
        QStyle::SP_DialogApplyButton,       // 9 OK
    };
    // Any index outside 0..9 gives a null icon instead of reading past the table.
    if (index < 0 || index >= int(std::size(images)))
        return {};
    return QApplication::style()->standardIcon(images[index]);
}
