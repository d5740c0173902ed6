/*
 * Copies and removes database folders behind a progress box, finds picture files in the open
 * database's image folder that nothing refers to, and reports database and image-folder sizes.
 * Copy and removal walk folder entries recursively, and only the top-level call shows progress
 * because recursive calls pass no settings. Trash detection collects the image ids referred to by
 * records, the template record and persons, then compares them with the ids read from file names.
 * Deletion scans again and refuses when another known database resolves to the same image folder.
 */
#include "cdatafile.h"
#include "databaselog.h"

#include "cappsettings.h"
#include "cstorage.h"
#include "dbfolderpaths.h"
#include "eventwaits.h"
#include "statictranslate.h"
#include "userprompts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// The progress box of one top-level copy or removal. The bar runs over 0 to
// 101 so that it never looks finished while the box is still up.
class FolderProgress
{
public:
    // With no settings there is no sink, so the box, step() and the destructor all do nothing;
    // start() still resets the counters.
    FolderProgress(CAppSettings *appSettings, const QString &label)
        : m_sink(appSettings ? appSettings->prompts()->progress() : nullptr)
    {
        if (!m_sink)
            return;
        m_sink->begin(StaticTranslate::t(label) + QStringLiteral("..."), 0, 101);
        m_sink->hideCancelButton();
        serveEventsFor(100);
    }
    ~FolderProgress()
    {
        if (m_sink)
            m_sink->end();
    }
    FolderProgress(const FolderProgress &) = delete;
    FolderProgress &operator=(const FolderProgress &) = delete;

    void start(int entryCount)
    {
        // Spreads 100 over the entries, so four entries give 25 each and the last step lands on
        // 100, one below the maximum of 101. With no entries the step is 0.
        m_step = entryCount > 0 ? 100.0 / entryCount : 0.0;
        m_value = 0.0;
        if (m_sink)
            m_sink->setValue(0.0);
    }
    void step()
    {
        if (!m_sink)
            return;
        m_value += m_step;
        m_sink->setValue(m_value);
        // Lets the box repaint between entries of a long walk.
        QCoreApplication::processEvents();
    }

private:
    ProgressSink *m_sink;
    double m_step = 0.0;
    double m_value = 0.0;
};

// QFileInfo::exists follows links, so a dangling link reports false; isSymLink still lets callers
// find and remove such a link.
bool existsOrIsLink(const QFileInfo &info)
{
    return info.exists() || info.isSymLink();
}

// The image ids that the open database refers to: Image List entries and
// Icon pictures of every item and of the template record, and the pictures
// of every person.
QSet<qint32> referencedImageIds(const CDataFile &db)
{
    QSet<qint32> ids;
    // Skips a null record, which covers a missing template record.
    auto addRecord = [&ids](const CDataFile::slinedata *record) {
        if (!record)
            return;
        for (int i = 0; i < record->fieldsSize(); ++i) {
            const CDataFile::SDT_ClassName *value = record->getField(i);
            if (!value)
                continue;
            if (value->type() == CDataFile::TypeImageList) {
                for (const idNameImg &ref :
                     static_cast<const CDataFile::SDTImageList *>(value)->imageList)
                    ids.insert(ref.id);
            } else if (value->type() == CDataFile::TypeIcon) {
                // 0 is an Icon field without a picture.
                const qint32 id = static_cast<const CDataFile::SDTIcon *>(value)->integer;
                if (id != 0)
                    ids.insert(id);
            }
        }
    };
    for (const CDataFile::slinedata *record : db.doc.lines)
        addRecord(record);
    addRecord(db.doc.defLine);
    for (const CDataFile::sPerson &person : db.doc.persons) {
        for (const idNameImg &ref : person.images)
            ids.insert(ref.id);
    }
    return ids;
}

// The id that a picture file name carries: the eight characters after "img"
// read as hexadecimal, 0 when they are not a number.
qint32 pictureIdOfName(const QString &fileName)
{
    bool ok = false;
    // For "img0000001a.jpg" the characters "0000001a" give 26. A name like "img.jpg" yields
    // ".jpg", which fails to parse and gives 0.
    const qint32 id = qint32(fileName.mid(3, 8).toUInt(&ok, 16));
    return ok ? id : 0;
}

