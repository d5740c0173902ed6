#include "safefile.h"
#include "databaselog.h"
#include "parallelwork.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <unistd.h>

namespace {

bool removeIfPresent(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return !info.isDir() && QFile::remove(path);
}

// Writes all of bytes to fd.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t wrote = ::write(fd, data, size_t(left));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        data += wrote;
        left -= wrote;
    }
    return true;
}

} // namespace

namespace SafeFile {

void writeNewFiles(std::vector<NewFile> &files)
{
    struct Pending
    {
        NewFile *file = nullptr;
        QByteArray hidden;
        int fd = -1;
    };
    std::vector<Pending> pending(files.size());
    const QString purpose = QStringLiteral("new-") + QString::number(::getpid());
    for (size_t k = 0; k < files.size(); ++k) {
        files[k].written = false;
        pending[k].file = &files[k];
        pending[k].hidden = QFile::encodeName(siblingWorkPath(files[k].path, purpose));
    }
    // Written and handed to the disk without waiting for it, so that the
    // syncs below find most of the data already there.
    forEachInParallel(pending, [](Pending &item) {
        const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        item.fd = ::open(item.hidden.constData(), flags, 0666);
        // A leftover of a run that ended before its rename.
        if (item.fd < 0 && errno == EEXIST && ::unlink(item.hidden.constData()) == 0)
            item.fd = ::open(item.hidden.constData(), flags, 0666);
        if (item.fd < 0)
            return;
        if (!writeAll(item.fd, item.file->bytes)) {
            ::close(item.fd);
            item.fd = -1;
            ::unlink(item.hidden.constData());
            return;
        }
        ::sync_file_range(item.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    });
    forEachInParallel(pending, [](Pending &item) {
        if (item.fd < 0)
            return;
        const bool synced = ::fdatasync(item.fd) == 0;
        const bool closed = ::close(item.fd) == 0;
        item.fd = -1;
        if (synced && closed)
            item.file->written = true;
        else
            ::unlink(item.hidden.constData());
    });
    std::set<QString> folders;
    for (Pending &item : pending) {
        if (!item.file->written)
            continue;
        if (::rename(item.hidden.constData(), QFile::encodeName(item.file->path).constData())
            != 0) {
            item.file->written = false;
            ::unlink(item.hidden.constData());
            continue;
        }
        folders.insert(QFileInfo(item.file->path).absolutePath());
    }
    for (const QString &folder : folders)
        syncFolder(folder);
}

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
