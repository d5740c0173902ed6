/*
 * Resolves the program's per-user and resource folders. KN_HOME or KN_RESOURCES win when set;
 * otherwise Qt's standard locations are used, with fallbacks under the home folder when Qt reports
 * none. Trailing slashes are stripped so callers can append "/name" directly. The temporary folder
 * is created with owner-only permissions, cached in a function-local static and re-checked with
 * lstat on every call. makePrivatePath builds a whole chain of missing folders with the same 0700
 * mode.
 */
#include "knpaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kAppFolderName[] = "Tavrin Kestrovanimbel";

// cleanPath of an unset variable gives an empty string, so each caller tests whether KN_HOME is
// set separately rather than testing this result.
QString knHome()
{
    return QDir::cleanPath(qEnvironmentVariable("KN_HOME"));
}

// Stops at one character so the root "/" is never cut to an empty path; "/tmp//" becomes "/tmp".
QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// True when path is a real folder (not a link) owned by us and closed to others.
bool isPrivateFolder(const QString &path)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    // lstat rather than stat: a symbolic link is judged as the link itself and fails the S_ISDIR
    // test below.
    if (::lstat(native.constData(), &st) != 0)
        return false;
    // Mask 077 covers the group and other permission bits, so any of them being set rejects the
    // folder.
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

bool makePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // An existing entry (EEXIST) is accepted here and then vetted by isPrivateFolder, so a folder
    // left by an earlier run is reused only if it still passes.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return isPrivateFolder(path);
}

} // namespace

namespace KnPaths {

QString dataFolder()
{
    const QString home = knHome();
    if (!qEnvironmentVariableIsEmpty("KN_HOME"))
        return home + QStringLiteral("/data");
    // writableLocation can return an empty string, and then the folder is placed under the home
    // folder instead.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return withoutTrailingSlash(base) + QLatin1Char('/') + QLatin1String(kAppFolderName);
}

QString documentsFolder()
{
    if (!qEnvironmentVariableIsEmpty("KN_HOME"))
        return knHome() + QStringLiteral("/Documents");
    QString base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/Documents");
    return withoutTrailingSlash(base);
}

QString downloadFolder()
{
    if (!qEnvironmentVariableIsEmpty("KN_HOME"))
        return knHome() + QStringLiteral("/Downloads");
    QString base = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/Downloads");
    return withoutTrailingSlash(base);
}

QString resourceFolder()
{
    if (!qEnvironmentVariableIsEmpty("KN_RESOURCES"))
        return withoutTrailingSlash(QDir::cleanPath(qEnvironmentVariable("KN_RESOURCES")));
    // Without an application object applicationDirPath cannot be asked, so the current folder is
    // used.
    QString appDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                  : QDir::currentPath();
    return withoutTrailingSlash(appDir) + QStringLiteral("/kndata");
}

QString tempFolder()
{
    // The cached folder is checked again on each call, so one that was removed or altered since
    // the last call is replaced.
    static QString cached;
    if (!cached.isEmpty() && isPrivateFolder(cached))
        return cached;

    QString parent;
    if (!qEnvironmentVariableIsEmpty("KN_HOME")) {
        parent = knHome();
        QDir().mkpath(parent);
    } else {
        parent = withoutTrailingSlash(QDir::tempPath());
    }
    const QString preferred
        = parent + QStringLiteral("/kntemp-files-") + QString::number(::getuid());
    if (makePrivateFolder(preferred)) {
        cached = preferred;
        return cached;
    }
    // Someone else holds the name (or it is a link): use a fresh private folder.
    QTemporaryDir fallback(parent + QStringLiteral("/kntemp-files-XXXXXX"));
    // Auto-removal is off so the folder outlives the QTemporaryDir object, which is destroyed when
    // this function returns.
    fallback.setAutoRemove(false);
    if (fallback.isValid()) {
        ::chmod(QFile::encodeName(fallback.path()).constData(), 0700);
        cached = withoutTrailingSlash(fallback.path());
    }
    return cached;
}

bool makePrivatePath(const QString &path)
{
    // Made absolute and cleaned first, so the recursion climbs real parent folders and stops at
    // the root, where QFileInfo::path returns the path itself.
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    // Parents are created first through recursion; a parent that already exists ends the recursion
    // at the isDir check and keeps its mode.
    if (parent != clean && !makePrivatePath(parent))
        return false;
    // EEXIST is tolerated because the folder may appear between the check and mkdir; the final
    // isDir check decides the result.
    if (::mkdir(QFile::encodeName(clean).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return QFileInfo(clean).isDir();
}

QString applicationFilePath()
{
    // Empty when no application object exists yet.
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

} // namespace KnPaths