bool isImageSuffix(const QString &suffix)
{
    static const QStringList suffixes
        = { QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
            QStringLiteral("gif"), QStringLiteral("bmp"),  QStringLiteral("tif"),
            QStringLiteral("tiff") };
    // The comparison is case-sensitive, so a "JPG" suffix is not counted as an image.
    return suffixes.contains(suffix);
}

// The files of the database's image folder that the size reports look at:
// the top level, links left out.
QFileInfoList imageFolderEntries(const QString &dbPath, const QStringList &nameFilters)
{
    QDir folder(DbFolderPaths::imageFolderOf(dbPath));
    if (!folder.exists())
        return {};
    // An empty filter list matches every entry, subfolders included.
    return folder.entryInfoList(nameFilters,
                                QDir::AllEntries | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                QDir::Name | QDir::IgnoreCase);
}

} // namespace

// ---- Copy and removal ----------------------------------------------------------

bool CDataFile::rmDir(const QString &path)
{
    // Shows no progress. Hidden entries are not listed, so a folder holding them cannot be removed
    // by the final rmdir and the call returns false.
    const QFileInfo top(path);
    // A link in place of the folder goes itself; what it points to is not ours.
    if (top.isSymLink())
        return QFile::remove(path);
    // Returns true only when nothing is at the path; a plain file there gives false.
    if (!top.isDir())
        return !top.exists();
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        const QString entryPath = entry.absoluteFilePath();
        // A link to a folder is removed as a link and never descended into.
        const bool removed
            = entry.isDir() && !entry.isSymLink() ? rmDir(entryPath) : QFile::remove(entryPath);
        if (!removed)
            return false;
    }
    // The first failure stops the walk, and entries already removed stay gone.
    return QDir().rmdir(path);
}

// Unlike rmDir, this lists hidden and system entries. A missing path counts as success, and a
// plain file gives false.
bool CDataFile::removeDir(const QString &path, CAppSettings *appSettings, QWidget *parent)
{
    Q_UNUSED(parent)
    FolderProgress progress(appSettings, QStringLiteral("Remove"));
    const QFileInfo top(path);
    if (!existsOrIsLink(top))
        return true;
    if (top.isSymLink())
        return QFile::remove(path);
    if (!top.isDir())
        return false;
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::DirsFirst | QDir::Name);
    // Progress counts only the top-level entries; each subfolder advances the bar by one step once
    // it is fully removed.
    progress.start(entries.size());
    for (const QFileInfo &entry : entries) {
        const QString entryPath = entry.absoluteFilePath();
        const bool removed = entry.isDir() && !entry.isSymLink()
            ? removeDir(entryPath, nullptr, nullptr)
            : QFile::remove(entryPath);
        if (!removed)
            return false;
        progress.step();
    }
    return QDir().rmdir(path);
}

bool CDataFile::cpDir(const QString &source, const QString &target, CAppSettings *appSettings,
                      QWidget *parent)
{
    Q_UNUSED(parent)
    FolderProgress progress(appSettings, QStringLiteral("Copying"));
    // The target is emptied first: a target that is the source, lies inside it
    // or holds it would take the source with it.
    if (source.isEmpty() || target.isEmpty() || DbFolderPaths::foldersOverlap(source, target)) {
        qCWarning(lcDatabase) << "cpDir: refusing to copy" << source << "onto" << target;
        return false;
    }
    // The result is ignored. If the target cannot be emptied, it still exists as a folder and the
    // copy goes into it, where QFile::copy refuses to overwrite any file left behind.
    rmDir(target);
    if (!QDir().mkdir(target) && !QFileInfo(target).isDir())
        return false;
    // Only what the walk lists is copied: no hidden entries, no links.
    const QFileInfoList entries = QDir(source).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    progress.start(entries.size());
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        // Paths are built from the given strings, so relative sources stay relative.
        const QString from = source + QLatin1Char('/') + name;
        const QString to = target + QLatin1Char('/') + name;
        bool copied = true;
        // A link is logged and skipped with copied left true; entries that are neither files nor
        // folders are skipped silently.
        if (entry.isSymLink())
            qCDebug(lcDatabase) << "cpDir: not following the link" << from;
        else if (entry.isDir())
            copied = cpDir(from, to, nullptr, nullptr);
        else if (entry.isFile())
            copied = QFile::copy(from, to);
        if (!copied) {
            qCWarning(lcDatabase) << "cpDir: cannot copy" << from << "to" << to;
            return false;
        }
        progress.step();
    }
    return true;
}

