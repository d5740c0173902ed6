#include "stagedfolder.h"

#include "handleremoval.h"
#include "reportslog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Files besides the export's own that a swapped folder may hold (carried
// over as links); a folder with more, or with other folders, is not
// swapped whole.
constexpr int stagedFolderOtherFiles = 64;

const char stagedFolderMarkerHead[] = "kn-export-stage\n";

QByteArray stagedFolderNative(const QString &path)
{
    return QFile::encodeName(path);
}

bool stagedFolderSync(const QString &folder)
{
    const int fd
        = ::open(stagedFolderNative(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // One sync of the file system for all files written, rather than one
    // per file.
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

void stagedFolderSyncEntry(const QString &folder)
{
    const int fd
        = ::open(stagedFolderNative(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A fresh folder named from pattern ("...XXXXXX"), with the mode any new
// folder gets: made with all permissions for the umask to take away, as
// the umask is the process's and never changed here.
QString stagedFolderMake(const QString &pattern)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QByteArray head = stagedFolderNative(pattern.chopped(6));
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = head;
        for (int i = 0; i < 6; ++i)
            name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
        if (::mkdir(name.constData(), 0777) == 0)
            return QFile::decodeName(name);
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

bool stagedFolderIsRealDir(const QString &path)
{
    struct stat own;
    return ::lstat(stagedFolderNative(path).constData(), &own) == 0 && S_ISDIR(own.st_mode);
}

QByteArray stagedFolderMarkerText(const QString &target)
{
    return QByteArray(stagedFolderMarkerHead) + target.toUtf8() + '\n';
}

QString stagedFolderMarkerPath(const QString &folder)
{
    return folder + QLatin1Char('/') + StagedFolder::markerName();
}

bool stagedFolderWriteMarker(const QString &folder, const QString &target)
{
    QFile marker(stagedFolderMarkerPath(folder));
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray text = stagedFolderMarkerText(target);
    const bool ok = marker.write(text) == text.size();
    marker.close();
    return ok && marker.error() == QFileDevice::NoError;
}

// Removes a stage just made whose marker could not be written: empty but
// for what was written of the marker, which is reached through the stage's
// handle.
void stagedFolderDropUnmarked(const QString &stage, int hold)
{
    if (hold >= 0)
        ::unlinkat(hold, stagedFolderNative(StagedFolder::markerName()).constData(), 0);
    ::rmdir(stagedFolderNative(stage).constData());
}

// Whether folder carries the marker that this program wrote into the
// stages it made for target.
bool stagedFolderHasMarker(const QString &folder, const QString &target)
{
    const QString path = stagedFolderMarkerPath(folder);
    struct stat own;
    const QByteArray expected = stagedFolderMarkerText(target);
    if (::lstat(stagedFolderNative(path).constData(), &own) != 0 || !S_ISREG(own.st_mode)
        || own.st_size != expected.size())
        return false;
    QFile marker(path);
    return marker.open(QIODevice::ReadOnly) && marker.readAll() == expected;
}

// Removes the marker from target when it is one (left by a kill between
// the swap and its removal).
void stagedFolderDropMarker(const QString &target)
{
    if (stagedFolderHasMarker(target, target))
        ::unlink(stagedFolderNative(stagedFolderMarkerPath(target)).constData());
}

QByteArray stagedFolderReadLink(const QByteArray &path)
{
    char buffer[4096];
    const ssize_t length = ::readlink(path.constData(), buffer, sizeof buffer);
    return length < 0 ? QByteArray() : QByteArray(buffer, int(length));
}

// Whether an entry of a stage or replaced copy of target (relative to it)
// is the export's own (the index, files under "items") or the
// same file as the one at the same place in target (carried over by a
// link, or a symbolic link made again). Links are never followed.
bool stagedFolderOwnEntry(const HandleRemoval::Entry &entry, const QString &target)
{
    const struct stat &own = entry.status;
    if (S_ISDIR(own.st_mode))
        return true;
    const QByteArray there = stagedFolderNative(target) + entry.relative;
    struct stat theirs;
    const bool inTarget = ::lstat(there.constData(), &theirs) == 0;
    if (inTarget && own.st_dev == theirs.st_dev && own.st_ino == theirs.st_ino)
        return true;
    if (S_ISLNK(own.st_mode))
        return inTarget && S_ISLNK(theirs.st_mode) && entry.linkText == stagedFolderReadLink(there);
    if (!S_ISREG(own.st_mode))
        return false;
    // The index, the pages, and under the folders of "items" the pictures
    // and the layout's resources.
    const int slash = entry.relative.lastIndexOf('/');
    const QByteArray folder = entry.relative.left(slash);
    const QByteArray name = entry.relative.mid(slash + 1);
    return entry.relative == "/index.html"
        || (folder == "/items" && name.startsWith("item") && name.endsWith(".html"))
        || folder.startsWith("/items/");
}

QMutex stagedFolderActiveLock;
QSet<QString> stagedFolderActive; // the stages of this process in use

// The removals of replaced copies and left stages: one at a time on a
// thread of their own, so that neither an export nor the GUI waits for
// them. Never destroyed: at exit the removal in progress stops at its next
// entry, and what is left is found by its marker next time.
struct StagedFolderRemovals
{
    StagedFolderRemovals()
    {
        pool.setMaxThreadCount(1);
        // Made once and kept: no thread comes and goes with each removal.
        pool.setExpiryTimeout(-1);
    }
    QThreadPool pool;
    QMutex lock;
    QSet<QString> pending; // queued or being removed
    std::function<void(const QString &, int)> hook;
    std::atomic<bool> stopping { false };
};

void stagedFolderStopRemovals();

StagedFolderRemovals &stagedFolderRemovals()
{
    static StagedFolderRemovals *removals = [] {
        // Quitting waits for the entry being removed, not for the folder.
        qAddPostRoutine(stagedFolderStopRemovals);
        return new StagedFolderRemovals;
    }();
    return *removals;
}

void stagedFolderStopRemovals()
{
    StagedFolderRemovals &removals = stagedFolderRemovals();
    removals.stopping = true;
    removals.pool.waitForDone();
}

bool stagedFolderRemovalPending(const QString &folder)
{
    StagedFolderRemovals &removals = stagedFolderRemovals();
    QMutexLocker lock(&removals.lock);
    return removals.pending.contains(folder);
}

bool stagedFolderInUse(const QString &stage)
{
    {
        QMutexLocker lock(&stagedFolderActiveLock);
        if (stagedFolderActive.contains(stage)
            || stagedFolderActive.contains(stage + QLatin1String(".old")))
            return true;
    }
    return stagedFolderRemovalPending(stage)
        || stagedFolderRemovalPending(stage + QLatin1String(".old"));
}

enum class StagedFolderRemoval { Removed, Kept, Stopped };

// An export keeps its stage open with a lock on it for as long as it
// lives; the lock goes with its process however that ends, and binds
// other instances and other users alike. The descriptor, -1 when the
// stage could not be opened.
int stagedFolderHold(const QString &stage)
{
    const int fd = ::open(stagedFolderNative(stage).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct flock hold = {};
    hold.l_type = F_RDLCK;
    hold.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &hold) != 0)
        qCDebug(lcReports) << "no lock on" << stage << strerror(errno);
    return fd;
}

enum class StagedFolderHeld { No, Yes, Unknown };

// Whether a live export holds folder, asked without taking a lock.
StagedFolderHeld stagedFolderHeld(const QString &folder)
{
    const int fd = ::open(stagedFolderNative(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const bool none = errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
        return none ? StagedFolderHeld::No : StagedFolderHeld::Unknown;
    }
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const int asked = ::fcntl(fd, F_OFD_GETLK, &probe);
    ::close(fd);
    if (asked != 0)
        return StagedFolderHeld::Unknown;
    return probe.l_type == F_UNLCK ? StagedFolderHeld::No : StagedFolderHeld::Yes;
}

bool stagedFolderAlive(int pid);

// Whether folder (a stage, a folder moved aside, or the target just
// swapped in) belongs to an export still running: one of this process, one
// holding its lock, or, where locks cannot be asked about, one the record
// lists under a living process.
bool stagedFolderLive(const QString &folder, const QList<QStringList> &record)
{
    const QString stage = folder.endsWith(QLatin1String(".old")) ? folder.chopped(4) : folder;
    // A replaced copy this process is removing is no export in progress.
    {
        QMutexLocker lock(&stagedFolderActiveLock);
        if (stagedFolderActive.contains(stage))
            return true;
    }
    StagedFolderHeld held = stagedFolderHeld(folder);
    if (held == StagedFolderHeld::No && stage != folder)
        held = stagedFolderHeld(stage);
    if (held != StagedFolderHeld::Unknown)
        return held == StagedFolderHeld::Yes;
    for (const QStringList &entry : record) {
        const int pid = entry.at(0).toInt();
        if (entry.at(2) == stage && pid != ::getpid() && stagedFolderAlive(pid))
            return true;
    }
    return false;
}

// Whether another export than the one making own writes into target: a
// stage beside it or inside it, or the target itself (swapped in and not
// yet let go), is live.
bool stagedFolderOtherExport(const QString &target, const QString &own,
                             const QList<QStringList> &record)
{
    const QString parent = QFileInfo(target).absolutePath();
    const QString name = QFileInfo(target).fileName();
    QStringList folders{ target };
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System;
    for (const QString &entry :
         QDir(parent).entryList({ QLatin1Char('.') + name + QLatin1String(".export-*") }, all))
        folders << parent + QLatin1Char('/') + entry;
    for (const QString &entry : QDir(target).entryList({ QStringLiteral(".export-*") }, all))
        folders << target + QLatin1Char('/') + entry;
    for (const QString &folder : qAsConst(folders)) {
        if (own.isEmpty() || (folder != own && folder != own + QLatin1String(".old"))) {
            if (stagedFolderLive(folder, record))
                return true;
        }
    }
    return false;
}

// Removes folder when it is a stage made for target (a folder, not a link,
// with the marker; when identity is known, that folder) holding nothing but
// the export's own files, through handles (HandleRemoval): a name swapped
// meanwhile is never followed. The marker goes last: a folder that a kill
// leaves half removed is still known as the export's own.
StagedFolderRemoval stagedFolderRemoveStage(const QString &folder, const QString &target,
                                            HandleRemoval::Identity identity = {})
{
    StagedFolderRemovals &removals = stagedFolderRemovals();
    std::function<void(const QString &, int)> hook;
    {
        QMutexLocker lock(&removals.lock);
        hook = removals.hook;
    }
    HandleRemoval::Calls calls;
    calls.mayGo = [&target](const HandleRemoval::Entry &entry) {
        return stagedFolderOwnEntry(entry, target);
    };
    if (hook)
        calls.beforeEach = [&hook, &folder](int removed) { hook(folder, removed); };
    calls.stopping = [&removals] { return removals.stopping.load(); };
    const HandleRemoval::Result result = HandleRemoval::remove(
        { folder, StagedFolder::markerName(), stagedFolderMarkerText(target), identity }, calls);
    switch (result) {
    case HandleRemoval::Result::Removed:
        return StagedFolderRemoval::Removed;
    case HandleRemoval::Result::Stopped:
        return StagedFolderRemoval::Stopped;
    case HandleRemoval::Result::Refused:
        qCWarning(lcReports) << "kept" << folder
                             << "beside the export: it holds files the export did not write";
        break;
    case HandleRemoval::Result::Left:
        qCWarning(lcReports) << "left" << folder
                             << "in part: files were put into it or it was moved while it was "
                                "removed";
        break;
    case HandleRemoval::Result::Failed:
        qCWarning(lcReports) << "could not remove" << folder;
        break;
    case HandleRemoval::Result::NotMarked:
        break;
    }
    return StagedFolderRemoval::Kept;
}

void stagedFolderDropFromRecord(const QString &record, const QString &folder);

// Removes a stage or a replaced copy of target (when identity is known,
// only that folder) on the removals' thread; a removal of the same folder
// already queued or running is not repeated. With a record, the run it
// stands for leaves the record once the removal ended (or failed: it is
// tried once), not when stopped by quitting.
void stagedFolderRemoveLater(const QString &folder, const QString &target, const QString &record,
                             bool leftByKill, HandleRemoval::Identity identity = {})
{
    StagedFolderRemovals &removals = stagedFolderRemovals();
    {
        QMutexLocker lock(&removals.lock);
        if (removals.pending.contains(folder))
            return;
        removals.pending.insert(folder);
    }
    removals.pool.start([folder, target, record, leftByKill, identity] {
        StagedFolderRemovals &removals = stagedFolderRemovals();
        const StagedFolderRemoval result = removals.stopping
            ? StagedFolderRemoval::Stopped
            : stagedFolderRemoveStage(folder, target, identity);
        if (result == StagedFolderRemoval::Removed && leftByKill)
            qCWarning(lcReports) << "removed" << folder << "left by an export that did not end";
        if (result != StagedFolderRemoval::Stopped && !record.isEmpty())
            stagedFolderDropFromRecord(record, folder);
        QMutexLocker lock(&removals.lock);
        removals.pending.remove(folder);
    });
}

// Whether nothing is at path, or only an empty folder (made since the
// earlier one was moved aside: the folder question makes one to choose).
bool stagedFolderVacant(const QString &path)
{
    struct stat own;
    if (::lstat(stagedFolderNative(path).constData(), &own) != 0)
        return errno == ENOENT;
    return S_ISDIR(own.st_mode)
        && QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System
                              | QDir::NoDotAndDotDot);
}

// What killed runs left for target: the earlier folder moved aside is put
// back when the name is vacant, and the stages are removed on the removals'
// thread (each run leaving record once its stage is gone). What a live
// export (of this process, another instance or another user) uses stays;
// entries are the lines of the record.
void stagedFolderRecover(const QString &target, const QList<QStringList> &entries,
                         const QString &record)
{
    const QString parent = QFileInfo(target).absolutePath();
    const QString name = QFileInfo(target).fileName();
    if (name.isEmpty())
        return;
    // An export putting its stage in place right now.
    if (stagedFolderLive(target, entries))
        return;
    const QString beside = QLatin1Char('.') + name + QLatin1String(".export-");
    const QStringList left = QDir(parent).entryList({ beside + QLatin1Char('*') },
                                                    QDir::AllEntries | QDir::Hidden
                                                        | QDir::System,
                                                    QDir::Name);
    // Before anything is made at the name; a rename replaces an empty
    // folder there in one step.
    if (stagedFolderVacant(target)) {
        for (const QString &entry : left) {
            const QString aside = parent + QLatin1Char('/') + entry;
            if (entry.endsWith(QLatin1String(".old")) && !stagedFolderLive(aside, entries)
                && !stagedFolderRemovalPending(aside)
                && stagedFolderIsRealDir(aside) && stagedFolderHasMarker(aside, target)
                && ::rename(stagedFolderNative(aside).constData(),
                            stagedFolderNative(target).constData())
                    == 0) {
                qCWarning(lcReports) << "put the earlier export back at" << target;
                break;
            }
        }
    }
    for (const QString &entry : left) {
        const QString stage = parent + QLatin1Char('/') + entry;
        if (!stagedFolderLive(stage, entries))
            stagedFolderRemoveLater(stage, target, record, true);
    }
    if (stagedFolderIsRealDir(target)) {
        for (const QString &entry : QDir(target).entryList(
                 { QStringLiteral(".export-*") }, QDir::AllEntries | QDir::Hidden | QDir::System)) {
            const QString stage = target + QLatin1Char('/') + entry;
            if (!stagedFolderLive(stage, entries))
                stagedFolderRemoveLater(stage, target, record, true);
        }
        stagedFolderDropMarker(target);
    }
}

// The record of stages in progress: one line per stage, "pid\ttarget\tstage".
// Its lock is held only to read and write it, never while files are
// removed.
QMutex stagedFolderRecordLock;

QList<QStringList> stagedFolderReadRecord(const QString &record)
{
    QList<QStringList> entries;
    // Only a file of its own is the record, never one a link points at.
    const int fd = ::open(stagedFolderNative(record).constData(),
                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return entries;
    struct stat own;
    QFile file;
    if (::fstat(fd, &own) != 0 || !S_ISREG(own.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return entries;
    }
    // A small file; anything longer is not this program's record.
    const QByteArray text = file.read(1 << 20);
    for (const QByteArray &line : text.split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (fields.size() == 3 && fields.at(0).toInt() > 0)
            entries << fields;
    }
    return entries;
}

void stagedFolderWriteRecord(const QString &record, const QList<QStringList> &entries)
{
    const QByteArray native = stagedFolderNative(record);
    struct stat own;
    // A save follows a link at its name and writes where it points: what
    // is at the name and is no file of its own goes first (a folder stays,
    // and the record is not written).
    if (::lstat(native.constData(), &own) == 0 && !S_ISREG(own.st_mode) && !S_ISDIR(own.st_mode))
        ::unlink(native.constData());
    if (entries.isEmpty()) {
        if (::lstat(native.constData(), &own) == 0 && S_ISREG(own.st_mode))
            ::unlink(native.constData());
        return;
    }
    QDir().mkpath(QFileInfo(record).absolutePath());
    QSaveFile file(record);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcReports) << "could not write" << record;
        return;
    }
    for (const QStringList &entry : entries)
        file.write(entry.join(QLatin1Char('\t')).toUtf8() + '\n');
    if (!file.commit())
        qCWarning(lcReports) << "could not write" << record;
}

// Drops from record the run whose stage or replaced copy folder was.
void stagedFolderDropFromRecord(const QString &record, const QString &folder)
{
    QMutexLocker lock(&stagedFolderRecordLock);
    QList<QStringList> entries = stagedFolderReadRecord(record);
    const int before = entries.size();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&folder](const QStringList &entry) {
                                     return entry.at(2) == folder
                                         || entry.at(2) + QLatin1String(".old") == folder;
                                 }),
                  entries.end());
    if (entries.size() != before)
        stagedFolderWriteRecord(record, entries);
}

bool stagedFolderAlive(int pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Files under folder (relative, "/" first) that the export wrote, "index.html"
// of the top last so that the index comes once its pages are there.
void stagedFolderFiles(const QString &folder, const QString &relative, QStringList *files,
                       QStringList *folders)
{
    const QFileInfoList entries
        = QDir(folder + relative)
              .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString name = relative + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() && !entry.isSymLink()) {
            *folders << name;
            stagedFolderFiles(folder, name, files, folders);
        } else if (name == QLatin1String("/index.html")) {
            files->append(name);
        } else if (name != QLatin1Char('/') + StagedFolder::markerName()) {
            files->prepend(name);
        }
    }
}

// Whether the folder may be swapped whole: not a mount point, and nothing
// in it but "index.html", "items" and a few other plain files.
bool stagedFolderSwappable(const QString &target, const QString &parent)
{
    struct stat own;
    struct stat above;
    if (::lstat(stagedFolderNative(target).constData(), &own) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(own.st_mode) || ::stat(stagedFolderNative(parent).constData(), &above) != 0
        || own.st_dev != above.st_dev)
        return false;
    const QFileInfoList entries = QDir(target).entryInfoList(QDir::AllEntries | QDir::Hidden
                                                             | QDir::System | QDir::NoDotAndDotDot);
    int others = 0;
    for (const QFileInfo &entry : entries) {
        if (entry.fileName() == QLatin1String("items") && entry.isDir() && !entry.isSymLink())
            continue;
        if (entry.fileName() == QLatin1String("index.html"))
            continue;
        if (!entry.isFile() || entry.isSymLink() || ++others > stagedFolderOtherFiles)
            return false;
    }
    return true;
}

// The folder copy takes the owner and mode of the folder it replaces.
bool stagedFolderKeepOwner(const QByteArray &from, const QByteArray &copy)
{
    struct stat old;
    struct stat made;
    if (::lstat(from.constData(), &old) != 0 || ::lstat(copy.constData(), &made) != 0)
        return false;
    if ((old.st_uid != made.st_uid || old.st_gid != made.st_gid)
        && ::lchown(copy.constData(), old.st_uid, old.st_gid) != 0)
        return false;
    return (made.st_mode & 07777) == (old.st_mode & 07777)
        || ::chmod(copy.constData(), old.st_mode & 07777) == 0;
}

// Links into stage every entry under target/relative that the stage does
// not hold, and gives the stage's folders the owner and mode of the
// target's; false when one could not be carried over.
bool stagedFolderCarryOver(const QString &target, const QString &stage, const QString &relative,
                           const StagedFolder::Calls &calls)
{
    const QString from = target + relative;
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden
                                                           | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString name = relative + QLatin1Char('/') + entry.fileName();
        if (name == QLatin1Char('/') + StagedFolder::markerName())
            continue;
        const QByteArray source = stagedFolderNative(target + name);
        const QByteArray copy = stagedFolderNative(stage + name);
        struct stat made;
        const bool inStage = ::lstat(copy.constData(), &made) == 0;
        struct stat old;
        if (::lstat(source.constData(), &old) != 0)
            return false;
        // A folder where the new files want a file, or the other way
        // round: nothing of the earlier folder is dropped.
        if (inStage && S_ISDIR(old.st_mode) != S_ISDIR(made.st_mode))
            return false;
        if (S_ISDIR(old.st_mode)) {
            if (!inStage && ::mkdir(copy.constData(), 0700) != 0)
                return false;
            if (!stagedFolderCarryOver(target, stage, name, calls))
                return false;
        } else if (!inStage) {
            if (S_ISREG(old.st_mode)) {
                if (!calls.link(source, copy))
                    return false;
            } else if (S_ISLNK(old.st_mode)) {
                char buffer[4096];
                const ssize_t length = ::readlink(source.constData(), buffer, sizeof buffer - 1);
                if (length < 0)
                    return false;
                buffer[length] = 0;
                if (::symlink(buffer, copy.constData()) != 0)
                    return false;
            } else {
                return false;
            }
        }
    }
    return stagedFolderKeepOwner(stagedFolderNative(from), stagedFolderNative(stage + relative));
}

} // namespace

