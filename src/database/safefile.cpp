#include "safefile.h"
#include "databaselog.h"
#include "parallelwork.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

SafeFile::DiskCalls systemCalls;
std::atomic<SafeFile::DiskCalls *> installedCalls { &systemCalls };

SafeFile::DiskCalls &disk()
{
    return *installedCalls.load(std::memory_order_acquire);
}

const char kNewPurpose[] = "new-";

// The file system does not offer the call or its flag.
bool unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// The rename that never replaces, where the file system lacks it: a link
// fails when anything lies at to, and it leaves from whole.
bool linkInstead(const QByteArray &from, const QByteArray &to)
{
    if (disk().link(from.constData(), to.constData()) != 0)
        return false;
    // The file is whole under its name; a second name left by a failed
    // removal only takes room.
    if (::unlink(from.constData()) != 0)
        qCWarning(lcDatabase) << "cannot remove" << from << "errno" << errno;
    return true;
}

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
    const QString purpose = QLatin1String(kNewPurpose) + QString::number(::getpid());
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
        const bool synced = disk().fdatasync(item.fd) == 0;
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
        // A file that lies at the path meanwhile (another instance's, or
        // the user's) is kept; the new one is not counted.
        if (!renameWithoutReplacing(item.hidden, QFile::encodeName(item.file->path))) {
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
    disk().fsync(fd);
    ::close(fd);
}

void syncFileSystemOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    disk().syncfs(fd);
    ::close(fd);
}

bool move(const QString &from, const QString &to)
{
    const QFileInfo target(to);
    const QByteArray fromName = QFile::encodeName(from);
    const QByteArray toName = QFile::encodeName(to);
    bool moved = disk().renameNoReplace(fromName.constData(), toName.constData()) == 0;
    if (!moved && unsupported(errno)) {
        // A folder cannot be linked, nor a file where the file system has
        // no links: a look first, as the swaps that move things need them
        // to work there. rename(2) never puts a folder over a file or over
        // a folder that holds anything.
        struct stat source;
        struct stat existing;
        const bool folder = ::lstat(fromName.constData(), &source) == 0 && S_ISDIR(source.st_mode);
        moved = !folder && linkInstead(fromName, toName);
        if (!moved && (folder || errno != EEXIST))
            moved = ::lstat(toName.constData(), &existing) != 0 && errno == ENOENT
                && disk().rename(fromName.constData(), toName.constData()) == 0;
    }
    if (!moved)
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
    if (disk().link(from.constData(), to.constData()) == 0)
        return true;
    qCDebug(lcDatabase) << "no hard link for" << secondName << "errno" << errno << "; copying";
    // QFile::copy builds the copy under a temporary name and renames it, so
    // secondName never holds half a file either.
    return QFile::copy(path, secondName);
}

bool replace(const QString &from, const QString &to)
{
    // QFile::rename refuses an existing target; rename(2) replaces it atomically.
    if (disk().rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    syncFolder(QFileInfo(to).absolutePath());
    return true;
}

bool renameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    if (disk().renameNoReplace(from.constData(), to.constData()) == 0)
        return true;
    if (!unsupported(errno))
        return false;
    if (linkInstead(from, to))
        return true;
    // Refused rather than renamed over what may lie there.
    const int error = errno;
    static std::atomic<bool> told { false };
    if (error != EEXIST && !told.exchange(true))
        qCWarning(lcDatabase) << "files are not put at" << to
                              << "and the like: the file system can neither rename without"
                              << "replacing nor link, errno" << error;
    errno = error;
    return false;
}

QString siblingWorkPath(const QString &path, const QString &purpose)
{
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.')
        + purpose;
}

pid_t newFileLeftBy(const char *name, QByteArray *target)
{
    // "." + target + ".new-" + a process id written as QString::number
    // does: digits without a leading zero.
    const size_t length = std::strlen(name);
    const char *purpose = nullptr;
    for (const char *found = std::strstr(name, ".new-"); found;
         found = std::strstr(found + 1, ".new-"))
        purpose = found;
    if (name[0] != '.' || !purpose || purpose == name + 1)
        return 0;
    const char *digits = purpose + 1 + std::strlen(kNewPurpose);
    const size_t count = size_t(name + length - digits);
    if (count == 0 || count > 10 || digits[0] == '0')
        return 0;
    qint64 pid = 0;
    for (size_t i = 0; i < count; ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return 0;
        pid = pid * 10 + (digits[i] - '0');
    }
    if (pid > std::numeric_limits<pid_t>::max())
        return 0;
    if (target)
        *target = QByteArray(name + 1, int(purpose - name - 1));
    return pid_t(pid);
}

bool processRuns(pid_t pid)
{
    // Never 0 or below: kill would then speak of process groups.
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

DiskCalls::~DiskCalls() = default;

int DiskCalls::fdatasync(int fd)
{
    return ::fdatasync(fd);
}

int DiskCalls::fsync(int fd)
{
    return ::fsync(fd);
}

int DiskCalls::syncfs(int fd)
{
    return ::syncfs(fd);
}

int DiskCalls::renameNoReplace(const char *from, const char *to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int DiskCalls::rename(const char *from, const char *to)
{
    return ::rename(from, to);
}

int DiskCalls::link(const char *from, const char *to)
{
    return ::link(from, to);
}

DiskCalls *setDiskCalls(DiskCalls *calls)
{
    DiskCalls *previous = installedCalls.exchange(calls ? calls : &systemCalls);
    return previous == &systemCalls ? nullptr : previous;
}

} // namespace SafeFile
