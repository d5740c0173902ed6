#include "exportlock.h"

#include "knpaths.h"
#include "reportslog.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How often hold() tries again while another export lets go of the file it
// found, or removes it (a kill's leftover for a folder of the same inode).
constexpr int exportLockAttempts = 100;
// How often the folder, or a lock file, is looked at again when what was
// found at its name changed meanwhile (or was set aside).
constexpr int exportLockLooks = 8;

QString exportLockFolder()
{
    return KnPaths::dataFolder() + QStringLiteral("/export-locks");
}

// What stands at a name that is no lock folder or no lock, for the log;
// forFolder: at the folder's name.
QString exportLockWhat(const struct stat &found, bool forFolder)
{
    QString what = S_ISLNK(found.st_mode) ? QStringLiteral("a link")
        : S_ISDIR(found.st_mode)          ? QStringLiteral("a folder")
        : S_ISREG(found.st_mode)          ? QStringLiteral("a file")
        : S_ISFIFO(found.st_mode)         ? QStringLiteral("a FIFO")
        : S_ISSOCK(found.st_mode)         ? QStringLiteral("a socket")
                                          : QStringLiteral("a device");
    if (found.st_uid != ::geteuid())
        what += QStringLiteral(" of another user's");
    else if (forFolder && S_ISDIR(found.st_mode))
        what += QStringLiteral(" of mode %1").arg(found.st_mode & 0777, 3, 8, QLatin1Char('0'));
    return what;
}

// A name beside path that nothing holds yet, most likely.
QByteArray exportLockFreshName(const QByteArray &folder, const QByteArray &name)
{
    return folder + "/set-aside-" + name + '-'
        + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

// Moves what is at path (found as found; forFolder: the locks' folder) to
// a fresh name in the same folder, never following a link at either name,
// and says so in the log: it is neither used nor removed. False (errno
// set) when it stays.
bool exportLockSetAside(const QByteArray &path, const struct stat &found, bool forFolder)
{
    const int slash = path.lastIndexOf('/');
    for (int look = 0; look < exportLockLooks; ++look) {
        const QByteArray aside = exportLockFreshName(path.left(slash), path.mid(slash + 1));
        int moved = ::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, aside.constData(),
                                RENAME_NOREPLACE);
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS))
            moved = ::rename(path.constData(), aside.constData());
        if (moved == 0) {
            qCWarning(lcReports).noquote()
                << "set aside" << exportLockWhat(found, forFolder) << "found at"
                << QFile::decodeName(path) << "as" << QFile::decodeName(aside);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Makes the folder at path with mode 0700 whatever the umask takes away;
// the mode is set through a handle, so a link put at the name meanwhile is
// not followed. False (errno set) when nothing was made.
bool exportLockMakeFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0700) != 0)
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat made;
        if (::fstat(fd, &made) == 0 && made.st_uid == ::geteuid() && (made.st_mode & 0777) != 0700)
            ::fchmod(fd, 0700);
        ::close(fd);
    }
    return true;
}

bool exportLockFolderSound(const struct stat &found)
{
    return S_ISDIR(found.st_mode) && found.st_uid == ::geteuid() && (found.st_mode & 0777) == 0700;
}

// Puts a fresh folder in the place of what was found at locks, in one
// step where the file system can exchange two names: at every instant the
// name holds the old one or the fresh one, so nobody can put anything of
// theirs there in between. False (errno set) when it could not be done.
bool exportLockRemakeFolder(const QByteArray &locks, const struct stat &found)
{
    const int slash = locks.lastIndexOf('/');
    QByteArray fresh;
    for (int look = 0; look < exportLockLooks && fresh.isEmpty(); ++look) {
        const QByteArray name = exportLockFreshName(locks.left(slash), locks.mid(slash + 1));
        if (exportLockMakeFolder(name))
            fresh = name;
        else if (errno != EEXIST)
            return false;
    }
    if (fresh.isEmpty())
        return false;
    if (::renameat2(AT_FDCWD, fresh.constData(), AT_FDCWD, locks.constData(), RENAME_EXCHANGE)
        == 0) {
        // Another run of the user's made the folder afresh since it was
        // looked at: its folder goes back, locks and all.
        struct stat out;
        if (::lstat(fresh.constData(), &out) == 0
            && (out.st_dev != found.st_dev || out.st_ino != found.st_ino)) {
            if (::renameat2(AT_FDCWD, fresh.constData(), AT_FDCWD, locks.constData(),
                            RENAME_EXCHANGE)
                == 0)
                ::rmdir(fresh.constData());
            return true;
        }
        qCWarning(lcReports).noquote()
            << "set aside" << exportLockWhat(found, true) << "found at" << QFile::decodeName(locks)
            << "as" << QFile::decodeName(fresh);
        return true;
    }
    // Without the exchange the old one goes aside first; a rename onto the
    // name fails when anything but an empty folder took it meanwhile.
    const bool placed = (errno == EINVAL || errno == ENOSYS)
        && exportLockSetAside(locks, found, true)
        && ::rename(fresh.constData(), locks.constData()) == 0;
    const int error = errno;
    if (!placed)
        ::rmdir(fresh.constData());
    errno = error;
    return placed;
}

