// Thumbnails of noisy photographs and the thumbnail-cache check.
//
// 1. Writes `pictures` noisy 1600 x 1200 JPEG photographs into an image
//    folder and makes their thumbnails on the thread pool, as the batch
//    import of items does, and as a load does (records registered first,
//    thumbnails made afterwards in the background), once per run; prints the
//    medians and the ratio to a bare QImageReader decode of the same files on
//    the same cores.
// 2. Imports the same number of noisy 1600 x 1200 photographs into an image
//    store as the CSV import does (all of them at once on the thread pool,
//    then each record's thumbnail registered), against copying each file
//    with a sync plus a decode scaled to the thumbnail size on the same
//    threads; and both again one picture after another on one thread.
// 3. Times the cache check (syncThumbsFolderImage) and the registration of
//    every record's thumbnails with a warm cache at 1,000 / 10,000 / 100,000
//    picture references (small picture files, one thumbnail each).
//
// Usage: bench_images [pictures=200] [runs=5] [largest reference count=100000]

#include "benchstats.h"
#include "cstorage.h"
#include "cthumbicontasks.h"
#include "knpaths.h"
#include "noisyphotograph.h"
#include "testsupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRunnable>
#include <QSaveFile>
#include <QTextStream>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <functional>

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1200;

// Runs job(i) for i in [0, count) on the global pool and waits.
void onPool(int count, const std::function<void(int)> &job)
{
    std::atomic<int> next { 0 };
    const int workers = qMax(1, QThreadPool::globalInstance()->maxThreadCount());
    for (int w = 0; w < workers; ++w) {
        QThreadPool::globalInstance()->start(QRunnable::create([&next, count, &job] {
            for (int i = next++; i < count; i = next++)
                job(i);
        }));
    }
    QThreadPool::globalInstance()->waitForDone();
}

double perSecond(int count, double ms)
{
    return ms > 0 ? count * 1000.0 / ms : 0.0;
}

void removeFiles(const QString &folder)
{
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        QFile::remove(folder + name);
}

CStorageSettings storeSettings(const QString &images, const QString &cacheId)
{
    CStorageSettings settings;
    settings.setDocFolder(images);
    settings.setCacheFolder(
        CStorage::thumbCacheFolder(KnPaths::dataFolder(), cacheId, QStringLiteral("Bench")));
    QDir().mkpath(images);
    QDir().mkpath(settings.getCacheFolder());
    return settings;
}

QList<idNameImg> oneRef(int id)
{
    return { idNameImg(id, QString::number(id)) };
}

