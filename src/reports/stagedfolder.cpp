#include "stagedfolder.h"

#include "exportlock.h"
#include "handleremoval.h"
#include "reportslog.h"
#include "stagerecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Files besides the export's own that a swapped folder may hold (carried
// over as links); a folder with more, or with other folders, is not
// swapped whole.
constexpr int stagedFolderOtherFiles = 64;

const char stagedFolderMarkerHead[] = "kn-export-stage\n";

// How long an export waits for the lock on the parent folder that another
// export holds while it looks at the folders and makes its stage, or while
// it swaps: moments. One held longer is taken for a folder in use.
constexpr int stagedFolderClaimWaitMs = 5000;

// Deeper than any export: each level holds two descriptors while the
// levels under it are carried over.
constexpr int stagedFolderDepth = 128;

constexpr int stagedFolderFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

QByteArray stagedFolderNative(const QString &path)
{
    return QFile::encodeName(path);
}

// A descriptor, closed with its scope.
class StagedFolderHandle
{
public:
    explicit StagedFolderHandle(int fd)
        : m_fd(fd)
    {
    }
    ~StagedFolderHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    StagedFolderHandle(const StagedFolderHandle &) = delete;
    StagedFolderHandle &operator=(const StagedFolderHandle &) = delete;
    int fd() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// The lock of a parent folder (a flock on the user's lock file of the
// folder, ExportLock: it binds every other open of the file, in this
// process and other instances alike, and goes with the process however it
// ends) held while an export looks for other exports into a folder in it
// and makes and locks its stage, or swaps its stage in: a look never falls
// between another export's look and its stage's lock, nor into a swap.
// Where no lock file can be had nothing is held.
class StagedFolderClaim
{
public:
    StagedFolderClaim(const QString &parent, const std::function<void()> &waiting)
    {
        struct stat folder;
        if (::stat(stagedFolderNative(parent).constData(), &folder) == 0)
            m_fd = ExportLock::open(ExportLock::Kind::Parent, HandleRemoval::Identity::of(folder));
        if (m_fd < 0) {
            qCDebug(lcReports) << "no lock for" << parent << strerror(errno);
            return;
        }
        QElapsedTimer waited;
        for (;;) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
                return;
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK) {
                qCDebug(lcReports) << "no lock on" << parent << strerror(errno);
                return;
            }
            if (!waited.isValid()) {
                if (waiting)
                    waiting();
                waited.start();
            }
            if (waited.hasExpired(stagedFolderClaimWaitMs)) {
                m_busy = true;
                return;
            }
            ::usleep(2000);
        }
    }
    ~StagedFolderClaim()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    StagedFolderClaim(const StagedFolderClaim &) = delete;
    StagedFolderClaim &operator=(const StagedFolderClaim &) = delete;
    // Another export held the lock for longer than an export's look.
    bool busy() const { return m_busy; }

private:
    int m_fd = -1;
    bool m_busy = false;
};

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

// An export keeps its stage open, and holds the stage's lock (the user's
// lock file of the folder, ExportLock) for as long as it lives; the lock
// goes with its process however that ends. The stage's descriptor, -1 when
// it could not be opened; *lock the lock's, -1 when it could not be taken.
int stagedFolderHold(const QString &stage, int *lock, HandleRemoval::Identity *identity)
{
    *lock = -1;
    const int fd = ::open(stagedFolderNative(stage).constData(), stagedFolderFolderFlags);
    struct stat own;
    if (fd < 0 || ::fstat(fd, &own) != 0)
        return fd;
    *identity = HandleRemoval::Identity::of(own);
    *lock = ExportLock::hold(*identity);
    return fd;
}

enum class StagedFolderHeld { No, Yes, Unknown };

// Whether a live export of the user's holds folder, asked without taking
// its lock. What other users hold on the folder itself does not count.
StagedFolderHeld stagedFolderHeld(const QString &folder)
{
    struct stat own;
    if (::lstat(stagedFolderNative(folder).constData(), &own) != 0) {
        const bool none = errno == ENOENT || errno == ENOTDIR;
        return none ? StagedFolderHeld::No : StagedFolderHeld::Unknown;
    }
    if (!S_ISDIR(own.st_mode))
        return StagedFolderHeld::No;
    switch (ExportLock::held(HandleRemoval::Identity::of(own))) {
    case ExportLock::Held::Yes:
        return StagedFolderHeld::Yes;
    case ExportLock::Held::Unknown:
        return StagedFolderHeld::Unknown;
    case ExportLock::Held::None:
    case ExportLock::Held::Left:
        break;
    }
    return StagedFolderHeld::No;
}

