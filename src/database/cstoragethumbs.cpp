// The thumbnail half of the image store: thumbnail files in the per-database
// cache folder, the registered names by record position and the decoded
// thumbnails.

#include "cstorage.h"
#include "databaselog.h"

#include "imageidtext.h"
#include "userprompts.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QThread>

namespace {

// The hash part of a thumbnail name: it changes with the picture's
// modification time and with the cache folder's name.
QString thumbHash(const QString &cacheFolder, const QString &picture)
{
    const QString text = cacheFolder + ImageIdText::modificationTime(picture);
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Thumbnail files may hold several JPEG images back to back; only the first
// one is ever read.
QImage readFirstJpeg(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&file, "jpg");
    return reader.read();
}

QFileInfoList visibleFiles(const QString &folder)
{
    return QDir(folder).entryInfoList({ QStringLiteral("*") }, QDir::Files | QDir::NoSymLinks,
                                      QDir::Name | QDir::IgnoreCase);
}

} // namespace

QString CStorage::genNamebyID(int id, long long) const
{
    return settings.cacheFolder + QStringLiteral("ij")
        + thumbHash(settings.cacheFolder, getNamebyID(id)) + ImageIdText::hex(id, 16);
}

void CStorage::saveThumbIcon(const QList<QImage> &icons, long long, int id) const
{
    // Other threads may be reading this file; they see either the old or the
    // new thumbnail, never a partial one.
    QSaveFile file(genNamebyID(id));
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const QImage &icon : icons) {
        if (!icon.isNull())
            icon.save(&file, "JPG");
    }
    if (!file.commit())
        qCWarning(lcDatabase) << "CStorage: cannot write thumbnail" << file.fileName();
}

