#include "cstorage.h"
#include "databaselog.h"
#include "dbfolderpaths.h"
#include "eventwaits.h"

#include "cappsettings.h"
#include "imagehelpers.h"
#include "imageidtext.h"
#include "parallelwork.h"
#include "safefile.h"
#include "statictranslate.h"
#include "userprompts.h"
#include "waitcursor.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <mutex>

namespace {

// std::mutex, not QMutex, so that the thread sanitizer sees every hand-over.
// Held for the whole of a picture import: the load buffer, lastID and the id
// search.
std::mutex addImageMutex;
// Held while a cell is chosen and filled. Nothing else is locked under it.
std::mutex addToCacheMutex;

const QString kTemplateName = QStringLiteral("img.jpg");
// What a maximum image size of (-1, -1) stands for.
constexpr QSize kDefaultMaxImageSize(4096, 4096);

// Writes through a temporary file in the same folder, so that a failed write
// never leaves a partial file under the final name.
bool saveImageAtomically(const QImage &image, const QString &path, const QByteArray &format,
                         int quality)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, format);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        qCWarning(lcDatabase) << "CStorage: cannot write" << path << writer.errorString();
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// rename(2) replaces the target in one step; deleting it first, then renaming,
// would lose the picture whenever the rename failed.
bool replaceFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool isStoredPictureName(const QString &name)
{
    int id = 0;
    return ImageIdText::parseHex(name.mid(3, 8), id) && name.mid(3, 8).size() == 8;
}

QString importErrorText(const QString &name, ImageReadError error)
{
    QString reason;
    switch (error) {
    case ImageReadError::TooManyPixels:
        reason = StaticTranslate::t(
            QStringLiteral("The picture is larger than 100 megapixels and cannot be imported."));
        break;
    case ImageReadError::Missing:
        reason = StaticTranslate::t(QStringLiteral("The file cannot be found."));
        break;
    case ImageReadError::NotRegularFile:
        reason = StaticTranslate::t(QStringLiteral("This is not a file that can be imported."));
        break;
    default:
        reason = StaticTranslate::t(
            QStringLiteral("The file is not a picture that can be read, or it is damaged."));
        break;
    }
    return name + QStringLiteral(": ") + reason;
}

// Why a picture that was read could not be stored, for the user.
QString notWrittenText(const QString &name)
{
    return name + QStringLiteral(": ")
        + StaticTranslate::t(
               QStringLiteral("The picture could not be written to the database's image folder."));
}

bool exceeds(const QImage &image, const QSize &maxSize)
{
    return image.width() > maxSize.width() || image.height() > maxSize.height();
}

} // namespace

CStorage::CStorage(QObject *parent, const CStorageSettings &storageSettings)
    : QObject(parent)
    , settings(storageSettings)
    , thumbPool(std::make_unique<QThreadPool>())
{
    for (int i = 0; i < settings.cellCount; ++i)
        image32Cells.append(new CStorageImage32Cell(&settings));
    // One processor is left to the window's own work.
    thumbPool->setMaxThreadCount(qMax(1, QThread::idealThreadCount() - 1));
}

CStorage::~CStorage()
{
    // Jobs still queued see the new generation and end without work; the
    // store must outlive every job that holds it.
    {
        std::lock_guard<std::mutex> lock(thumbMutex);
        ++thumbGeneration;
        deferredJobs.clear();
        pendingThumbs.clear();
    }
    waitForThumbJobs();
    thumbPool->waitForDone();
    qDeleteAll(image32Cells);
}

QString CStorage::getNamebyID(int id, bool folderOnly) const
{
    if (folderOnly)
        return settings.docFolder;
    return settings.docFolder + QStringLiteral("img") + ImageIdText::hex(id, 8)
        + QStringLiteral(".jpg");
}

QString CStorage::getUniqueNameID(const QString &templateName, int &id) const
{
    // Without an image folder the path would land in the working folder.
    if (settings.docFolder.isEmpty() || id < 0)
        return QString();
    const QFileInfo templ(templateName);
    const QString base = settings.docFolder + templ.completeBaseName();
    const QString suffix = QLatin1Char('.') + templ.suffix();
    // Ids must stay non-negative ints; 4294967295 lies beyond that range and so
    // is never handed out either.
    for (qint64 n = id; n <= std::numeric_limits<int>::max(); ++n) {
        const QString candidate = base + ImageIdText::hex(int(n), 8) + suffix;
        const QFileInfo info(candidate);
        // A dangling symbolic link counts as taken: writing through it would
        // put the picture outside the image folder.
        if (!info.exists() && !info.isSymLink()) {
            id = int(n);
            return info.absoluteFilePath();
        }
    }
    return QString();
}