// Accepts only an existing path ending in ".skn", compared case-sensitively. The image folder goes
// first, so a failure there leaves the database file in place.
bool CDataFile::removeDBFull(const QString &path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !path.endsWith(QLatin1String(".skn")) || !file.exists())
        return false;
    const QString imageFolder = DbFolderPaths::imageFolderOf(path);
    if (existsOrIsLink(QFileInfo(imageFolder)) && !removeDir(imageFolder, nullptr, nullptr))
        return false;
    if (!QFile::remove(path))
        return false;
    // A database restored into a new place sits in a folder of its own name.
    if (file.absoluteDir().dirName() == file.fileName())
        removeDir(file.absolutePath(), nullptr, nullptr);
    return true;
}

// ---- Trash pictures -----------------------------------------------------------

QString CDataFile::openDatabasePath() const
{
    // Empty when either the folder or the file name is unknown.
    if (cFilePath.isEmpty() || cFileName.isEmpty())
        return QString();
    return cFilePath + QLatin1Char('/') + cFileName;
}

QString CDataFile::openImageFolder() const
{
    // The storage's document folder wins. The fallback joins docFolder and the file name as they
    // stand.
    QString folder = storage ? storage->getSettings()->getDocFolder() : QString();
    if (folder.isEmpty() && !doc.fileName.isEmpty() && !docFolder.isEmpty())
        folder = docFolder + doc.fileName;
    // The trailing slash lets getTrashImages append file names directly.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool CDataFile::imageFolderShared() const
{
    if (!settings)
        return false;
    // Paths are compared after resolving, so two spellings of the same folder match. The open
    // database's own entry and empty entries are skipped, and the first other database with the
    // same image folder gives true.
    const QString ownFolder = DbFolderPaths::resolvedPath(openImageFolder());
    const QString ownFile = DbFolderPaths::resolvedPath(openDatabasePath());
    for (const QString &known : qAsConst(settings->databases)) {
        if (known.isEmpty() || DbFolderPaths::resolvedPath(known) == ownFile)
            continue;
        if (DbFolderPaths::resolvedPath(DbFolderPaths::imageFolderOf(known)) == ownFolder)
            return true;
    }
    return false;
}

QStringList CDataFile::getTrashImages()
{
    const QString folder = openImageFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    // Another database's pictures would look unreferenced here, so a shared folder yields no trash
    // at all.
    if (imageFolderShared()) {
        qCWarning(lcDatabase) << "getTrashImages: another database uses" << folder;
        return {};
    }
    const QSet<qint32> referenced = referencedImageIds(*this);
    // Only img*.jpg files that are not links can be trash; other pictures in the folder are never
    // listed.
    const QStringList names
        = QDir(folder).entryList({ QStringLiteral("img*.jpg") }, QDir::Files | QDir::NoSymLinks,
                                 QDir::Name | QDir::IgnoreCase);
    QStringList trash;
    for (const QString &name : names) {
        // A file named img0000001a.jpg becomes trash when no record, template or person refers to
        // id 26.
        if (!referenced.contains(pictureIdOfName(name)))
            trash.append(folder + name);
    }
    return trash;
}

void CDataFile::deleteTrashImages()
{
    // Scans the folder twice: once here and once more inside the overload.
    deleteTrashImages(getTrashImages());
}

void CDataFile::deleteTrashImages(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    if (imageFolderShared()) {
        userPrompts()->showInfoMessageBox(
            StaticTranslate::t(QStringLiteral("Error")),
            StaticTranslate::t(QStringLiteral(
                "Another database uses the same image folder. No image was deleted.")));
        return;
    }
    // The list may be older than the database: a picture referred to since
    // then, or any file that is not one of the folder's pictures, stays.
    const QStringList trash = getTrashImages();
    for (const QString &path : paths) {
        // Matching is by exact string, so paths must be formed as getTrashImages forms them: the
        // folder with its trailing slash, then the name. The result of the remove is ignored.
        if (trash.contains(path))
            QFile::remove(path);
        else
            qCWarning(lcDatabase) << "deleteTrashImages: keeping" << path;
    }
}

// ---- Sizes --------------------------------------------------------------------

qint64 CDataFile::dir_size(const QString &path, qint64 startMs, qint64 limitMs)
{
    // Hidden entries are counted and links are skipped, so a linked folder adds nothing.
    if (!QFileInfo(path).isDir())
        return 0;
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot,
        QDir::Name | QDir::IgnoreCase);
    qint64 total = 0;
    for (const QFileInfo &entry : entries) {
        if (entry.isDir())
            total += dir_size(entry.absoluteFilePath(), startMs, limitMs);
        else
            total += entry.size();
        // A negative start or limit turns the deadline off. Recursive calls share startMs, so the
        // limit covers the whole walk: once the elapsed time exceeds it, each level stops after
        // its current entry and returns a partial total.
        if (startMs >= 0 && limitMs >= 0 && QDateTime::currentMSecsSinceEpoch() - startMs > limitMs)
            break;
    }
    return total;
}