QImage CStorage::makeThumbnail(int id, int imageSource)
{
    QImage picture;
    if (imageSource == -1) {
        if (const QImage *stored = getImage(id))
            picture = *stored;
    } else {
        QImageReader reader(getNamebyID(id));
        reader.setDecideFormatFromContent(true);
        picture = reader.read();
    }
    if (picture.isNull())
        return QImage();
    return picture.scaled(getImageSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void CStorage::loadThumbIcon(int thumbId, QList<QImage>, long long, QList<idNameImg> vals,
                             bool delImg, bool updateOnly, int imageSource)
{
    qCDebug(lcDatabase, "CStorage::loadThumbIcon(int thumbId, QList <QImage> &iconz, long long int uid, "
           "QList <idNameImg> vals, bool delImg, bool updateOnly)");
    {
        std::lock_guard<std::mutex> lock(thumbMutex);
        thumbFileName.remove(thumbId);
    }
    if (delImg)
        cashThumbImages.delImageId(thumbId, false);
    if (vals.isEmpty())
        return;
    const int registered = qMin(vals.size(), settings.previewImages);
    for (int i = 0; i < vals.size(); ++i) {
        const int id = vals.at(i).id;
        const QString name = genNamebyID(id);
        const bool present = updateOnly ? QFile::exists(name) : !readFirstJpeg(name).isNull();
        std::lock_guard<std::mutex> lock(thumbMutex);
        if (!present) {
            const QImage thumb = makeThumbnail(id, imageSource);
            saveThumbIcon(thumb.isNull() ? QList<QImage>() : QList<QImage> { thumb }, 0, id);
        }
        if (i < registered)
            thumbFileName[thumbId].append(name);
    }
}

void CStorage::loadThumbIconThread(LoadThumbIconArgs args)
{
    // Away from the GUI thread the load buffer and the cells are off limits,
    // so a task always reads the picture file itself.
    int source = args.imageSource;
    if (source == -1 && QThread::currentThread() != thread())
        source = 0;
    loadThumbIcon(args.thumbId, args.iconz, args.uid, args.vals, false, false, source);
}

QList<QImage> CStorage::getThumbImage(int position)
{
    QStringList names;
    {
        std::lock_guard<std::mutex> lock(thumbMutex);
        names = thumbFileName.value(position);
    }
    return cashThumbImages.getImage(position, names);
}

QImage CStorage::getScaledThumbImage(int id, int, int width, int height)
{
    QImage thumb = readFirstJpeg(genNamebyID(id));
    if (thumb.isNull()) {
        std::lock_guard<std::mutex> lock(thumbMutex);
        const QImage *picture = getImage(id);
        if (picture && !picture->isNull()) {
            thumb = picture->scaled(getImageSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            saveThumbIcon(thumb.isNull() ? QList<QImage>() : QList<QImage> { thumb }, 0, id);
        }
    }
    if (thumb.isNull())
        return QImage();
    return thumb.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QString CStorage::getNamePreviewbyID(int id, bool folderOnly) const
{
    if (folderOnly)
        return settings.cacheFolder;
    const QString expected = genNamebyID(id);
    const QDir cache(settings.cacheFolder);
    if (!settings.cacheFolder.isEmpty() && cache.exists()) {
        const QStringList entries = cache.entryList(QDir::AllEntries | QDir::NoDotAndDotDot,
                                                    QDir::Name | QDir::IgnoreCase);
        for (const QString &entry : entries) {
            const QString candidate = settings.cacheFolder + entry;
            if (candidate.size() > 17 && candidate.left(candidate.size() - 17) == expected)
                return candidate;
        }
    }
    return expected;
}

QString CStorage::getNamebyPreview(const QString &thumbPath) const
{
    int id = 0;
    if (!ImageIdText::parseHex(QFileInfo(thumbPath).baseName().right(16), id))
        id = 0;
    return getNamebyID(id);
}

void CStorage::syncThumbsFolderImage(ProgressSink *progress)
{
    // An unset folder would make QDir list the working folder.
    if (settings.cacheFolder.isEmpty() || settings.docFolder.isEmpty())
        return;
    QFileInfoList candidates = visibleFiles(settings.cacheFolder);
    const QFileInfoList pictures = visibleFiles(settings.docFolder);
    for (int j = 0; j < pictures.size(); ++j) {
        const QFileInfo &picture = pictures.at(j);
        const QString idText = picture.baseName().mid(3);
        const QString hash = thumbHash(settings.cacheFolder, picture.absoluteFilePath());
        for (int c = 0; c < candidates.size(); ++c) {
            const QString base = candidates.at(c).baseName();
            if (base.contains(hash) && base.endsWith(idText)) {
                candidates.removeAt(c);
                break;
            }
        }
        if (progress)
            progress->setValue(j * (100.0 / pictures.size()) * 0.05);
    }
    for (int k = 0; k < candidates.size(); ++k) {
        QFile::remove(candidates.at(k).absoluteFilePath());
        if (progress)
            progress->setValue(k * (100.0 / candidates.size()) * 0.05 + 5);
    }
}

void CStorage::clearThumbImage()
{
    {
        std::lock_guard<std::mutex> lock(thumbMutex);
        thumbFileName.clear();
    }
    cashThumbImages.delAllImage();
}

void CStorage::fullRemoveCahce()
{
    clearThumbImage();
    if (settings.cacheFolder.isEmpty())
        return;
    for (const QFileInfo &file : visibleFiles(settings.cacheFolder))
        QFile::remove(file.absoluteFilePath());
}

void CStorage::delImageId(int position)
{
    {
        std::lock_guard<std::mutex> lock(thumbMutex);
        thumbFileName.remove(position);
        shiftNamesDown(position);
    }
    cashThumbImages.delImageId(position, true);
}

void CStorage::updateFileNameHash(int position)
{
    std::lock_guard<std::mutex> lock(thumbMutex);
    shiftNamesDown(position);
}

void CStorage::shiftNamesDown(int position)
{
    QHash<int, QStringList> moved;
    moved.reserve(thumbFileName.size());
    for (auto it = thumbFileName.constBegin(); it != thumbFileName.constEnd(); ++it) {
        if (it.key() <= position && !moved.contains(it.key()))
            moved.insert(it.key(), it.value());
    }
    for (auto it = thumbFileName.constBegin(); it != thumbFileName.constEnd(); ++it) {
        if (it.key() > position)
            moved.insert(it.key() - 1, it.value());
    }
    thumbFileName = moved;
}

QSize CStorage::getImageSize() const
{
    const int quality = settings.previewQuality;
    if (quality < 1 || quality > 3)
        return QSize(-1, -1);
    const int side = 128 + 128 * quality;
    return QSize(side, side);
}

QHash<int, QStringList> CStorage::getThumbFileName() const
{
    std::lock_guard<std::mutex> lock(thumbMutex);
    return thumbFileName;
}

void CStorage::setThumbFileName(const QHash<int, QStringList> &names)
{
    std::lock_guard<std::mutex> lock(thumbMutex);
    thumbFileName = names;
}
