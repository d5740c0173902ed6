// The thumbnail half of the image store: thumbnail files in the per-database
// cache folder, the registered names by record position, the decoded
// thumbnails and the thumbnails made in the background.

#include "cstorage.h"
#include "cstoragethumbs_p.h"
#include "databaselog.h"

#include "imagehelpers.h"
#include "imageidtext.h"
#include "threadhandover.h"
#include "userprompts.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPointer>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QString md5Hex(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// The hash part of a thumbnail name: it changes with the picture's stamp
// (modification time and size) and with the cache folder's name.
QString thumbHash(const QString &cacheFolder, const QString &stamp)
{
    return md5Hex(cacheFolder + stamp);
}

// Thumbnail files may hold several JPEG images back to back; only the first
// one is ever read.
QImage readFirstJpeg(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return QImage();
    QImageReader reader(&file, "jpg");
    return readBoundedImage(reader);
}

QFileInfoList visibleFiles(const QString &folder)
{
    return QDir(folder).entryInfoList({ QStringLiteral("*") }, QDir::Files | QDir::NoSymLinks,
                                      QDir::Name | QDir::IgnoreCase);
}

// A picture made into a thumbnail of the given size, decoded straight to
// that size. Null when the size is not a valid thumbnail size or the picture
// cannot be read (not a regular file, damaged, too large).
QImage thumbnailOfFile(const QString &picture, const QSize &size)
{
    if (!size.isValid() || size.isEmpty())
        return QImage();
    QImage thumb = readImageFile(picture, size);
    // Formats without a scaled decode are scaled after decoding; make sure
    // the result is exactly the fitted size either way.
    const QSize target = thumb.size().scaled(size, Qt::KeepAspectRatio);
    if (!thumb.isNull() && thumb.size() != target)
        thumb = thumb.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return thumb;
}

// Writes the thumbnail file through a hidden temporary name in the same
// folder and renames it into place: readers see the old file or the new one,
// never a partial one. No sync: the cache is rebuilt when a file is lost.
bool writeThumbFile(const QString &path, const QList<QImage> &icons)
{
    static std::atomic<quint64> counter { 0 };
    const QFileInfo target(path);
    const QString temporary = target.path() + QStringLiteral("/.") + target.fileName()
        + QStringLiteral(".tmp") + QString::number(::getpid()) + QLatin1Char('-')
        + QString::number(counter++);
    QFile file(temporary);
    // NewOnly: never write through something already lying at that name.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    bool written = true;
    for (const QImage &icon : icons) {
        if (icon.isNull())
            continue;
        QImageWriter writer(&file, "jpg");
        written = writer.write(icon) && written;
    }
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    if (!written
        || std::rename(QFile::encodeName(temporary).constData(),
                       QFile::encodeName(path).constData())
            != 0) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

class ThumbRunnable : public QRunnable
{
public:
    explicit ThumbRunnable(std::function<void()> work)
        : m_work(std::move(work))
    {
        setAutoDelete(true);
    }
    void run() override
    {
        KN_HANDOVER_ACQUIRE(this);
        ThumbFiles::lowerThisThread();
        m_work();
    }

private:
    std::function<void()> m_work;
};

// Tells the store's thread that a background thumbnail has been written.
class ThumbArrivedEvent : public QEvent
{
public:
    ThumbArrivedEvent(const QString &thumbPath, quint64 jobGeneration, bool thumbMade)
        : QEvent(kind())
        , thumb(thumbPath)
        , generation(jobGeneration)
        , made(thumbMade)
    {
    }
    static QEvent::Type kind()
    {
        static const int type = QEvent::registerEventType();
        return QEvent::Type(type);
    }

    const QString thumb;
    const quint64 generation;
    const bool made;
};

} // namespace

QString ThumbFiles::thumbHash(const QString &key, const QString &stamp)
{
    return ::thumbHash(key, stamp);
}

void ThumbFiles::toHex(const unsigned char *digest, char *hex)
{
    static const char digits[] = "0123456789abcdef";
    for (int k = 0; k < 16; ++k) {
        hex[2 * k] = digits[digest[k] >> 4];
        hex[2 * k + 1] = digits[digest[k] & 15];
    }
}