StagedFolder::StagedFolder(const QString &target, const QString &record)
    : m_target(QDir::cleanPath(QDir(target).absolutePath())), m_record(record)
{
    calls.exchange = [](const QByteArray &from, const QByteArray &to) {
        return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE)
            == 0;
    };
    calls.link = [](const QByteArray &from, const QByteArray &to) {
        return ::link(from.constData(), to.constData()) == 0;
    };
}

StagedFolder::~StagedFolder()
{
    if (!m_committed)
        abandon();
    if (m_hold >= 0)
        ::close(m_hold);
}

QString StagedFolder::markerName()
{
    return QStringLiteral(".kn-export-stage");
}

bool StagedFolder::begin()
{
    m_inUse = false;
    const QFileInfo info(m_target);
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        m_target = info.canonicalFilePath();
    const QString parent = QFileInfo(m_target).absolutePath();
    const QString name = QFileInfo(m_target).fileName();
    if (!QDir().mkpath(parent))
        return false;
    if (!m_record.isEmpty())
        removeLeftStages(m_record);
    const auto recorded = [this] {
        return m_record.isEmpty() ? QList<QStringList>() : stagedFolderReadRecord(m_record);
    };
    // Another instance (or user) exporting into the folder: its stage and
    // its earlier folder stay as they are.
    if (stagedFolderOtherExport(m_target, QString(), recorded())) {
        qCWarning(lcReports) << "another export is writing into" << m_target;
        m_inUse = true;
        return false;
    }
    stagedFolderRecover(m_target, recorded(), m_record);

    m_whole = !name.isEmpty() && ::access(stagedFolderNative(parent).constData(), W_OK) == 0
        && stagedFolderSwappable(m_target, parent);
    if (m_whole) {
        const QString beside = QLatin1Char('.') + name + QLatin1String(".export-XXXXXX");
        m_stage = stagedFolderMake(parent + QLatin1Char('/') + beside);
        // Held before it is marked: no other export takes it for one left.
        if (!m_stage.isEmpty())
            m_hold = stagedFolderHold(m_stage);
        if (!m_stage.isEmpty() && !stagedFolderWriteMarker(m_stage, m_target)) {
            stagedFolderDropUnmarked(m_stage, m_hold);
            m_stage.clear();
        }
    }
    if (m_stage.isEmpty()) {
        m_whole = false;
        if (m_hold >= 0)
            ::close(m_hold);
        m_hold = -1;
        if (!QDir().mkpath(m_target))
            return false;
        m_stage = stagedFolderMake(m_target + QLatin1String("/.export-XXXXXX"));
        if (m_stage.isEmpty())
            return false;
        m_hold = stagedFolderHold(m_stage);
        if (!stagedFolderWriteMarker(m_stage, m_target)) {
            stagedFolderDropUnmarked(m_stage, m_hold);
            m_stage.clear();
            return false;
        }
    }
    // Two exports begun at the same moment each see the other's stage:
    // both give way rather than both write.
    if (stagedFolderOtherExport(m_target, m_stage, recorded())) {
        qCWarning(lcReports) << "another export is writing into" << m_target;
        stagedFolderRemoveStage(m_stage, m_target);
        m_stage.clear();
        ::close(m_hold);
        m_hold = -1;
        m_inUse = true;
        return false;
    }
    {
        QMutexLocker lock(&stagedFolderActiveLock);
        stagedFolderActive.insert(m_stage);
    }
    if (!m_record.isEmpty()) {
        QMutexLocker lock(&stagedFolderRecordLock);
        QList<QStringList> entries = stagedFolderReadRecord(m_record);
        entries << QStringList{ QString::number(::getpid()), m_target, m_stage };
        stagedFolderWriteRecord(m_record, entries);
    }
    return true;
}

