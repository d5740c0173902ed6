#include "cappsettings.h"
#include "cstorage.h"
#include "parallelwork.h"
#include "recordingprogress.h"
#include "safefile.h"
#include "sanitizerslowdown.h"
#include "testsupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A picture with a gradient, so that scaling and JPEG coding have something
// to work on.
QImage makePicture(int width, int height, QColor color = Qt::red)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, color);
    gradient.setColorAt(1, Qt::white);
    painter.fillRect(image.rect(), gradient);
    return image;
}

bool writePicture(const QString &path, int width, int height, const char *format = "PNG")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return makePicture(width, height).save(path, format);
}

QSize storedSize(const QString &path)
{
    return QImageReader(path).size();
}

QString sha1Hex(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// The image store's disk calls, recorded in order as "sync <file>",
// "rename <from> <to>", "link <from> <to>" and "syncfolder <folder>". It can
// fail the sync of one file, and play a file system whose rename cannot
// refuse to replace (EINVAL) or that has no links (EPERM).
class RecordedDisk : public SafeFile::DiskCalls
{
public:
    RecordedDisk() { m_previous = SafeFile::setDiskCalls(this); }
    ~RecordedDisk() override { SafeFile::setDiskCalls(m_previous); }

    QStringList events() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }
    // Each file whose name ends with failSyncOf fails its sync.
    QString failSyncOf;
    bool noReplaceUnsupported = false;
    bool linksUnsupported = false;

    int fdatasync(int fd) override
    {
        const QString file = pathOf(fd);
        note(QStringLiteral("sync ") + file);
        if (!failSyncOf.isEmpty() && file.endsWith(failSyncOf)) {
            errno = EIO;
            return -1;
        }
        return SafeFile::DiskCalls::fdatasync(fd);
    }
    int fsync(int fd) override
    {
        note(QStringLiteral("syncfolder ") + pathOf(fd));
        return SafeFile::DiskCalls::fsync(fd);
    }
    int renameNoReplace(const char *from, const char *to) override
    {
        if (noReplaceUnsupported) {
            errno = EINVAL;
            return -1;
        }
        const int result = SafeFile::DiskCalls::renameNoReplace(from, to);
        if (result == 0)
            note(QStringLiteral("rename ") + QFile::decodeName(from) + QLatin1Char(' ')
                 + QFile::decodeName(to));
        return result;
    }
    int rename(const char *from, const char *to) override
    {
        note(QStringLiteral("rename ") + QFile::decodeName(from) + QLatin1Char(' ')
             + QFile::decodeName(to));
        return SafeFile::DiskCalls::rename(from, to);
    }
    int link(const char *from, const char *to) override
    {
        if (linksUnsupported) {
            errno = EPERM;
            return -1;
        }
        const int result = SafeFile::DiskCalls::link(from, to);
        if (result == 0)
            note(QStringLiteral("link ") + QFile::decodeName(from) + QLatin1Char(' ')
                 + QFile::decodeName(to));
        return result;
    }

private:
    static QString pathOf(int fd)
    {
        return QFileInfo(QStringLiteral("/proc/self/fd/") + QString::number(fd)).symLinkTarget();
    }
    void note(const QString &event)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.append(event);
    }
    SafeFile::DiskCalls *m_previous = nullptr;
    mutable std::mutex m_lock;
    QStringList m_events;
};

// The position of the first event starting with prefix, or -1.
int eventAt(const QStringList &events, const QString &prefix)
{
    for (int k = 0; k < events.size(); ++k) {
        if (events.at(k).startsWith(prefix))
            return k;
    }
    return -1;
}

} // namespace

class TestCStorage : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::KnHome> home;
    QString docFolder;
    QString sourceFolder;

    CStorageSettings settingsWith(int cells = 0) const
    {
        CStorageSettings settings;
        settings.setDocFolder(docFolder);
        settings.cellCount = cells;
        return settings;
    }
    QString source(const QString &name, int width, int height)
    {
        const QString path = sourceFolder + name;
        writePicture(path, width, height);
        return path;
    }