bool ThumbFiles::fromHex(const char *hex, unsigned char *digest)
{
    const auto value = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    unsigned char bytes[16];
    for (int k = 0; k < 16; ++k) {
        const int high = value(hex[2 * k]);
        const int low = high < 0 ? -1 : value(hex[2 * k + 1]);
        if (low < 0)
            return false;
        bytes[k] = (unsigned char)(high << 4 | low);
    }
    std::memcpy(digest, bytes, 16);
    return true;
}

void ThumbFiles::thumbDigest(const QString &key, const QString &stamp, unsigned char *digest)
{
    const QByteArray bytes
        = QCryptographicHash::hash((key + stamp).toUtf8(), QCryptographicHash::Md5);
    std::memcpy(digest, bytes.constData(), 16);
}

void ThumbFiles::lowerThisThread()
{
    static thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    // The nice value of this thread alone (Linux keeps one per thread);
    // raising it needs no privilege.
    const id_t thread = id_t(::syscall(SYS_gettid));
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, thread, qMin(19, nice + 10));
}

void ThumbFiles::startOnPool(QThreadPool *pool, std::function<void()> work, int priority)
{
    auto *task = new ThumbRunnable(std::move(work));
    KN_HANDOVER_RELEASE(task);
    pool->start(task, priority);
}

void CStorage::customEvent(QEvent *event)
{
    // Before the event is read at all (harmless for events of other kinds).
    KN_HANDOVER_ACQUIRE(event);
    if (cacheCheckEvent(event))
        return;
    if (event->type() != ThumbArrivedEvent::kind())
        return;
    auto *arrival = static_cast<ThumbArrivedEvent *>(event);
    thumbJobEnded(arrival->thumb, arrival->generation, arrival->made);
}

QString CStorage::genNamebyID(int id, long long) const
{
    return settings.cacheFolder + QStringLiteral("ij")
        + thumbHash(cacheKey(), ImageIdText::pictureStamp(getNamebyID(id)))
        + ImageIdText::hex(id, 16);
}

void CStorage::saveThumbIcon(const QList<QImage> &icons, long long, int id) const
{
    const QString path = genNamebyID(id);
    if (!writeThumbFile(path, icons))
        qCDebug(lcDatabase) << "CStorage: cannot write thumbnail" << path;
}