void StagedFolder::forget(bool fromRecord)
{
    {
        QMutexLocker lock(&stagedFolderActiveLock);
        stagedFolderActive.remove(m_stage);
    }
    if (!m_record.isEmpty() && fromRecord)
        stagedFolderDropFromRecord(m_record, m_stage);
}

void StagedFolder::removeLeftStages(const QString &record)
{
    QList<QStringList> left;
    QList<QStringList> all;
    {
        QMutexLocker lock(&stagedFolderRecordLock);
        all = stagedFolderReadRecord(record);
        for (const QStringList &entry : qAsConst(all)) {
            const int pid = entry.at(0).toInt();
            const QString &stage = entry.at(2);
            if (!(pid == ::getpid() ? stagedFolderInUse(stage) : stagedFolderAlive(pid)))
                left << entry;
        }
    }
    if (left.isEmpty())
        return;
    // The earlier folders are put back here; the stages are removed on the
    // removals' thread, which drops each run from the record when done.
    for (const QStringList &entry : qAsConst(left))
        stagedFolderRecover(entry.at(1), all, record);
    QMutexLocker lock(&stagedFolderRecordLock);
    const QList<QStringList> entries = stagedFolderReadRecord(record);
    QList<QStringList> kept;
    for (const QStringList &entry : entries) {
        // Once tried, a stage still there (it holds files of the user's)
        // is left to the exports into its target.
        if (!left.contains(entry) || stagedFolderInUse(entry.at(2)))
            kept << entry;
    }
    if (kept != entries)
        stagedFolderWriteRecord(record, kept);
}