// Whether folder may be taken for one that an export of the user's left:
// the user's own, or one whose lock the user left (a stage given the
// target's owner). Another user's export may be writing into theirs.
bool stagedFolderOurs(const QString &folder)
{
    struct stat own;
    if (::lstat(stagedFolderNative(folder).constData(), &own) != 0)
        return false;
    return own.st_uid == ::geteuid()
        || ExportLock::held(HandleRemoval::Identity::of(own)) == ExportLock::Held::Left;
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
        HandleRemoval::Identity removed = identity;
        struct stat own;
        if (!removed.known() && ::lstat(stagedFolderNative(folder).constData(), &own) == 0)
            removed = HandleRemoval::Identity::of(own);
        const StagedFolderRemoval result = removals.stopping
            ? StagedFolderRemoval::Stopped
            : stagedFolderRemoveStage(folder, target, identity);
        // The lock a kill left with the folder goes with it.
        if (result == StagedFolderRemoval::Removed && removed.known())
            ExportLock::reap(removed);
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
    const StagedFolderHandle folder(
        ::open(stagedFolderNative(path).constData(), stagedFolderFolderFlags));
    std::vector<QByteArray> names;
    return S_ISDIR(own.st_mode) && folder.valid() && HandleRemoval::readNames(folder.fd(), &names)
        && names.empty();
}

// What killed runs left for target: the earlier folder moved aside is put
// back when the name is vacant, and the stages are removed on the removals'
// thread (each run leaving record once its stage is gone). What a live
// export of the user's (of this process or another instance) uses stays,
// and so do another user's folders; entries are the lines of the record.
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
    // The lock of a stage swapped in by an export killed before it ended.
    struct stat own;
    if (::lstat(stagedFolderNative(target).constData(), &own) == 0 && S_ISDIR(own.st_mode))
        ExportLock::reap(HandleRemoval::Identity::of(own));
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
        if (!stagedFolderLive(stage, entries) && stagedFolderOurs(stage))
            stagedFolderRemoveLater(stage, target, record, true);
    }
    if (stagedFolderIsRealDir(target)) {
        for (const QString &entry : QDir(target).entryList(
                 { QStringLiteral(".export-*") }, QDir::AllEntries | QDir::Hidden | QDir::System)) {
            const QString stage = target + QLatin1Char('/') + entry;
            if (!stagedFolderLive(stage, entries) && stagedFolderOurs(stage))
                stagedFolderRemoveLater(stage, target, record, true);
        }
        stagedFolderDropMarker(target);
    }
}