enum class LockFolder { Sound, Remade, Missing, Failed };

// Whether the folder of the locks is the user's own, of mode 0700 and no
// link: a folder another user may write into, or a link to one, would let
// that user hold the locks or put anything at their names. What else is
// found there is set aside and the folder made afresh (Remade); a missing
// one is made only when make is set.
LockFolder exportLockFolderState(bool make)
{
    if (!KnPaths::makePrivatePath(KnPaths::dataFolder()))
        return LockFolder::Failed;
    const QByteArray locks = QFile::encodeName(exportLockFolder());
    bool remade = false;
    for (int look = 0; look < exportLockLooks; ++look) {
        struct stat found;
        if (::lstat(locks.constData(), &found) == 0) {
            if (exportLockFolderSound(found))
                return remade ? LockFolder::Remade : LockFolder::Sound;
            if (!exportLockRemakeFolder(locks, found))
                break;
            remade = true;
        } else if (errno != ENOENT) {
            break;
        } else if (!make) {
            return LockFolder::Missing;
        } else if (!exportLockMakeFolder(locks) && errno != EEXIST) {
            break;
        }
    }
    qCDebug(lcReports) << "no folder for the export locks" << strerror(errno);
    return LockFolder::Failed;
}

// A descriptor of the lock file at path opened with flags: a regular file
// of the user's own, opened without following a link and without waiting
// (for a writer of a FIFO, say). Anything else at the name is set aside,
// never waited on. -1 (errno set) when there is none.
int exportLockOpen(const QByteArray &path, int flags)
{
    flags |= O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    for (int look = 0; look < exportLockLooks; ++look) {
        const int fd = ::open(path.constData(), flags, 0600);
        struct stat found;
        if (fd >= 0) {
            const bool known = ::fstat(fd, &found) == 0;
            if (known && S_ISREG(found.st_mode) && found.st_uid == ::geteuid())
                return fd;
            const int error = errno;
            ::close(fd);
            errno = error;
            if (!known)
                return -1;
        } else if (errno == ENOENT || ::lstat(path.constData(), &found) != 0) {
            return -1;
        } else if (S_ISREG(found.st_mode) && found.st_uid == ::geteuid()) {
            // A lock file of the user's own that cannot be opened just now.
            return -1;
        }
        if (!exportLockSetAside(path, found, false))
            return -1;
    }
    errno = EAGAIN;
    return -1;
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
    const LockFolder state = exportLockFolderState(true);
    return state == LockFolder::Sound || state == LockFolder::Remade ? exportLockFolder()
                                                                     : QString();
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
    const int fd = exportLockOpen(file, O_RDWR | O_CREAT);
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
    // Without the folder no lock could have been taken, and one made
    // afresh holds none that was: the record tells instead.
    if (exportLockFolderState(false) != LockFolder::Sound)
        return Held::Unknown;
    const int fd = exportLockOpen(file, O_RDONLY);
    if (fd < 0)
        return errno == ENOENT ? Held::None : Held::Unknown;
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
    const int fd = exportLockOpen(file, O_RDWR);
    if (fd < 0)
        return;
    // Taken, it is no live export's; removed while taken, as release() does.
    if (exportLockTake(fd) && exportLockStillThere(fd, file))
        ::unlink(file.constData());
    ::close(fd);
}

} // namespace ExportLock
