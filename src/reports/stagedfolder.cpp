#include "stagedfolder.h"

#include "reportslog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Files besides the export's own that a swapped folder may hold (carried
// over as links); a folder with more, or with other folders, is not
// swapped whole.
constexpr int stagedFolderOtherFiles = 64;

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

// A fresh folder named from pattern ("...XXXXXX").
QString stagedFolderMake(const QString &pattern)
{
    QByteArray name = stagedFolderNative(pattern);
    if (!::mkdtemp(name.data()))
        return QString();
    return QFile::decodeName(name);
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

// Links into stage every entry under target/relative that the stage does
// not hold; false when one could not be carried over.
bool stagedFolderCarryOver(const QString &target, const QString &stage, const QString &relative)
{
    const QString from = target + relative;
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden
                                                           | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString name = relative + QLatin1Char('/') + entry.fileName();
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
            if (!inStage && ::mkdir(copy.constData(), old.st_mode & 07777) != 0)
                return false;
            if (!stagedFolderCarryOver(target, stage, name))
                return false;
        } else if (!inStage) {
            if (S_ISREG(old.st_mode)) {
                if (::link(source.constData(), copy.constData()) != 0)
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
    return true;
}

// The files under folder (relative, "/" first), "index.html" of the top
// last so that the index comes once its pages are there.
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
        } else {
            files->prepend(name);
        }
    }
}

} // namespace

StagedFolder::StagedFolder(const QString &target)
    : m_target(QDir::cleanPath(QDir(target).absolutePath()))
{
}

StagedFolder::~StagedFolder()
{
    if (!m_committed)
        abandon();
}

bool StagedFolder::begin()
{
    const QFileInfo info(m_target);
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        m_target = info.canonicalFilePath();
    const QString parent = QFileInfo(m_target).absolutePath();
    const QString name = QFileInfo(m_target).fileName();
    if (!QDir().mkpath(parent))
        return false;
    // Stages left by a run that was killed.
    const QString beside = QLatin1Char('.') + name + QLatin1String(".export-");
    for (const QString &left :
         QDir(parent).entryList({ beside + QLatin1Char('*') }, QDir::Dirs | QDir::Hidden))
        QDir(parent + QLatin1Char('/') + left).removeRecursively();
    for (const QString &left :
         QDir(m_target).entryList({ QStringLiteral(".export-*") }, QDir::Dirs | QDir::Hidden))
        QDir(m_target + QLatin1Char('/') + left).removeRecursively();

    m_whole = !name.isEmpty() && ::access(stagedFolderNative(parent).constData(), W_OK) == 0
        && stagedFolderSwappable(m_target, parent);
    if (m_whole) {
        m_stage = stagedFolderMake(parent + QLatin1Char('/') + beside + QLatin1String("XXXXXX"));
        if (!m_stage.isEmpty()) {
            // The folder that takes the target's place keeps its access.
            struct stat own;
            mode_t mode = 0777;
            if (::stat(stagedFolderNative(m_target).constData(), &own) == 0) {
                mode = own.st_mode & 07777;
            } else {
                const mode_t mask = ::umask(0);
                ::umask(mask);
                mode &= ~mask;
            }
            ::chmod(stagedFolderNative(m_stage).constData(), mode);
            return true;
        }
        m_whole = false;
    }
    if (!QDir().mkpath(m_target))
        return false;
    m_stage = stagedFolderMake(m_target + QLatin1String("/.export-XXXXXX"));
    return !m_stage.isEmpty();
}

bool StagedFolder::commit()
{
    if (m_stage.isEmpty() || m_committed)
        return false;
    const bool ok = m_whole ? commitWhole() : commitEachFile();
    if (!ok)
        qCWarning(lcReports) << "the export could not be put in place";
    return ok;
}

bool StagedFolder::commitWhole()
{
    const QByteArray stage = stagedFolderNative(m_stage);
    const QByteArray target = stagedFolderNative(m_target);
    const bool existed = QFileInfo::exists(m_target);
    if (existed && !stagedFolderCarryOver(m_target, m_stage, QString()))
        return false;
    step(Step::CarriedOver);
    if (!stagedFolderSync(m_stage))
        return false;
    step(Step::Synced);
    QString old;
    if (!existed) {
        if (::rename(stage.constData(), target.constData()) != 0)
            return false;
    } else if (::renameat2(AT_FDCWD, stage.constData(), AT_FDCWD, target.constData(),
                           RENAME_EXCHANGE)
               == 0) {
        old = m_stage;
    } else {
        // A file system without an exchange: the earlier folder moved
        // aside first, for a moment no folder at the name.
        old = m_stage + QLatin1String(".old");
        const QByteArray aside = stagedFolderNative(old);
        if (::rename(target.constData(), aside.constData()) != 0)
            return false;
        if (::rename(stage.constData(), target.constData()) != 0) {
            ::rename(aside.constData(), target.constData());
            return false;
        }
    }
    m_committed = true;
    stagedFolderSyncEntry(QFileInfo(m_target).absolutePath());
    step(Step::Swapped);
    if (!old.isEmpty())
        QDir(old).removeRecursively();
    step(Step::Done);
    return true;
}

bool StagedFolder::commitEachFile()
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
    if (!stagedFolderSync(m_stage))
        return false;
    step(Step::Synced);
    for (const QString &folder : qAsConst(folders)) {
        if (!QDir().mkpath(m_target + folder))
            return false;
    }
    for (const QString &file : qAsConst(files)) {
        if (::rename(stagedFolderNative(m_stage + file).constData(),
                     stagedFolderNative(m_target + file).constData())
            != 0)
            return false;
    }
    m_committed = true;
    stagedFolderSync(m_target);
    step(Step::Swapped);
    QDir(m_stage).removeRecursively();
    step(Step::Done);
    return true;
}

void StagedFolder::abandon()
{
    if (!m_stage.isEmpty() && !m_committed)
        QDir(m_stage).removeRecursively();
    m_stage.clear();
}
