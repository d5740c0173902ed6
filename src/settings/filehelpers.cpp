/*
 * Path, folder and file helpers that share one cached temporary-folder path in sTmpPath.
 * getTmpPath sets that path, and clearTmpFolder replaces it when the folder has vanished.
 * copyFolder checks its arguments, then hands the walk to copyFolderTree, which copies a folder's
 * files before recursing into its sub-folders while tracking the real paths on the current branch.
 * The string file functions read and write UTF-8 cut at the first zero byte.
 */
#include "filehelpers.h"
#include "settingslog.h"

#include "knpaths.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStorageInfo>

namespace {

// The temporary folder, fixed for the run by the first getTmpPath call.
QString sTmpPath;

const QString kUntitledSlash = QStringLiteral("untitled/");
const QString kUntitled = QStringLiteral("untitled");

void appendToDebugFile(const QByteArray &bytes)
{
    QFile file(QStringLiteral("deb.txt"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(bytes);
}

// The slash keeps "/a/bc" from counting as inside "/a/b". An empty folder, as when the target's
// real path could not be found, contains nothing.
bool isInside(const QString &path, const QString &folder)
{
    return !folder.isEmpty() && (path == folder || path.startsWith(folder + QLatin1Char('/')));
}

// `entered` holds the real paths of the source folders being copied on the
// current branch; a folder met again through a link is skipped, and so is the
// target itself when it lies inside the source.
void copyFolderTree(const QString &source, const QString &target, bool overwrite,
                    const QString &targetRoot, QSet<QString> &entered)
{
    // The real path resolves links, so a loop shows up as a path already in entered. It is empty
    // when the source no longer exists.
    const QString realSource = QFileInfo(source).canonicalFilePath();
    if (realSource.isEmpty() || entered.contains(realSource))
        return;
    QDir sourceDir(source);
    if (!sourceDir.exists())
        return;
    QDir targetDir(target);
    if (!targetDir.exists())
        targetDir.mkdir(target);

    const QStringList files = sourceDir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : files) {
        const QString to = target + QLatin1Char('/') + name;
        // QFile::copy does not replace an existing file, so with overwrite the old one is removed
        // first. Without overwrite the copy fails and the old file stays.
        if (overwrite)
            QFile::remove(to);
        QFile::copy(source + QLatin1Char('/') + name, to);
    }

    // The path is held only around the descent and removed after it, so a folder reached through
    // two separate links is copied twice. Only a return to a folder on the same branch stops the
    // walk.
    entered.insert(realSource);
    const QStringList folders
        = sourceDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : folders) {
        const QString from = source + QLatin1Char('/') + name;
        // Copying "/a" into "/a/b" would otherwise copy b into itself without end, so b is skipped
        // here.
        if (isInside(QFileInfo(from).canonicalFilePath(), targetRoot))
            continue;
        copyFolderTree(from, target + QLatin1Char('/') + name, overwrite, targetRoot, entered);
    }
    entered.remove(realSource);
}

} // namespace

QString duCheckDir(const QString &path)
{
    if (QFileInfo::exists(path))
        return path;
    // An existing path wins even when it ends in untitled. Otherwise "/x/untitled/" and
    // "/x/untitled" both give "/x/".
    if (path.endsWith(kUntitledSlash))
        return path.left(path.size() - kUntitledSlash.size());
    if (path.endsWith(kUntitled))
        return path.left(path.size() - kUntitled.size());
    return path;
}

QString getTmpPath()
{
    // An empty result is not kept, so the next call asks again.
    if (sTmpPath.isEmpty())
        sTmpPath = KnPaths::tempFolder();
    return sTmpPath;
}

void clearFolder(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    const QFileInfoList entries = dir.entryInfoList(QStringList { QStringLiteral("*") },
                                                    QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A link goes, whatever it points at; what it points at stays.
        if (entry.isSymLink() || !entry.isDir())
            QFile::remove(entry.absoluteFilePath());
    }
}

void clearTmpFolder(const QString &folder)
{
    clearFolder(folder);
}

void clearTmpFolder()
{
    const QString path = getTmpPath();
    if (QFileInfo::exists(path)) {
        clearFolder(path + QLatin1Char('/'));
        return;
    }
    // Recreated privately; should someone else have taken the name meanwhile,
    // the folder moves to a fresh private one.
    const QString fresh = KnPaths::tempFolder();
    // Only a different, non-empty path replaces the cached one, so later getTmpPath calls use the
    // new folder.
    if (!fresh.isEmpty() && fresh != sTmpPath) {
        qCWarning(lcSettings).noquote() << "Temporary folder" << sTmpPath << "was replaced by" << fresh;
        sTmpPath = fresh;
    }
}

QString getDefaultDocFolder(const QString &)
{
    return QString();
}

bool getFreeTotalSpace(const QString &folder, double &freeSpace, double &totalSpace)
{
    // On any false return the outputs are left as they were.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QStorageInfo storage(folder);
    if (!storage.isValid())
        return false;
    // bytesAvailable counts what this user may use, which can be less than the volume's free
    // bytes.
    freeSpace = double(storage.bytesAvailable());
    totalSpace = double(storage.bytesTotal());
    return true;
}

bool getFreeTmpTotalSpace(double &freeSpace, double &totalSpace)
{
    return getFreeTotalSpace(getTmpPath(), freeSpace, totalSpace);
}

void debug_out(const QString &text)
{
    appendToDebugFile(text.toLatin1());
}

void debug_out(const char *text)
{
    if (text)
        appendToDebugFile(QByteArray(text));
}

void copyFolder(const QString &source, const QString &target, bool overwrite)
{
    if (!QFileInfo(source).isDir())
        return;
    QDir targetDir(target);
    if (!targetDir.exists())
        targetDir.mkdir(target);
    QSet<QString> entered;
    // The real path is taken after mkdir so that it exists. When the folder could not be made, the
    // path is empty and no sub-folder is skipped as the target.
    copyFolderTree(source, target, overwrite, QFileInfo(target).canonicalFilePath(), entered);
}

QString readStringFromFIle(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    // For the bytes "ab\0cd" only "ab" is decoded.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

bool saveStringToFile(const QString &text, const QString &path, bool overwrite)
{
    if (!overwrite && QFileInfo::exists(path))
        return false;
    QByteArray bytes = text.toUtf8();
    // The cut happens in the UTF-8 bytes, so a zero character ends the saved text.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Without commit the temporary file is discarded and the old file stays.
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

void debug(const QString &) { }

void debug(int) { }

int getKNVER()
{
    return 0x060104;
}

QString getUserName()
{
    // USER is tried first; an empty value counts as unset.
    const QString user = QString::fromUtf8(qgetenv("USER"));
    if (!user.isEmpty())
        return user;
    return QString::fromUtf8(qgetenv("USERNAME"));
}

QString getKnDataPath()
{
    return KnPaths::resourceFolder() + QLatin1Char('/');
}

QString getApplicationPath()
{
    return KnPaths::applicationFilePath();
}