void benchThumbnails(QTextStream &out, const QString &root, int count, int runs)
{
    const QString images = root + QStringLiteral("Photos/");
    CStorage store(nullptr, storeSettings(images, QStringLiteral("ph0tos")));
    out << "writing " << count << " noisy photographs of " << kWidth << "x" << kHeight << "..."
        << Qt::endl;
    std::atomic<qint64> bytes { 0 };
    onPool(count, [&](int i) {
        const QString path = store.getNamebyID(i + 1);
        TestSupport::noisyPhotograph(i, kWidth, kHeight).save(path, "JPG", 90);
        bytes += QFileInfo(path).size();
    });
    out << "  average file " << (bytes / count / 1024) << " KB" << Qt::endl;

    QVector<double> reference, referenceOne, thumbs, registered, background;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        onPool(count, [&](int i) {
            QImageReader reader(store.getNamebyID(i + 1));
            if (reader.read().isNull())
                qFatal("cannot decode a generated picture");
        });
        reference.append(timer.nsecsElapsed() / 1e6);

        if (run == 0) {
            // One thread, for scale; a tenth of the pictures is enough.
            const int some = qMax(1, count / 10);
            timer.restart();
            for (int i = 0; i < some; ++i)
                QImageReader(store.getNamebyID(i + 1)).read();
            referenceOne.append(timer.nsecsElapsed() / 1e6 * count / some);
        }

        removeFiles(store.getSettings()->getCacheFolder());
        store.clearThumbImage();
        timer.restart();
        {
            CThumbIconTasks tasks(&store);
            for (int i = 0; i < count; ++i) {
                LoadThumbIconArgs args;
                args.thumbId = i;
                args.vals = oneRef(i + 1);
                args.imageSource = i;
                tasks.start(args);
            }
            tasks.waitForDone();
        }
        thumbs.append(timer.nsecsElapsed() / 1e6);

        // As a load makes them: every record registered first, the missing
        // thumbnails made afterwards in the background.
        removeFiles(store.getSettings()->getCacheFolder());
        store.clearThumbImage();
        timer.restart();
        store.syncThumbsFolderImage(nullptr);
        for (int i = 0; i < count; ++i)
            store.loadThumbIcon(i, {}, 0, oneRef(i + 1), false, true, -1);
        registered.append(timer.nsecsElapsed() / 1e6);
        store.finishThumbRegistration();
        store.waitForThumbJobs();
        background.append(timer.nsecsElapsed() / 1e6);
    }
    int made = 0;
    for (int i = 0; i < count; ++i)
        made += QImageReader(store.genNamebyID(i + 1)).size().isValid() ? 1 : 0;

    const double refMs = median(reference);
    const double thumbMs = median(thumbs);
    out << "thumbnails (median of " << runs << " runs, "
        << QThreadPool::globalInstance()->maxThreadCount() << " threads):" << Qt::endl;
    out << "  reference, bare QImageReader decode, all threads: " << refMs << " ms, "
        << perSecond(count, refMs) << " pictures/s" << Qt::endl;
    out << "  reference, bare QImageReader decode, one thread:  " << median(referenceOne) << " ms, "
        << perSecond(count, median(referenceOne)) << " pictures/s" << Qt::endl;
    out << "  thumbnails made on the pool:                      " << thumbMs << " ms, "
        << perSecond(count, thumbMs) << " pictures/s" << Qt::endl;
    out << "  ratio thumbnails / reference (pictures/s): " << (thumbMs > 0 ? refMs / thumbMs : 0)
        << Qt::endl;
    out << "  load path: records registered in " << median(registered)
        << " ms, every thumbnail made in the background after " << median(background) << " ms, "
        << perSecond(count, median(background)) << " pictures/s" << Qt::endl;
    if (made != count)
        out << "  MISSING THUMBNAILS: " << (count - made) << Qt::endl;
}

// Copies a photograph with a sync and decodes it scaled to the thumbnail
// size: the least a picture import must do.
void copyAndDecode(const QString &path, const QString &copy)
{
    QFile source(path);
    QSaveFile target(copy);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        qFatal("cannot copy a photograph");
    target.write(source.readAll());
    if (!target.commit())
        qFatal("cannot copy a photograph");
    QImageReader reader(path);
    reader.setScaledSize(reader.size().scaled(QSize(256, 256), Qt::KeepAspectRatio));
    if (reader.read().isNull())
        qFatal("cannot decode a photograph");
}

void benchImport(QTextStream &out, const QString &root, int count, int runs)
{
    const QString sources = root + QStringLiteral("Sources/");
    QDir().mkpath(sources);
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << sources + QStringLiteral("photo%1.jpg").arg(i);
    onPool(count, [&](int i) {
        TestSupport::noisyPhotograph(1000 + i, kWidth, kHeight).save(paths.at(i), "JPG", 90);
    });
    QVector<double> imports, references, serialImports, serialReferences;
    int failed = 0;
    for (int run = 0; run < runs; ++run) {
        for (const bool pool : { true, false }) {
            const QString images = root + QStringLiteral("Imported%1/").arg(run);
            {
                CStorage store(nullptr, storeSettings(images, QStringLiteral("imp%1").arg(run)));
                QElapsedTimer timer;
                timer.start();
                QVector<idNameImg> added;
                if (pool) {
                    added = store.addImages(paths);
                } else {
                    for (const QString &path : qAsConst(paths))
                        added.append(store.addImage(path));
                }
                for (int i = 0; i < count; ++i) {
                    if (added.at(i).id < 0)
                        ++failed;
                    store.loadThumbIcon(i, {}, 0, oneRef(added.at(i).id), false, false, -1);
                }
                (pool ? imports : serialImports).append(timer.nsecsElapsed() / 1e6);
                removeFiles(store.getSettings()->getCacheFolder());
            }
            removeFiles(images);

            const QString copies = root + QStringLiteral("Copies%1/").arg(run);
            QDir().mkpath(copies);
            QElapsedTimer timer;
            timer.start();
            const auto copy = [&](int i) {
                copyAndDecode(paths.at(i), copies + QStringLiteral("c%1.jpg").arg(i));
            };
            if (pool) {
                onPool(count, copy);
            } else {
                for (int i = 0; i < count; ++i)
                    copy(i);
            }
            (pool ? references : serialReferences).append(timer.nsecsElapsed() / 1e6);
            removeFiles(copies);
        }
    }
    const double importMs = median(imports);
    const double referenceMs = median(references);
    const double serialMs = median(serialImports);
    const double serialReferenceMs = median(serialReferences);
    out << "picture import of " << count << " photographs (median of " << runs
        << " runs):" << Qt::endl;
    out << "  import on the thread pool:                        " << importMs << " ms, "
        << perSecond(count, importMs) << " pictures/s" << Qt::endl;
    out << "  copy with a sync plus a scaled decode, same threads: " << referenceMs << " ms, "
        << perSecond(count, referenceMs) << " pictures/s" << Qt::endl;
    out << "  ratio import / reference: " << (referenceMs > 0 ? importMs / referenceMs : 0)
        << "x (target <= 3x)" << (failed ? "  (SOME PICTURES FAILED)" : "") << Qt::endl;
    out << "  one after another on one thread: import " << serialMs << " ms, reference "
        << serialReferenceMs << " ms, ratio "
        << (serialReferenceMs > 0 ? serialMs / serialReferenceMs : 0) << "x" << Qt::endl;
    removeFiles(sources);
}

