#include "dropboxpackageswap.h"

#include "cdatafile.h"
#include "dropboxlog.h"

#include <QFile>
#include <QFileInfo>

namespace {

bool packageSwapPathTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

DropboxPackageSwap::DropboxPackageSwap(const QString &database, const QString &images,
                                       const QString &backupDatabase, const QString &backupImages,
                                       const QString &newDatabase, const QString &newImages)
    : m_database(database)
    , m_images(images)
    , m_backupDatabase(backupDatabase)
    , m_backupImages(backupImages)
    , m_newDatabase(newDatabase)
    , m_newImages(newImages)
{
}

bool DropboxPackageSwap::backUp()
{
    if (packageSwapPathTaken(m_database)) {
        if (!QFile::rename(m_database, m_backupDatabase)) {
            qCDebug(lcDropbox) << "copy operation failed!!!";
            qCDebug(lcDropbox) << "src: " << m_database;
            qCDebug(lcDropbox) << "dst: " << m_backupDatabase;
            return false;
        }
        m_movedDatabase = true;
    } else {
        qCDebug(lcDropbox) << "original file DB missing!!! (ignore the copy operation) "
                           << m_database;
    }
    if (packageSwapPathTaken(m_images)) {
        if (!QFile::rename(m_images, m_backupImages))
            return false;
        m_movedImages = true;
    }
    return true;
}

bool DropboxPackageSwap::placeNew()
{
    const QFileInfo database(m_newDatabase);
    if (!database.isFile() || database.isSymLink() || packageSwapPathTaken(m_database)
        || !QFile::rename(m_newDatabase, m_database))
        return false;
    m_placedDatabase = true;
    const QFileInfo images(m_newImages);
    if (!images.isDir() || images.isSymLink() || packageSwapPathTaken(m_images)
        || !QFile::rename(m_newImages, m_images))
        return false;
    m_placedImages = true;
    return true;
}

bool DropboxPackageSwap::restore()
{
    if (m_placedDatabase && (QFile::remove(m_database) || !packageSwapPathTaken(m_database)))
        m_placedDatabase = false;
    if (m_placedImages && CDataFile::removeDir(m_images))
        m_placedImages = false;
    if (m_placedDatabase || m_placedImages)
        return false;
    if (m_movedDatabase && !packageSwapPathTaken(m_database)
        && QFile::rename(m_backupDatabase, m_database))
        m_movedDatabase = false;
    if (m_movedImages && !packageSwapPathTaken(m_images) && QFile::rename(m_backupImages, m_images))
        m_movedImages = false;
    return !m_movedDatabase && !m_movedImages;
}
