#include "cdatafile.h"
#include "databaselog.h"

#include "cappsettings.h"
#include "cstorage.h"
#include "dbfolderpaths.h"
#include "filehelpers.h"
#include "safefile.h"
#include "statictranslate.h"
#include "userprompts.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace DbFolderPaths;
using SafeFile::siblingWorkPath;

namespace {

QString wrongFolderText()
{
    return QStringLiteral("Wrong backup folder!");
}

QString cannotBackupText()
{
    return QStringLiteral("Can't create Backup!");
}

// Removes whatever a failed earlier run left at a work path.
bool clearWorkPath(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return CDataFile::removeDir(path, nullptr, nullptr);
    if (info.exists() || info.isSymLink())
        return QFile::remove(path);
    return true;
}

bool pathExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

UserPrompts *CDataFile::userPrompts() const
{
    m_waitPrompts.setTarget(settings ? settings->prompts() : nullptr);
    return &m_waitPrompts;
}

void CDataFile::showBackupError(const QString &text) const
{
    qCWarning(lcDatabase) << "backup:" << text;
    userPrompts()->showInfoMessageBox(StaticTranslate::t(QStringLiteral("Error")),
                                      StaticTranslate::t(text));
}

// ---- Automatic backups ---------------------------------------------------------

bool CDataFile::checkForBackup()
{
    if (!settings || settings->backupCount <= 0)
        return false;
    if (cFilePath.isEmpty() || cFileName.isEmpty())
        return false;
    if (!doc.defLine || doc.defLine->fieldsSize() == 0 || doc.lines.isEmpty())
        return false;
    // With no folder set the backup is due, so that doBackup's error leads
    // the user to choose one.
    if (settings->backupFolder.isEmpty())
        return true;
    if (!settings->backupFolder.endsWith(QLatin1Char('/'))
        && !settings->backupFolder.endsWith(QLatin1Char('\\')))
        settings->backupFolder += QLatin1Char('/');

    // The names are compared as text, not as a wildcard pattern, so that a
    // base name holding "[" or "*" still finds its own generations only.
    const QString prefix = baseName(cFileName) + QStringLiteral(".skn");
    const QFileInfoList folders
        = QDir(settings->backupFolder)
              .entryInfoList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                             QDir::Name | QDir::IgnoreCase);
    QDate latest(1900, 1, 1);
    for (const QFileInfo &folder : folders) {
        if (!folder.fileName().startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QDate modified = folder.lastModified().date();
        if (modified > latest)
            latest = modified;
    }
    return latest != QDate::currentDate();
}

bool CDataFile::rotateGenerations(const QString &prefix, int kept)
{
    const QString oldest = prefix + QString::number(kept - 1);
    if (pathExists(oldest) && !clearWorkPath(oldest))
        qCWarning(lcDatabase) << "backup: cannot remove" << oldest;
    for (int n = kept - 2; n >= 0; --n) {
        const QString from = prefix + QString::number(n);
        if (pathExists(from) && !QDir().rename(from, prefix + QString::number(n + 1)))
            qCWarning(lcDatabase) << "backup: cannot move" << from;
    }
    return !pathExists(prefix + QLatin1Char('0'));
}

bool CDataFile::doBackup()
{
    const QString base = baseName(cFileName);
    const QString dbPath = openDatabasePath();
    if (!settings || base.isEmpty() || dbPath.isEmpty()) {
        showBackupError(cannotBackupText());
        return false;
    }
    const QString prefix
        = normalizedSeparators(settings->backupFolder + base + QStringLiteral(".skn"));
    const QString generation0 = prefix + QLatin1Char('0');
    const QString images = withoutTrailingSlash(normalizedSeparators(openImageFolder()));
    const int kept = qMax(1, settings->backupCount);

    // Refused: a backup inside the image folder would copy itself, and a
    // database opened from one of its own generations would be moved or
    // deleted by the rotation. A relative folder would land wherever the
    // program happens to run.
    bool wrongFolder = settings->backupFolder.isEmpty() || QDir::isRelativePath(prefix)
        || isSameOrInside(generation0, images, Qt::CaseInsensitive);
    for (int n = 0; n < kept && !wrongFolder; ++n)
        wrongFolder = isSameOrInside(images, prefix + QString::number(n), Qt::CaseInsensitive);
    if (wrongFolder) {
        showBackupError(wrongFolderText());
        return false;
    }

    // The new generation is built completely before any old one is touched,
    // from pictures that are whole.
    if (storage)
        storage->waitForPictures();
    const QString work = siblingWorkPath(prefix, QStringLiteral("partial"));
    bool built = QDir().mkpath(QFileInfo(prefix).absolutePath()) && clearWorkPath(work)
        && QDir().mkdir(work);
    built = built && cpDir(images, work + QLatin1Char('/') + base, settings, nullptr);
    // The file is copied from where it really is: "coins.2019.skn" is not
    // "coins.skn".
    built = built && QFile::copy(dbPath, work + QLatin1Char('/') + base + QStringLiteral(".skn"));
    built = built && rotateGenerations(prefix, kept) && QDir().rename(work, generation0);
    if (!built) {
        clearWorkPath(work);
        showBackupError(cannotBackupText());
        return false;
    }
    return true;
}

// ---- Manual backups -------------------------------------------------------------

bool CDataFile::makeManualBackup(const QString &dbPath, const QString &imageFolder,
                                 const QString &base, const QString &folder)
{
    const QString name
        = base + QLatin1Char('_') + backupStamp(QDateTime::currentDateTimeUtc().toSecsSinceEpoch());
    const QString target
        = normalizedSeparators(folder + QLatin1Char('/') + name + QStringLiteral(".skn0"));
    const QString images = withoutTrailingSlash(normalizedSeparators(imageFolder));
    // Only a regular file is copied: a FIFO under the name would block.
    if (!QFileInfo(dbPath).isFile()) {
        showBackupError(cannotBackupText());
        return false;
    }
    if (folder.isEmpty() || base.isEmpty() || QDir::isRelativePath(target)
        || isSameOrInside(target, images, Qt::CaseInsensitive)) {
        showBackupError(wrongFolderText());
        return false;
    }
    if (!QDir().mkpath(target)) {
        showBackupError(cannotBackupText());
        return false;
    }
    // The database file is copied even when the pictures could not be, so
    // that the records at least are safe.
    const bool imagesCopied = cpDir(images, target + QLatin1Char('/') + name, settings, nullptr);
    const QString fileCopy = target + QLatin1Char('/') + name + QStringLiteral(".skn");
    // A second backup within the same second meets the first one's file.
    clearWorkPath(fileCopy);
    const bool fileCopied = QFile::copy(dbPath, fileCopy);
    if (!imagesCopied || !fileCopied) {
        showBackupError(cannotBackupText());
        return false;
    }
    return true;
}

void CDataFile::manualBackup(const QString &folder)
{
    if (storage)
        storage->waitForPictures();
    makeManualBackup(openDatabasePath(), openImageFolder(), baseName(cFileName), folder);
}

void CDataFile::manualBackup(const QString &dbPath, const QString &folder)
{
    makeManualBackup(dbPath, imageFolderOf(dbPath), baseName(dbPath), folder);
}

// ---- Restore ------------------------------------------------------------------

QString CDataFile::getFreePath(const QString &path)
{
    const QString skn = QStringLiteral(".skn");
    if (!pathExists(path) && !pathExists(path + skn))
        return path;
    for (int n = 1; n <= 999999; ++n) {
        const QString candidate = path + QString::number(n);
        if (!pathExists(candidate + skn) && !pathExists(candidate))
            return candidate;
    }
    return path + QString::number(1000000);
}

namespace {

// The work paths of a replacement of dbFile (a restore, or a database that
// came in from elsewhere). The journal exists from the moment the new copies
// are complete until the old pictures are gone; while it exists, the next
// open settles the replacement (see settleReplacement).
struct RestorePaths
{
    explicit RestorePaths(const QString &dbFile)
        : dbFile(dbFile)
        , imageFolder(imageFolderOf(dbFile))
        , newFolder(CDataFile::preparedImageFolder(dbFile))
        , oldFolder(siblingWorkPath(imageFolder, QStringLiteral("replaced")))
        , newFile(CDataFile::preparedDatabaseFile(dbFile))
        , journal(siblingWorkPath(dbFile, QStringLiteral("restore")))
    {
    }
    QString dbFile;
    QString imageFolder;
    QString newFolder;
    QString oldFolder;
    QString newFile;
    QString journal;
};

// The journal names what is being replaced ("restore" or "import"), so that
// the user can be told what the next open settled. It is on disk, and so
// are the copies it stands for, before the first rename.
bool writeJournal(const QString &path, const QString &kind)
{
    // A save follows a link at its name (a dangling one too) and writes
    // where it points: whatever lies under the journal's name goes first.
    if (!clearWorkPath(path))
        return false;
    SafeFile::syncFileSystemOf(QFileInfo(path).absolutePath());
    const QByteArray line = kind.toUtf8() + '\n';
    QSaveFile journal(path);
    if (!journal.open(QIODevice::WriteOnly) || journal.write(line) != line.size()
        || !journal.commit())
        return false;
    SafeFile::syncFolder(QFileInfo(path).absolutePath());
    return true;
}

QString journalKind(const QString &path)
{
    QFile journal(path);
    if (!journal.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(journal.read(64)).trimmed();
}

bool removeJournal(const QString &path)
{
    if (!QFile::remove(path))
        return false;
    SafeFile::syncFolder(QFileInfo(path).absolutePath());
    return true;
}

// A folder itself at path, not a link to one.
bool isRealFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

// Puts the target's own pictures back beside its own file. Each step can be
// repeated after a kill: the folder names say how far the swap went.
bool rollBack(const RestorePaths &paths)
{
    // Only a folder the swap moved aside holds the old pictures: anything
    // else under that name (a link planted in a shared folder) is no part of
    // the database and is never moved into its place.
    if (pathExists(paths.oldFolder) && !isRealFolder(paths.oldFolder)
        && !QFile::remove(paths.oldFolder))
        return false;
    if (pathExists(paths.oldFolder)) {
        // The new pictures took the folder's name: they leave first.
        if (!pathExists(paths.newFolder) && pathExists(paths.imageFolder)
            && !SafeFile::move(paths.imageFolder, paths.newFolder))
            return false;
        if (pathExists(paths.imageFolder) || !SafeFile::move(paths.oldFolder, paths.imageFolder))
            return false;
    }
    // From here the file and the pictures match again; the rest is litter.
    if (!removeJournal(paths.journal))
        return false;
    clearWorkPath(paths.newFolder);
    clearWorkPath(paths.newFile);
    return true;
}

QString settledText(const QString &kind, CDataFile::Settled settled)
{
    const bool restore = kind == QLatin1String("restore");
    if (settled == CDataFile::Settled::Finished)
        return restore ? QStringLiteral("A restore of this database from a backup was "
                                        "interrupted. It has now been completed:")
                       : QStringLiteral("An import of this database was interrupted after the "
                                        "new database was in place. It has now been completed:");
    return restore ? QStringLiteral("A restore of this database from a backup was interrupted. "
                                    "The database was kept as it was before:")
                   : QStringLiteral("An import of this database was interrupted. The database "
                                    "was kept as it was before:");
}

} // namespace

QString CDataFile::preparedDatabaseFile(const QString &dbFile)
{
    return siblingWorkPath(dbFile, QStringLiteral("restoring"));
}

QString CDataFile::preparedImageFolder(const QString &dbFile)
{
    return siblingWorkPath(imageFolderOf(dbFile), QStringLiteral("restoring"));
}

CDataFile::Settled CDataFile::settleReplacement(const QString &dbFile, QString *kind)
{
    const RestorePaths paths(dbFile);
    // Only a file of its own is a journal, never one a link points at.
    const QFileInfo journal(paths.journal);
    if (!journal.isFile() || journal.isSymLink()) {
        if (journal.isSymLink())
            clearWorkPath(paths.journal);
        // Copies made for a replacement that never began: with the database
        // in place they are litter. Without it they stay, for the recovery.
        if (QFileInfo(dbFile).isFile()) {
            clearWorkPath(paths.newFile);
            clearWorkPath(paths.newFolder);
        }
        return Settled::Nothing;
    }
    if (kind)
        *kind = journalKind(paths.journal);
    // The new file takes the database's name in one rename: while it still
    // has its work name, the replacement did not happen.
    if (pathExists(paths.newFile)) {
        qCWarning(lcDatabase) << "rolling back an interrupted replacement of" << dbFile;
        return rollBack(paths) ? Settled::RolledBack : Settled::Pending;
    }
    qCWarning(lcDatabase) << "finishing an interrupted replacement of" << dbFile;
    if (!clearWorkPath(paths.oldFolder) || !removeJournal(paths.journal))
        return Settled::Pending;
    return Settled::Finished;
}

bool CDataFile::settleRestore(const QString &dbFile)
{
    return settleReplacement(dbFile) != Settled::Pending;
}

void CDataFile::settleAndTell(const QString &dbFile)
{
    QString kind;
    const Settled settled = settleReplacement(dbFile, &kind);
    if (settled == Settled::Nothing)
        return;
    if (settled == Settled::Pending) {
        qCWarning(lcDatabase) << "an interrupted replacement of" << dbFile << "is still pending";
        return;
    }
    userPrompts()->showInfoMessageBox(StaticTranslate::t(QStringLiteral("Message")),
                                      StaticTranslate::t(settledText(kind, settled))
                                          + QLatin1Char('\n')
                                          + QDir::toNativeSeparators(dbFile));
}

bool CDataFile::swapInPrepared(const QString &dbFile, const QString &kind,
                               CAppSettings *appSettings)
{
    const RestorePaths paths(dbFile);
    const auto step = [&kind](const char *what) {
        fileStep(kind + QStringLiteral(": ") + QLatin1String(what));
    };
    if (!clearWorkPath(paths.oldFolder))
        return false;
    // A target without pictures gets an empty folder, so that every swap
    // goes the same way and the way back is always the same.
    if (!pathExists(paths.imageFolder) && !QDir().mkdir(paths.imageFolder))
        return false;
    if (!writeJournal(paths.journal, kind))
        return false;
    step("copies made");
    bool done = SafeFile::move(paths.imageFolder, paths.oldFolder);
    if (done)
        step("previous folder aside");
    done = done && SafeFile::move(paths.newFolder, paths.imageFolder);
    if (done)
        step("folder in place");
    // The commit: the database path changes in one rename and holds a whole
    // database before and after it.
    done = done && SafeFile::replace(paths.newFile, dbFile);
    if (!done) {
        rollBack(paths);
        return false;
    }
    step("file in place");
    if (!removeDir(paths.oldFolder, appSettings, nullptr))
        qCWarning(lcDatabase) << kind << ": cannot remove" << paths.oldFolder;
    step("previous folder removed");
    return settleRestore(dbFile);
}

bool CDataFile::swapInRestored(const QString &dbFile)
{
    return swapInPrepared(dbFile, QStringLiteral("restore"), settings);
}

int CDataFile::restoreBackup(const QString &backupPath)
{
    const QString backupBase = baseName(backupPath);
    const QString defaultIcon
        = (settings ? settings->imagesPath : QString()) + QStringLiteral("noimage.png");
    sDBFile backup;
    if (!loadDBPreview(backupPath, backup, defaultIcon) || backup.cfuid.isEmpty()) {
        showBackupError(QStringLiteral("Can't read the backup database!"));
        return -1;
    }

    // The known databases with the backup's id; the open one is recognised
    // by its real file path.
    const QString openPath = openDatabasePath();
    int matches = 0;
    bool openMatches = false;
    QString lastMatch;
    const QStringList known = settings ? settings->databases : QStringList();
    for (const QString &path : known) {
        sDBFile header;
        if (!loadDBPreview(path, header, defaultIcon) || header.cfuid != backup.cfuid)
            continue;
        ++matches;
        lastMatch = path;
        if (!openPath.isEmpty() && path == openPath)
            openMatches = true;
    }

    QString dbFile;
    bool chosen = false;
    if (matches == 0) {
        const QString answer = duCheckDir(userPrompts()->chooseFolder(
            StaticTranslate::t(QStringLiteral("Select path to recovery")), QString()));
        if (answer.isEmpty())
            return -1;
        const QString freePath = getFreePath(withoutTrailingSlash(answer) + QLatin1Char('/')
                                             + restoreName(backupBase));
        const QString folder = freePath + QStringLiteral(".skn");
        dbFile
            = folder + QLatin1Char('/') + QFileInfo(freePath).fileName() + QStringLiteral(".skn");
        chosen = true;
    } else if (matches == 1) {
        dbFile = lastMatch;
    } else if (openMatches) {
        dbFile = openPath;
    } else {
        return 1;
    }

    const QString target = QFileInfo(dbFile).absolutePath();
    const QString imageFolder = imageFolderOf(dbFile);
    const QString backupImages = imageFolderOf(backupPath);
    qCDebug(lcDatabase).noquote() << backupImages << " ### " << imageFolder;

    // The copies are made beside the target; the old files give way only
    // once both are complete.
    // A restore over the same target that was interrupted is settled first,
    // so that its work folders are not taken for litter.
    const RestorePaths paths(dbFile);
    bool restored = QDir().mkpath(target) && settleRestore(dbFile) && clearWorkPath(paths.newFolder)
        && clearWorkPath(paths.newFile);
    restored = restored && cpDir(backupImages, paths.newFolder, settings, nullptr);
    restored = restored && QFile::copy(backupPath, paths.newFile);
    restored = restored && swapInRestored(dbFile);
    if (!restored) {
        if (!pathExists(paths.journal)) {
            clearWorkPath(paths.newFolder);
            clearWorkPath(paths.newFile);
        }
        if (chosen)
            QDir().rmdir(target);
        showBackupError(QStringLiteral("Can't restore Backup!"));
        return -1;
    }
    if (chosen && settings)
        settings->addDatabase(dbFile, false);
    return 0;
}