// A small valid JPEG shared by every picture file of the cache check.
QByteArray tinyJpeg()
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

void benchCacheCheck(QTextStream &out, const QString &root, int references, int runs)
{
    const QString images = root + QStringLiteral("Refs%1/").arg(references);
    CStorage store(nullptr, storeSettings(images, QStringLiteral("r3fs")));
    const QByteArray jpeg = tinyJpeg();
    // Pictures of a real collection were written at different times, so their
    // thumbnail names do not sort in the order of the pictures.
    QRandomGenerator random(references);
    const QDateTime base(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC);
    for (int id = 1; id <= references; ++id) {
        QFile file(store.getNamebyID(id));
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.flush()
            || !file.setFileTime(
                base.addMSecs(random.bounded(300000000) * 1000LL + random.bounded(1000)),
                QFileDevice::FileModificationTime))
            qFatal("cannot write a picture file");
    }
    // A warm cache: one thumbnail per picture (its content does not matter to
    // the check), plus a few stale files that the check deletes.
    for (int id = 1; id <= references; ++id) {
        QFile file(store.genNamebyID(id));
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
            qFatal("cannot write a thumbnail file");
    }
    QVector<double> sync, registration;
    for (int run = 0; run < runs; ++run) {
        for (int k = 0; k < 10; ++k)
            TestSupport::writeFile(
                store.getSettings()->getCacheFolder() + QStringLiteral("ijstale%1").arg(k), "x");
        QElapsedTimer timer;
        store.clearThumbImage();
        timer.restart();
        store.syncThumbsFolderImage(nullptr);
        sync.append(timer.nsecsElapsed() / 1e6);
        for (int id = 1; id <= references; ++id)
            store.loadThumbIcon(id - 1, {}, 0, oneRef(id), false, true, -1);
        store.finishThumbRegistration();
        registration.append(timer.nsecsElapsed() / 1e6 - sync.last());
    }
    const int kept = QDir(store.getSettings()->getCacheFolder()).entryList(QDir::Files).size();
    out << "  " << references << " references: cache check " << median(sync)
        << " ms, registration of every record " << median(registration) << " ms"
        << (kept == references ? "" : "  (WRONG NUMBER OF THUMBNAILS KEPT)") << Qt::endl;
    removeFiles(store.getSettings()->getCacheFolder());
    removeFiles(images);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const int count = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 200;
    const int runs = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 5;
    const int largest = argc > 3 ? qMax(1000, QByteArray(argv[3]).toInt()) : 100000;

    TestSupport::KnHome home;
    if (!home.isValid())
        return 1;
    const QString root = home.path() + QLatin1Char('/');
    QTextStream out(stdout);
    benchThumbnails(out, root, count, runs);
    benchImport(out, root, count, runs);

    out << "cache check with a warm cache (median of " << runs << " runs):" << Qt::endl;
    for (int references = 1000; references <= largest; references *= 10)
        benchCacheCheck(out, root, references, references >= 100000 ? qMin(runs, 3) : runs);
    return 0;
}