bool StagedFolder::commit()
{
    if (m_stage.isEmpty() || m_committed)
        return false;
    bool ok;
    if (m_whole) {
        ok = commitWhole();
    } else {
        ok = placeEachFile();
    }
    if (!ok && !stopped())
        qCWarning(lcReports) << "the export could not be put in place";
    return ok;
}

bool StagedFolder::commitWhole()
{
    const QByteArray stage = stagedFolderNative(m_stage);
    const QByteArray target = stagedFolderNative(m_target);
    struct stat own;
    const bool existed = ::lstat(target.constData(), &own) == 0;
    // Without hard links, or where the folders' owner cannot be kept, the
    // new files take their places one by one.
    if (existed && !stagedFolderCarryOver(m_target, m_stage, QString(), calls)) {
        qCDebug(lcReports) << "placing each file of the export:" << strerror(errno);
        return placeEachFile();
    }
    step(Step::CarriedOver);
    if (stopped() || !stagedFolderSync(m_stage) || stopped())
        return false;
    step(Step::Synced);
    // The earlier folder, wherever a kill leaves it, is known as this
    // program's by the marker.
    if (existed && !stagedFolderWriteMarker(m_target, m_target))
        return placeEachFile();
    const auto unmark = [this] { stagedFolderDropMarker(m_target); };
    QString old;
    if (!existed) {
        if (::rename(stage.constData(), target.constData()) != 0)
            return false;
    } else if (calls.exchange(stage, target)) {
        old = m_stage;
    } else {
        // A file system without an exchange: the earlier folder moved
        // aside first, for a moment no folder at the name; the next run
        // puts it back when a kill comes in between.
        old = m_stage + QLatin1String(".old");
        const QByteArray aside = stagedFolderNative(old);
        {
            QMutexLocker lock(&stagedFolderActiveLock);
            stagedFolderActive.insert(old);
        }
        if (::rename(target.constData(), aside.constData()) != 0) {
            unmark();
            return false;
        }
        step(Step::MovedAside);
        if (::rename(stage.constData(), target.constData()) != 0) {
            ::rename(aside.constData(), target.constData());
            unmark();
            return false;
        }
    }
    m_committed = true;
    // The stage's own marker, now in the target.
    unmark();
    stagedFolderSyncEntry(QFileInfo(m_target).absolutePath());
    step(Step::Swapped);
    // The export ends here; the replaced copy goes on the removals'
    // thread. The run stays in the record until the copy is gone, so that
    // after a kill meanwhile the next start or export finishes it.
    if (!old.isEmpty())
        stagedFolderRemoveLater(old, m_target, m_record, false, HandleRemoval::Identity::of(own));
    {
        QMutexLocker lock(&stagedFolderActiveLock);
        stagedFolderActive.remove(m_stage + QLatin1String(".old"));
    }
    forget(old.isEmpty());
    step(Step::Done);
    return true;
}