private slots:
    void init()
    {
        home = std::make_unique<TestSupport::KnHome>();
        QVERIFY(home->isValid());
        docFolder = home->filePath(QStringLiteral("Stamps/"));
        sourceFolder = home->filePath(QStringLiteral("sources/"));
        QVERIFY(QDir().mkpath(docFolder));
        QVERIFY(QDir().mkpath(sourceFolder));
    }
    void cleanup() { home.reset(); }

    void getNamebyIdFormsPictureName()
    {
        CStorage store(nullptr, settingsWith());
        QCOMPARE(store.getNamebyID(26), docFolder + QStringLiteral("img0000001a.jpg"));
        QCOMPARE(store.getNamebyID(26, true), docFolder);
    }

    void importFillsIdGaps()
    {
        QVERIFY(writePicture(docFolder + "img00000001.jpg", 10, 10, "JPG"));
        QVERIFY(writePicture(docFolder + "img00000003.jpg", 10, 10, "JPG"));
        CStorage store(nullptr, settingsWith());
        const QString file = source(QStringLiteral("a.png"), 20, 10);

        const idNameImg first = store.addImage(file);
        QCOMPARE(first.id, 2);
        QCOMPARE(first.name, QStringLiteral("a.png"));
        QCOMPARE(store.getLastID(), 3);
        QVERIFY(!QImageReader(docFolder + "img00000002.jpg").read().isNull());

        QCOMPARE(store.addImage(file).id, 4);
        QCOMPARE(store.getLastID(), 5);
    }

    // The import of many files at once on the thread pool gives each file
    // what an import of it alone gives, in the same order: the same ids
    // (gaps filled), names, reasons of failure and stored bytes, over more
    // files than the import holds at a time.
    void importOfManyFilesMatchesOneByOne()
    {
        const QString refFolder = home->filePath(QStringLiteral("Reference/"));
        QVERIFY(QDir().mkpath(refFolder));
        for (const QString &folder : { docFolder, refFolder })
            QVERIFY(writePicture(folder + "img00000002.jpg", 10, 10, "JPG"));
        TestSupport::writeFile(sourceFolder + "broken.jpg", "not a picture");
        const QStringList kinds = {
            source(QStringLiteral("a.png"), 40, 30),
            sourceFolder + QStringLiteral("missing.png"),
            sourceFolder + QStringLiteral("broken.jpg"),
            source(QStringLiteral("wide.png"), 900, 300),
        };
        QVERIFY(writePicture(sourceFolder + "copied.jpg", 120, 90, "JPG"));
        QVERIFY(writePicture(sourceFolder + "big.jpg", 1000, 200, "JPG"));
        QStringList paths;
        for (int i = 0; i < 70; ++i) {
            paths << kinds.at(i % kinds.size()) << sourceFolder + QStringLiteral("copied.jpg");
            if (i % 9 == 0)
                paths << sourceFolder + QStringLiteral("big.jpg");
        }

        CStorageSettings settings = settingsWith();
        settings.maxImageSize = QSize(600, 600);
        settings.setCacheFolder(home->filePath(QStringLiteral("cache/")));
        settings.previewQuality = 1;
        CStorage store(nullptr, settings);
        CStorageSettings refSettings = settings;
        refSettings.setDocFolder(refFolder);
        refSettings.setCacheFolder(home->filePath(QStringLiteral("refcache/")));
        CStorage reference(nullptr, refSettings);
        QVERIFY(QDir().mkpath(settings.getCacheFolder()));
        QVERIFY(QDir().mkpath(refSettings.getCacheFolder()));

        QStringList errors;
        const QVector<idNameImg> added = store.addImages(paths, &errors);
        QCOMPARE(added.size(), paths.size());
        QCOMPARE(errors.size(), paths.size());
        int failures = 0;
        for (int k = 0; k < paths.size(); ++k) {
            const idNameImg one = reference.addImage(paths.at(k));
            QCOMPARE(added.at(k).id, one.id);
            QCOMPARE(added.at(k).name, one.name);
            QCOMPARE(errors.at(k), reference.importError());
            if (one.id < 0) {
                ++failures;
                continue;
            }
            QCOMPARE(TestSupport::readFile(store.getNamebyID(one.id)),
                     TestSupport::readFile(reference.getNamebyID(one.id)));
            QCOMPARE(QFileInfo::exists(store.genNamebyID(one.id)),
                     QFileInfo::exists(reference.genNamebyID(one.id)));
        }
        QVERIFY(failures > 0 && failures < paths.size());
        QCOMPARE(store.getLastID(), reference.getLastID());
        QCOMPARE(storedSize(store.getNamebyID(2)), QSize(10, 10));
    }

    // The import's read and write steps: every item once, however many
    // items there are against the threads, and the results back on return.
    void parallelWorkDoesEveryItemOnce_data()
    {
        QTest::addColumn<int>("items");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("fewer than the threads") << 2;
        QTest::newRow("many") << 1000;
    }

    void parallelWorkDoesEveryItemOnce()
    {
        QFETCH(int, items);
        struct Item
        {
            int runs = 0;
            std::thread::id by;
        };
        // With more than one item and thread, each item waits for a second
        // one to start (a helper thread may be slow to start under load);
        // run on one thread, the first item waits in vain.
        const bool parallel = items > 1 && QThreadPool::globalInstance()->maxThreadCount() > 1;
        std::atomic<int> started { 0 };
        std::vector<Item> work(static_cast<size_t>(items));
        forEachInParallel(work, [&](Item &item) {
            ++item.runs;
            item.by = std::this_thread::get_id();
            ++started;
            QDeadlineTimer deadline(TestSupport::eventWait(5000));
            while (parallel && started.load() < 2 && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        });
        std::set<std::thread::id> threads;
        for (const Item &item : work) {
            QCOMPARE(item.runs, 1);
            threads.insert(item.by);
        }
        if (parallel)
            QVERIFY(threads.size() > 1);
    }

    // Each call used to start and join threads of its own, which cost more
    // than a batch of small pictures: a run of calls must be served by the
    // same few helpers. A thread is counted when it first runs an item.
    void parallelWorkKeepsItsHelpersAcrossCalls()
    {
        static std::atomic<int> threadsSeen { 0 };
        struct Seen
        {
            Seen() { ++threadsSeen; }
        };
        QThreadPool *pool = QThreadPool::globalInstance();
        const int maxThreads = pool->maxThreadCount();
        pool->setMaxThreadCount(3);
        const auto restore
            = qScopeGuard([pool, maxThreads] { pool->setMaxThreadCount(maxThreads); });
        constexpr int calls = 50;
        int callsWithHelper = 0;
        for (int call = 0; call < calls; ++call) {
            // Each item waits for a second one to start, so that a helper
            // takes part in every call.
            std::atomic<int> started { 0 };
            std::mutex seenMutex;
            std::set<std::thread::id> by;
            std::vector<int> items(3);
            forEachInParallel(items, [&](int &) {
                thread_local Seen seen;
                Q_UNUSED(seen)
                ++started;
                QDeadlineTimer deadline(TestSupport::eventWait(5000));
                while (started.load() < 2 && !deadline.hasExpired())
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                std::lock_guard<std::mutex> lock(seenMutex);
                by.insert(std::this_thread::get_id());
            });
            if (by.size() > 1)
                ++callsWithHelper;
        }
        QCOMPARE(callsWithHelper, calls);
        // The calling thread and the helpers, however many calls.
        QVERIFY2(threadsSeen.load() <= 1 + std::max(3, maxThreads),
                 qPrintable(
                     QStringLiteral("%1 threads for %2 calls").arg(threadsSeen.load()).arg(calls)));
    }

    // Memory running out on the calling thread throws there: the helpers
    // that joined must be done with the items before the exception leaves
    // (the items and the job die with the caller's stack), and the next
    // call must run as usual. The helpers hold their first item until the
    // exception was caught, or for a second: an exception that leaves while
    // they still work finds them at work.
    void parallelWorkEndsItsHelpersBeforeAnExceptionLeaves()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        const int maxThreads = pool->maxThreadCount();
        pool->setMaxThreadCount(3);
        const auto restore
            = qScopeGuard([pool, maxThreads] { pool->setMaxThreadCount(maxThreads); });
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<int> helpersStarted { 0 };
        std::atomic<int> atWork { 0 };
        std::atomic<bool> caught { false };
        // Two helpers each hold one item, so the caller takes the third.
        std::vector<int> items(3);
        int atWorkWhenCaught = -1;
        try {
            forEachInParallel(items, [&](int &item) {
                ++item;
                if (std::this_thread::get_id() == caller) {
                    QDeadlineTimer deadline(TestSupport::eventWait(5000));
                    while (helpersStarted.load() == 0 && !deadline.hasExpired())
                        std::this_thread::sleep_for(std::chrono::microseconds(100));
                    throw std::bad_alloc();
                }
                ++atWork;
                ++helpersStarted;
                QDeadlineTimer hold(1000);
                while (!caught.load() && !hold.hasExpired())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                --atWork;
            });
        } catch (const std::bad_alloc &) {
            atWorkWhenCaught = atWork.load();
            caught = true;
        }
        QVERIFY2(atWorkWhenCaught >= 0, "the exception did not reach the caller");
        QVERIFY(helpersStarted.load() > 0);
        QCOMPARE(atWorkWhenCaught, 0);
        for (const int runs : items)
            QCOMPARE(runs, 1);

        std::vector<int> next(100);
        forEachInParallel(next, [](int &item) { ++item; });
        for (const int runs : next)
            QCOMPARE(runs, 1);
    }

    // Pictures are written and synced together: each one whole under its
    // name or absent, whatever happened to the others, and no work file
    // left beside them. Each is synced before it gets its name, and the
    // folder after the names: a name never stands for data still in memory.
    void newFilesAreWholeOrAbsent()
    {
        const QString folder = home->filePath(QStringLiteral("batch/"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("taken/inside")));
        std::vector<SafeFile::NewFile> files {
            { folder + QStringLiteral("a.jpg"), QByteArray(100000, 'a'), false },
            { folder + QStringLiteral("missing/b.jpg"), QByteArray("b"), false },
            // A folder with something in it cannot be replaced by a file.
            { folder + QStringLiteral("taken"), QByteArray("c"), false },
            { folder + QStringLiteral("d.jpg"), QByteArray(), false },
        };
        RecordedDisk disk;
        SafeFile::writeNewFiles(files);
        QVERIFY(files[0].written);
        QVERIFY(!files[1].written);
        QVERIFY(!files[2].written);
        QVERIFY(files[3].written);
        QFile a(folder + QStringLiteral("a.jpg"));
        QVERIFY(a.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), files[0].bytes);
        QCOMPARE(QFileInfo(folder + QStringLiteral("d.jpg")).size(), qint64(0));
        QVERIFY(QFileInfo(folder + QStringLiteral("taken")).isDir());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({ QStringLiteral("a.jpg"), QStringLiteral("d.jpg"),
                               QStringLiteral("taken") }));

        // The syncs name files as the system does, without links in the path.
        const QStringList events = disk.events();
        const QString real = QFileInfo(folder).canonicalFilePath();
        const QString work = QStringLiteral(".new-") + QString::number(::getpid());
        const int folderSynced = eventAt(events, QStringLiteral("syncfolder ") + real);
        for (const QString &name : { QStringLiteral("a.jpg"), QStringLiteral("d.jpg") }) {
            const QString hidden = QLatin1Char('.') + name + work;
            const int synced
                = eventAt(events, QStringLiteral("sync ") + real + QLatin1Char('/') + hidden);
            const int named = eventAt(events,
                                      QStringLiteral("rename ") + folder + hidden + QLatin1Char(' ')
                                          + folder + name);
            QVERIFY2(synced >= 0 && named > synced, qPrintable(events.join(QLatin1Char('\n'))));
            QVERIFY2(folderSynced > named, qPrintable(events.join(QLatin1Char('\n'))));
        }
    }

    // A file whose sync fails is not counted as written, nor found under
    // its name: the disk may not hold it.
    void newFileIsCountedOnlyOnceSynced()
    {
        const QString folder = home->filePath(QStringLiteral("batch/"));
        QVERIFY(QDir().mkpath(folder));
        std::vector<SafeFile::NewFile> files {
            { folder + QStringLiteral("a.jpg"), QByteArray("a"), false },
            { folder + QStringLiteral("b.jpg"), QByteArray("b"), false },
        };
        RecordedDisk disk;
        disk.failSyncOf = QStringLiteral(".b.jpg.new-") + QString::number(::getpid());
        SafeFile::writeNewFiles(files);
        QVERIFY(files[0].written);
        QVERIFY(!files[1].written);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList { QStringLiteral("a.jpg") });

        // The same through the import: the picture gets no id.
        disk.failSyncOf = QStringLiteral(".img00000002.jpg.new-") + QString::number(::getpid());
        CStorage store(nullptr, settingsWith());
        QStringList errors;
        const QVector<idNameImg> added = store.addImages(
            { source(QStringLiteral("a.png"), 8, 8), source(QStringLiteral("b.png"), 8, 8) },
            &errors);
        QCOMPARE(added.size(), 2);
        QCOMPARE(added.at(0).id, 1);
        QCOMPARE(added.at(1).id, -1);
        QVERIFY2(errors.at(1).startsWith(QStringLiteral("b.png: ")), qPrintable(errors.at(1)));
        QCOMPARE(QDir(docFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList { QStringLiteral("img00000001.jpg") });
    }

    // A new file never replaces what lies at its path (another instance's
    // picture, the user's file): the call fails and that file stays as it
    // was. Where the file system cannot rename without replacing, a link
    // does it; where it has no links either, the new file is refused.
    void newFileNeverReplacesWhatLiesAtItsPath_data()
    {
        QTest::addColumn<bool>("noReplace");
        QTest::addColumn<bool>("links");
        QTest::newRow("rename that refuses") << true << true;
        QTest::newRow("link where the rename cannot refuse") << false << true;
        QTest::newRow("neither: refused") << false << false;
    }
    void newFileNeverReplacesWhatLiesAtItsPath()
    {
        QFETCH(bool, noReplace);
        QFETCH(bool, links);
        const QString folder = home->filePath(QStringLiteral("batch/"));
        QVERIFY(TestSupport::writeFile(folder + QStringLiteral("taken.jpg"), "theirs"));
        QVERIFY(TestSupport::writeFile(folder + QStringLiteral("moved.jpg"), "moved"));
        RecordedDisk disk;
        disk.noReplaceUnsupported = !noReplace;
        disk.linksUnsupported = !links;
        std::vector<SafeFile::NewFile> files {
            { folder + QStringLiteral("taken.jpg"), QByteArray("new"), false },
            { folder + QStringLiteral("free.jpg"), QByteArray("free"), false },
        };
        SafeFile::writeNewFiles(files);
        QVERIFY(!files[0].written);
        QCOMPARE(TestSupport::readFile(folder + QStringLiteral("taken.jpg")), QByteArray("theirs"));
        QCOMPARE(files[1].written, noReplace || links);
        QCOMPARE(QFileInfo::exists(folder + QStringLiteral("free.jpg")), noReplace || links);
        if (files[1].written)
            QCOMPARE(TestSupport::readFile(folder + QStringLiteral("free.jpg")),
                     QByteArray("free"));
        // A move does not replace either.
        QVERIFY(!SafeFile::move(folder + QStringLiteral("moved.jpg"),
                                folder + QStringLiteral("taken.jpg")));
        QCOMPARE(TestSupport::readFile(folder + QStringLiteral("taken.jpg")), QByteArray("theirs"));
        QStringList expected { QStringLiteral("moved.jpg"), QStringLiteral("taken.jpg") };
        if (noReplace || links)
            expected.prepend(QStringLiteral("free.jpg"));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 expected);
    }

    void importSizeRule_data()
    {
        QTest::addColumn<QSize>("maxSize");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("maxAfter");
        QTest::newRow("default limit shrinks 5000x2500")
            << QSize(-1, -1) << QSize(5000, 2500) << QSize(4096, 2048) << QSize(4096, 4096);
        QTest::newRow("exactly the limit is kept")
            << QSize(800, 600) << QSize(800, 600) << QSize(800, 600) << QSize(800, 600);
        QTest::newRow("small picture is never enlarged")
            << QSize(-1, -1) << QSize(100, 100) << QSize(100, 100) << QSize(4096, 4096);
        QTest::newRow("taller than the limit")
            << QSize(800, 600) << QSize(300, 1200) << QSize(150, 600) << QSize(800, 600);
        QTest::newRow("width -1 means no limit")
            << QSize(-1, 500) << QSize(900, 900) << QSize(900, 900) << QSize(-1, 500);
        QTest::newRow("zero limit means no limit")
            << QSize(0, 0) << QSize(900, 900) << QSize(900, 900) << QSize(0, 0);
    }
    void importSizeRule()
    {
        QFETCH(QSize, maxSize);
        QFETCH(QSize, picture);
        QFETCH(QSize, stored);
        QFETCH(QSize, maxAfter);
        CStorageSettings settings = settingsWith();
        settings.maxImageSize = maxSize;
        CStorage store(nullptr, settings);
        const idNameImg ref = store.addImage(source("p.png", picture.width(), picture.height()));
        QCOMPARE(ref.id, 1);
        QCOMPARE(storedSize(store.getNamebyID(ref.id)), stored);
        QCOMPARE(store.getSettings()->maxImageSize, maxAfter);
    }

    // An import away from the store's thread (the CSV import's) only reads
    // the settings, which the window reads meanwhile: the size it met as
    // (-1, -1) is settled on the store's thread, for the imports after it.
    void importAwayFromTheStoreSettlesTheSizeOnItsThread()
    {
        CStorage store(nullptr, settingsWith());
        const QString file = source(QStringLiteral("wide.png"), 5000, 2500);
        QVector<idNameImg> added;
        std::thread importer([&] { added = store.addImages({ file }); });
        importer.join();
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first().id, 1);
        QCOMPARE(storedSize(store.getNamebyID(1)), QSize(4096, 2048));
        QCOMPARE(store.getSettings()->maxImageSize, QSize(-1, -1));
        QTRY_COMPARE(store.getSettings()->maxImageSize, QSize(4096, 4096));
    }

    void importWritesJpegAtQuality100()
    {
        CStorage store(nullptr, settingsWith());
        const QString file = source(QStringLiteral("q.png"), 64, 48);
        const idNameImg ref = store.addImage(file);
        QCOMPARE(ref.id, 1);

        QByteArray expected;
        QBuffer buffer(&expected);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QImageWriter writer(&buffer, "jpg");
        writer.setQuality(100);
        QVERIFY(writer.write(QImage(file)));
        QCOMPARE(TestSupport::readFile(store.getNamebyID(1)), expected);
    }

    void importOfUnreadableFileFails()
    {
        CStorage store(nullptr, settingsWith());
        TestSupport::writeFile(sourceFolder + "broken.jpg", "not a picture");
        const idNameImg missing = store.addImage(sourceFolder + QStringLiteral("a.png"));
        QCOMPARE(missing.id, -1);
        QCOMPARE(missing.name, QStringLiteral("a.png"));
        const idNameImg broken = store.addImage(sourceFolder + QStringLiteral("broken.jpg"));
        QCOMPARE(broken.id, -1);
        QCOMPARE(broken.name, QStringLiteral("broken.jpg"));
        QCOMPARE(store.getLastID(), 1);
        QVERIFY(QDir(docFolder).entryList(QDir::Files).isEmpty());
    }

    // Files that are not pictures to import are refused with a message for
    // the user, never decoded without bound and never waited on. Before, a
    // 14000 x 14000 PNG of a few hundred KB took 767 MB and seconds to
    // decode, and a FIFO blocked the import for ever.
    void importRefusesWithMessage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("over 100 megapixels") << "huge"
                                             << "larger than 100 megapixels";
        QTest::newRow("fifo") << "fifo"
                              << "not a file that can be imported";
        QTest::newRow("folder") << "folder"
                                << "not a file that can be imported";
        QTest::newRow("not a picture") << "garbage"
                                       << "not a picture that can be read";
    }
    void importRefusesWithMessage()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString path = sourceFolder + QStringLiteral("in.png");
        const QByteArray name = QFile::encodeName(path);
        if (kind == "huge") {
            QImage huge(14000, 14000, QImage::Format_Mono);
            huge.fill(0);
            QVERIFY(huge.save(path, "PNG"));
        } else if (kind == "fifo") {
            QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else {
            QVERIFY(TestSupport::writeFile(path, "garbage"));
        }
        CStorage store(nullptr, settingsWith(2));
        std::atomic<bool> done { false };
        idNameImg ref;
        std::thread import([&] {
            ref = store.addImage(path);
            done = true;
        });
        for (int waited = 0; !done && waited < 10000; waited += 10)
            QThread::msleep(10);
        const bool blocked = !done;
        if (blocked && kind == "fifo")
            ::close(::open(name.constData(), O_WRONLY | O_NONBLOCK));
        import.join();
        QVERIFY2(!blocked, "the import waited on its file");
        QCOMPARE(ref.id, -1);
        QCOMPARE(ref.name, QStringLiteral("in.png"));
        QVERIFY2(store.importError().startsWith(QStringLiteral("in.png: ")),
                 qPrintable(store.importError()));
        QVERIFY2(store.importError().contains(message), qPrintable(store.importError()));
        QCOMPARE(store.getLastID(), 1);
        QVERIFY(QDir(docFolder).entryList(QDir::Files).isEmpty());

        // A good import clears the message.
        QVERIFY(store.addImage(source(QStringLiteral("ok.png"), 20, 10)).id >= 0);
        QVERIFY(store.importError().isEmpty());
    }

    // The full-picture cache reads picture files with the same bounds.
    void getImageRefusesOversizedPicture()
    {
        CStorage store(nullptr, settingsWith(2));
        QImage huge(10001, 10000, QImage::Format_Mono);
        huge.fill(0);
        QVERIFY(huge.save(store.getNamebyID(3), "PNG"));
        QVERIFY(store.getImage(3) == nullptr);
        for (const CStorageImage32Cell *cell : store.getImage32Cells())
            QCOMPARE(cell->getId(), -1);
        QVERIFY(::mkfifo(QFile::encodeName(store.getNamebyID(4)).constData(), 0600) == 0);
        QVERIFY(store.getImage(4) == nullptr);
    }

    // A write that fails must not be reported as a stored picture: the id
    // would point at a missing or partial file.
    void failedWriteLeavesNoFile_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("folder");
        QTest::newRow("writer cannot encode") << QStringLiteral("NOSUCHFORMAT") << QString();
        QTest::newRow("image folder missing") << QStringLiteral("JPG") << QStringLiteral("gone/");
        QTest::newRow("no image folder set") << QStringLiteral("JPG") << QStringLiteral("-");
    }
    void failedWriteLeavesNoFile()
    {
        QFETCH(QString, format);
        QFETCH(QString, folder);
        CStorageSettings settings = settingsWith();
        qstrncpy(settings.imageFormats[0].name, format.toLatin1().constData(),
                 sizeof(settings.imageFormats[0].name));
        if (folder == QLatin1String("-"))
            settings.setDocFolder(QString());
        else if (!folder.isEmpty())
            settings.setDocFolder(docFolder + folder);
        CStorage store(nullptr, settings);
        const QString file = source(QStringLiteral("a.png"), 30, 20);
        const QStringList workingFolderBefore = QDir().entryList(QDir::Files);

        const idNameImg ref = store.addImage(file);
        QCOMPARE(ref.id, -1);
        QCOMPARE(ref.name, QStringLiteral("a.png"));
        const QImage inMemory = makePicture(5, 5);
        QCOMPARE(store.addImage(&inMemory, QString()).id, -1);
        QCOMPARE(store.getLastID(), 1);
        QVERIFY(QDir(docFolder).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QCOMPARE(QDir().entryList(QDir::Files), workingFolderBefore);

        // The next good import takes the first id and stores a whole picture.
        CStorage good(nullptr, settingsWith());
        QCOMPARE(good.addImage(file).id, 1);
        QCOMPARE(storedSize(good.getNamebyID(1)), QSize(30, 20));
    }

    // A file left under a picture name (say, by a crash) is never overwritten.
    void existingPartialFileIsNeverReused()
    {
        QVERIFY(TestSupport::writeFile(docFolder + "img00000001.jpg", QByteArray()));
        CStorage store(nullptr, settingsWith());
        QCOMPARE(store.addImage(source("a.png", 8, 8)).id, 2);
        QCOMPARE(QFileInfo(docFolder + "img00000001.jpg").size(), qint64(0));
    }

    void inMemoryImport()
    {
        CStorage store(nullptr, settingsWith());
        const QImage picture = makePicture(40, 30);
        const QImage before = picture.copy();
        const idNameImg unnamed = store.addImage(&picture, QString());
        QCOMPARE(unnamed.id, 1);
        QCOMPARE(unnamed.name, QStringLiteral("1"));
        const idNameImg named = store.addImage(&picture, QStringLiteral("Front"));
        QCOMPARE(named.id, 2);
        QCOMPARE(named.name, QStringLiteral("Front"));
        QCOMPARE(storedSize(store.getNamebyID(2)), QSize(40, 30));
        QCOMPARE(picture, before);

        const QImage null;
        const idNameImg failed = store.addImage(&null, QStringLiteral("x"));
        QCOMPARE(failed.id, -1);
        QCOMPARE(failed.name, QString());
        QCOMPARE(store.addImage(static_cast<const QImage *>(nullptr), QString()).id, -1);
        QCOMPARE(store.getLastID(), 3);
    }

    void getImageWithoutCellsReusesLoadBuffer()
    {
        CStorage store(nullptr, settingsWith());
        QCOMPARE(store.addImage(source("a.png", 10, 10)).id, 1);
        QCOMPARE(store.addImage(source("b.png", 20, 10)).id, 2);
        QCOMPARE(store.getImage(-1), static_cast<QImage *>(nullptr));
        QCOMPARE(store.getImage(9), static_cast<QImage *>(nullptr));
        QImage *first = store.getImage(1);
        QVERIFY(first);
        QCOMPARE(first->size(), QSize(10, 10));
        QImage *second = store.getImage(2);
        QCOMPARE(second, first);
        QCOMPARE(second->size(), QSize(20, 10));
    }

    void cellChoicePrefersOldestThenFirst()
    {
        CStorage store(nullptr, settingsWith(2));
        for (int i = 1; i <= 3; ++i)
            QVERIFY(writePicture(store.getNamebyID(i), 10 * i, 10, "JPG"));
        const QVector<CStorageImage32Cell *> cells = store.getImage32Cells();
        QCOMPARE(cells.size(), 2);

        // Two free cells of equal age: the first is filled.
        const QImage *first = store.getImage(1);
        QCOMPARE(first, cells[0]->getImg());
        QCOMPARE(cells[0]->getId(), 1);
        QCOMPARE(cells[0]->getAge(), 0);
        QCOMPARE(cells[1]->getAge(), CStorageImage32Cell::MaxAge);
        // The free cell is older than the used one.
        const QImage *second = store.getImage(2);
        QCOMPARE(second, cells[1]->getImg());
        QCOMPARE(cells[0]->getAge(), 1);
        // Now the first cell is the oldest.
        QCOMPARE(store.getImage(3)->size(), QSize(30, 10));
        QCOMPARE(cells[0]->getId(), 3);
        QCOMPARE(cells[1]->getId(), 2);
        QCOMPARE(cells[1]->getAge(), 1);

        // A hit neither reads the disk nor changes the cell's age; -1 ages
        // nothing.
        QVERIFY(QFile::remove(store.getNamebyID(2)));
        QCOMPARE(store.getImage(2)->size(), QSize(20, 10));
        QCOMPARE(cells[1]->getAge(), 1);
        QCOMPARE(cells[0]->getAge(), 1);
        QVERIFY(!store.getImage(-1));
        QCOMPARE(cells[0]->getAge(), 1);

        // Age 5 against a free cell: the free cell is taken.
        store.Clear();
        cells[0]->setId(7);
        cells[0]->setAge(5);
        QVERIFY(store.getImage(1));
        QCOMPARE(cells[1]->getId(), 1);
        QCOMPARE(cells[0]->getId(), 7);
    }

    // Ids return to 1 at every Clear, so a deleted picture's id is handed out
    // again; a cell still holding the old picture must not answer for it.
    void reusedIdDoesNotServeStalePicture()
    {
        CStorage store(nullptr, settingsWith(2));
        QCOMPARE(store.addImage(source("old.png", 10, 10)).id, 1);
        QVERIFY(QFile::remove(store.getNamebyID(1)));
        store.setLastID(1);
        QCOMPARE(store.addImage(source("new.png", 20, 20)).id, 1);
        QCOMPARE(store.getImage(1)->size(), QSize(20, 20));
    }

    void addToCacheTakesOwnershipOnlyWhenCached()
    {
        CStorage noCells(nullptr, settingsWith());
        QImage kept(4, 4, QImage::Format_RGB32);
        QCOMPARE(noCells.addToCache(&kept, 3), -1);

        CStorage store(nullptr, settingsWith(2));
        QCOMPARE(store.addToCache(&kept, -1), -1);
        auto *owned = new QImage(5, 5, QImage::Format_RGB32);
        QCOMPARE(store.addToCache(owned, idNameImg(7, QStringLiteral("x"))), 0);
        QCOMPARE(store.getImage(7), owned);
        auto *second = new QImage(6, 6, QImage::Format_RGB32);
        QCOMPARE(store.addToCache(second, 8), 1);
        QCOMPARE(store.getImage(8), second);
    }

    void clearResetsIdsAndCells()
    {
        CStorage store(nullptr, settingsWith(1));
        QCOMPARE(store.addImage(source("a.png", 10, 10)).id, 1);
        CStorageImage32Cell *cell = store.getImage32Cells().at(0);
        QImage *image = cell->getImg();
        QCOMPARE(cell->getId(), 1);
        store.Clear();
        QCOMPARE(store.getLastID(), 1);
        QCOMPARE(cell->getId(), -1);
        QCOMPARE(cell->getAge(), CStorageImage32Cell::MaxAge);
        QCOMPARE(cell->getImg(), image);
    }

    void setImage32CellsCopiesCells()
    {
        CStorage store(nullptr, settingsWith(3));
        CStorageImage32Cell mine;
        mine.setImg(new QImage(makePicture(3, 3)));
        mine.setId(4);
        mine.setAge(2);
        store.setImage32Cells({ &mine });
        const QVector<CStorageImage32Cell *> cells = store.getImage32Cells();
        QCOMPARE(cells.size(), 1);
        QVERIFY(cells[0] != &mine);
        QVERIFY(cells[0]->getImg() != mine.getImg());
        QCOMPARE(*cells[0]->getImg(), *mine.getImg());
        QCOMPARE(cells[0]->getId(), 4);
        QCOMPARE(cells[0]->getAge(), 2);
        QCOMPARE(store.getImage(4), cells[0]->getImg());
    }

    void limitationImageSizeShrinksOversizedPictures_data()
    {
        QTest::addColumn<bool>("withSettings");
        QTest::newRow("without settings") << false;
        QTest::newRow("with settings") << true;
    }
    void limitationImageSizeShrinksOversizedPictures()
    {
        QFETCH(bool, withSettings);
        QVERIFY(writePicture(docFolder + "img00000001.jpg", 3000, 1000, "JPG"));
        QVERIFY(writePicture(docFolder + "img00000002.jpg", 800, 600, "JPG"));
        QVERIFY(writePicture(docFolder + "imgABC.jpg", 3000, 1000, "JPG"));
        QVERIFY(writePicture(docFolder + "notes.png", 3000, 1000, "PNG"));
        const QByteArray second = TestSupport::readFile(docFolder + "img00000002.jpg");

        CAppSettings appSettings;
        RecordingPrompts prompts;
        appSettings.setPrompts(&prompts);
        QString folder = docFolder;
        folder.chop(1);
        CStorage::limitationImageSize(folder, QSize(1024, 1024),
                                      withSettings ? &appSettings : nullptr);

        QCOMPARE(storedSize(docFolder + "img00000001.jpg"), QSize(1024, 341));
        QCOMPARE(TestSupport::readFile(docFolder + "img00000002.jpg"), second);
        QCOMPARE(storedSize(docFolder + "imgABC.jpg"), QSize(3000, 1000));
        QCOMPARE(storedSize(docFolder + "notes.png"), QSize(3000, 1000));
        QCOMPARE(QDir(docFolder).entryList(QDir::Files | QDir::Hidden).size(), 4);
        if (withSettings) {
            QCOMPARE(prompts.sink.labels.value(0), QStringLiteral("Updating image..."));
            QCOMPARE(prompts.sink.maximum, 3);
            QVERIFY(prompts.sink.cancelHidden);
            QCOMPARE(prompts.sink.ended, 1);
        } else {
            QCOMPARE(prompts.sink.begun, 0);
        }
    }

    void limitationImageSizeStopsWhenCanceled()
    {
        QVERIFY(writePicture(docFolder + "img00000001.jpg", 2000, 1000, "JPG"));
        const QByteArray before = TestSupport::readFile(docFolder + "img00000001.jpg");
        CAppSettings appSettings;
        RecordingPrompts prompts;
        prompts.sink.canceled = true;
        appSettings.setPrompts(&prompts);
        CStorage::limitationImageSize(docFolder, QSize(100, 100), &appSettings);
        QCOMPARE(TestSupport::readFile(docFolder + "img00000001.jpg"), before);
    }

    void toMaxUpdateImageShrinksInPlace()
    {
        QVERIFY(writePicture(docFolder + "big.png", 400, 200, "PNG"));
        QVERIFY(writePicture(docFolder + "small.jpg", 50, 50, "JPG"));
        QVERIFY(TestSupport::writeFile(docFolder + "notes.txt", "text"));
        QVERIFY(writePicture(docFolder + "sub/inner.png", 400, 200, "PNG"));
        const QByteArray small = TestSupport::readFile(docFolder + "small.jpg");
        CStorage store(nullptr, settingsWith());

        store.toMaxUpdateImage(docFolder, QSize(0, 0));
        QCOMPARE(storedSize(docFolder + "big.png"), QSize(400, 200));

        store.toMaxUpdateImage(docFolder, QSize(100, 100));
        QImageReader big(docFolder + "big.png");
        QCOMPARE(big.size(), QSize(100, 50));
        QCOMPARE(big.format(), QByteArray("png"));
        QCOMPARE(TestSupport::readFile(docFolder + "small.jpg"), small);
        QCOMPARE(TestSupport::readFile(docFolder + "notes.txt"), QByteArray("text"));
        QCOMPARE(storedSize(docFolder + "sub/inner.png"), QSize(400, 200));
    }

    // The database id comes from the database file and becomes a folder name.
    void safeCacheId_data()
    {
        QTest::addColumn<QString>("cfuid");
        QTest::addColumn<QString>("expected");
        QTest::newRow("letters and digits") << QStringLiteral("3fa9C0") << QStringLiteral("3fa9C0");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("parent folder") << QStringLiteral("../x") << sha1Hex(QStringLiteral("../x"));
        QTest::newRow("slash") << QStringLiteral("a/b") << sha1Hex(QStringLiteral("a/b"));
        QTest::newRow("non-ASCII letter")
            << QStringLiteral("\u00e4b") << sha1Hex(QStringLiteral("\u00e4b"));
    }
    void safeCacheId()
    {
        QFETCH(QString, cfuid);
        QFETCH(QString, expected);
        QCOMPARE(CStorage::safeCacheId(cfuid), expected);
        const QString data = home->filePath(QStringLiteral("data"));
        const QString folder = CStorage::thumbCacheFolder(data, cfuid, QStringLiteral("Stamps"));
        QCOMPARE(folder, data + "/TavrinKN/" + expected + "Stamps.cch/");
        QVERIFY(QDir::cleanPath(folder).startsWith(data + "/TavrinKN/"));
    }
};

// The settings object builds the style's pixmaps, which need a GUI
// application; it also lets the imports show their wait cursor.
QTEST_MAIN(TestCStorage)
#include "tst_cstorage.moc"
