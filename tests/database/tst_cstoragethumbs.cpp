#include "cstorage.h"
#include "cthumbicontasks.h"
#include "recordingprogress.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>
#include <QtTest>

#include <memory>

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
};

QTEST_GUILESS_MAIN(TestCStorageThumbs)
#include "tst_cstoragethumbs.moc"
