#include "handleremoval.h"

#include "reportslog.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace HandleRemoval {

namespace {

// Deeper than any export: each level holds a descriptor while the levels
// under it are listed, so a tree without end ends the removal instead.
constexpr int handleRemovalDepth = 128;

constexpr int handleRemovalFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A descriptor, closed with its scope.
class Handle
{
public:
    explicit Handle(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Handle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    int fd() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// An entry as listed before the removal began.
struct Node
{
    QByteArray name;
    Identity identity;
    bool folder = false;
    std::vector<Node> under;
};

// Opens the folder name inside the folder held by at, never through a
// link, and only when it is the folder expected; -1 otherwise, with errno
// ENOENT when nothing is at the name and ESTALE when another is.
int handleRemovalOpen(int at, const QByteArray &name, Identity expected)
{
    const int fd = ::openat(at, name.constData(), handleRemovalFolderFlags);
    if (fd < 0 || !expected.known())
        return fd;
    struct stat status;
    if (::fstat(fd, &status) == 0 && Identity::of(status) == expected)
        return fd;
    ::close(fd);
    errno = ESTALE;
    return -1;
}

QByteArray handleRemovalLinkText(int at, const QByteArray &name)
{
    char buffer[4096];
    const ssize_t length = ::readlinkat(at, name.constData(), buffer, sizeof buffer);
    return length < 0 ? QByteArray() : QByteArray(buffer, int(length));
}

// The file system a folder or entry lies on: its device, and the mount
// (a bind mount of a folder of the same device has the device's number).
struct Mount
{
    dev_t device = 0;
    quint64 id = 0;
    bool idKnown = false;

    // The mount of name in the folder held by at ("" with AT_EMPTY_PATH:
    // the folder itself), status being its own.
    static Mount of(int at, const char *name, int flags, const struct stat &status)
    {
        Mount mount;
        mount.device = status.st_dev;
        struct statx extended;
        if (::statx(at, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MNT_ID,
                    &extended)
                == 0
            && (extended.stx_mask & STATX_MNT_ID)) {
            mount.id = extended.stx_mnt_id;
            mount.idKnown = true;
        }
        return mount;
    }
    bool same(const Mount &other) const
    {
        return device == other.device && (!idKnown || !other.idKnown || id == other.id);
    }
};

// Lists the tree under the folder held by fd into *nodes, each entry
// checked by the calls. An entry on another file system than top is left
// out, and so stays.
Result handleRemovalList(int fd, const QByteArray &relative, const QByteArray &spared,
                         const Calls &calls, const Mount &top, int depth, std::vector<Node> *nodes)
{
    if (depth > handleRemovalDepth)
        return Result::Failed;
    std::vector<QByteArray> names;
    if (!readNames(fd, &names))
        return Result::Failed;
    for (const QByteArray &name : names) {
        if (name == spared)
            continue;
        Entry entry;
        if (::fstatat(fd, name.constData(), &entry.status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            return Result::Failed;
        }
        entry.relative = relative + '/' + name;
        if (!Mount::of(fd, name.constData(), 0, entry.status).same(top)) {
            qCWarning(lcReports) << "left" << QFile::decodeName(entry.relative)
                                 << "where it is removed from: another file system is mounted "
                                    "there";
            continue;
        }
        if (S_ISLNK(entry.status.st_mode))
            entry.linkText = handleRemovalLinkText(fd, name);
        if (calls.mayGo && !calls.mayGo(entry))
            return Result::Refused;
        Node node;
        node.name = name;
        node.identity = Identity::of(entry.status);
        node.folder = S_ISDIR(entry.status.st_mode);
        if (node.folder) {
            const Handle under(handleRemovalOpen(fd, name, node.identity));
            if (!under.valid())
                return Result::Failed;
            const Result listed = handleRemovalList(under.fd(), entry.relative, QByteArray(), calls,
                                                    top, depth + 1, &node.under);
            if (listed != Result::Removed)
                return listed;
        }
        nodes->push_back(std::move(node));
    }
    return Result::Removed;
}

struct HandleRemovalWalk
{
    const Calls &calls;
    int removed = 0;
};

bool handleRemovalStopping(const Calls &calls)
{
    return calls.stopping && calls.stopping();
}

// Removes what was listed under the folder held by fd, each folder after
// its content. Left when something not listed stays there.
Result handleRemovalListed(int fd, const std::vector<Node> &nodes, HandleRemovalWalk *walk)
{
    bool left = false;
    for (const Node &node : nodes) {
        if (handleRemovalStopping(walk->calls))
            return Result::Stopped;
        if (node.folder) {
            const Handle under(handleRemovalOpen(fd, node.name, node.identity));
            if (!under.valid()) {
                // Gone meanwhile, or another folder in its place.
                left = left || errno != ENOENT;
                continue;
            }
            const Result inside = handleRemovalListed(under.fd(), node.under, walk);
            if (inside == Result::Left) {
                left = true;
                continue;
            }
            if (inside != Result::Removed)
                return inside;
        }
        if (walk->calls.beforeEach)
            walk->calls.beforeEach(walk->removed);
        // Only the entry listed: one put in its place since stays.
        struct stat now;
        if (::fstatat(fd, node.name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            return Result::Failed;
        }
        if (!(Identity::of(now) == node.identity)) {
            left = true;
            continue;
        }
        if (::unlinkat(fd, node.name.constData(), node.folder ? AT_REMOVEDIR : 0) != 0) {
            if (errno == ENOENT)
                continue;
            if (node.folder && (errno == ENOTEMPTY || errno == EEXIST)) {
                left = true;
                continue;
            }
            return Result::Failed;
        }
        ++walk->removed;
    }
    return left ? Result::Left : Result::Removed;
}

// Whether the folder held by fd carries the marker, read through the
// handle; its identity in *identity.
bool handleRemovalMarked(int fd, const QByteArray &marker, const QByteArray &text,
                         Identity *identity)
{
    const Handle file(
        ::openat(fd, marker.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat status;
    if (!file.valid() || ::fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode)
        || status.st_size != text.size())
        return false;
    *identity = Identity::of(status);
    QByteArray read(text.size(), Qt::Uninitialized);
    int got = 0;
    while (got < read.size()) {
        const ssize_t n = ::read(file.fd(), read.data() + got, size_t(read.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += int(n);
    }
    return read == text;
}

void handleRemovalMark(int fd, const QByteArray &marker, const QByteArray &text)
{
    const Handle file(::openat(fd, marker.constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.valid() && ::write(file.fd(), text.constData(), size_t(text.size())) != text.size())
        ::ftruncate(file.fd(), 0);
}

} // namespace

Result remove(const Folder &folder, const Calls &calls)
{
    const QFileInfo info(folder.path);
    const QByteArray name = QFile::encodeName(info.fileName());
    const QByteArray marker = QFile::encodeName(folder.marker);
    if (name.isEmpty() || name == "." || name == ".." || marker.isEmpty())
        return Result::NotMarked;
    const Handle parent(::open(QFile::encodeName(info.absolutePath()).constData(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid())
        return Result::NotMarked;
    // From here on the folder is this handle, whatever comes to its name.
    const Handle top(handleRemovalOpen(parent.fd(), name, folder.identity));
    Identity markerIdentity;
    struct stat own;
    if (!top.valid() || ::fstat(top.fd(), &own) != 0
        || !handleRemovalMarked(top.fd(), marker, folder.markerText, &markerIdentity))
        return Result::NotMarked;
    std::vector<Node> nodes;
    const Result listed = handleRemovalList(top.fd(), QByteArray(), marker, calls,
                                            Mount::of(top.fd(), "", AT_EMPTY_PATH, own), 0, &nodes);
    if (listed != Result::Removed)
        return listed;
    HandleRemovalWalk walk { calls };
    const Result removed = handleRemovalListed(top.fd(), nodes, &walk);
    if (removed != Result::Removed)
        return removed;
    if (handleRemovalStopping(calls))
        return Result::Stopped;
    // The marker stays while anything else does, or while the folder is
    // not at its name (moved away meanwhile): it is still known as marked.
    std::vector<QByteArray> rest;
    struct stat there;
    if (!readNames(top.fd(), &rest))
        return Result::Failed;
    if (rest.size() != 1 || rest.front() != marker
        || ::fstatat(parent.fd(), name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0
        || !(Identity::of(there) == Identity::of(own)))
        return Result::Left;
    if (calls.beforeEach)
        calls.beforeEach(walk.removed);
    struct stat markerNow;
    if (::fstatat(top.fd(), marker.constData(), &markerNow, AT_SYMLINK_NOFOLLOW) != 0
        || !(Identity::of(markerNow) == markerIdentity))
        return Result::Left;
    if (::unlinkat(top.fd(), marker.constData(), 0) != 0)
        return Result::Failed;
    if (::unlinkat(parent.fd(), name.constData(), AT_REMOVEDIR) == 0)
        return Result::Removed;
    if (errno != ENOTEMPTY && errno != EEXIST)
        return Result::Failed;
    // Put in since the look above: marked again.
    handleRemovalMark(top.fd(), marker, folder.markerText);
    return Result::Left;
}

bool readNames(int fd, std::vector<QByteArray> *names)
{
    const int own = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0)
        return false;
    DIR *dir = ::fdopendir(own);
    if (!dir) {
        ::close(own);
        return false;
    }
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names->push_back(name);
    }
    const bool ok = errno == 0;
    ::closedir(dir);
    return ok;
}

} // namespace HandleRemoval