QString CDataFile::calcDbSize(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return sizeToUserStr(0);
    // Adds the image folder's contents when that path exists and is not a plain file.
    qint64 total = file.size();
    const QFileInfo folder(DbFolderPaths::imageFolderOf(path));
    if (folder.exists() && !folder.isFile())
        total += dir_size(folder.absoluteFilePath(), QDateTime::currentMSecsSinceEpoch(),
                          dbSizeTimeLimitMs);
    return sizeToUserStr(quint64(total));
}

void CDataFile::calcDbIamgesAndFilesSize(const QString &path, QString *imagesSize, int *imageCount,
                                         QString *filesSize, int *fileCount)
{
    // If any output pointer is null, the method returns without writing to any of them.
    if (!imagesSize || !imageCount || !filesSize || !fileCount)
        return;
    *imageCount = 0;
    *fileCount = 0;
    quint64 imageBytes = 0;
    quint64 fileBytes = 0;
    // A missing database file leaves both counts at 0 and both sizes at "0b".
    if (QFileInfo::exists(path)) {
        const QFileInfoList entries = imageFolderEntries(path, {});
        for (const QFileInfo &entry : entries) {
            if (isImageSuffix(entry.suffix())) {
                ++*imageCount;
                imageBytes += quint64(entry.size());
            } else {
                ++*fileCount;
                fileBytes += quint64(entry.size());
            }
        }
    }
    *imagesSize = sizeToUserStr(imageBytes);
    *filesSize = sizeToUserStr(fileBytes);
}

QString CDataFile::calcDbImagesSize(const QString &path, int *imageCount)
{
    if (!QFileInfo::exists(path))
        return sizeToUserStr(0);
    // Looks only at the top level of the folder, unlike calcDbSize, which recurses.
    const QFileInfoList entries = imageFolderEntries(
        path,
        { QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
          QStringLiteral("*.gif"), QStringLiteral("*.bmp"), QStringLiteral("*.tif"),
          QStringLiteral("*.tiff") });
    // The count is optional; a null pointer just skips it.
    if (imageCount)
        *imageCount = entries.size();
    quint64 bytes = 0;
    for (const QFileInfo &entry : entries)
        bytes += quint64(entry.size());
    return sizeToUserStr(bytes);
}

// Each division rounds up. For example, 1025 bytes gives "2Kb", and 1048575 bytes becomes 1024 Kb
// and then "1Mb".
QString CDataFile::sizeToUserStr(quint64 bytes)
{
    static const char *const units[] = { "b", "Kb", "Mb" };
    int unit = 0;
    while (bytes >= 1024) {
        // Values of 1024 Mb or more leave the loop here with two decimals. For example, 3000000000
        // bytes rounds up to 2929688 Kb, then to 2862 Mb, and 2862 / 1024 prints as "2.79Gb".
        if (unit == 2)
            return QString::number(double(bytes) / 1024.0, 'f', 2) + QStringLiteral("Gb");
        bytes = bytes / 1024 + (bytes % 1024 ? 1 : 0);
        ++unit;
    }
    return QString::number(bytes) + QLatin1String(units[unit]);
}