QImage CStorage::makeThumbnail(int id, int imageSource)
{
    const QSize size = getImageSize();
    if (!size.isValid() || size.isEmpty())
        return QImage();
    // A picture held in a cell is used as it is; cells live on the GUI
    // thread only.
    if (imageSource == -1 && QThread::currentThread() == thread()) {
        for (const CStorageImage32Cell *cell : qAsConst(image32Cells)) {
            if (cell->getId() == id && cell->getImg() && !cell->getImg()->isNull())
                return cell->getImg()->scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
    }
    return thumbnailOfFile(getNamebyID(id), size);
}

void CStorage::loadThumbIcon(int thumbId, const QList<QImage> &, long long,
                             const QList<idNameImg> &vals, bool delImg, bool updateOnly, int imageSource)
{
    if (!updateOnly)
        waitForPictures();
    // A load's registration replaces the position's names at the end, as
    // one step; any other drops them first, while thumbnails are made.
    if (!updateOnly || vals.isEmpty()) {
        std::lock_guard<std::mutex> lock(thumbMutex);
        thumbFileName.remove(thumbId);
    }
    if (delImg)
        cashThumbImages.delImageId(thumbId, false);
    if (vals.isEmpty())
        return;
    // What the cache check learnt holds for the load's registrations only,
    // which run on the store's thread.
    const bool useCheck = updateOnly && checkValid && QThread::currentThread() == thread();
    const int registered = qMin(vals.size(), settings.previewImages);
    // The folder's place in the store's table is set when the names go in.
    QVarLengthArray<ThumbNameTable::Ref, 4> refs;
    for (int i = 0; i < vals.size(); ++i) {
        ThumbNameTable::Ref ref;
        ref.id = vals.at(i).id;
        bool present = false;
        bool pictureExists = true;
        if (useCheck) {
            CheckedPicture found;
            if (checkedPicture(ref.id, &found)) {
                std::memcpy(ref.digest, found.digest, 16);
                present = found.present;
            } else {
                std::memcpy(ref.digest, checkedMissingDigest, 16);
                pictureExists = false;
            }
        } else {
            const QString stamp = ImageIdText::pictureStamp(getNamebyID(ref.id));
            pictureExists = stamp != ImageIdText::missingStamp();
            ThumbFiles::thumbDigest(cacheKey(), stamp, ref.digest);
            const QString name = ThumbNameTable::name(settings.cacheFolder, ref);
            present = updateOnly ? QFile::exists(name) : !readFirstJpeg(name).isNull();
        }
        // A picture that does not exist gets no file: an empty one would be
        // deleted by the next cache check and written again at every open.
        if (!present && pictureExists) {
            const QString name = ThumbNameTable::name(settings.cacheFolder, ref);
            if (updateOnly) {
                queueThumbJob(ref.id, name, thumbId);
            } else {
                // Made outside every lock: other threads go on registering.
                const QImage thumb = makeThumbnail(ref.id, imageSource);
                if (!writeThumbFile(name,
                                    thumb.isNull() ? QList<QImage>() : QList<QImage> { thumb }))
                    qCDebug(lcDatabase) << "CStorage: cannot write thumbnail" << name;
            }
        }
        if (i < registered)
            refs.append(ref);
        else if (useCheck && checkRequested)
            unregisteredPictures.push_back(ref.id);
    }
    std::lock_guard<std::mutex> lock(thumbMutex);
    if (refs.isEmpty()) {
        thumbFileName.remove(thumbId);
        return;
    }
    const quint32 folder = thumbFileName.folderIndex(settings.cacheFolder);
    for (ThumbNameTable::Ref &ref : refs)
        ref.text = folder;
    thumbFileName.set(thumbId, refs.constData(), refs.size());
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

// ---- Background thumbnails ---------------------------------------------------

void CStorage::queueThumbJob(int id, const QString &thumb, int position, bool urgent)
{
    std::lock_guard<std::mutex> lock(thumbMutex);
    auto pending = pendingThumbs.find(thumb);
    const bool queued = pending != pendingThumbs.end();
    if (queued) {
        if (!pending->contains(position))
            pending->append(position);
        // A job that has the thumbnail in hand reports it; one still queued
        // or held back is overtaken by an urgent one (the second to run
        // finds the thumbnail claimed and does nothing).
        if (!urgent || claimedThumbs.contains(thumb))
            return;
    } else {
        pendingThumbs.insert(thumb, { position });
    }
    ThumbJob job;
    job.picture = getNamebyID(id);
    job.thumb = thumb;
    job.size = getImageSize();
    job.generation = thumbGeneration;
    if (urgent && !picturesAwaited)
        startThumbJobLocked(job, 1);
    else if (!queued && (deferJobs || picturesAwaited || jobHolds > 0))
        deferredJobs.append(job);
    else if (!queued)
        startThumbJobLocked(job);
}

void CStorage::startThumbJobLocked(const ThumbJob &job, int priority)
{
    ++runningJobs;
    ThumbFiles::startOnPool(
        thumbPool.get(), [this, job] { runThumbJob(job); }, priority);
}

bool CStorage::requestThumbnails(int position, const QList<idNameImg> &vals)
{
    bool coming = false;
    for (const idNameImg &val : vals) {
        const int id = val.id;
        const QString thumb = genNamebyID(id);
        if (QFileInfo::exists(thumb)
            || ImageIdText::pictureStamp(getNamebyID(id)) == ImageIdText::missingStamp())
            continue;
        queueThumbJob(id, thumb, position, true);
        coming = true;
    }
    return coming;
}

void CStorage::runThumbJob(const ThumbJob &job)
{
    bool current;
    {
        std::lock_guard<std::mutex> lock(thumbMutex);
        // Made once: by the first of an urgent and a queued job to run, and
        // not again once reported.
        current = job.generation == thumbGeneration && pendingThumbs.contains(job.thumb)
            && !claimedThumbs.contains(job.thumb);
        if (current)
            claimedThumbs.insert(job.thumb);
    }
    bool made = false;
    // A picture deleted since the job was queued gets no file.
    if (current && ImageIdText::pictureStamp(job.picture) == ImageIdText::missingStamp()) {
        std::lock_guard<std::mutex> lock(thumbMutex);
        claimedThumbs.remove(job.thumb);
    } else if (current) {
        const QImage thumb = thumbnailOfFile(job.picture, job.size);
        // An unreadable picture gets an empty file, so that the next open
        // does not try again until the picture changes.
        const bool written
            = writeThumbFile(job.thumb, thumb.isNull() ? QList<QImage>() : QList<QImage> { thumb });
        made = written && !thumb.isNull();
        // The event is complete before it is handed over.
        auto *arrival = new ThumbArrivedEvent(job.thumb, job.generation, made);
        KN_HANDOVER_RELEASE(arrival);
        QCoreApplication::postEvent(this, arrival);
    }
    std::lock_guard<std::mutex> lock(thumbMutex);
    --runningJobs;
    jobsEnded.notify_all();
}

void CStorage::thumbJobEnded(const QString &thumb, quint64 generation, bool made)
{
    QVector<int> positions;
    {
        std::lock_guard<std::mutex> lock(thumbMutex);
        if (generation != thumbGeneration)
            return;
        positions = pendingThumbs.take(thumb);
        claimedThumbs.remove(thumb);
    }
    if (!made)
        return;
    for (int position : qAsConst(positions))
        cashThumbImages.delImageId(position, false);
    for (int position : qAsConst(positions))
        emit thumbnailReady(position);
}

void CStorage::startDeferredThumbJobs()
{
    std::lock_guard<std::mutex> lock(thumbMutex);
    deferJobs = false;
    if (picturesAwaited || jobHolds > 0 || deferredJobs.isEmpty())
        return;
    // A fresh cache waits for a job a picture: queued from a pool thread, in
    // groups, so that neither the caller (the window, often) nor a painting
    // that takes the lock waits for all of them. The queuing counts as a
    // job, so that the store outlives it.
    ++runningJobs;
    ThumbFiles::startOnPool(thumbPool.get(), [this, jobs = std::exchange(deferredJobs, {})] {
        constexpr int group = 256;
        for (int first = 0; first < jobs.size(); first += group) {
            std::lock_guard<std::mutex> lock(thumbMutex);
            for (int k = first; k < qMin(first + group, jobs.size()); ++k) {
                // A clear since drops them.
                if (jobs.at(k).generation == thumbGeneration)
                    startThumbJobLocked(jobs.at(k));
            }
        }
        std::lock_guard<std::mutex> lock(thumbMutex);
        --runningJobs;
        jobsEnded.notify_all();
    });
}

std::shared_ptr<void> CStorage::holdThumbJobs()
{
    {
        std::lock_guard<std::mutex> lock(thumbMutex);
        ++jobHolds;
    }
    const QPointer<CStorage> store(this);
    return std::shared_ptr<void>(nullptr, [store](void *) {
        if (!store)
            return;
        bool start;
        {
            std::lock_guard<std::mutex> lock(store->thumbMutex);
            start = --store->jobHolds == 0 && !store->deferJobs;
        }
        // Otherwise the load that defers them starts them when it ends.
        if (start)
            store->startDeferredThumbJobs();
    });
}

void CStorage::reserveThumbRegistrations(int records, int pictures)
{
    std::lock_guard<std::mutex> lock(thumbMutex);
    thumbFileName.reserve(records, pictures);
}

void CStorage::finishThumbRegistration()
{
    checkValid = false;
    if (checkRequested) {
        checkRequested = false;
        bool awaited;
        {
            std::lock_guard<std::mutex> lock(thumbMutex);
            awaited = picturesAwaited;
        }
        std::shared_ptr<CacheCheck> check = makeCacheCheck();
        // Every picture of a record gets its thumbnail, not only those the
        // record lists.
        std::sort(unregisteredPictures.begin(), unregisteredPictures.end());
        unregisteredPictures.erase(
            std::unique(unregisteredPictures.begin(), unregisteredPictures.end()),
            unregisteredPictures.end());
        check->unregistered.swap(unregisteredPictures);
        if (awaited)
            awaitedCheck = std::move(check);
        else
            startCacheCheck(std::move(check));
    }
    std::vector<int>().swap(unregisteredPictures);
    std::vector<CheckedPicture>().swap(checkedPictures);
    checkedIndex = LoadedIndex();
    {
        std::lock_guard<std::mutex> lock(thumbMutex);
        thumbFileName.squeeze();
    }
    startDeferredThumbJobs();
}

void CStorage::awaitPictures(std::function<void()> untilWritten)
{
    waitForPictures();
    untilPicturesWritten = std::move(untilWritten);
    std::lock_guard<std::mutex> lock(thumbMutex);
    picturesAwaited = true;
}

void CStorage::waitForPictures()
{
    if (QThread::currentThread() != thread())
        return;
    {
        std::lock_guard<std::mutex> lock(thumbMutex);
        if (!picturesAwaited)
            return;
    }
    // Taken first: a reader reached from the wait itself finds nothing to
    // wait for.
    const std::function<void()> wait = std::move(untilPicturesWritten);
    untilPicturesWritten = nullptr;
    if (wait)
        wait();
    {
        std::lock_guard<std::mutex> lock(thumbMutex);
        picturesAwaited = false;
    }
    // The check first: it names the thumbnails that the pictures still lack.
    // One made before a later clear is dropped by its generation.
    if (std::shared_ptr<CacheCheck> check = std::move(awaitedCheck))
        startCacheCheck(std::move(check));
    startDeferredThumbJobs();
}

void CStorage::waitForThumbJobs()
{
    std::unique_lock<std::mutex> lock(thumbMutex);
    jobsEnded.wait(lock, [this] { return runningJobs == 0; });
}

// ---- Reading thumbnails -------------------------------------------------------

QList<QImage> CStorage::getThumbImage(int position)
{
    // The views paint once the load is over: thumbnails held back while it
    // registered can be made now.
    bool deferred;
    bool awaited;
    QStringList names;
    {
        std::lock_guard<std::mutex> lock(thumbMutex);
        deferred = deferJobs;
        awaited = picturesAwaited;
        for (const ThumbNameTable::Ref &ref : thumbFileName.value(position))
            names.append(thumbFileName.name(ref));
    }
    if (deferred)
        startDeferredThumbJobs();
    const bool cached = cashThumbImages.contains(position);
    const QList<QImage> images = cashThumbImages.getImage(position, names);
    // While pictures arrive, a picture's stamp says nothing yet.
    if (cached || awaited)
        return images;
    // A file that does not decode (damaged, or cut short by a crash, since
    // cache files are written without a sync) is made again, once per run.
    for (int i = 0; i < images.size() && i < names.size(); ++i) {
        if (!images.at(i).isNull() || remadeThumbs.contains(names.at(i)))
            continue;
        const QString &name = names.at(i);
        remadeThumbs.insert(name);
        int id = 0;
        if (!ImageIdText::parseHex(name.right(16), id))
            continue;
        // Not for a picture that is gone, nor under a name that its picture
        // no longer has.
        const QString stamp = ImageIdText::pictureStamp(getNamebyID(id));
        if (stamp == ImageIdText::missingStamp() || genNamebyID(id) != name)
            continue;
        queueThumbJob(id, name, position);
    }
    return images;
}

QImage CStorage::getScaledThumbImage(int id, int, int width, int height)
{
    waitForPictures();
    QImage thumb = readFirstJpeg(genNamebyID(id));
    if (thumb.isNull()) {
        thumb = makeThumbnail(id, -1);
        if (!thumb.isNull())
            saveThumbIcon({ thumb }, 0, id);
    }
    if (thumb.isNull())
        return QImage();
    return thumb.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QSize CStorage::getImageFullSize(int id)
{
    if (id < 0)
        return QSize();
    waitForPictures();
    const QString key = genNamebyID(id);
    if (const QSize *known = fullSizes.object(key))
        return *known;
    QFile file;
    if (!openRegularFile(file, getNamebyID(id)))
        return QSize();
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return QSize();
    fullSizes.insert(key, new QSize(size));
    return size;
}

QImage CStorage::getScreenImage(int id, const QSize &drawnSize)
{
    if (id < 0 || drawnSize.isEmpty())
        return QImage();
    const QSize full = getImageFullSize(id);
    if (!full.isValid())
        return QImage();
    if (drawnSize.width() >= full.width() || drawnSize.height() >= full.height()) {
        const QImage *whole = getImage(id);
        return whole ? *whole : QImage();
    }
    // Kept at the size drawn: small, and drawn without scaling again.
    const QString thumbName = genNamebyID(id);
    const QString key = thumbName + QLatin1Char('@') + QString::number(drawnSize.width())
        + QLatin1Char('x') + QString::number(drawnSize.height());
    if (const QImage *known = screenImages.object(key))
        return *known;
    QImage picture = readFirstJpeg(thumbName);
    if (!picture.isNull() && picture.width() >= drawnSize.width()
        && picture.height() >= drawnSize.height())
        picture = picture.scaled(drawnSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    else
        picture = readImageFile(getNamebyID(id), drawnSize);
    if (!picture.isNull())
        screenImages.insert(key, new QImage(picture), qMax(1, int(picture.sizeInBytes() / 1024)));
    return picture;
}

QString CStorage::getNamePreviewbyID(int id, bool folderOnly) const
{
    if (folderOnly)
        return settings.cacheFolder;
    const QString expected = genNamebyID(id);
    const QDir cache(settings.cacheFolder);
    if (!settings.cacheFolder.isEmpty() && cache.exists()) {
        // Only names that start with the expected one are sorted: the folder
        // holds a thumbnail per picture of the collection.
        const QStringList entries = cache.entryList(
            { QFileInfo(expected).fileName() + QLatin1Char('*') },
            QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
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

// ---- Tables -------------------------------------------------------------------

void CStorage::clearThumbImage()
{
    screenImages.clear();
    fullSizes.clear();
    {
        std::lock_guard<std::mutex> lock(thumbMutex);
        thumbFileName.clear();
        pendingThumbs.clear();
        claimedThumbs.clear();
        deferredJobs.clear();
        deferJobs = false;
        ++thumbGeneration;
    }
    std::vector<CheckedPicture>().swap(checkedPictures);
    checkedIndex = LoadedIndex();
    checkValid = false;
    checkRequested = false;
    std::vector<int>().swap(unregisteredPictures);
    awaitedCheck.reset();
    remadeThumbs.clear();
    cashThumbImages.delAllImage();
}

void CStorage::fullRemoveCahce()
{
    clearThumbImage();
    if (settings.cacheFolder.isEmpty())
        return;
    for (const QFileInfo &file : visibleFiles(settings.cacheFolder))
        QFile::remove(file.absoluteFilePath());
    // The index would name thumbnails that are gone.
    QFile::remove(thumbIndexPath(settings.cacheFolder));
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

void CStorage::delImageIds(const QVector<int> &positions)
{
    if (positions.isEmpty())
        return;
    // How far a kept position moves down: the deleted positions below it.
    auto newPosition = [&positions](int p) {
        const auto below = std::lower_bound(positions.cbegin(), positions.cend(), p);
        if (below != positions.cend() && *below == p)
            return -1;
        return p - int(below - positions.cbegin());
    };
    {
        std::lock_guard<std::mutex> lock(thumbMutex);
        ++positionShifts;
        thumbFileName.removePositions(positions);
        for (QVector<int> &waiting : pendingThumbs) {
            QVector<int> shifted;
            for (int p : qAsConst(waiting)) {
                const int to = newPosition(p);
                if (to >= 0)
                    shifted.append(to);
            }
            waiting = shifted;
        }
    }
    cashThumbImages.delImageIds(positions);
}

void CStorage::updateFileNameHash(int position)
{
    std::lock_guard<std::mutex> lock(thumbMutex);
    shiftNamesDown(position);
}

void CStorage::shiftNamesDown(int position)
{
    ++positionShifts;
    thumbFileName.shiftDown(position);
    // Records waiting for a background thumbnail move with their names.
    for (QVector<int> &waiting : pendingThumbs) {
        QVector<int> shifted;
        for (int p : qAsConst(waiting)) {
            if (p < position)
                shifted.append(p);
            else if (p > position)
                shifted.append(p - 1);
        }
        waiting = shifted;
    }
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
    return thumbFileName.names();
}

void CStorage::setThumbFileName(const QHash<int, QStringList> &names)
{
    ThumbNameTable table;
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
        QVector<ThumbNameTable::Ref> list;
        for (const QString &name : it.value())
            list.append(table.wholeName(name));
        table.set(it.key(), list);
    }
    std::lock_guard<std::mutex> lock(thumbMutex);
    std::swap(thumbFileName, table);
}