bool StagedFolder::placeEachFile()
{
    QStringList files;
    QStringList folders;
    stagedFolderFiles(m_stage, QString(), &files, &folders);
    // Nothing moves when one file could not take its place.
    for (const QString &file : qAsConst(files)) {
        if (QFileInfo(m_target + file).isDir())
            return false;
    }
    for (const QString &folder : qAsConst(folders)) {
        const QFileInfo there(m_target + folder);
        if (there.exists() && !there.isDir())
            return false;
    }
    step(Step::CarriedOver);
    if (stopped() || !stagedFolderSync(m_stage) || stopped())
        return false;
    step(Step::Synced);
    for (const QString &folder : qAsConst(folders)) {
        if (!QDir().mkpath(m_target + folder))
            return false;
    }
    for (const QString &file : qAsConst(files)) {
        const QByteArray from = stagedFolderNative(m_stage + file);
        const QByteArray to = stagedFolderNative(m_target + file);
        struct stat made;
        struct stat there;
        // A file carried over before the links were refused is the
        // target's own.
        if (::lstat(to.constData(), &there) == 0 && ::lstat(from.constData(), &made) == 0
            && made.st_dev == there.st_dev && made.st_ino == there.st_ino)
            continue;
        if (::rename(from.constData(), to.constData()) != 0)
            return false;
    }
    m_committed = true;
    stagedFolderSync(m_target);
    step(Step::Swapped);
    stagedFolderRemoveStage(m_stage, m_target);
    forget();
    step(Step::Done);
    return true;
}

void StagedFolder::abandon()
{
    if (!m_stage.isEmpty() && !m_committed) {
        step(Step::Discarding);
        stagedFolderRemoveStage(m_stage, m_target);
        forget();
    }
    m_stage.clear();
}

void StagedFolder::waitForRemovals()
{
    stagedFolderRemovals().pool.waitForDone();
}

void StagedFolder::setRemovalHook(std::function<void(const QString &, int)> hook)
{
    StagedFolderRemovals &removals = stagedFolderRemovals();
    QMutexLocker lock(&removals.lock);
    removals.hook = std::move(hook);
}
