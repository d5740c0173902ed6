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

// Tries to take a stage's lock while another thread or instance removes
// the file it found (a kill's leftover of a folder with the same inode).
constexpr int exportLockAttempts = 100;

QString exportLockFolder()
{
    return KnPaths::dataFolder() + QStringLiteral("/export-locks");
}

bool exportLockWhole(int fd, short type, int command)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, command, &lock) == 0;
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
    // The umask may take away more; the user's own reopen needs both.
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
        if (exportLockWhole(fd, F_WRLCK, F_OFD_SETLK) && exportLockStillThere(fd, file))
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
    if (exportLockWhole(fd, F_WRLCK, F_OFD_SETLK) && exportLockStillThere(fd, file))
        ::unlink(file.constData());
    ::close(fd);
}

} // namespace ExportLock
