/*
 * Opens an existing folder in the desktop's file manager by passing its absolute path to the
 * desktop as a file URL.
 */
#include "filemanager.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace FileManager {

bool revealFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

} // namespace FileManager
