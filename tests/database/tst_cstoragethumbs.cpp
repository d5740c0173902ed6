#include "busyqtpool.h"
#include "cstorage.h"
#include "cthumbicontasks.h"
#include "recordingprogress.h"
#include "sanitizerslowdown.h"
#include "testsupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QImage makePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::yellow);
    return image;
}

QString md5Hex(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

bool setModified(const QString &path, const QDateTime &time)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
        && file.setFileTime(time, QFileDevice::FileModificationTime);
}

QList<idNameImg> refs(std::initializer_list<int> ids)
{
    QList<idNameImg> list;
    for (int id : ids)
        list.append(idNameImg(id, QString::number(id)));
    return list;
}

QList<QSize> sizes(const QList<QImage> &images)
{
    QList<QSize> list;
    for (const QImage &image : images)
        list.append(image.size());
    return list;
}

// A 1-bit picture: a tiny PNG file, however many pixels it claims.
bool writeMonoPng(const QString &path, int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    image.fill(0);
    return image.save(path, "PNG");
}

// Identity and modification time of a file, to tell whether it was written.
struct FileState
{
    qint64 inode = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileState &o) const
    {
        return inode == o.inode && modifiedNs == o.modifiedNs;
    }
};

FileState fileState(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return { qint64(info.st_ino), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec };
}

} // namespace

