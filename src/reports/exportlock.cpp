#include "exportlock.h"

#include "knpaths.h"
#include "reportslog.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How often hold() tries again while another export lets go of the file it
// found, or removes it (a kill's leftover for a folder of the same inode).
constexpr int exportLockAttempts = 100;

QString exportLockFolder()
{
    return KnPaths::dataFolder() + QStringLiteral("/export-locks");
}

// Takes the lock on the whole file, without waiting (a lock of the open
// file description: it binds other threads of this process too).
bool exportLockTake(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether the file held by fd is still the one at path: one removed
// between its open and its lock is no lock any more.
bool exportLockStillThere(int fd, const QByteArray &path)
{
    struct stat held;
    struct stat there;
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &there) == 0
        && held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

} // namespace

namespace ExportLock {

QString folder()
{
    const QString locks = exportLockFolder();
    return KnPaths::makePrivatePath(locks) ? locks : QString();
}

QString path(Kind kind, const HandleRemoval::Identity &of)
{
    const QString name = kind == Kind::Parent ? QStringLiteral("parent") : QStringLiteral("stage");
    return exportLockFolder()
        + QStringLiteral("/%1-%2-%3").arg(name).arg(quint64(of.device)).arg(quint64(of.inode));
}

int open(Kind kind, const HandleRemoval::Identity &of)
{
    if (folder().isEmpty())
        return -1;
    const QByteArray file = QFile::encodeName(path(kind, of));
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // With less (a umask that takes more away) the user's own next open,
    // for reading and writing, would be refused.
    struct stat own;
    if (::fstat(fd, &own) == 0 && (own.st_mode & 07777) != 0600)
        ::fchmod(fd, 0600);
    return fd;
}

int hold(const HandleRemoval::Identity &stage)
{
    const QByteArray file = QFile::encodeName(path(Kind::Stage, stage));
    for (int attempt = 0; attempt < exportLockAttempts; ++attempt) {
        const int fd = open(Kind::Stage, stage);
        if (fd < 0)
            break;
        if (exportLockTake(fd) && exportLockStillThere(fd, file))
            return fd;
        const bool busy = errno == EAGAIN || errno == EACCES;
        ::close(fd);
        if (busy)
            ::usleep(1000);
    }
    qCDebug(lcReports) << "no lock on the stage" << strerror(errno);
    return -1;
}

void release(int fd, const HandleRemoval::Identity &stage)
{
    if (fd < 0)
        return;
    // Removed while held: whoever opened it meanwhile finds it gone once
    // it has the lock, and makes it again.
    const QByteArray file = QFile::encodeName(path(Kind::Stage, stage));
    if (exportLockStillThere(fd, file))
        ::unlink(file.constData());
    ::close(fd);
}

Held held(const HandleRemoval::Identity &stage)
{
    const QByteArray file = QFile::encodeName(path(Kind::Stage, stage));
    const int fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Without the folder no lock could have been taken: the record
        // tells instead.
        const bool none = errno == ENOENT && QFileInfo(exportLockFolder()).isDir();
        return none ? Held::None : Held::Unknown;
    }
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const int asked = ::fcntl(fd, F_OFD_GETLK, &probe);
    ::close(fd);
    if (asked != 0)
        return Held::Unknown;
    return probe.l_type == F_UNLCK ? Held::Left : Held::Yes;
}

void reap(const HandleRemoval::Identity &stage)
{
    const QByteArray file = QFile::encodeName(path(Kind::Stage, stage));
    const int fd = ::open(file.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // Taken, it is no live export's; removed while taken, as release() does.
    if (exportLockTake(fd) && exportLockStillThere(fd, file))
        ::unlink(file.constData());
    ::close(fd);
}

} // namespace ExportLock
