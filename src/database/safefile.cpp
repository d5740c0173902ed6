#include "safefile.h"
#include "databaselog.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool removeIfPresent(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return !info.isDir() && QFile::remove(path);
}

} // namespace

namespace SafeFile {

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void syncFileSystemOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::syncfs(fd);
    ::close(fd);
}

bool move(const QString &from, const QString &to)
{
    const QFileInfo target(to);
    if (target.exists() || target.isSymLink())
        return false;
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    const QString fromFolder = QFileInfo(from).absolutePath();
    syncFolder(target.absolutePath());
    if (fromFolder != target.absolutePath())
        syncFolder(fromFolder);
    return true;
}

bool keepSecondName(const QString &path, const QString &secondName)
{
    if (!removeIfPresent(secondName))
        return false;
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(secondName);
    if (::link(from.constData(), to.constData()) == 0)
        return true;
    qCDebug(lcDatabase) << "no hard link for" << secondName << "errno" << errno << "; copying";
    // QFile::copy builds the copy under a temporary name and renames it, so
    // secondName never holds half a file either.
    return QFile::copy(path, secondName);
}

bool replace(const QString &from, const QString &to)
{
    // QFile::rename refuses an existing target; rename(2) replaces it atomically.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    syncFolder(QFileInfo(to).absolutePath());
    return true;
}

QString siblingWorkPath(const QString &path, const QString &purpose)
{
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.')
        + purpose;
}

} // namespace SafeFile