// Drops from record the run whose stage or replaced copy folder was.
void stagedFolderDropFromRecord(const QString &record, const QString &folder)
{
    QMutexLocker lock(&StageRecord::lock());
    QList<QStringList> entries = StageRecord::read(record);
    const int before = entries.size();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&folder](const QStringList &entry) {
                                     return entry.at(2) == folder
                                         || entry.at(2) + QLatin1String(".old") == folder;
                                 }),
                  entries.end());
    if (entries.size() != before)
        StageRecord::write(record, entries);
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
// in it but "index.html", "items" and a few other plain files (counted by
// the names as the file system has them).
bool stagedFolderSwappable(const QString &target, const QString &parent)
{
    struct stat own;
    struct stat above;
    if (::lstat(stagedFolderNative(target).constData(), &own) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(own.st_mode) || ::stat(stagedFolderNative(parent).constData(), &above) != 0
        || own.st_dev != above.st_dev)
        return false;
    const StagedFolderHandle folder(
        ::open(stagedFolderNative(target).constData(), stagedFolderFolderFlags));
    std::vector<QByteArray> names;
    if (!folder.valid() || !HandleRemoval::readNames(folder.fd(), &names))
        return false;
    int others = 0;
    for (const QByteArray &name : names) {
        struct stat entry;
        if (::fstatat(folder.fd(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        if ((name == "items" && S_ISDIR(entry.st_mode)) || name == "index.html")
            continue;
        if (!S_ISREG(entry.st_mode) || ++others > stagedFolderOtherFiles)
            return false;
    }
    return true;
}

// The folder held by copy takes the owner and mode of the one held by from.
bool stagedFolderKeepOwner(int from, int copy)
{
    struct stat old;
    struct stat made;
    if (::fstat(from, &old) != 0 || ::fstat(copy, &made) != 0)
        return false;
    if ((old.st_uid != made.st_uid || old.st_gid != made.st_gid)
        && ::fchown(copy, old.st_uid, old.st_gid) != 0)
        return false;
    return (made.st_mode & 07777) == (old.st_mode & 07777)
        || ::fchmod(copy, old.st_mode & 07777) == 0;
}

// Links into the stage held by stage every entry of the target folder held
// by target that the stage does not hold, name by name as the file system
// has them, each reached through its folder's handle, and gives the stage's
// folders the owner and mode of the target's; false when one could not be
// carried over. At the top (depth 0) the marker stays behind.
bool stagedFolderCarryOver(int target, int stage, const StagedFolder::Calls &calls, int depth)
{
    std::vector<QByteArray> names;
    if (depth > stagedFolderDepth || !HandleRemoval::readNames(target, &names))
        return false;
    const QByteArray marker = stagedFolderNative(StagedFolder::markerName());
    for (const QByteArray &name : names) {
        if (depth == 0 && name == marker)
            continue;
        struct stat old;
        if (::fstatat(target, name.constData(), &old, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        struct stat made;
        const bool inStage = ::fstatat(stage, name.constData(), &made, AT_SYMLINK_NOFOLLOW) == 0;
        // A folder where the new files want a file, or the other way
        // round: nothing of the earlier folder is dropped.
        if (inStage && S_ISDIR(old.st_mode) != S_ISDIR(made.st_mode))
            return false;
        if (S_ISDIR(old.st_mode)) {
            if (!inStage && ::mkdirat(stage, name.constData(), 0700) != 0)
                return false;
            const StagedFolderHandle from(
                ::openat(target, name.constData(), stagedFolderFolderFlags));
            const StagedFolderHandle to(::openat(stage, name.constData(), stagedFolderFolderFlags));
            if (!from.valid() || !to.valid()
                || !stagedFolderCarryOver(from.fd(), to.fd(), calls, depth + 1))
                return false;
        } else if (!inStage) {
            if (S_ISREG(old.st_mode)) {
                if (!calls.link(target, stage, name))
                    return false;
            } else if (S_ISLNK(old.st_mode)) {
                char buffer[4096];
                const ssize_t length
                    = ::readlinkat(target, name.constData(), buffer, sizeof buffer - 1);
                if (length < 0)
                    return false;
                buffer[length] = 0;
                if (::symlinkat(buffer, stage, name.constData()) != 0)
                    return false;
            } else {
                return false;
            }
        }
    }
    return stagedFolderKeepOwner(target, stage);
}

} // namespace

StagedFolder::StagedFolder(const QString &target, const QString &record)
    : m_target(QDir::cleanPath(QDir(target).absolutePath())), m_record(record)
{
    calls.exchange = [](const QByteArray &from, const QByteArray &to) {
        return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE)
            == 0;
    };
    calls.link = [](int from, int to, const QByteArray &name) {
        return ::linkat(from, name.constData(), to, name.constData(), 0) == 0;
    };
}

StagedFolder::~StagedFolder()
{
    if (!m_committed)
        abandon();
    letGo();
}

void StagedFolder::letGo()
{
    ExportLock::release(m_lock, m_lockOf);
    m_lock = -1;
    if (m_hold >= 0)
        ::close(m_hold);
    m_hold = -1;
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
        return m_record.isEmpty() ? QList<QStringList>() : StageRecord::read(m_record);
    };
    // From the look for other exports until the stage is locked, no other
    // export looks or makes its stage: the first to look claims the folder.
    const StagedFolderClaim claim(parent, [this] { step(Step::Waiting); });
    // Another window or instance exporting into the folder: its stage and
    // its earlier folder stay as they are.
    if (claim.busy() || stagedFolderOtherExport(m_target, QString(), recorded())) {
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
        if (!m_stage.isEmpty()) {
            step(Step::Made);
            m_hold = stagedFolderHold(m_stage, &m_lock, &m_lockOf);
        }
        if (!m_stage.isEmpty() && !stagedFolderWriteMarker(m_stage, m_target)) {
            stagedFolderDropUnmarked(m_stage, m_hold);
            m_stage.clear();
        }
    }
    if (m_stage.isEmpty()) {
        m_whole = false;
        letGo();
        if (!QDir().mkpath(m_target))
            return false;
        m_stage = stagedFolderMake(m_target + QLatin1String("/.export-XXXXXX"));
        if (m_stage.isEmpty())
            return false;
        step(Step::Made);
        m_hold = stagedFolderHold(m_stage, &m_lock, &m_lockOf);
        if (!stagedFolderWriteMarker(m_stage, m_target)) {
            stagedFolderDropUnmarked(m_stage, m_hold);
            m_stage.clear();
            return false;
        }
    }
    // Where the parent takes no lock, two exports begun at the same moment
    // each see the other's stage: both give way rather than both write.
    if (stagedFolderOtherExport(m_target, m_stage, recorded())) {
        qCWarning(lcReports) << "another export is writing into" << m_target;
        stagedFolderRemoveStage(m_stage, m_target);
        m_stage.clear();
        letGo();
        m_inUse = true;
        return false;
    }
    {
        QMutexLocker lock(&stagedFolderActiveLock);
        stagedFolderActive.insert(m_stage);
    }
    if (!m_record.isEmpty()) {
        QMutexLocker lock(&StageRecord::lock());
        QList<QStringList> entries = StageRecord::read(m_record);
        entries << QStringList{ QString::number(::getpid()), m_target, m_stage };
        StageRecord::write(m_record, entries);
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
        QMutexLocker lock(&StageRecord::lock());
        all = StageRecord::read(record);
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
    // Each as an export's look at its target, between no other's look and
    // its stage's lock.
    QList<QStringList> tried;
    for (const QStringList &entry : qAsConst(left)) {
        const StagedFolderClaim claim(QFileInfo(entry.at(1)).absolutePath(), {});
        if (claim.busy())
            continue;
        stagedFolderRecover(entry.at(1), all, record);
        tried << entry;
    }
    QMutexLocker lock(&StageRecord::lock());
    const QList<QStringList> entries = StageRecord::read(record);
    QList<QStringList> kept;
    for (const QStringList &entry : entries) {
        // Once tried, a stage still there (it holds files of the user's)
        // is left to the exports into its target.
        if (!tried.contains(entry) || stagedFolderInUse(entry.at(2)))
            kept << entry;
    }
    if (kept != entries)
        StageRecord::write(record, kept);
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
    if (existed) {
        const StagedFolderHandle from(::open(target.constData(), stagedFolderFolderFlags));
        const StagedFolderHandle opened(
            m_hold >= 0 ? -1 : ::open(stage.constData(), stagedFolderFolderFlags));
        const int into = m_hold >= 0 ? m_hold : opened.fd();
        if (!from.valid() || into < 0 || !stagedFolderCarryOver(from.fd(), into, calls, 0)) {
            qCDebug(lcReports) << "placing each file of the export:" << strerror(errno);
            return placeEachFile();
        }
    }
    step(Step::CarriedOver);
    if (stopped() || !stagedFolderSync(m_stage) || stopped())
        return false;
    step(Step::Synced);
    // No other export looks at the folders while they are swapped.
    std::unique_ptr<StagedFolderClaim> claim = std::make_unique<StagedFolderClaim>(
        QFileInfo(m_target).absolutePath(), [this] { step(Step::Waiting); });
    // The earlier folder, wherever a kill leaves it, is known as this
    // program's by the marker.
    if (existed && !stagedFolderWriteMarker(m_target, m_target)) {
        claim.reset();
        return placeEachFile();
    }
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
    claim.reset();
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
    // Its lock goes with it, not left for a kill to keep.
    letGo();
    forget();
    step(Step::Done);
    return true;
}

void StagedFolder::abandon()
{
    if (!m_stage.isEmpty() && !m_committed) {
        step(Step::Discarding);
        stagedFolderRemoveStage(m_stage, m_target);
        letGo();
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
