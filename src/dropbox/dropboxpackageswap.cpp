/*
 * Puts a downloaded database file and image folder in place of a package's own through the
 * prepared work names of CDataFile. replace() first settles any earlier interrupted replacement,
 * then stage() checks what the downloads are and moves them under the work names, and
 * CDataFile::swapInPrepared makes the exchange. After a failed swap a second settle decides
 * between RolledBack and Pending.
 */
#include "dropboxpackageswap.h"

#include "cdatafile.h"
#include "dropboxlog.h"
#include "safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool packageSwapPathTaken(const QString &path)
{
    // A dangling symlink does not exist for QFileInfo::exists, so isSymLink is asked too; either
    // one makes the name taken.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool clearPrepared(const QString &path)
{
    // A real folder is removed with its contents; anything else, a file or a symlink even to a
    // folder, is removed as a file. A free name counts as cleared.
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return CDataFile::removeDir(path);
    return !packageSwapPathTaken(path) || QFile::remove(path);
}

} // namespace

DropboxPackageSwap::DropboxPackageSwap(const QString &database, const QString &newDatabase,
                                       const QString &newImages)
    : m_database(database)
    , m_newDatabase(newDatabase)
    , m_newImages(newImages)
{
}

bool DropboxPackageSwap::stage()
{
    const QString file = CDataFile::preparedDatabaseFile(m_database);
    const QString folder = CDataFile::preparedImageFolder(m_database);
    const QFileInfo database(m_newDatabase);
    const QFileInfo images(m_newImages);
    // The database must be a regular file; the images may be absent, but when present they must be
    // a real folder, not a file or a link.
    if (!database.isFile() || database.isSymLink()
        || (packageSwapPathTaken(m_newImages) && (!images.isDir() || images.isSymLink()))) {
        qCDebug(lcDropbox) << "the download is not a database file and an image folder";
        return false;
    }
    // Leftovers under the work names from an earlier attempt are cleared first, so the moves do
    // not land on them.
    if (!clearPrepared(file) || !clearPrepared(folder))
        return false;
    if (!SafeFile::move(m_newDatabase, file))
        return false;
    CDataFile::fileStep(QStringLiteral("import: file staged"));
    // A packet without pictures gives an empty folder.
    const bool staged = packageSwapPathTaken(m_newImages) ? SafeFile::move(m_newImages, folder)
                                                          : QDir().mkdir(folder);
    if (!staged)
        return false;
    CDataFile::fileStep(QStringLiteral("import: folder staged"));
    return true;
}

DropboxPackageSwap::Result DropboxPackageSwap::replace()
{
    // While an earlier replacement is still unresolved, nothing new is staged and the package
    // stays as it is.
    if (CDataFile::settleReplacement(m_database) == CDataFile::Settled::Pending)
        return Result::Unchanged;
    if (!stage()) {
        // A half-staged attempt, such as the file moved and the folder not, is cleared again so
        // the work names are left empty.
        clearPrepared(CDataFile::preparedDatabaseFile(m_database));
        clearPrepared(CDataFile::preparedImageFolder(m_database));
        return Result::Unchanged;
    }
    if (CDataFile::swapInPrepared(m_database, QStringLiteral("import")))
        return Result::Replaced;
    qCDebug(lcDropbox) << "the downloaded database could not be put in place of" << m_database;
    // After a failed swap the journal is settled once more; if the old files still cannot be put
    // back, the result is Pending.
    return CDataFile::settleReplacement(m_database) == CDataFile::Settled::Pending
        ? Result::Pending
        : Result::RolledBack;
}