QSize CStorage::storedSizeLimit() const
{
    return settings.maxImageSize == QSize(-1, -1) ? kDefaultMaxImageSize : settings.maxImageSize;
}

void CStorage::settleStoredSizeLimit()
{
    if (settings.maxImageSize != QSize(-1, -1))
        return;
    if (QThread::currentThread() == thread()) {
        settings.maxImageSize = kDefaultMaxImageSize;
        return;
    }
    // Away from the store's thread the settings are only read: the window
    // reads them meanwhile. The store's thread settles the size.
    QMetaObject::invokeMethod(
        this, [this] { settleStoredSizeLimitLater(); }, Qt::QueuedConnection);
}

void CStorage::settleStoredSizeLimitLater()
{
    // An import on another thread reads the size under the import lock;
    // the window does not wait for it to end, it comes back.
    std::unique_lock<std::mutex> importLock(addImageMutex, std::try_to_lock);
    if (!importLock.owns_lock()) {
        QTimer::singleShot(20, this, [this] { settleStoredSizeLimitLater(); });
        return;
    }
    if (settings.maxImageSize == QSize(-1, -1))
        settings.maxImageSize = kDefaultMaxImageSize;
}

bool CStorage::readStorableJpeg(const QString &path, const QSize &maxSize, QByteArray *bytes,
                                QImage *thumb) const
{
    const QByteArray format = settings.storedFormat().toLower();
    if (format != "jpg" && format != "jpeg")
        return false;
    QFile file;
    if (!openRegularFile(file, path) || file.size() > kMaxCopiedBytes)
        return false;
    *bytes = file.readAll();
    QBuffer buffer(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (reader.format() != "jpeg" || !size.isValid() || size.isEmpty()
        || qint64(size.width()) * size.height() > MaxDecodePixels)
        return false;
    if (maxSize.width() > 0 && maxSize.height() > 0
        && (size.width() > maxSize.width() || size.height() > maxSize.height()))
        return false;
    // One decode, straight to the thumbnail's size: it proves the picture
    // whole and gives its thumbnail.
    QSize fit = getImageSize();
    if (!fit.isValid() || fit.isEmpty())
        fit = QSize(64, 64);
    *thumb = readBoundedImage(reader, fit, nullptr);
    return !thumb->isNull();
}

idNameImg CStorage::addImage(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // A JPEG that needs no shrinking is stored as it is: its bytes are
    // copied rather than decoded and encoded again.
    {
        QByteArray bytes;
        QImage thumb;
        if (readStorableJpeg(path, storedSizeLimit(), &bytes, &thumb)) {
            std::lock_guard<std::mutex> importLock(addImageMutex);
            settleStoredSizeLimit();
            lastImportError.clear();
            int id = lastID;
            const QString target = getUniqueNameID(kTemplateName, id);
            QSaveFile file(target);
            if (!target.isEmpty() && file.open(QIODevice::WriteOnly)
                && file.write(bytes) == bytes.size() && file.commit()) {
                lastID = id + 1;
                if (getImageSize().isValid())
                    saveThumbIcon({ thumb }, 0, id);
                return idNameImg(id, name);
            }
            qCWarning(lcDatabase) << "CStorage: picture not stored in" << settings.docFolder;
            lastImportError = notWrittenText(name);
            return idNameImg(-1, name);
        }
    }
    std::lock_guard<std::mutex> importLock(addImageMutex);
    WaitCursor waitCursor;
    lastImportError.clear();
    ImageReadError error = ImageReadError::None;
    loadBuffer = readImageFile(path, QSize(), &error);
    if (loadBuffer.isNull()) {
        lastImportError = importErrorText(name, error);
        qCWarning(lcDatabase) << "CStorage: picture not imported:" << lastImportError;
        return idNameImg(-1, name);
    }
    return storeLoadBuffer(name, false);
}

QVector<idNameImg> CStorage::addImages(const QStringList &paths, QStringList *errors)
{
    // What one picture needs on its way into the store: its bytes and
    // thumbnail when it is copied as it is, otherwise the decoded picture.
    struct Import
    {
        QString path;
        QString name;
        QByteArray bytes;
        QImage thumb;
        QImage picture;
        QString target;
        int id = -1;
        QString error;
        // Stored as read, its thumbnail made from the read.
        bool copied = false;
    };
    QVector<idNameImg> results;
    results.reserve(paths.size());
    if (errors)
        errors->clear();
    std::lock_guard<std::mutex> importLock(addImageMutex);
    WaitCursor waitCursor;
    // Read once here: the workers take it from the call, not from the
    // settings.
    const QSize maxSize = storedSizeLimit();
    settleStoredSizeLimit();
    const bool withThumbnails = getImageSize().isValid();
    // One line for the whole call, however many pictures failed.
    int failed = 0;
    QString firstFailure;
    // The decoded pictures go to the cells on the store's thread only.
    const bool toCells = !image32Cells.isEmpty() && QThread::currentThread() == thread();
    // Read pictures wait, with their ids and bytes, to be written and synced
    // together with the others of their group: none is counted before it is
    // on disk, one that fails leaves no file under its name, and the disk's
    // waits are shared by the group. A group is bounded in files and bytes.
    constexpr size_t groupFiles = 256;
    constexpr qint64 groupBytes = 64 << 20;
    std::vector<Import> group;
    qint64 heldBytes = 0;
    const auto writeGroup = [&]() {
        std::vector<SafeFile::NewFile> files;
        std::vector<Import *> written;
        for (Import &import : group) {
            if (import.id < 0)
                continue;
            files.push_back({ import.target, import.bytes, false });
            written.push_back(&import);
        }
        SafeFile::writeNewFiles(files);
        for (size_t k = 0; k < files.size(); ++k) {
            if (files[k].written)
                continue;
            written[k]->id = -1;
            written[k]->error = notWrittenText(written[k]->name);
        }
        files.clear();
        // The thumbnails of the copied ones, named after the stored files.
        if (withThumbnails) {
            forEachInParallel(group, [this](Import &import) {
                if (import.id >= 0 && import.copied)
                    saveThumbIcon({ import.thumb }, 0, import.id);
            });
        }
        for (Import &import : group) {
            if (import.id < 0) {
                if (failed++ == 0)
                    firstFailure = import.error;
            } else if (!import.picture.isNull()) {
                QImage *cellImage = copyImage(import.picture);
                if (fillCell(cellImage, import.id) < 0)
                    delete cellImage;
            }
            lastImportError = import.error;
            results.append(idNameImg(import.id, import.name));
            if (errors)
                errors->append(import.error);
        }
        group.clear();
        heldBytes = 0;
    };
    // A few pictures per thread are read and decoded at a time.
    const int batch = 4 * qMax(1, QThreadPool::globalInstance()->maxThreadCount());
    for (int first = 0; first < paths.size(); first += batch) {
        std::vector<Import> imports(size_t(qMin(batch, paths.size() - first)));
        for (size_t k = 0; k < imports.size(); ++k) {
            imports[k].path = paths.at(first + int(k));
            imports[k].name = QFileInfo(imports[k].path).fileName();
        }
        // Read and decode, each picture on its own.
        forEachInParallel(imports, [this, maxSize](Import &import) {
            if (readStorableJpeg(import.path, maxSize, &import.bytes, &import.thumb)) {
                import.copied = true;
                return;
            }
            import.bytes.clear();
            ImageReadError error = ImageReadError::None;
            import.picture = readImageFile(import.path, QSize(), &error);
            if (import.picture.isNull())
                import.error = importErrorText(import.name, error);
            else
                import.picture = scaledToStoredSize(import.picture, maxSize);
        });
        // Ids in order, taken before any file is written.
        for (Import &import : imports) {
            if (!import.error.isEmpty())
                continue;
            int id = lastID;
            import.target = getUniqueNameID(kTemplateName, id);
            if (import.target.isEmpty()) {
                import.error = notWrittenText(import.name);
                continue;
            }
            import.id = id;
            lastID = id + 1;
        }
        // The others' bytes encoded; their pictures kept only for the cells.
        forEachInParallel(imports, [this, toCells](Import &import) {
            if (import.id < 0 || import.copied)
                return;
            QBuffer buffer(&import.bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, settings.storedFormat());
            writer.setQuality(settings.imageFormats[0].quality);
            if (!writer.write(import.picture)) {
                qCWarning(lcDatabase)
                    << "CStorage: cannot encode" << import.target << writer.errorString();
                import.id = -1;
                import.error = notWrittenText(import.name);
            }
            if (!toCells || import.id < 0)
                import.picture = QImage();
        });
        for (Import &import : imports) {
            heldBytes += import.bytes.size() + import.picture.sizeInBytes();
            group.push_back(std::move(import));
        }
        if (group.size() >= groupFiles || heldBytes >= groupBytes)
            writeGroup();
    }
    writeGroup();
    // A caller that takes the errors reports them itself.
    if (failed > 0 && errors)
        qCDebug(lcDatabase) << "CStorage:" << failed << "of" << paths.size()
                            << "pictures not imported, the first:" << firstFailure;
    else if (failed > 0)
        qCWarning(lcDatabase) << "CStorage:" << failed << "of" << paths.size()
                              << "pictures not imported, the first:" << firstFailure;
    return results;
}

idNameImg CStorage::addImage(const QImage *image, const QString &name)
{
    if (!image || image->isNull())
        return idNameImg(-1, QString());
    // The load buffer and lastID are shared with the file import.
    std::lock_guard<std::mutex> importLock(addImageMutex);
    WaitCursor waitCursor;
    lastImportError.clear();
    loadBuffer = *image;
    return storeLoadBuffer(name, name.isEmpty());
}

idNameImg CStorage::storeLoadBuffer(const QString &name, bool nameFromId)
{
    loadBuffer = scaledToStoredSize(loadBuffer, storedSizeLimit());
    settleStoredSizeLimit();
    int id = lastID;
    const QString path = getUniqueNameID(kTemplateName, id);
    if (path.isEmpty() || !writeStoredPicture(loadBuffer, path)) {
        qCWarning(lcDatabase) << "CStorage: picture not stored in" << settings.docFolder;
        lastImportError = notWrittenText(name);
        return idNameImg(-1, nameFromId ? QString() : name);
    }
    lastID = id;
    if (!image32Cells.isEmpty()) {
        QImage *cellImage = copyImage(loadBuffer);
        if (fillCell(cellImage, id) < 0)
            delete cellImage;
    }
    lastID = id + 1;
    return idNameImg(id, nameFromId ? QString::number(id) : name);
}

QImage CStorage::scaledToStoredSize(const QImage &image, const QSize &maxSize)
{
    if (maxSize.width() <= 0 || maxSize.height() <= 0 || !exceeds(image, maxSize))
        return image;
    return image.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

bool CStorage::writeStoredPicture(const QImage &image, const QString &path) const
{
    return saveImageAtomically(image, path, settings.storedFormat(),
                               settings.imageFormats[0].quality);
}

QImage *CStorage::getImage(int id)
{
    if (id < 0)
        return nullptr;
    waitForPictures();
    for (CStorageImage32Cell *cell : qAsConst(image32Cells)) {
        if (cell->getId() != id && cell->getAge() < CStorageImage32Cell::MaxAge)
            cell->setAge(cell->getAge() + 1);
    }
    for (CStorageImage32Cell *cell : qAsConst(image32Cells)) {
        if (cell->getId() == id)
            return cell->getImg();
    }
    QImage picture = readImageFile(getNamebyID(id));
    if (picture.isNull())
        return nullptr;
    loadBuffer = picture;
    if (image32Cells.isEmpty())
        return &loadBuffer;
    QImage *cellImage = copyImage(loadBuffer);
    const int index = fillCell(cellImage, id);
    return image32Cells.at(index)->getImg();
}

int CStorage::addToCache(QImage *image, const idNameImg &ref)
{
    return addToCache(image, ref.id);
}

int CStorage::addToCache(QImage *image, int id)
{
    if (id < 0 || image32Cells.isEmpty())
        return -1;
    return fillCell(image, id);
}

int CStorage::fillCell(QImage *image, int id)
{
    std::unique_lock<std::mutex> cacheLock(addToCacheMutex);
    if (image32Cells.isEmpty())
        return -1;
    // An id can come back after its picture was deleted; a cell still holding
    // the old picture would otherwise be found first.
    for (CStorageImage32Cell *cell : qAsConst(image32Cells)) {
        if (cell->getId() == id) {
            cell->setId(-1);
            cell->setAge(CStorageImage32Cell::MaxAge);
        }
    }
    int chosen = 0;
    for (int i = 1; i < image32Cells.size(); ++i) {
        if (image32Cells.at(i)->getAge() > image32Cells.at(chosen)->getAge())
            chosen = i;
    }
    CStorageImage32Cell *cell = image32Cells.at(chosen);
    cell->setImg(image);
    cell->setId(id);
    cell->setAge(0);
    return chosen;
}

void CStorage::limitationImageSize(const QString &folder, const QSize &maxSize,
                                   CAppSettings *appSettings)
{
    QString dirPath = folder;
    if (!dirPath.endsWith(QLatin1Char('/')))
        dirPath += QLatin1Char('/');
    const QStringList entries
        = QDir(dirPath).entryList({ QStringLiteral("img*.jpg") }, QDir::Files | QDir::NoSymLinks,
                                  QDir::Name | QDir::IgnoreCase);
    ProgressSink *progress = appSettings ? appSettings->prompts()->progress() : nullptr;
    if (progress) {
        progress->begin(StaticTranslate::t(QStringLiteral("Updating image"))
                            + QStringLiteral("..."),
                        0, entries.size());
        progress->hideCancelButton();
        progress->setValue(0);
        serveEventsFor(100);
    }
    for (int i = 0; i < entries.size(); ++i) {
        const QString &name = entries.at(i);
        if (!isStoredPictureName(name))
            continue;
        const QString path = dirPath + name;
        const QImage picture = readImageFile(path);
        if (progress)
            progress->setValue(i);
        QCoreApplication::processEvents();
        if (picture.isNull() || !exceeds(picture, maxSize))
            continue;
        if (progress && progress->wasCanceled())
            break;
        const QImage scaled
            = picture.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (scaled.isNull())
            continue;
        for (int k = 0; k < 1000; ++k) {
            const QString tmp = dirPath + name.left(11) + QStringLiteral("_tmp")
                + QString::number(k) + QStringLiteral(".jpg");
            if (QFileInfo(tmp).isSymLink())
                continue;
            if (!scaled.save(tmp, "JPG"))
                continue;
            if (!replaceFile(tmp, path)) {
                qCWarning(lcDatabase) << "CStorage: cannot replace" << path;
                QFile::remove(tmp);
            }
            break;
        }
    }
    if (progress)
        progress->end();
}

void CStorage::toMaxUpdateImage(const QString &folder, const QSize &maxSize)
{
    const QFileInfoList files
        = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        const QImage picture = readImageFile(file.absoluteFilePath());
        if (picture.isNull() || !exceeds(picture, maxSize))
            continue;
        const QImage scaled
            = picture.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (scaled.isNull())
            continue;
        saveImageAtomically(scaled, file.absoluteFilePath(), file.suffix().toLower().toLatin1(),
                            -1);
    }
}

void CStorage::Clear()
{
    lastID = 1;
    std::unique_lock<std::mutex> cacheLock(addToCacheMutex);
    for (CStorageImage32Cell *cell : qAsConst(image32Cells)) {
        cell->setId(-1);
        cell->setAge(CStorageImage32Cell::MaxAge);
    }
}

void CStorage::setImage32Cells(const QVector<CStorageImage32Cell *> &cells)
{
    QVector<CStorageImage32Cell *> copies;
    copies.reserve(cells.size());
    for (const CStorageImage32Cell *cell : cells) {
        if (cell)
            copies.append(cell->copy());
    }
    std::unique_lock<std::mutex> cacheLock(addToCacheMutex);
    image32Cells.swap(copies);
    cacheLock.unlock();
    qDeleteAll(copies);
}

void CStorage::withdrawImported(const QVector<int> &ids, int nextId)
{
    std::lock_guard<std::mutex> importLock(addImageMutex);
    for (const int id : ids)
        QFile::remove(getNamebyID(id));
    {
        std::unique_lock<std::mutex> cacheLock(addToCacheMutex);
        for (CStorageImage32Cell *cell : qAsConst(image32Cells)) {
            if (ids.contains(cell->getId())) {
                cell->setId(-1);
                cell->setAge(CStorageImage32Cell::MaxAge);
            }
        }
    }
    lastID = nextId;
}

void CStorage::updateImage(int, const QImage *) { }

void CStorage::deleteImage(int) { }

void CStorage::Check() { }

QString CStorage::safeCacheId(const QString &cfuid)
{
    for (const QChar c : cfuid) {
        const ushort u = c.unicode();
        const bool plain
            = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        if (!plain)
            return QString::fromLatin1(
                QCryptographicHash::hash(cfuid.toUtf8(), QCryptographicHash::Sha1).toHex());
    }
    return cfuid;
}

QString CStorage::thumbCacheFolder(const QString &localDataPath, const QString &cfuid,
                                   const QString &baseName)
{
    return DbFolderPaths::localAddOnFolder(localDataPath) + QLatin1Char('/') + safeCacheId(cfuid)
        + baseName + QStringLiteral(".cch/");
}