class TestCStorageThumbs : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::KnHome> home;
    std::unique_ptr<CStorage> store;
    QString docFolder;
    QString cacheFolder;

    void makeStore(int previewImages = 1, int previewQuality = 1)
    {
        CStorageSettings settings;
        settings.setDocFolder(docFolder);
        settings.setCacheFolder(cacheFolder);
        settings.previewImages = previewImages;
        settings.previewQuality = previewQuality;
        store = std::make_unique<CStorage>(nullptr, settings);
    }
    int addPicture(int width, int height)
    {
        const QImage picture = makePicture(width, height);
        return store->addImage(&picture, QString()).id;
    }
    // What a database load does with the store: the index, one
    // registration per record, then the check in the background.
    void openRecords(const QList<QList<idNameImg>> &records)
    {
        store->clearThumbImage();
        store->openThumbIndex();
        for (int r = 0; r < records.size(); ++r)
            store->loadThumbIcon(r, {}, 0, records.at(r), false, true, -1);
        store->finishThumbRegistration();
    }
    void settle()
    {
        store->waitForThumbJobs();
        QCoreApplication::processEvents();
        store->waitForThumbJobs();
        QCoreApplication::processEvents();
    }
    QString indexPath() const { return cacheFolder.left(cacheFolder.size() - 1) + ".index"; }
    QStringList cacheFiles() const
    {
        return QDir(cacheFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        // Every registration logs a line; thousands of them hide the results.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    }
    void init()
    {
        home = std::make_unique<TestSupport::KnHome>();
        QVERIFY(home->isValid());
        docFolder = home->filePath(QStringLiteral("Stamps/"));
        cacheFolder = CStorage::thumbCacheFolder(home->filePath(QStringLiteral("data")),
                                                 QStringLiteral("5eed"), QStringLiteral("Stamps"));
        QVERIFY(QDir().mkpath(docFolder));
        QVERIFY(QDir().mkpath(cacheFolder));
        makeStore();
    }
    void cleanup()
    {
        store.reset();
        home.reset();
    }

    void thumbnailNameCarriesTimeFolderAndId()
    {
        QCOMPARE(addPicture(10, 10), 1);
        const QDateTime time(QDate(2020, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
        QVERIFY(setModified(store->getNamebyID(1), time));
        // The time in milliseconds and the size in bytes.
        const QString size = QString::number(QFileInfo(store->getNamebyID(1)).size());
        QCOMPARE(store->genNamebyID(1),
                 cacheFolder + "ij" + md5Hex(cacheFolder + "1577934245678-" + size)
                     + "0000000000000001");

        // A picture that does not exist hashes the largest 32-bit time.
        const QString missing = store->genNamebyID(26);
        QCOMPARE(missing,
                 cacheFolder + "ij" + md5Hex(cacheFolder + "4294967295") + "000000000000001a");
        QCOMPARE(store->getNamebyPreview(missing), docFolder + "img0000001a.jpg");
        QCOMPARE(store->getNamebyPreview(QStringLiteral("/x/notathumbnail")),
                 docFolder + "img00000000.jpg");
        QCOMPARE(store->getNamebyPreview(cacheFolder + "ij00000000ffffffff"),
                 docFolder + "img00000000.jpg");
    }

    void thumbnailSize_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("imageSource");
        QTest::addColumn<QSize>("thumb");
        QTest::newRow("quality 2 shrinks") << 2 << QSize(1000, 500) << -1 << QSize(384, 192);
        QTest::newRow("quality 2 enlarges") << 2 << QSize(100, 50) << 0 << QSize(384, 192);
        QTest::newRow("quality 1 portrait") << 1 << QSize(500, 1000) << 3 << QSize(128, 256);
        QTest::newRow("quality 3") << 3 << QSize(600, 600) << -1 << QSize(512, 512);
        QTest::newRow("quality 0 gives an empty file") << 0 << QSize(100, 50) << -1 << QSize();
        QTest::newRow("quality 4 gives an empty file") << 4 << QSize(100, 50) << 0 << QSize();
    }
    void thumbnailSize()
    {
        QFETCH(int, quality);
        QFETCH(QSize, picture);
        QFETCH(int, imageSource);
        QFETCH(QSize, thumb);
        makeStore(1, quality);
        const int id = addPicture(picture.width(), picture.height());
        store->loadThumbIcon(0, {}, 0, refs({ id }), false, false, imageSource);
        const QString file = store->genNamebyID(id);
        QVERIFY(QFile::exists(file));
        if (thumb.isValid()) {
            QCOMPARE(QImageReader(file).size(), thumb);
            QCOMPARE(store->getImageSize(), QSize(128 + 128 * quality, 128 + 128 * quality));
        } else {
            QCOMPARE(QFileInfo(file).size(), qint64(0));
            QCOMPARE(store->getImageSize(), QSize(-1, -1));
        }
    }

    // The names of a record come back in the order of its pictures, however
    // many are registered.
    void registrationFollowsPreviewImages_data()
    {
        QTest::addColumn<int>("previewImages");
        QTest::addColumn<int>("registered");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("first only") << 1 << 1;
        QTest::newRow("all three") << 3 << 3;
        QTest::newRow("more than the record has") << 5 << 3;
    }
    void registrationFollowsPreviewImages()
    {
        QFETCH(int, previewImages);
        QFETCH(int, registered);
        makeStore(previewImages, 1);
        const QList<idNameImg> pictures
            = refs({ addPicture(100, 50), addPicture(50, 100), addPicture(100, 100) });
        store->loadThumbIcon(4, {}, 0, pictures, false, false, -1);

        QCOMPARE(cacheFiles().size(), 3);
        QStringList expected;
        for (int i = 0; i < registered; ++i)
            expected.append(store->genNamebyID(pictures.at(i).id));
        QCOMPARE(store->getThumbFileName().value(4), expected);
        const QList<QSize> all { QSize(256, 128), QSize(128, 256), QSize(256, 256) };
        QCOMPARE(sizes(store->getThumbImage(4)), all.mid(0, registered));
    }

    void updateOnlyTrustsExistingFiles()
    {
        const int id = addPicture(100, 50);
        QVERIFY(TestSupport::writeFile(store->genNamebyID(id), QByteArray()));
        store->loadThumbIcon(0, {}, 0, refs({ id }), false, true, -1);
        QCOMPARE(QFileInfo(store->genNamebyID(id)).size(), qint64(0));
        const QList<QImage> nullThumb = store->getThumbImage(0);
        QCOMPARE(nullThumb.size(), 1);
        QVERIFY(nullThumb.at(0).isNull());

        store->loadThumbIcon(0, {}, 0, refs({ id }), true, false, -1);
        QCOMPARE(sizes(store->getThumbImage(0)), QList<QSize> { QSize(256, 128) });

        // A picture that cannot be read leaves an empty file, registered all
        // the same.
        QVERIFY(TestSupport::writeFile(store->getNamebyID(78), "not a picture"));
        store->loadThumbIcon(1, {}, 0, refs({ 78 }), false, false, 0);
        QVERIFY(QFile::exists(store->genNamebyID(78)));
        QCOMPARE(QFileInfo(store->genNamebyID(78)).size(), qint64(0));
        QCOMPARE(store->getThumbFileName().value(1).size(), 1);
    }

    void emptyPictureListOnlyRemoves()
    {
        const int id = addPicture(100, 50);
        store->loadThumbIcon(0, {}, 0, refs({ id }), false, false, -1);
        QCOMPARE(store->getThumbImage(0).size(), 1);

        store->loadThumbIcon(0, {}, 0, {}, false, false, -1);
        QVERIFY(!store->getThumbFileName().contains(0));
        QVERIFY(store->getCashThumbImages().contains(0));
        store->loadThumbIcon(0, {}, 0, {}, true, false, -1);
        QVERIFY(!store->getCashThumbImages().contains(0));
        QCOMPARE(cacheFiles().size(), 1);
    }

    void unknownPositionGivesEmptyListAndCachesNothing()
    {
        QVERIFY(store->getThumbImage(12).isEmpty());
        QVERIFY(!store->getCashThumbImages().contains(12));
        QCOMPARE(store->getCashThumbImages().imageCount(), 0);
    }

    void decodedThumbnailsAreTrimmedBeforeDecoding()
    {
        makeStore(2, 1);
        const QList<idNameImg> pair = refs({ addPicture(20, 10), addPicture(10, 20) });
        for (int position = 0; position < 34; ++position)
            store->loadThumbIcon(position, {}, 0, pair, false, true, -1);
        // Missing thumbnails are made in the background.
        store->waitForThumbJobs();
        for (int position = 0; position < 32; ++position)
            QCOMPARE(store->getThumbImage(position).size(), 2);
        QCOMPARE(store->getCashThumbImages().imageCount(), 64);

        // 64 held: nothing is dropped before decoding, so 66 remain.
        QCOMPARE(store->getThumbImage(32).size(), 2);
        QCOMPARE(store->getCashThumbImages().imageCount(), 66);
        QCOMPARE(store->getCashThumbImages().table().size(), 33);

        // Over 64: whole positions go until 64 remain, then two are decoded.
        QCOMPARE(sizes(store->getThumbImage(33)),
                 (QList<QSize> { QSize(256, 128), QSize(128, 256) }));
        const CCashThumbImages cache = store->getCashThumbImages();
        QCOMPARE(cache.imageCount(), 66);
        QCOMPARE(cache.table().size(), 33);
        QVERIFY(cache.contains(33));
    }

    void deletingRecordShiftsBothTables()
    {
        QList<int> ids;
        for (int position = 0; position < 5; ++position) {
            ids.append(addPicture(10 * (position + 1), 10));
            store->loadThumbIcon(position, {}, 0, refs({ ids.last() }), false, false, -1);
            QCOMPARE(store->getThumbImage(position).size(), 1);
        }
        store->delImageId(2);

        const QHash<int, QStringList> names = store->getThumbFileName();
        QCOMPARE(names.size(), 4);
        const QList<int> remaining { ids[0], ids[1], ids[3], ids[4] };
        const CCashThumbImages cache = store->getCashThumbImages();
        QCOMPARE(cache.table().size(), 4);
        for (int position = 0; position < 4; ++position) {
            QCOMPARE(names.value(position),
                     QStringList { store->genNamebyID(remaining.at(position)) });
            const QImage expected = QImage(store->genNamebyID(remaining.at(position)));
            QCOMPARE(cache.table().value(position).value(0).size(), expected.size());
        }
    }

    void updateFileNameHashMovesLaterNames()
    {
        store->setThumbFileName(
            { { 0, { "a" } }, { 1, { "b" } }, { 2, { "c1", "c2" } }, { 4, { "e" } } });
        store->updateFileNameHash(1);
        const QHash<int, QStringList> expected { { 0, { "a" } },
                                                 { 1, { "c1", "c2" } },
                                                 { 3, { "e" } } };
        QCOMPARE(store->getThumbFileName(), expected);
    }

    void touchedPictureGetsNewThumbnailAndSyncDropsStaleFiles()
    {
        const int id = addPicture(40, 20);
        const QString picture = store->getNamebyID(id);
        QVERIFY(setModified(picture, QDateTime(QDate(2021, 5, 1), QTime(8, 0), Qt::UTC)));
        store->loadThumbIcon(0, {}, 0, refs({ id }), false, false, -1);
        const QString oldName = store->genNamebyID(id);
        QVERIFY(QFile::exists(oldName));

        QVERIFY(setModified(picture, QDateTime(QDate(2022, 6, 2), QTime(9, 0), Qt::UTC)));
        const QString newName = store->genNamebyID(id);
        QVERIFY(newName != oldName);
        store->loadThumbIcon(0, {}, 0, refs({ id }), false, true, -1);
        store->waitForThumbJobs();
        QVERIFY(QFile::exists(newName));

        QVERIFY(TestSupport::writeFile(cacheFolder + "notes", "x"));
        QVERIFY(TestSupport::writeFile(cacheFolder + ".hidden", "x"));
        QVERIFY(TestSupport::writeFile(cacheFolder + "sub/inner", "x"));
        RecordingProgress progress;
        store->syncThumbsFolderImage(&progress);
        QCOMPARE(cacheFiles(), (QStringList { ".hidden", QFileInfo(newName).fileName() }));
        QVERIFY(QFile::exists(cacheFolder + "sub/inner"));
        QVERIFY(!progress.values.isEmpty());
        for (double value : qAsConst(progress.values))
            QVERIFY(value >= 0 && value <= 10);
    }

    void syncWithEmptyImageFolderDeletesEveryVisibleFile()
    {
        QVERIFY(TestSupport::writeFile(cacheFolder + "ij0123", "x"));
        QVERIFY(TestSupport::writeFile(cacheFolder + "other.jpg", "x"));
        store->syncThumbsFolderImage(nullptr);
        QVERIFY(QDir(cacheFolder).entryList(QDir::Files).isEmpty());
    }

    // Unset folders must not turn into the working folder.
    void cacheCleanupWithUnsetFoldersTouchesNothing()
    {
        const QString work = home->filePath(QStringLiteral("work"));
        QVERIFY(TestSupport::writeFile(work + "/keep.txt", "x"));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work));
        CStorage unset(nullptr, CStorageSettings());
        unset.syncThumbsFolderImage(nullptr);
        unset.fullRemoveCahce();
        QVERIFY(QDir::setCurrent(previous));
        QVERIFY(QFile::exists(work + "/keep.txt"));
    }

    void fullRemoveCahceEmptiesFolderAndTables()
    {
        const int id = addPicture(40, 20);
        store->loadThumbIcon(0, {}, 0, refs({ id }), false, false, -1);
        QCOMPARE(store->getThumbImage(0).size(), 1);
        QVERIFY(TestSupport::writeFile(cacheFolder + "sub/inner", "x"));
        store->fullRemoveCahce();
        QVERIFY(cacheFiles().isEmpty());
        QVERIFY(QFile::exists(cacheFolder + "sub/inner"));
        QVERIFY(store->getThumbFileName().isEmpty());
        QCOMPARE(store->getCashThumbImages().imageCount(), 0);
    }

    void clearThumbImageKeepsFiles()
    {
        const int id = addPicture(40, 20);
        store->loadThumbIcon(0, {}, 0, refs({ id }), false, false, -1);
        QCOMPARE(store->getThumbImage(0).size(), 1);
        store->clearThumbImage();
        QVERIFY(store->getThumbFileName().isEmpty());
        QCOMPARE(store->getCashThumbImages().imageCount(), 0);
        QCOMPARE(cacheFiles().size(), 1);
    }

    void scaledThumbIsMadeWhenMissing()
    {
        const int id = addPicture(400, 200);
        QVERIFY(!QFile::exists(store->genNamebyID(id)));
        QCOMPARE(store->getScaledThumbImage(id, 0, 100, 100).size(), QSize(100, 50));
        QCOMPARE(QImageReader(store->genNamebyID(id)).size(), QSize(256, 128));
        // An existing thumbnail is used as it is (even when enlarging it).
        QCOMPARE(store->getScaledThumbImage(id, 0, 512, 512).size(), QSize(512, 256));
        QVERIFY(store->getScaledThumbImage(99, 0, 100, 100).isNull());
    }

    void screenImageIsDecodedAtTheDrawnSize()
    {
        const int id = addPicture(800, 400);
        QCOMPARE(store->getImageFullSize(id), QSize(800, 400));
        QVERIFY(!store->getImageFullSize(99).isValid());
        QVERIFY(store->getScreenImage(99, QSize(50, 50)).isNull());
        // A thumbnail told apart from the picture by its colour.
        QImage green(256, 128, QImage::Format_RGB32);
        green.fill(qRgb(0, 200, 0));
        store->saveThumbIcon({ green }, 0, id);
        const auto isGreen = [](const QImage &image) {
            const QRgb p = image.pixel(image.width() * 3 / 4, image.height() * 3 / 4);
            return qGreen(p) > 150 && qRed(p) < 60 && qBlue(p) < 60;
        };
        struct Case
        {
            QSize drawn;
            QSize result;
            bool fromThumbnail;
        };
        const Case cases[] = {
            { QSize(100, 50), QSize(100, 50), true }, // the thumbnail, scaled down
            { QSize(256, 128), QSize(256, 128), true },
            { QSize(100, 100), QSize(100, 50), true }, // fitted, aspect kept
            { QSize(400, 200), QSize(400, 200), false }, // the picture decoded smaller
            { QSize(800, 400), QSize(800, 400), false }, // the whole picture
            { QSize(1600, 800), QSize(800, 400), false }, // never enlarged
        };
        for (const Case &c : cases) {
            for (int again = 0; again < 2; ++again) { // the second from what was kept
                const QImage image = store->getScreenImage(id, c.drawn);
                QCOMPARE(image.size(), c.result);
                QCOMPARE(isGreen(image), c.fromThumbnail);
            }
        }

        // A replaced picture is read again: new size, and the old thumbnail
        // no longer belongs to it.
        const QString path = store->getNamebyID(id);
        QVERIFY(makePicture(600, 200).save(path, QFileInfo(path).suffix().toLatin1().constData()));
        QVERIFY(setModified(path, QDateTime::currentDateTimeUtc().addSecs(60)));
        QCOMPARE(store->getImageFullSize(id), QSize(600, 200));
        const QImage replaced = store->getScreenImage(id, QSize(150, 50));
        QCOMPARE(replaced.size(), QSize(150, 50));
        QVERIFY(!isGreen(replaced));

        // A picture that no longer reads gives nothing.
        QVERIFY(QFile::remove(path));
        QVERIFY(store->getScreenImage(id, QSize(150, 50)).isNull());
    }

    void namePreviewByIdAcceptsSeventeenExtraCharacters()
    {
        const int id = addPicture(10, 10);
        const QString expected = store->genNamebyID(id);
        QCOMPARE(store->getNamePreviewbyID(id, true), cacheFolder);
        QCOMPARE(store->getNamePreviewbyID(id), expected);
        const QString longer = expected + "_0123456789abcdef";
        QVERIFY(TestSupport::writeFile(longer, "x"));
        QCOMPARE(store->getNamePreviewbyID(id), longer);
    }

    void tasksNeverExceedTheirBound()
    {
        const int id = addPicture(30, 20);
        CThumbIconTasks tasks(store.get(), 3);
        for (int r = 0; r < 40; ++r) {
            LoadThumbIconArgs args;
            args.thumbId = r;
            args.vals = refs({ id });
            args.imageSource = r;
            tasks.start(args);
        }
        tasks.waitForDone();
        QVERIFY(tasks.peakInFlight() <= 3);
        QCOMPARE(store->getThumbFileName().size(), 40);
    }

    // Thumbnail tasks run on the thread pool while the GUI thread paints
    // (reads names and decoded thumbnails) and reads pictures.
    void tasksRegisterThumbnailsWhileGuiReads()
    {
        makeStore(2, 1);
        QList<int> ids;
        for (int i = 0; i < 12; ++i)
            ids.append(addPicture(30 + i, 20));
        const int records = 120;
        {
            CThumbIconTasks tasks(store.get());
            for (int r = 0; r < records; ++r) {
                LoadThumbIconArgs args;
                args.thumbId = r;
                args.vals = refs({ ids[r % 12], ids[(r + 5) % 12] });
                // -1 asks for the store's own reading, which a task must not do.
                args.imageSource = r % 3 == 0 ? -1 : r;
                tasks.start(args);
                store->getThumbImage(r % 7);
                store->getThumbFileName();
                QVERIFY(store->getImage(ids[r % 12]));
            }
            tasks.waitForDone();
            QVERIFY(tasks.peakInFlight() >= 1);
            QVERIFY(tasks.peakInFlight() <= CThumbIconTasks::DefaultMaxInFlight);
        }
        const QHash<int, QStringList> names = store->getThumbFileName();
        QCOMPARE(names.size(), records);
        for (int r = 0; r < records; ++r) {
            const QStringList expected { store->genNamebyID(ids[r % 12]),
                                         store->genNamebyID(ids[(r + 5) % 12]) };
            QCOMPARE(names.value(r), expected);
        }
        // Decode afresh, from the files the tasks wrote.
        store->setCashThumbImages(CCashThumbImages());
        for (int r = 0; r < records; r += 17) {
            const QList<QImage> thumbs = store->getThumbImage(r);
            QCOMPARE(thumbs.size(), 2);
            QCOMPARE(thumbs.at(0).width(), 256);
            QCOMPARE(thumbs.at(1).height(), 256 * 20 / (30 + (r + 5) % 12));
        }
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(QImageReader(store->genNamebyID(ids[i])).size(),
                     QSize(256, 256 * 20 / (30 + i)));
    }
    // A picture replaced within the same second, by one of another size or
    // with the same size a few milliseconds later, must not keep the old
    // thumbnail.
    void pictureReplacedWithinTheSameSecondGetsNewThumbnail_data()
    {
        QTest::addColumn<QSize>("replacement");
        QTest::addColumn<int>("laterMs");
        QTest::newRow("other size, same millisecond") << QSize(40, 30) << 0;
        QTest::newRow("same size, 5 ms later") << QSize(40, 20) << 5;
    }
    void pictureReplacedWithinTheSameSecondGetsNewThumbnail()
    {
        QFETCH(QSize, replacement);
        QFETCH(int, laterMs);
        const int id = addPicture(40, 20);
        const QString picture = store->getNamebyID(id);
        const QDateTime time(QDate(2024, 3, 1), QTime(12, 0, 0, 100), Qt::UTC);
        QVERIFY(setModified(picture, time));
        store->loadThumbIcon(0, {}, 0, refs({ id }), false, false, 0);
        const QString first = store->genNamebyID(id);
        QCOMPARE(QImageReader(first).size(), QSize(256, 128));

        QImage other(replacement, QImage::Format_RGB32);
        other.fill(Qt::green);
        QVERIFY(other.save(picture, "PNG"));
        QVERIFY(setModified(picture, time.addMSecs(laterMs)));
        QVERIFY(store->genNamebyID(id) != first);
        store->loadThumbIcon(0, {}, 0, refs({ id }), true, false, 0);
        const QList<QImage> thumbs = store->getThumbImage(0);
        QCOMPARE(thumbs.size(), 1);
        QCOMPARE(thumbs.at(0).size(), replacement.scaled(256, 256, Qt::KeepAspectRatio));
        const QColor centre = thumbs.at(0).pixelColor(10, 10);
        QVERIFY(centre.green() > 200 && centre.red() < 60 && centre.blue() < 60);
    }

    // A picture that is a FIFO (or a link to a FIFO or a device) is not a
    // picture: it gets an empty thumbnail, and nothing waits on it. Before,
    // a task blocked reading the FIFO while holding the store's lock, and the
    // GUI thread then waited for that lock without end.
    void nonRegularPictureGivesEmptyThumbnailWithoutBlocking_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("link to a fifo") << "link to fifo";
        QTest::newRow("link to a device") << "device";
    }
    void nonRegularPictureGivesEmptyThumbnailWithoutBlocking()
    {
        QFETCH(QString, kind);
        const int id = 5;
        const QByteArray picture = QFile::encodeName(store->getNamebyID(id));
        const QByteArray fifo = QFile::encodeName(home->filePath("pipe"));
        QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
        if (kind == "fifo")
            QVERIFY(::rename(fifo.constData(), picture.constData()) == 0);
        else if (kind == "link to fifo")
            QVERIFY(::symlink(fifo.constData(), picture.constData()) == 0);
        else
            QVERIFY(::symlink("/dev/zero", picture.constData()) == 0);
        const QByteArray openTarget = kind == "fifo" ? picture : fifo;

        std::atomic<bool> taskDone { false };
        std::atomic<bool> guiDone { false };
        LoadThumbIconArgs args;
        args.thumbId = 3;
        args.vals = refs({ id });
        args.imageSource = 0;
        std::thread task([&] {
            store->loadThumbIconThread(args);
            taskDone = true;
        });
        // Meanwhile another thread reads the name table, as painting does.
        std::thread gui([&] {
            for (int i = 0; i < 50; ++i) {
                store->getThumbFileName();
                QThread::msleep(1);
            }
            guiDone = true;
        });
        for (int waited = 0; !(taskDone && guiDone) && waited < 5000; waited += 10)
            QThread::msleep(10);
        const bool blocked = !(taskDone && guiDone);
        if (blocked) {
            for (int i = 0; i < 4; ++i)
                ::close(::open(openTarget.constData(), O_WRONLY | O_NONBLOCK));
        }
        task.join();
        gui.join();
        QVERIFY2(!blocked, "a thumbnail task blocked on a picture that is not a regular file");
        const QString thumb = store->genNamebyID(id);
        QVERIFY(QFile::exists(thumb));
        QCOMPARE(QFileInfo(thumb).size(), qint64(0));
        QCOMPARE(store->getThumbFileName().value(3), QStringList { thumb });
        QVERIFY(store->getScaledThumbImage(id, 0, 50, 50).isNull());
    }

    // A picture whose header claims more than 100 megapixels is never
    // decoded, wherever a decode happens: the thumbnail stays empty.
    void oversizedPictureIsNotDecoded_data()
    {
        QTest::addColumn<int>("imageSource");
        QTest::newRow("task reads the file") << 0;
        QTest::newRow("through the store") << -1;
    }
    void oversizedPictureIsNotDecoded()
    {
        QFETCH(int, imageSource);
        CStorageSettings settings;
        settings.setDocFolder(docFolder);
        settings.setCacheFolder(cacheFolder);
        settings.cellCount = 2;
        store = std::make_unique<CStorage>(nullptr, settings);
        const int id = 9;
        QVERIFY(writeMonoPng(store->getNamebyID(id), 10001, 10000));
        store->loadThumbIcon(0, {}, 0, refs({ id }), false, false, imageSource);
        QCOMPARE(QFileInfo(store->genNamebyID(id)).size(), qint64(0));
        QVERIFY(store->getImage(id) == nullptr);
        QVERIFY(store->getScaledThumbImage(id, 0, 50, 50).isNull());

        // A thumbnail file that is itself such a picture is not decoded
        // either when the views ask for it.
        QVERIFY(writeMonoPng(store->genNamebyID(id), 10001, 10000));
        store->loadThumbIcon(1, {}, 0, refs({ id }), false, true, -1);
        const QList<QImage> thumbs = store->getThumbImage(1);
        QCOMPARE(thumbs.size(), 1);
        QVERIFY(thumbs.at(0).isNull());
        store->waitForThumbJobs();
    }

    // Opening a database registers every record without waiting for its
    // thumbnails; the missing ones are made afterwards on the thread pool and
    // each record is announced as its thumbnail arrives.
    void loadRegistersWithoutWaitingAndThumbnailsFollow()
    {
        makeStore(2, 1);
        QList<int> ids;
        for (int i = 0; i < 6; ++i)
            ids.append(addPicture(40 + i, 20));
        QSignalSpy ready(store.get(), &CStorage::thumbnailReady);
        store->clearThumbImage();
        store->syncThumbsFolderImage(nullptr);
        for (int r = 0; r < 12; ++r)
            store->loadThumbIcon(r, {}, 0, refs({ ids[r % 6], ids[(r + 1) % 6] }), false, true, -1);
        // Nothing made yet, every name registered.
        QVERIFY(cacheFiles().isEmpty());
        QCOMPARE(store->getThumbFileName().size(), 12);
        QCOMPARE(store->getThumbFileName().value(7),
                 (QStringList { store->genNamebyID(ids[1]), store->genNamebyID(ids[2]) }));
        QVERIFY(ready.isEmpty());

        store->finishThumbRegistration();
        QTRY_COMPARE(QDir(cacheFolder).entryList(QDir::Files).size(), 6);
        QTRY_VERIFY(ready.size() >= 12);
        QSet<int> positions;
        for (const QList<QVariant> &signal : qAsConst(ready))
            positions.insert(signal.at(0).toInt());
        QCOMPARE(positions.size(), 12);
        for (int r = 0; r < 12; r += 5)
            QCOMPARE(sizes(store->getThumbImage(r)),
                     (QList<QSize> { QSize(256, 256 * 20 / (40 + r % 6)),
                                     QSize(256, 256 * 20 / (40 + (r + 1) % 6)) }));
    }

    // A view that paints before the loader has finished gets null
    // thumbnails; when they arrive, its stale decoded copies are dropped.
    void thumbnailArrivingAfterPaintReplacesNullImage()
    {
        const int id = addPicture(60, 30);
        store->syncThumbsFolderImage(nullptr);
        store->loadThumbIcon(0, {}, 0, refs({ id }), false, true, -1);
        QSignalSpy ready(store.get(), &CStorage::thumbnailReady);
        const QList<QImage> early = store->getThumbImage(0);
        QCOMPARE(early.size(), 1);
        if (!early.at(0).isNull()) {
            // The loader finished before this thread asked: nothing was
            // stale, and the thumbnail read is the finished one.
            QCOMPARE(sizes(early), QList<QSize> { QSize(256, 128) });
            return;
        }
        QVERIFY(ready.count() > 0 || ready.wait(TestSupport::eventWait(5000)));
        QCOMPARE(ready.at(0).at(0).toInt(), 0);
        QCOMPARE(sizes(store->getThumbImage(0)), QList<QSize> { QSize(256, 128) });
    }

    // Cache files are written without a sync, so a crash can leave one
    // damaged; it is noticed when decoded and made again.
    void damagedThumbnailIsMadeAgain_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray("definitely not a jpeg");
        QTest::newRow("cut short") << QByteArray();
        QTest::newRow("truncated jpeg") << QByteArray("\xff\xd8\xff\xe0", 4);
    }
    void damagedThumbnailIsMadeAgain()
    {
        QFETCH(QByteArray, content);
        const int id = addPicture(60, 30);
        QVERIFY(TestSupport::writeFile(store->genNamebyID(id), content));
        store->syncThumbsFolderImage(nullptr);
        store->loadThumbIcon(2, {}, 0, refs({ id }), false, true, -1);
        store->finishThumbRegistration();
        QSignalSpy ready(store.get(), &CStorage::thumbnailReady);
        QVERIFY(store->getThumbImage(2).at(0).isNull());
        QVERIFY(ready.wait(TestSupport::eventWait(5000)));
        QCOMPARE(ready.at(0).at(0).toInt(), 2);
        QCOMPARE(sizes(store->getThumbImage(2)), QList<QSize> { QSize(256, 128) });
        QCOMPARE(QImageReader(store->genNamebyID(id)).size(), QSize(256, 128));
    }

    // A picture that is missing leaves no thumbnail file, so the next open's
    // cache check finds nothing to delete and nothing is made again.
    void missingPictureDoesNotRebuildTheCache()
    {
        const int present = addPicture(60, 30);
        const int missing = 40;
        for (int open = 0; open < 2; ++open) {
            store->clearThumbImage();
            store->syncThumbsFolderImage(nullptr);
            store->loadThumbIcon(0, {}, 0, refs({ present, missing }), false, true, -1);
            store->finishThumbRegistration();
            store->waitForThumbJobs();
        }
        const QString thumb = store->genNamebyID(present);
        QCOMPARE(cacheFiles(), QStringList { QFileInfo(thumb).fileName() });
        const FileState before = fileState(thumb);
        QSignalSpy ready(store.get(), &CStorage::thumbnailReady);
        store->clearThumbImage();
        store->syncThumbsFolderImage(nullptr);
        store->loadThumbIcon(0, {}, 0, refs({ present, missing }), false, true, -1);
        store->finishThumbRegistration();
        store->waitForThumbJobs();
        QCoreApplication::processEvents();
        QCOMPARE(cacheFiles(), QStringList { QFileInfo(thumb).fileName() });
        QVERIFY(fileState(thumb) == before);
        QVERIFY(ready.isEmpty());
        QVERIFY(!QFile::exists(store->genNamebyID(missing)));
    }

    // A warm open trusts the index; the check that follows finds a picture
    // changed in place and gives its record a new thumbnail.
    void pictureChangedAfterWarmOpenGetsNewThumbnail()
    {
        const int id = addPicture(60, 30);
        const int kept = addPicture(50, 50);
        const QList<QList<idNameImg>> records { refs({ id }), refs({ kept }) };
        openRecords(records); // cold: no index yet
        settle();
        QVERIFY(QFile::exists(indexPath()));
        const QString oldName = store->genNamebyID(id);
        const QString keptName = store->genNamebyID(kept);
        QVERIFY(QFile::exists(oldName));
        const FileState keptState = fileState(keptName);

        // The picture is replaced under the same name by one of another shape.
        QVERIFY(makePicture(90, 30).save(store->getNamebyID(id), "JPG"));
        QVERIFY(setModified(store->getNamebyID(id),
                            QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6), Qt::UTC)));
        QSignalSpy ready(store.get(), &CStorage::thumbnailReady);
        store->clearThumbImage();
        store->openThumbIndex();
        store->loadThumbIcon(0, {}, 0, refs({ id }), false, true, -1);
        store->loadThumbIcon(1, {}, 0, refs({ kept }), false, true, -1);
        // Registered from the index: the name the thumbnail had.
        QCOMPARE(store->getThumbFileName().value(0), QStringList { oldName });
        store->finishThumbRegistration();
        QTRY_VERIFY(!ready.isEmpty());
        settle();
        QCOMPARE(ready.first().at(0).toInt(), 0);
        const QString newName = store->genNamebyID(id);
        QVERIFY(newName != oldName);
        QCOMPARE(store->getThumbFileName().value(0), QStringList { newName });
        QCOMPARE(sizes(store->getThumbImage(0)), QList<QSize> { QSize(256, 85) });
        QVERIFY(!QFile::exists(oldName));
        // The unchanged picture keeps its file, untouched.
        QVERIFY(fileState(keptName) == keptState);
        for (const QList<QVariant> &signal : qAsConst(ready))
            QCOMPARE(signal.at(0).toInt(), 0);
    }

    // An open makes the thumbnail of every picture of a record, though only
    // the first is registered; those past it used to be left without one, on
    // the first open and after their files went.
    void openMakesThumbnailsOfEveryPicture_data()
    {
        QTest::addColumn<bool>("warm");
        QTest::newRow("first open, no index") << false;
        QTest::newRow("open by the index, files gone") << true;
    }
    void openMakesThumbnailsOfEveryPicture()
    {
        QFETCH(bool, warm);
        const QList<int> ids = { addPicture(40, 20), addPicture(50, 20), addPicture(60, 20) };
        const int single = addPicture(70, 20);
        const QList<QList<idNameImg>> records { refs({ ids[0], ids[1], ids[2] }),
                                                refs({ single }) };
        if (warm) {
            openRecords(records);
            settle();
            QVERIFY(QFile::exists(indexPath()));
            for (const int id : ids)
                QFile::remove(store->genNamebyID(id));
        }
        openRecords(records);
        settle();
        for (const int id : ids)
            QTRY_VERIFY2(QFileInfo(store->genNamebyID(id)).size() > 0,
                         qPrintable(QString::number(id)));
        QVERIFY(QFileInfo(store->genNamebyID(single)).size() > 0);
        // Only the first picture of a record is registered.
        QCOMPARE(store->getThumbFileName().value(0), QStringList { store->genNamebyID(ids[0]) });
        QCOMPARE(sizes(store->getThumbImage(0)), QList<QSize> { QSize(256, 128) });
    }

    // The background thumbnails never queue on Qt's global pool: Qt's smooth
    // scaling on the GUI thread waits there for its pieces, and an open's
    // thousands of thumbnail jobs held the window for seconds. With that
    // pool held busy, every road to a background thumbnail still makes it.
    void backgroundThumbnailsLeaveQtsPoolFree_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("an open's jobs") << "open";
        QTest::newRow("an open's check of the cache") << "check";
        QTest::newRow("the preview's request") << "request";
        QTest::newRow("tasks of items made from pictures") << "tasks";
    }
    void backgroundThumbnailsLeaveQtsPoolFree()
    {
        QFETCH(QString, road);
        // Small pictures: making their thumbnails needs no pool at all.
        const QList<int> ids = { addPicture(40, 20), addPicture(50, 20), addPicture(60, 20) };
        if (road == QLatin1String("check")) {
            // Registered from the index, which names thumbnails that are
            // gone: the check of the cache in the background finds them
            // missing.
            openRecords({ refs({ ids[0] }), refs({ ids[1] }), refs({ ids[2] }) });
            settle();
            for (const int id : ids)
                QVERIFY(QFile::remove(store->genNamebyID(id)));
        }
        QSignalSpy ready(store.get(), &CStorage::thumbnailReady);
        TestSupport::BusyQtPool busy;
        std::unique_ptr<CThumbIconTasks> tasks;
        if (road == QLatin1String("open") || road == QLatin1String("check")) {
            openRecords({ refs({ ids[0] }), refs({ ids[1] }), refs({ ids[2] }) });
        } else if (road == QLatin1String("request")) {
            QVERIFY(store->requestThumbnails(4, refs({ ids[0], ids[1], ids[2] })));
        } else {
            tasks = std::make_unique<CThumbIconTasks>(store.get());
            for (int r = 0; r < ids.size(); ++r) {
                LoadThumbIconArgs args;
                args.thumbId = r;
                args.vals = refs({ ids[r] });
                args.imageSource = 0;
                tasks->start(args);
            }
        }
        for (const int id : ids)
            QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo(store->genNamebyID(id)).size() > 0,
                                      "a thumbnail waited behind Qt's busy pool",
                                      TestSupport::eventWait(3000));
        QVERIFY(!busy.expired());
        busy.release();
        if (tasks)
            tasks->waitForDone();
        if (road == QLatin1String("request")) {
            QTRY_COMPARE(ready.size(), ids.size());
            for (const QList<QVariant> &signal : qAsConst(ready))
                QCOMPARE(signal.at(0).toInt(), 4);
        }
    }

    // The preview's request goes ahead of the thumbnails an open holds back
    // (while the window starts), makes each thumbnail once, and tells every
    // record waiting for it.
    void requestedThumbnailsComeWhileTheOpensWait()
    {
        QList<int> ids;
        QList<QList<idNameImg>> records;
        for (int i = 0; i < 40; ++i) {
            ids.append(addPicture(20 + i, 10));
            records.append(refs({ ids.last() }));
        }
        QSignalSpy ready(store.get(), &CStorage::thumbnailReady);
        std::shared_ptr<void> hold = store->holdThumbJobs();
        // Registered after a look at the folder: every missing thumbnail is
        // queued, behind the hold.
        store->clearThumbImage();
        store->syncThumbsFolderImage(nullptr);
        for (int r = 0; r < records.size(); ++r)
            store->loadThumbIcon(r, {}, 0, records.at(r), false, true, -1);
        store->finishThumbRegistration();
        QCoreApplication::processEvents();
        QCOMPARE(fileState(store->genNamebyID(ids[7])), FileState());
        // Asked twice: made once.
        QVERIFY(store->requestThumbnails(7, refs({ ids[7] })));
        QVERIFY(store->requestThumbnails(7, refs({ ids[7] })));
        QTRY_VERIFY(QFileInfo(store->genNamebyID(ids[7])).size() > 0);
        QTRY_COMPARE(ready.size(), 1);
        QCOMPARE(ready.at(0).at(0).toInt(), 7);
        const FileState made = fileState(store->genNamebyID(ids[7]));
        // The others still wait for the hold.
        QCOMPARE(cacheFiles().filter(QStringLiteral("ij")).size(), 1);
        // A thumbnail that is there is not asked for again.
        QVERIFY(!store->requestThumbnails(7, refs({ ids[7] })));

        hold.reset();
        settle();
        QCOMPARE(cacheFiles().filter(QStringLiteral("ij")).size(), ids.size());
        QCOMPARE(fileState(store->genNamebyID(ids[7])), made);
        QSet<int> told;
        for (const QList<QVariant> &signal : qAsConst(ready))
            told.insert(signal.at(0).toInt());
        QCOMPARE(told.size(), ids.size());
        QCOMPARE(ready.size(), ids.size());
    }

    // While a hold lives no thumbnail is made; once it goes, every one the
    // open found missing is, and each record waiting for one is told. Many
    // pictures take the queuing and the announcements in several groups.
    void heldThumbnailsAreMadeOnceTheHoldGoes_data()
    {
        QTest::addColumn<int>("pictures");
        QTest::newRow("a few") << 3;
        QTest::newRow("several groups") << 700;
    }
    void heldThumbnailsAreMadeOnceTheHoldGoes()
    {
        QFETCH(int, pictures);
        QList<QList<idNameImg>> records;
        for (int i = 0; i < pictures; ++i)
            records.append(refs({ addPicture(8 + i % 5, 4) }));
        QSignalSpy ready(store.get(), &CStorage::thumbnailReady);
        std::shared_ptr<void> hold = store->holdThumbJobs();
        openRecords(records);
        settle();
        QVERIFY(cacheFiles().filter(QStringLiteral("ij")).isEmpty());
        QVERIFY(ready.isEmpty());

        hold.reset();
        settle();
        for (int r = 0; r < pictures; ++r)
            QVERIFY2(QFileInfo(store->getThumbFileName().value(r).value(0)).size() > 0,
                     qPrintable(QString::number(r)));
        QSet<int> told;
        for (const QList<QVariant> &signal : qAsConst(ready))
            told.insert(signal.at(0).toInt());
        QCOMPARE(told.size(), pictures);
    }

    // A hold that outlives its store is dropped without effect.
    void holdOutlivingTheStoreIsHarmless()
    {
        std::shared_ptr<void> hold = store->holdThumbJobs();
        store.reset();
        hold.reset();
    }

    // Pictures deleted from the folder leave gaps in the ids: a warm open
    // still names every thumbnail from the index, and a picture between the
    // gaps is not taken for its neighbour.
    void warmOpenFindsPicturesAcrossGapsInTheIds()
    {
        QList<int> ids;
        for (int i = 0; i < 8; ++i)
            ids.append(addPicture(40 + 4 * i, 30));
        for (const int gone : { ids[0], ids[2], ids[3], ids[6] })
            QVERIFY(QFile::remove(store->getNamebyID(gone)));
        QList<QList<idNameImg>> records;
        for (const int id : qAsConst(ids))
            records.append(refs({ id }));
        openRecords(records);
        settle();
        QMap<int, QString> names;
        for (const int id : qAsConst(ids))
            names.insert(id, store->genNamebyID(id));

        QSignalSpy ready(store.get(), &CStorage::thumbnailReady);
        store->clearThumbImage();
        store->openThumbIndex();
        for (int r = ids.size() - 1; r >= 0; --r)
            store->loadThumbIcon(r, {}, 0, records.at(r), false, true, -1);
        for (int r = 0; r < ids.size(); ++r)
            QCOMPARE(store->getThumbFileName().value(r), QStringList { names.value(ids[r]) });
        store->finishThumbRegistration();
        settle();
        // The check agrees with every name the index gave.
        QVERIFY(ready.isEmpty());
        for (const int r : { 1, 4, 5, 7 })
            QCOMPARE(sizes(store->getThumbImage(r)),
                     QList<QSize> { QSize(256, 256 * 30 / (40 + 4 * r)) });
    }

    void removedPictureLosesItsThumbnail()
    {
        const int id = addPicture(60, 30);
        openRecords({ refs({ id }) });
        settle();
        const QString thumb = store->genNamebyID(id);
        QVERIFY(QFile::exists(thumb));
        QCOMPARE(sizes(store->getThumbImage(0)), QList<QSize> { QSize(256, 128) });

        QVERIFY(QFile::remove(store->getNamebyID(id)));
        // Made a while ago: a thumbnail just written might belong to a
        // picture added while the check runs, and is kept.
        QVERIFY(setModified(thumb, QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC)));
        QSignalSpy ready(store.get(), &CStorage::thumbnailReady);
        openRecords({ refs({ id }) });
        QTRY_COMPARE(ready.size(), 1);
        settle();
        QCOMPARE(ready.at(0).at(0).toInt(), 0);
        const QList<QImage> images = store->getThumbImage(0);
        QCOMPARE(images.size(), 1);
        QVERIFY(images.at(0).isNull());
        QVERIFY(!QFile::exists(thumb));
        QVERIFY(cacheFiles().isEmpty());
    }

    void damagedOrMissingIndexIsRebuilt_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("missing") << "missing";
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("cut short") << "cut";
        QTest::newRow("one byte changed") << "flip";
        QTest::newRow("a folder in its place") << "folder";
    }
    void damagedOrMissingIndexIsRebuilt()
    {
        QFETCH(QString, damage);
        makeStore(2, 1);
        QList<int> ids;
        for (int i = 0; i < 3; ++i)
            ids.append(addPicture(40 + 10 * i, 20));
        const QList<QList<idNameImg>> records { refs({ ids[0], ids[1] }), refs({ ids[2] }) };
        openRecords(records);
        settle();
        QByteArray index = TestSupport::readFile(indexPath());
        QVERIFY(!index.isEmpty());
        QVERIFY(QFile::remove(indexPath()));
        if (damage == "garbage")
            QVERIFY(TestSupport::writeFile(indexPath(), QByteArray(index.size(), 'x')));
        else if (damage == "cut")
            QVERIFY(TestSupport::writeFile(indexPath(), index.left(index.size() - 20)));
        else if (damage == "flip")
            QVERIFY(TestSupport::writeFile(
                indexPath(), index.left(30) + char(index.at(30) ^ 1) + index.mid(31)));
        else if (damage == "folder")
            QVERIFY(QDir().mkpath(indexPath()));
        QMap<QString, FileState> before;
        for (const QString &file : cacheFiles())
            before.insert(file, fileState(cacheFolder + file));
        QCOMPARE(before.size(), 3);

        // Without a usable index the names come from the check.
        QSignalSpy ready(store.get(), &CStorage::thumbnailReady);
        openRecords(records);
        QTRY_COMPARE(ready.size(), 2);
        settle();
        QCOMPARE(store->getThumbFileName().value(0),
                 (QStringList { store->genNamebyID(ids[0]), store->genNamebyID(ids[1]) }));
        QCOMPARE(sizes(store->getThumbImage(1)), QList<QSize> { QSize(256, 256 * 20 / 60) });
        // No thumbnail was made again.
        for (auto it = before.constBegin(); it != before.constEnd(); ++it)
            QVERIFY2(fileState(cacheFolder + it.key()) == it.value(), qPrintable(it.key()));
        if (damage == "folder")
            return;
        // The index is whole again: the next open names every thumbnail at once.
        QCOMPARE(TestSupport::readFile(indexPath()), index);
        store->clearThumbImage();
        store->openThumbIndex();
        store->loadThumbIcon(1, {}, 0, refs({ ids[2] }), false, true, -1);
        QCOMPARE(store->getThumbFileName().value(1), QStringList { store->genNamebyID(ids[2]) });
        store->finishThumbRegistration();
        settle();
    }

    // A folder of more pictures than the check stats in one run: every
    // picture's entry in the index it writes carries that picture's stamp
    // and name, across the runs, and the next open names them from it.
    void indexOfManyPicturesHoldsEachPicturesStamp()
    {
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QVERIFY(makePicture(16, 8).save(&buffer, "JPG"));
        }
        const int count = 70000;
        for (int id = 1; id <= count; ++id) {
            // Sizes differ, so that a stamp given to the wrong picture shows.
            QVERIFY(
                TestSupport::writeFile(store->getNamebyID(id), bytes + QByteArray(id % 251, '\0')));
        }
        const QList<int> sample { 1,     2,     4095,  4096,  32767, 32768, 32769,
                                  32770, 65535, 65536, 65537, 69999, count };
        for (const int id : sample) {
            QVERIFY(setModified(
                store->getNamebyID(id),
                QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(qint64(id) * 1003)));
        }
        QVERIFY(QFile::remove(store->getNamebyID(40000)));
        QList<QList<idNameImg>> records;
        for (const int id : sample)
            records.append(refs({ id }));
        openRecords(records);
        settle();

        const QByteArray index = TestSupport::readFile(indexPath());
        QCOMPARE(index.size(), 16 + (count - 1) * 40 + 8);
        quint32 entries = 0;
        std::memcpy(&entries, index.constData() + 8, 4);
        QCOMPARE(entries, quint32(count - 1));
        for (int k = 0; k < count - 1; ++k) {
            const char *entry = index.constData() + 16 + k * 40;
            qint32 id = 0;
            qint64 modified = 0;
            qint64 size = 0;
            std::memcpy(&id, entry, 4);
            std::memcpy(&modified, entry + 8, 8);
            std::memcpy(&size, entry + 16, 8);
            QCOMPARE(id, k < 39999 ? k + 1 : k + 2);
            if (id % 997 != 0 && !sample.contains(id))
                continue;
            const QFileInfo picture(store->getNamebyID(id));
            QCOMPARE(modified, picture.lastModified().toMSecsSinceEpoch());
            QCOMPARE(size, picture.size());
            const QString name = store->genNamebyID(id);
            QCOMPARE(QByteArray(entry + 24, 16).toHex(),
                     name.mid(cacheFolder.size() + 2, 32).toLatin1());
        }

        QSignalSpy ready(store.get(), &CStorage::thumbnailReady);
        store->clearThumbImage();
        store->openThumbIndex();
        for (int r = 0; r < records.size(); ++r)
            store->loadThumbIcon(r, {}, 0, records.at(r), false, true, -1);
        for (int r = 0; r < records.size(); ++r)
            QCOMPARE(store->getThumbFileName().value(r),
                     QStringList { store->genNamebyID(sample.at(r)) });
        store->finishThumbRegistration();
        settle();
        QVERIFY(ready.isEmpty());
    }

    // The same cache folder spelled another way (a relative part, a doubled
    // or trailing slash, a link) gives the same names: nothing is remade.
    void differentlySpelledCacheFolderKeepsEveryFile_data()
    {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("dot and double slash") << "dots";
        QTest::newRow("through a link") << "link";
    }
    void differentlySpelledCacheFolderKeepsEveryFile()
    {
        QFETCH(QString, spelling);
        makeStore(2, 1);
        QList<int> ids;
        for (int i = 0; i < 4; ++i)
            ids.append(addPicture(30 + 10 * i, 20));
        const QList<QList<idNameImg>> records { refs({ ids[0], ids[1] }), refs({ ids[2] }),
                                                refs({ ids[3] }) };
        openRecords(records);
        settle();
        QMap<QString, FileState> before;
        for (const QString &file : cacheFiles())
            before.insert(file, fileState(cacheFolder + file));
        QCOMPARE(before.size(), 4);

        QString other;
        if (spelling == "dots") {
            other = cacheFolder;
            other.replace(home->path() + "/", home->path() + "/./data/..//");
        } else {
            const QString link = home->filePath("linked-home");
            QVERIFY(QFile::link(home->path(), link));
            other = cacheFolder;
            other.replace(home->path(), link);
        }
        QVERIFY(other != cacheFolder);
        CStorageSettings settings;
        settings.setDocFolder(docFolder);
        settings.setCacheFolder(other);
        settings.previewImages = 2;
        settings.previewQuality = 1;
        store = std::make_unique<CStorage>(nullptr, settings);
        openRecords(records);
        settle();
        QCOMPARE(QDir(other).entryList(QDir::Files | QDir::Hidden, QDir::Name), before.keys());
        for (auto it = before.constBegin(); it != before.constEnd(); ++it)
            QVERIFY2(fileState(cacheFolder + it.key()) == it.value(), qPrintable(it.key()));
        QCOMPARE(sizes(store->getThumbImage(2)), QList<QSize> { QSize(256, 256 * 20 / 60) });
    }

    // The image folder on an unmounted disk must not cost the whole cache.
    void unreachableImageFolderLeavesCacheAlone_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("missing") << "missing";
        QTest::newRow("not readable") << "not readable";
        QTest::newRow("a file") << "file";
    }
    void unreachableImageFolderLeavesCacheAlone()
    {
        QFETCH(QString, how);
        TestSupport::ChildOutcome child;
        if (how == "not readable" && TestSupport::rerunUnprivileged(&child)) {
            QVERIFY2(child.passed, qPrintable(child.failure()));
            return;
        }
        const int id = addPicture(60, 30);
        store->loadThumbIcon(0, {}, 0, refs({ id }), false, false, 0);
        QVERIFY(TestSupport::writeFile(cacheFolder + "ijsomethingelse", "x"));
        const QStringList before = cacheFiles();
        QCOMPARE(before.size(), 2);
        const QString folder = docFolder.chopped(1);
        if (how == "missing") {
            QVERIFY(QDir(folder).removeRecursively());
        } else if (how == "file") {
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(TestSupport::writeFile(folder, "x"));
        } else {
            QVERIFY(QFile::setPermissions(folder, QFileDevice::WriteOwner));
        }
        store->syncThumbsFolderImage(nullptr);
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(cacheFiles(), before);
    }

    // The check keeps exactly the current thumbnail of each picture among
    // many, whatever their order on disk; large folders are checked by
    // several threads.
    void cacheCheckKeepsCurrentThumbnailsOnly_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("150 pictures") << 150;
        QTest::newRow("5000 pictures, several threads") << 5000;
    }
    void cacheCheckKeepsCurrentThumbnailsOnly()
    {
        QFETCH(int, count);
        QStringList expected;
        const QDateTime base(QDate(2019, 1, 1), QTime(0, 0), Qt::UTC);
        for (int id = 1; id <= count; ++id) {
            // The check only looks at names, times and sizes.
            const QString picture = store->getNamebyID(id);
            QVERIFY(TestSupport::writeFile(picture, QByteArray(1 + id % 7, 'p')));
            QVERIFY(setModified(picture, base.addMSecs(qint64(id) * 7919 * 1001)));
            const QString thumb = store->genNamebyID(id);
            // Every third picture has no thumbnail yet.
            if (id % 3 == 0)
                continue;
            QVERIFY(TestSupport::writeFile(thumb, "t"));
            expected.append(QFileInfo(thumb).fileName());
            // A stale thumbnail of the same picture, under a name that
            // differs in one hash digit.
            QString stale = thumb;
            const int digit = stale.size() - 20;
            stale[digit]
                = stale.at(digit) == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
            QVERIFY(TestSupport::writeFile(stale, "s"));
        }
        // The thumbnail of a picture that is gone, and one of a picture whose
        // name is not a stored picture's.
        QVERIFY(TestSupport::writeFile(store->genNamebyID(count + 10), "gone"));
        QVERIFY(TestSupport::writeFile(docFolder + "img0000000A.jpg", "x"));
        QVERIFY(TestSupport::writeFile(cacheFolder + "ij" + QString(32, '0') + "000000000000000a",
                                       "x"));
        // A temporary file of a writer that is still at work stays.
        QVERIFY(TestSupport::writeFile(cacheFolder + ".ijpending.tmp1-1", "w"));
        RecordingProgress progress;
        store->syncThumbsFolderImage(&progress);
        expected.append(".ijpending.tmp1-1");
        expected.sort();
        QCOMPARE(cacheFiles(), expected);
        QCOMPARE(progress.values.last(), 10.0);

        // The registrations of the load use what the check learnt.
        for (int id = 1; id <= count; id += count / 50)
            store->loadThumbIcon(id, {}, 0, refs({ id }), false, true, -1);
        const QHash<int, QStringList> names = store->getThumbFileName();
        for (int id = 1; id <= count; id += count / 50)
            QCOMPARE(names.value(id), QStringList { store->genNamebyID(id) });
        store->clearThumbImage();
    }

    // A picture that is a link to a picture file is read through the link,
    // at load as everywhere else, and its thumbnail survives the check.
    void linkedPictureKeepsItsThumbnail()
    {
        const QString target = home->filePath("elsewhere.jpg");
        QVERIFY(makePicture(80, 40).save(target, "JPG"));
        QVERIFY(QFile::link(target, store->getNamebyID(7)));
        for (int open = 0; open < 2; ++open) {
            store->clearThumbImage();
            store->syncThumbsFolderImage(nullptr);
            store->loadThumbIcon(0, {}, 0, refs({ 7 }), false, true, -1);
            QCOMPARE(store->getThumbFileName().value(0), QStringList { store->genNamebyID(7) });
            store->finishThumbRegistration();
            store->waitForThumbJobs();
            QCOMPARE(QImageReader(store->genNamebyID(7)).size(), QSize(256, 128));
        }
    }

    // Deleting a record while its thumbnail is still being made: the
    // announcement names the record's new position.
    // A new database opens while its pictures are still being copied in:
    // the load registers its records, but nothing looks at the image folder
    // until the copy has ended, since a picture seen missing or half
    // written then would leave its record without a thumbnail. The first
    // reader of a picture waits for the copy; the check and the thumbnails
    // follow it.
    void awaitedPicturesAreReadOnlyOnceInPlace_data()
    {
        QTest::addColumn<int>("reader");
        QTest::newRow("full picture") << 0;
        QTest::newRow("thumbnail made on the spot") << 1;
        QTest::newRow("thumbnail registered anew") << 2;
        QTest::newRow("the copy's end") << 3;
    }
    void awaitedPicturesAreReadOnlyOnceInPlace()
    {
        QFETCH(int, reader);
        const QList<int> ids { addPicture(40, 20), addPicture(60, 20), addPicture(80, 20) };
        // The pictures are elsewhere until the copy "ends".
        const QString staging = home->filePath(QStringLiteral("staging/"));
        QVERIFY(QDir().mkpath(staging));
        for (int id : ids)
            QVERIFY(QFile::rename(store->getNamebyID(id),
                                  staging + QFileInfo(store->getNamebyID(id)).fileName()));
        int waits = 0;
        store->awaitPictures([&] {
            ++waits;
            for (int id : ids)
                QFile::rename(staging + QFileInfo(store->getNamebyID(id)).fileName(),
                              store->getNamebyID(id));
        });
        QSignalSpy ready(store.get(), &CStorage::thumbnailReady);
        openRecords({ refs({ ids[0] }), refs({ ids[1] }), refs({ ids[2] }) });
        // The views paint meanwhile: no thumbnail yet, and none is made.
        QCOMPARE(store->getThumbImage(1).size(), 1);
        QVERIFY(store->getThumbImage(1).at(0).isNull());
        settle();
        QCOMPARE(waits, 0);
        QVERIFY(ready.isEmpty());
        QVERIFY(cacheFiles().isEmpty());
        QVERIFY(!QFile::exists(indexPath()));

        switch (reader) {
        case 0: {
            const QImage *picture = store->getImage(ids[1]);
            QVERIFY(picture);
            QCOMPARE(picture->size(), QSize(60, 20));
            break;
        }
        case 1:
            QCOMPARE(store->getScaledThumbImage(ids[2], 0, 40, 40).size(), QSize(40, 10));
            break;
        case 2:
            store->loadThumbIcon(2, {}, 0, refs({ ids[2] }), true, false, -1);
            QCOMPARE(store->getThumbFileName().value(2),
                     QStringList { store->genNamebyID(ids[2]) });
            break;
        default:
            store->waitForPictures();
            break;
        }
        QCOMPARE(waits, 1);
        settle();
        QTRY_VERIFY(QFile::exists(indexPath()));
        for (int r = 0; r < ids.size(); ++r)
            QCOMPARE(sizes(store->getThumbImage(r)),
                     QList<QSize> { QSize(256, 256 * 20 / (40 + 20 * r)) });
        store->waitForPictures();
        QCOMPARE(waits, 1);
    }

    void pendingThumbnailFollowsDeletedRecords()
    {
        const int first = addPicture(20, 10);
        const int second = addPicture(30, 10);
        store->syncThumbsFolderImage(nullptr);
        store->loadThumbIcon(0, {}, 0, refs({ first }), false, true, -1);
        store->loadThumbIcon(1, {}, 0, refs({ second }), false, true, -1);
        store->delImageId(0);
        QSignalSpy ready(store.get(), &CStorage::thumbnailReady);
        store->finishThumbRegistration();
        store->waitForThumbJobs();
        QTRY_COMPARE(ready.size(), 1);
        QCOMPARE(ready.at(0).at(0).toInt(), 0);
        QCOMPARE(sizes(store->getThumbImage(0)), QList<QSize> { QSize(256, 85) });
    }
};

QTEST_GUILESS_MAIN(TestCStorageThumbs)
#include "tst_cstoragethumbs.moc"
