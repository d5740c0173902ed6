#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "dbfilehelpers.h"
#include "dbfixtures.h"
#include "legacydbfile.h"
#include "logcapture.h"
#include "opendatabase.h"
#include "readaheadhook.h"
#include "scripthost.h"
#include "testsupport.h"
#include "userprompts.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using C = CDataFile;
using namespace DbFileHelpers;

namespace {

class ValueRecorder : public SilentProgress
{
public:
    void setValue(double value) override { values.append(value); }
    QList<double> values;
};

Legacy::Field legacyField(qint32 type, const QString &id, qint32 order, qint32 region)
{
    Legacy::Field field(type, id);
    field.layoutOrder = order;
    field.layoutRegion = region;
    field.layoutStyle = 1;
    field.flags = 2;
    field.text2 = QStringLiteral("tx-") + id;
    field.props.insert(QStringLiteral("SUBVERSION"), QStringLiteral("1"));
    field.props.insert(QStringLiteral("PREVIEW_QUALITY"), QStringLiteral("2"));
    field.props.insert(QStringLiteral("TITLE_FIELD_NAME"), QStringLiteral("1"));
    field.colAlign = 2;
    return field;
}

QByteArray legacyRecord(int version, const QString &title, int seed)
{
    Legacy::Record r(version);
    r.timeAndUid(QDateTime(QDate(2015, 6, 7), QTime(8, 9, 10), Qt::UTC), 1000 + seed)
        .text(title)
        .number(2.5 * seed)
        .text(QStringLiteral("remark %1").arg(seed))
        .images({ { 3, QStringLiteral("three") } })
        .integer(seed);
    return r.bytes();
}

// A file of the version with every part filled and a value in every gated
// item, so that each gate shows.
Legacy::File versionFile(int version)
{
    Legacy::File f;
    f.version = version;
    f.docName = QStringLiteral("Vintage");
    f.cfuid = QStringLiteral("0a1b");
    f.docType = 7;
    f.icon = DbFixtures::smallImage(5, qRgb(1, 2, 3));
    f.statSettings = QStringList { QStringLiteral("s1") };
    f.cardSettings = QStringList { QStringLiteral("c1"), QStringLiteral("c2") };
    f.cards = QList<QByteArray> { QByteArray("card") };
    f.props.insert(QStringLiteral("k"), QStringLiteral("v"));
    f.layoutTemplates = QStringList { QStringLiteral("Default&x") };
    f.curLayout = 1;
    f.previewImages = 3;
    f.statVersion = QStringLiteral("1");
    f.maxImageSize = QSize(800, 600);
    f.maxImageSizeFlag = true;
    f.fields << legacyField(C::TypeString, QStringLiteral("title"), 7, 2)
             << legacyField(C::TypeNumber, QStringLiteral("price"), 6, 1)
             << legacyField(C::TypeText, QStringLiteral("remark"), 5, 5)
             << legacyField(C::TypeImageList, QStringLiteral("custom3"), 4, 4)
             << legacyField(C::TypeInteger, QStringLiteral("int"), 3, 3);
    f.forms << qMakePair(QStringLiteral("Main"),
                         QIcon(QPixmap::fromImage(DbFixtures::smallImage(4, qRgb(9, 9, 9)))));
    f.templateRecord = legacyRecord(version, QString(), 0);
    f.records << legacyRecord(version, QStringLiteral("Penny"), 1)
              << legacyRecord(version, QStringLiteral("Inverted Jenny"), 2);
    f.valueCount = 5;
    Legacy::Condition nested;
    nested.join = 1;
    nested.value = QStringLiteral("n");
    Legacy::Condition condition;
    condition.op = 3;
    condition.field = 2;
    condition.inverted = 1;
    condition.value = QStringLiteral("Ab");
    condition.nested << nested;
    f.filters << Legacy::Filter { QStringLiteral("flt"), { condition } };
    f.gridRowHeight = 40;
    f.curTempl = QStringLiteral("tpl");
    f.numFormat = 1;
    f.curPosition = 2;
    f.curSymbol = QStringLiteral("€");
    f.dateFormat = QStringLiteral("dd/MM/yyyy");
    f.gridSort = 3;
    f.catGroup = 1;
    return f;
}

// A buffer that reports itself as sequential, like a pipe: nothing can be
// sought or read ahead and put back.
class PipeLikeDevice : public QIODevice
{
public:
    explicit PipeLikeDevice(const QByteArray &bytes)
        : data(bytes)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return data.size() - offset + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = qMin<qint64>(max, data.size() - offset);
        if (n <= 0)
            return -1;
        memcpy(out, data.constData() + offset, size_t(n));
        offset += int(n);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray data;
    int offset = 0;
};

enum class Device { Buffer, File, Pipe };

} // namespace

Q_DECLARE_METATYPE(Device)

class TestDatabaseFile : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    QString folder;
    QString path;

    QByteArray save(C &d, bool structureOnly = false)
    {
        return saveBytes(d, folder, path, structureOnly);
    }
    int load(C &d, const QByteArray &bytes, ProgressSink *progress = nullptr)
    {
        return loadBytes(d, bytes, folder, path, progress);
    }
    int loadFrom(Device device, C &d, const QByteArray &bytes)
    {
        if (device == Device::Buffer)
            return load(d, bytes);
        if (device == Device::Pipe) {
            PipeLikeDevice pipe(bytes);
            QDataStream in(&pipe);
            return d.load(in, folder, path, nullptr);
        }
        const QString copy = home->filePath(QStringLiteral("copy.skn"));
        QFile file(copy);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return -2;
        file.close();
        if (!file.open(QIODevice::ReadOnly))
            return -2;
        QDataStream in(&file);
        return d.load(in, folder, path, nullptr);
    }
    QByteArray sampleBytes(int items = 3)
    {
        auto sample = newDatabase();
        DbFixtures::fillSampleDatabase(*sample, items, true);
        return save(*sample);
    }

    // What a failed load must leave alone.
    struct Snapshot
    {
        QByteArray bytes;
        QString fileName, filePath, docFolder, imageFolder, cacheFolder;
        QHash<int, QStringList> thumbs;
        bool oldVersion = false;
        bool operator==(const Snapshot &o) const
        {
            return bytes == o.bytes && fileName == o.fileName && filePath == o.filePath
                && docFolder == o.docFolder && imageFolder == o.imageFolder
                && cacheFolder == o.cacheFolder && thumbs == o.thumbs && oldVersion == o.oldVersion;
        }
    };
    Snapshot snapshot()
    {
        Snapshot s;
        s.fileName = db->cFileName;
        s.filePath = db->cFilePath;
        s.docFolder = db->docFolder;
        s.imageFolder = storage->getSettings()->getDocFolder();
        s.cacheFolder = storage->getSettings()->getCacheFolder();
        s.thumbs = storage->getThumbFileName();
        s.oldVersion = db->oldVersion;
        s.bytes = save(*db);
        return s;
    }
    static void writeFile(const QString &name, const QByteArray &bytes)
    {
        QVERIFY(QDir().mkpath(QFileInfo(name).absolutePath()));
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
    // Opens the sample database in db.
    void openSample()
    {
        QCOMPARE(load(*db, sampleBytes()), 0);
        QCOMPARE(db->doc.lines.size(), 3);
    }

private slots:
    void init()
    {
        QVERIFY(open());
        folder = home->filePath(QStringLiteral("Docs")) + QLatin1Char('/');
        path = folder + QStringLiteral("Sample.skn");
    }
    void cleanup() { close(); }

    void saveThenLoadGivesTheSameBytes()
    {
        const QByteArray first = sampleBytes();
        QCOMPARE(load(*db, first), 0);
        QCOMPARE(save(*db), first);

        QCOMPARE(db->doc.docName, QStringLiteral("Sample collection"));
        QCOMPARE(db->doc.docHeader.size(), DbFixtures::everyTypeIds().size());
        QCOMPARE(db->doc.lines.size(), 3);
        QCOMPARE(db->doc.nextId, 4);
        QCOMPARE(db->doc.forms.size(), 2);
        QVERIFY(!db->doc.forms.at(0).second.isNull());
        QVERIFY(db->doc.forms.at(1).second.isNull());
        QCOMPARE(db->doc.cards.at(1), QByteArray("\x00\x01two", 5));
        QCOMPARE(db->doc.maxImageSize, QSize(1600, 1600));
        QVERIFY(db->maxImageSizeFlag);
        QCOMPARE(int(db->doc.previewQuality), 3);
        QCOMPARE(db->doc.titleField, 3);
        QCOMPARE(db->doc.gridSort, 0x10003);
        QCOMPARE(db->doc.dateFormat, QStringLiteral("dd/MM/yyyy"));
        QVERIFY(!db->isOldVersionBD());
        QVERIFY(!db->columns.isEmpty());

        // Folders follow the file's place.
        QCOMPARE(db->docFolder, folder);
        QCOMPARE(db->doc.fileName, QStringLiteral("Sample"));
        QCOMPARE(db->cFileName, QStringLiteral("Sample.skn"));
        QCOMPARE(db->cFilePath, home->filePath(QStringLiteral("Docs")));
        QCOMPARE(storage->getSettings()->getDocFolder(), folder + QStringLiteral("Sample/"));
        const QString cache = storage->getSettings()->getCacheFolder();
        QVERIFY(cache.startsWith(home->path()));
        QVERIFY(cache.endsWith(QStringLiteral("/TavrinKN/ab12cd34Sample.cch/")));
        QVERIFY(QFileInfo(cache).isDir());
        QVERIFY(QFileInfo(folder + QStringLiteral("Sample")).isDir());
    }

    // A load of a few thousand items places them in one block mapped for
    // it (on large pages), sized from the item count and the field types;
    // the picture references after it spill into ordinary blocks.
    void largeCollectionSavesTheSameBytesAgain()
    {
        const QByteArray first = sampleBytes(6000);
        QCOMPARE(load(*db, first), 0);
        QCOMPARE(db->doc.lines.size(), 6000);
        QCOMPARE(save(*db), first);
    }

    // Items whose tags or authors are the same share one list after a load;
    // each item's change stays its own.
    void repeatedListsStaySeparateItems()
    {
        const QString tags = QStringLiteral("tags");
        const QString authors = QStringLiteral("authors");
        auto made = newDatabase();
        made->doc.docHeader.append(DbFixtures::definition(C::TypeTags, tags));
        made->doc.docHeader.append(DbFixtures::definition(C::TypeAuthors, authors));
        made->construcDataLine(made->doc.defLine);
        const QList<QString> pair { QStringLiteral("Anna Berg"), QStringLiteral("Jan Nowak") };
        for (int n = 0; n < 6; ++n) {
            auto *record = new C::slinedata;
            made->construcDataLine(record);
            record->uid = 100 + n;
            record->setListIntValue(0, n < 5 ? QList<int> { 3, 7 } : QList<int> { 7, 3 }, tags);
            record->setListStringValue(1, pair, authors);
            QVERIFY(made->doc.lines.append(record));
        }
        QCOMPARE(load(*db, save(*made)), 0);
        QCOMPARE(db->doc.lines.size(), 6);
        const auto record = [this](int n) { return db->doc.lines.at(n); };
        record(0)->appendListIntValue(0, 9, tags);
        record(1)->setListIntValueAt(0, 0, 5, tags);
        record(2)->appendStringListValue(1, QStringLiteral("Otto Lind"), authors);
        record(3)->clearListIntValue(0, tags);

        QCOMPARE(record(0)->getListIntValue(0, C::TypeTags, tags), QList<int>({ 3, 7, 9 }));
        QCOMPARE(record(1)->getListIntValue(0, C::TypeTags, tags), QList<int>({ 5, 7 }));
        QCOMPARE(record(2)->getListIntValue(0, C::TypeTags, tags), QList<int>({ 3, 7 }));
        QCOMPARE(record(3)->getListIntValue(0, C::TypeTags, tags), QList<int>());
        QCOMPARE(record(4)->getListIntValue(0, C::TypeTags, tags), QList<int>({ 3, 7 }));
        QCOMPARE(record(5)->getListIntValue(0, C::TypeTags, tags), QList<int>({ 7, 3 }));
        QCOMPARE(record(2)->getStringList(1, authors), pair + QList<QString> { "Otto Lind" });
        for (int n : { 0, 1, 3, 4, 5 })
            QCOMPARE(record(n)->getStringList(1, authors), pair);
    }

    void loadsEveryVersion_data()
    {
        QTest::addColumn<int>("version");
        for (int v = 511; v <= 535; ++v)
            QTest::addRow("%d", v) << v;
    }
    void loadsEveryVersion()
    {
        QFETCH(int, version);
        const auto since = [version](int v) { return version >= v; };
        db->doc.dateFormat = QStringLiteral("yyyy/MM/dd"); // kept when the file has none
        QCOMPARE(load(*db, versionFile(version).bytes()), 0);
        const C::sdoc &d = db->doc;

        QCOMPARE(d.docName, QStringLiteral("Vintage"));
        QCOMPARE(d.docType, 7);
        QCOMPARE(d.icon.size(), QSize(5, 5));
        QCOMPARE(d.statSettings.size(), since(520) ? 1 : 0);
        QCOMPARE(d.cardSettings.size(), since(521) ? 2 : 0);
        QCOMPARE(d.cards.size(), since(528) ? 1 : 0);
        QCOMPARE(d.props.value(QStringLiteral("k")), since(529) ? QStringLiteral("v") : QString());
        QCOMPARE(d.layoutTemplates.size(), since(530) ? 1 : 0);
        QCOMPARE(d.curLayout, since(530) ? 1 : 0);
        QCOMPARE(int(d.previewImages), since(531) ? 3 : 1);
        QCOMPARE(d.statVersion, since(533) ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(d.maxImageSize, since(535) ? QSize(800, 600) : QSize(-1, -1));
        QCOMPARE(db->maxImageSizeFlag, since(535));
        QCOMPARE(int(d.previewQuality), since(534) ? 2 : 1);
        QCOMPARE(d.titleField, since(534) ? 1 : 0);
        QCOMPARE(db->isOldVersionBD(), version < 535);

        QCOMPARE(d.docHeader.size(), 5);
        const C::sdtype &title = d.docHeader.at(0);
        const C::sdtype &price = d.docHeader.at(1);
        const C::sdtype &remark = d.docHeader.at(2);
        const C::sdtype &custom = d.docHeader.at(3);
        // Files without a layout place get the old table for known ids.
        QCOMPARE(title.layoutOrder, since(514) ? 7 : 0);
        QCOMPARE(title.layoutRegion, since(514) ? 2 : 4);
        QCOMPARE(price.layoutOrder, since(514) ? 6 : 8);
        QCOMPARE(custom.layoutOrder, since(514) ? 4 : 43);
        QCOMPARE(custom.layoutRegion, since(514) ? 4 : 2);
        QCOMPARE(remark.layoutOrder, since(514) ? 5 : 100);
        QCOMPARE(remark.layoutRegion, since(514) ? 5 : 0);
        QCOMPARE(title.layoutStyle, since(516) ? 1 : 0);
        QCOMPARE(price.flags, since(518) ? 2 : 1); // currency by id before 518
        QCOMPARE(title.flags, since(518) ? 2 : 0);
        QCOMPARE(title.text2, since(518) ? QStringLiteral("tx-title") : QString());
        QCOMPARE(title.props.value(QStringLiteral("SUBVERSION")), QStringLiteral("1"));
        QCOMPARE(title.props.size(), since(534) ? 3 : 1);
        QCOMPARE(int(title.colAlign), since(535) ? 2 : 0);

        QCOMPARE(d.forms.size(), 1);
        QCOMPARE(d.lines.size(), 2);
        const C::slinedata *second = d.lines.at(1);
        QCOMPARE(second->uid, since(531) ? qint64(1002) : qint64(0));
        QCOMPARE(second->getStringValue(0, C::TypeString, QStringLiteral("title")),
                 QStringLiteral("Inverted Jenny"));
        QCOMPARE(second->getIntValue(4, C::TypeInteger, QStringLiteral("int")), 2);
        QCOMPARE(second->getListIdNameImgAt(3, 0, QStringLiteral("custom3")).name,
                 since(534) ? QStringLiteral("three") : QStringLiteral("3"));

        QCOMPARE(d.filters.size(), since(512) ? 1 : 0);
        if (since(512)) {
            const C::FILTERS_OP &op = d.filters.at(0).ops.at(0);
            QCOMPARE(op.op, 3);
            QCOMPARE(op.fieldIndex, 2);
            QVERIFY(!op.caseSensitive);
            QCOMPARE(op.value, QStringLiteral("Ab"));
            QCOMPARE(op.subOps.size(), 1);
            QVERIFY(op.subOps.at(0).caseSensitive);
        }
        QCOMPARE(d.gridRowHeight, since(513) ? 40 : 0);
        QCOMPARE(d.curTempl, since(513) ? QStringLiteral("tpl") : QString());
        QCOMPARE(d.numFormat, since(515) ? 1 : 0);
        QCOMPARE(d.curSymbol, since(515) ? QStringLiteral("€") : QString());
        QCOMPARE(d.dateFormat,
                 since(519) ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("yyyy/MM/dd"));
        QCOMPARE(d.gridSort, since(516) ? 3 : 0);
        QCOMPARE(d.catGroup, since(516) ? 1 : 0);

        // Whatever was read is written in the current format and reads back
        // the same.
        const QByteArray current = save(*db);
        auto again = newDatabase();
        QCOMPARE(load(*again, current), 0);
        QCOMPARE(save(*again), current);
    }

    void foreignFilesAreRefused_data()
    {
        QTest::addColumn<qint32>("version");
        QTest::addColumn<int>("result");
        QTest::newRow("536 newer") << 536 << -1000;
        QTest::newRow("very new") << 0x7fffffff << -1000;
        QTest::newRow("510 older than any") << 510 << -1;
        QTest::newRow("0") << 0 << -1;
        QTest::newRow("negative") << -1 << -1;
        QTest::newRow("most negative") << qint32(0x80000000) << -1;
    }
    void foreignFilesAreRefused()
    {
        QFETCH(qint32, version);
        QFETCH(int, result);
        openSample();
        const Snapshot before = snapshot();
        Legacy::File file = versionFile(535);
        file.version = version;
        QCOMPARE(load(*db, file.bytes()), result);
        QVERIFY(snapshot() == before);
    }

    // The file handed over at start is read while the window is being built.
    // Its open takes that read over and gets what a read of its own gives,
    // the entry-form pages' icons too, which only this thread can make.
    void openTakesOverItsReadAhead()
    {
        const QByteArray bytes = sampleBytes();
        writeFile(path, bytes);
        LogCapture log("kn.database");
        db->offerReadAhead(C::startReadAhead(path));
        QCOMPARE(db->loadFromFile(path), 0);
        QCOMPARE(log.count(QStringLiteral("read ahead taken over")), 1);
        QCOMPARE(save(*db), bytes);
        QCOMPARE(db->doc.lines.size(), 3);
        QVERIFY(!db->doc.forms.at(0).second.isNull());
        QCOMPARE(db->cFileName, QStringLiteral("Sample.skn"));

        // Once only: the next open of the file reads it again.
        QCOMPARE(db->loadFromFile(path), 0);
        QCOMPARE(log.count(QStringLiteral("read ahead taken over")), 1);
    }

    // A large start file is still being read when its open asks for it: the
    // open used to block the GUI thread until the read ended, so the window
    // answered nothing for seconds. Here the read does not begin before a
    // timer of the open's thread has fired: it ends only if the open serves
    // events while it waits (the limit only keeps a broken open from
    // hanging the test).
    void openWaitingForItsReadAheadServesEvents()
    {
        writeFile(path, sampleBytes());
        auto ticked = std::make_shared<std::atomic<bool>>(false);
        auto readSawTick = std::make_shared<std::atomic<bool>>(false);
        ReadAheadHook::setOnReadingThread([ticked, readSawTick] {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!ticked->load() && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            readSawTick->store(ticked->load());
        });
        db->offerReadAhead(C::startReadAhead(path));
        ReadAheadHook::setOnReadingThread(nullptr);
        QTimer::singleShot(0, [ticked] { ticked->store(true); });

        LogCapture log("kn.database");
        QCOMPARE(db->loadFromFile(path), 0);
        QVERIFY2(readSawTick->load(), "no event was served while the open waited for its read");
        QCOMPARE(log.count(QStringLiteral("read ahead taken over")), 1);
        QCOMPARE(db->doc.lines.size(), 3);
    }

    // A read whose file has changed since, or that is of another file, or
    // that did not read a whole database, is never taken: the open reads
    // the file as it is now and reports what it finds.
    void readAheadOfAnotherFileIsNotTaken_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("written again, same size and time") << QStringLiteral("rewrite");
        QTest::newRow("removed and made anew") << QStringLiteral("remake");
        QTest::newRow("another file renamed over it") << QStringLiteral("rename");
        QTest::newRow("another file opened") << QStringLiteral("other");
        QTest::newRow("damaged") << QStringLiteral("damaged");
        QTest::newRow("newer program") << QStringLiteral("newer");
        QTest::newRow("made after the read") << QStringLiteral("missing");
    }
    void readAheadOfAnotherFileIsNotTaken()
    {
        QFETCH(QString, change);
        const QByteArray first = sampleBytes();
        // The same size: only the collection's name differs.
        QByteArray second = first;
        const QByteArray name = QByteArray::fromRawData(
            reinterpret_cast<const char *>(QStringLiteral("Sample collection").utf16()), 34);
        QByteArray swapped(34, '\0'), other(34, '\0');
        const QString otherName = QStringLiteral("Simple collection");
        for (int i = 0; i < 17; ++i) {
            swapped[2 * i] = char(name.at(2 * i + 1));
            swapped[2 * i + 1] = char(name.at(2 * i));
            other[2 * i] = char(otherName.at(i).unicode() >> 8);
            other[2 * i + 1] = char(otherName.at(i).unicode() & 0xFF);
        }
        const int at = second.indexOf(swapped);
        QVERIFY(at > 0);
        second.replace(at, other.size(), other);
        QCOMPARE(second.size(), first.size());

        QString opened = path;
        int expected = 0;
        if (change == QLatin1String("damaged")) {
            writeFile(path, first.left(first.size() / 2));
            expected = -1;
        } else if (change == QLatin1String("newer")) {
            Legacy::File newer = versionFile(535);
            newer.version = 536;
            writeFile(path, newer.bytes());
            expected = -1000;
        } else if (change != QLatin1String("missing")) {
            writeFile(path, first);
        }
        LogCapture log("kn.database");
        const std::shared_ptr<C::ReadAhead> ahead = C::startReadAhead(path);
        C::waitForReadAhead(*ahead);

        struct stat before;
        if (change == QLatin1String("rewrite")) {
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QCOMPARE(file.write(second), qint64(second.size()));
            file.close();
            const timespec times[2] = { before.st_atim, before.st_mtim };
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        } else if (change == QLatin1String("remake")) {
            QVERIFY(QFile::remove(path));
            writeFile(path, second);
        } else if (change == QLatin1String("rename")) {
            writeFile(path + QStringLiteral(".new"), second);
            QCOMPARE(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                              QFile::encodeName(path).constData()),
                     0);
        } else if (change == QLatin1String("missing")) {
            writeFile(path, second);
        } else if (change == QLatin1String("other")) {
            opened = folder + QStringLiteral("Other.skn");
            writeFile(opened, second);
        }

        db->offerReadAhead(ahead);
        QCOMPARE(db->loadFromFile(opened), expected);
        QCOMPARE(log.count(QStringLiteral("read ahead taken over")), 0);
        if (expected == 0) {
            QCOMPARE(db->doc.docName, QStringLiteral("Simple collection"));
            QCOMPARE(db->doc.lines.size(), 3);
        }
    }

    // A FIFO under a database's name used to block the open for good, and
    // the manager's header read with it.
    void fifoIsRefusedAtOnce()
    {
        openSample();
        const Snapshot before = snapshot();
        const QString fifo = folder + QStringLiteral("pipe.skn");
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(db->loadFromFile(fifo), -1);
        CDataFile::sDBFile preview;
        QVERIFY(!CDataFile::loadDBPreview(fifo, preview, QString()));
        QVERIFY(!CDataFile::isWholeDatabaseFile(fifo));
        QVERIFY(snapshot() == before);
    }

    void everyMagicByteCounts()
    {
        openSample();
        const Snapshot before = snapshot();
        const QByteArray good = versionFile(535).bytes();
        for (int i = 0; i < 27; ++i) {
            QByteArray bad = good;
            bad[4 + i] = char(bad.at(4 + i) ^ 0x20);
            QCOMPARE(load(*db, bad), -1);
        }
        QVERIFY(snapshot() == before);
    }

    // A file cut short used to load as a half-zeroed database that the next
    // autosave wrote over the good file.
    void loadTruncatedFileKeepsOpenDatabase_data()
    {
        QTest::addColumn<int>("length");
        Legacy::File::Boundaries boundaries;
        const QByteArray whole = versionFile(535).bytes(&boundaries);
        QTest::newRow("empty") << 0;
        for (const auto &boundary : qAsConst(boundaries)) {
            if (boundary.second >= whole.size())
                continue;
            QTest::addRow("cut after %s", qPrintable(boundary.first)) << boundary.second;
            QTest::addRow("cut inside %s", qPrintable(boundary.first)) << boundary.second - 1;
        }
    }
    void loadTruncatedFileKeepsOpenDatabase()
    {
        QFETCH(int, length);
        openSample();
        const Snapshot before = snapshot();
        QCOMPARE(load(*db, versionFile(535).bytes().left(length)), -1);
        QVERIFY(snapshot() == before);
        QCOMPARE(db->doc.lines.size(), 3);
    }

    void heldListKeepsOpenDatabase_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("older");
        QTest::newRow("clear") << QStringLiteral("clear") << false;
        QTest::newRow("load") << QStringLiteral("load") << false;
        QTest::newRow("load of an older version") << QStringLiteral("load") << true;
        QTest::newRow("open with its read ahead") << QStringLiteral("read ahead") << false;
    }
    // The list held as a pass of formulas holds it, without the pass: an
    // open's own look at running formulas lets this through, and only the
    // clear's refusal stands between the load and records a pass computes.
    // A refused clear used to let go of the records' holders and the
    // filters, and the load swapped the new database in all the same, its
    // staged copy then freeing the records of the held list.
    void heldListKeepsOpenDatabase()
    {
        QFETCH(QString, change);
        QFETCH(bool, older);
        openSample();
        db->doc.filters.append(C::sFilter());
        const int filters = db->doc.filters.size();
        ScriptHost *host = db->scriptHost();
        const QVector<C::slinedata *> records = db->doc.lines.toVector();
        const Snapshot before = snapshot();
        QObject holder;
        int released = 0;
        db->setRecordsReleasedListener(&holder, [&released] { ++released; });
        const QByteArray other = older ? versionFile(520).bytes() : sampleBytes(5);
        const QString otherPath = folder + QStringLiteral("Other.skn");
        writeFile(otherPath, other);

        db->doc.lines.hold();
        if (change == QLatin1String("clear")) {
            QVERIFY(!db->clearDoc());
        } else if (change == QLatin1String("load")) {
            QCOMPARE(load(*db, other), -2);
        } else {
            // With a progress box, the open reads the file on a thread of
            // its own and takes that read over, with the read's helper.
            LogCapture log("kn.database");
            ValueRecorder progress;
            QCOMPARE(db->loadFromFile(otherPath, &progress), -2);
            QCOMPARE(log.count(QStringLiteral("read ahead taken over")), 1);
        }
        QCOMPARE(released, 0);
        QCOMPARE(db->doc.filters.size(), filters);
        QCOMPARE(db->doc.lines.toVector(), records);
        QCOMPARE(db->scriptHost(), host);
        QVERIFY(snapshot() == before);
        db->doc.lines.release();

        // Once the list is let go, the same change goes through.
        if (change == QLatin1String("clear")) {
            QVERIFY(db->clearDoc());
            QVERIFY(db->doc.lines.isEmpty());
            QVERIFY(db->doc.filters.isEmpty());
        } else {
            QCOMPARE(db->loadFromFile(otherPath), 0);
            QCOMPARE(db->cFileName, QStringLiteral("Other.skn"));
            QCOMPARE(db->oldVersion, older);
        }
        QCOMPARE(released, 1);
    }

    void everyShorterFileIsRefused_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("511") << 511;
        QTest::newRow("535") << 535;
    }
    void everyShorterFileIsRefused()
    {
        QFETCH(int, version);
        openSample();
        const Snapshot before = snapshot();
        const QByteArray whole = versionFile(version).bytes();
        for (int n = 0; n < whole.size(); ++n) {
            if (load(*db, whole.left(n)) != -1)
                QFAIL(qPrintable(QStringLiteral("a file cut at %1 of %2 bytes loaded")
                                     .arg(n)
                                     .arg(whole.size())));
        }
        QVERIFY(snapshot() == before);
        auto fresh = newDatabase();
        QCOMPARE(load(*fresh, whole), 0);
    }

    // Counts far beyond what the file holds must be refused before anything
    // is allocated for them.
    void hugeCountsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        Legacy::File::Boundaries b;
        const Legacy::File file = versionFile(535);
        const QByteArray whole = file.bytes(&b);
        const auto at = [&b](const QString &name) {
            for (const auto &boundary : qAsConst(b))
                if (boundary.first == name)
                    return boundary.second;
            return -1;
        };
        QTest::newRow("field count")
            << patched(whole, at(QStringLiteral("field count")) - 4, 0x7fffffff);
        QTest::newRow("string list count")
            << patched(whole, at(QStringLiteral("field count")), 0xfffffff0);
        QTest::newRow("forms") << patched(whole, at(QStringLiteral("field 4")), 0x7ffffff0);
        QTest::newRow("record count") << patched(whole, at(QStringLiteral("forms")), 0x7fffffff);
        QTest::newRow("filter count") << patched(whole, at(QStringLiteral("record 1")), 0x7fffffff);
        QTest::newRow("condition count")
            << patched(whole, at(QStringLiteral("record 1")) + 4 + 4 + 6, 0x7fffffff);

        Legacy::File deep = file;
        deep.filters[0].conditions[0].nested[0].forcedNestedCount = 1;
        deep.filters[0].conditions[0].nested[0].nested << Legacy::Condition();
        QTest::newRow("condition nested two deep") << deep.bytes();

        Legacy::File images = file;
        Legacy::Record r(535);
        r.timeAndUid(QDateTime::currentDateTimeUtc(), 1)
            .text(QString())
            .number(0)
            .text(QString())
            .integer(0x10000000);
        images.records[1] = r.bytes();
        QTest::newRow("image list count") << images.bytes();

        // An icon whose PNG header claims a picture of 10^10 pixels.
        QByteArray bomb = whole;
        const int iconStart = at(QStringLiteral("head")) - 1;
        const int png = bomb.indexOf("\x89PNG", at(QStringLiteral("version")));
        QVERIFY(png > 0 && png < iconStart);
        bomb = patched(bomb, png + 16, 100000);
        bomb = patched(bomb, png + 20, 100000);
        QTest::newRow("icon of huge size") << bomb;
    }
    void hugeCountsAreRefused()
    {
        QFETCH(QByteArray, bytes);
        openSample();
        const Snapshot before = snapshot();
        QCOMPARE(load(*db, bytes), -1);
        QVERIFY(snapshot() == before);
    }

    // Records are decoded from memory: a buffer's own bytes, a file through a
    // window of a few hundred kilobytes, a pipe item by item. Each way must give
    // the same database, also with records and a text that straddle or exceed
    // the window, and must leave the stream at the filters after the records.
    void loadsAlikeFromEveryDevice_data()
    {
        QTest::addColumn<Device>("device");
        QTest::newRow("buffer") << Device::Buffer;
        QTest::newRow("file") << Device::File;
        QTest::newRow("pipe") << Device::Pipe;
    }
    void loadsAlikeFromEveryDevice()
    {
        QFETCH(Device, device);
        auto sample = newDatabase();
        DbFixtures::fillSampleDatabase(*sample, 3000, true);
        const QString longNotes = QString(400000, QChar(0x00E9)) + QStringLiteral("end");
        sample->doc.lines.at(1500)->setStringValue(4, longNotes, C::TypeText,
                                                   QStringLiteral("notes"));
        const QByteArray whole = save(*sample);
        QVERIFY(whole.size() > 3 * 256 * 1024);

        QCOMPARE(loadFrom(device, *db, whole), 0);
        QCOMPARE(db->doc.lines.size(), 3000);
        QCOMPARE(db->doc.lines.at(1500)->getStringValue(4, C::TypeText, QStringLiteral("notes")),
                 longNotes);
        QCOMPARE(db->doc.filters.size(), 2);
        QCOMPARE(save(*db), whole);

        // Cut inside the long text, among the records and in the trailer.
        const Snapshot before = snapshot();
        for (int cut : { whole.size() / 2, whole.size() * 3 / 4, whole.size() - 3 })
            QCOMPARE(loadFrom(device, *db, whole.left(cut)), -1);
        QVERIFY(snapshot() == before);
    }

    // The reader makes the values of many items in shared blocks: a value
    // taken out of its item must stay whole when the database is closed, and
    // an edited item must free its old values one by one.
    void valuesOfLoadedItemsOutliveTheDatabase()
    {
        auto sample = newDatabase();
        DbFixtures::fillSampleDatabase(*sample, 400, true);
        const QByteArray whole = save(*sample);
        QCOMPARE(load(*db, whole), 0);

        const QStringList ids = DbFixtures::everyTypeIds();
        QVector<C::SDT_ClassName *> kept = db->doc.lines.at(7)->getFields();
        db->doc.lines.at(7)->clearFields();
        for (int n = 0; n < 400; n += 2) {
            C::slinedata *record = db->doc.lines.at(n);
            C::SDT_ClassName *old = record->getField(3);
            record->setField(3, C::newField(C::TypeString, ids[3]), ids[3]);
            C::freeField(old);
            record->deleteField(4);
            record->setStringValue(3, QStringLiteral("edited"), C::TypeString, ids[3]);
        }
        QCOMPARE(db->doc.lines.at(8)->getStringValue(3, C::TypeString, ids[3]),
                 QStringLiteral("edited"));
        QCOMPARE(db->doc.lines.at(9)->getStringValue(3, C::TypeString, ids[3]),
                 QStringLiteral("Café 9"));
        db.reset();

        C::slinedata alone;
        alone.setFields(kept);
        QCOMPARE(alone.getStringValue(3, C::TypeString, ids[3]), QStringLiteral("Café 7"));
        QCOMPARE(alone.getStringList(13, ids[13]),
                 QList<QString>({ QStringLiteral("Ann"), QStringLiteral("Bob") }));
        QCOMPARE(alone.getSdtFormula(14, ids[14]).script, QStringLiteral("f_num * 2"));
        db = newDatabase();
    }

    void structureOnlyKeepsFieldsWithoutItems()
    {
        auto sample = newDatabase();
        DbFixtures::fillSampleDatabase(*sample, 2, false);
        const QByteArray bytes = save(*sample, true);
        C::sDBFile preview;
        QVERIFY(C::loadDBPreview(path, preview, QString(), &bytes));
        QCOMPARE(preview.lineCount, 0);
        QCOMPARE(load(*db, bytes), 0);
        QCOMPARE(db->doc.docHeader.size(), sample->doc.docHeader.size());
        QVERIFY(db->doc.lines.isEmpty());
        QCOMPARE(db->doc.defLine->getStringValue(7, C::TypeCategory, QStringLiteral("cat")),
                 QStringLiteral("Default cat"));
        QCOMPARE(db->doc.filters.size(), 2);
        QCOMPARE(db->doc.curSymbol, QStringLiteral("EUR"));
    }

    void saveStampsEveryDefinition()
    {
        auto sample = newDatabase();
        DbFixtures::fillSampleDatabase(*sample, 1, false);
        sample->doc.previewQuality = 2;
        sample->doc.titleField = 5;
        save(*sample);
        for (const C::sdtype &def : qAsConst(sample->doc.docHeader)) {
            QCOMPARE(def.props.value(QStringLiteral("SUBVERSION")), QStringLiteral("1"));
            QCOMPARE(def.props.value(QStringLiteral("PREVIEW_QUALITY")), QStringLiteral("2"));
            QCOMPARE(def.props.value(QStringLiteral("TITLE_FIELD_NAME")), QStringLiteral("5"));
        }
    }

    void lastDefinitionDecidesPreviewQuality_data()
    {
        QTest::addColumn<QString>("lastQuality");
        QTest::addColumn<int>("quality");
        QTest::newRow("3") << QStringLiteral("3") << 3;
        QTest::newRow("out of range") << QStringLiteral("7") << 1;
        QTest::newRow("not a number") << QStringLiteral("high") << 1;
    }
    void lastDefinitionDecidesPreviewQuality()
    {
        QFETCH(QString, lastQuality);
        QFETCH(int, quality);
        Legacy::File file = versionFile(535);
        for (Legacy::Field &field : file.fields) {
            field.props.remove(QStringLiteral("PREVIEW_QUALITY"));
            field.props.remove(QStringLiteral("TITLE_FIELD_NAME"));
        }
        file.fields.last().props.insert(QStringLiteral("PREVIEW_QUALITY"), lastQuality);
        file.fields.first().props.insert(QStringLiteral("TITLE_FIELD_NAME"), QStringLiteral("4"));
        QCOMPARE(load(*db, file.bytes()), 0);
        QCOMPARE(int(db->doc.previewQuality), quality);
        QCOMPARE(storage->getSettings()->previewQuality, quality);
        QCOMPARE(db->doc.titleField, 0); // the last definition has none
    }

    void oldMaximumImageSizeBecomesSquare_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<bool>("subversion");
        QTest::addColumn<QSize>("loaded");
        QTest::newRow("2816 wide") << QSize(2816, 2112) << false << QSize(3072, 3072);
        QTest::newRow("4000 wide") << QSize(4000, 3000) << false << QSize(4096, 4096);
        QTest::newRow("1024 wide") << QSize(1024, 768) << false << QSize(1024, 1024);
        QTest::newRow("other width") << QSize(1000, 700) << false << QSize(1000, 700);
        QTest::newRow("already converted") << QSize(2816, 2112) << true << QSize(2816, 2112);
    }
    void oldMaximumImageSizeBecomesSquare()
    {
        QFETCH(QSize, stored);
        QFETCH(bool, subversion);
        QFETCH(QSize, loaded);
        Legacy::File file = versionFile(535);
        file.maxImageSize = stored;
        if (!subversion) {
            for (Legacy::Field &field : file.fields)
                field.props.remove(QStringLiteral("SUBVERSION"));
        }
        QCOMPARE(load(*db, file.bytes()), 0);
        QCOMPARE(db->doc.maxImageSize, loaded);
        QCOMPARE(storage->getSettings()->maxImageSize, stored);
    }

    void columnWidthZeroReadsAs32()
    {
        Legacy::File file = versionFile(535);
        file.fields[0].colWidth = 0;
        file.fields[1].colWidth = -5;
        QCOMPARE(load(*db, file.bytes()), 0);
        QCOMPARE(db->doc.docHeader.at(0).colWidth, 32);
        QCOMPARE(db->doc.docHeader.at(1).colWidth, 32);
        QCOMPARE(db->doc.docHeader.at(2).colWidth, 80);
    }

    void filtersSurviveSaveAndLoad_data()
    {
        QTest::addColumn<bool>("diacriticBlind");
        QTest::newRow("plain search form") << false;
        QTest::newRow("folded search form") << true;
    }
    void filtersSurviveSaveAndLoad()
    {
        QFETCH(bool, diacriticBlind);
        auto sample = newDatabase();
        DbFixtures::fillSampleDatabase(*sample, 0, false);
        if (diacriticBlind) {
            sample->doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
            sample->doc.props.insert(QStringLiteral("searchedString"), QStringLiteral("x"));
        }
        QCOMPARE(load(*db, save(*sample)), 0);
        QCOMPARE(db->doc.filters.size(), 2);
        const C::sFilter &filter = db->doc.filters.at(0);
        QCOMPARE(filter.name, QStringLiteral("Cheap cafés"));
        QCOMPARE(filter.ops.size(), 2);
        QCOMPARE(filter.ops.at(0).value, QStringLiteral("Café"));
        QVERIFY(filter.ops.at(0).caseSensitive);
        QCOMPARE(filter.ops.at(0).fieldIndex, 3);
        QCOMPARE(filter.ops.at(1).join, 3);
        QCOMPARE(filter.ops.at(1).op, 5);
        QVERIFY(!filter.ops.at(1).caseSensitive);
        QCOMPARE(filter.ops.at(1).subOps.size(), 1);
        const C::FILTERS_OP &nested = filter.ops.at(1).subOps.at(0);
        QCOMPARE(nested.value, QStringLiteral("Évora"));
        QCOMPARE(nested.fieldIndex, 7);
        QVERIFY(nested.caseSensitive);
        // The folded form is kept whatever the search settings; the filter
        // check picks the form when it runs.
        QCOMPARE(nested.searchValue, DbFixtures::folded(QStringLiteral("Évora")));
        QCOMPARE(filter.ops.at(0).searchValue, DbFixtures::folded(QStringLiteral("Café")));
        QVERIFY(db->doc.filters.at(1).ops.isEmpty());
    }

    void loadRegistersThumbnailsAndCleansCache()
    {
        const QByteArray bytes = sampleBytes(3);
        // A first load points the store at the cache folder.
        QCOMPARE(load(*db, bytes), 0);
        const QString cache = storage->getSettings()->getCacheFolder();
        QVERIFY(TestSupport::writeFile(cache + QStringLiteral("ij-stale-thumbnail"), "x"));

        ValueRecorder progress;
        QCOMPARE(load(*db, bytes, &progress), 0);
        // The cache is checked against the image folder after the load, in
        // the background.
        storage->waitForThumbJobs();
        QVERIFY(!QFile::exists(cache + QStringLiteral("ij-stale-thumbnail")));
        const QHash<int, QStringList> thumbs = storage->getThumbFileName();
        QCOMPARE(thumbs.keys().size(), 3);
        for (int position = 0; position < 3; ++position) {
            QCOMPARE(thumbs.value(position),
                     QStringList({ storage->genNamebyID(7), storage->genNamebyID(12) }));
        }
        QVERIFY(!progress.values.isEmpty());
        QCOMPARE(progress.values.first(), 0.0);
        QVERIFY(progress.values.last() <= 98.0);
        QVERIFY(std::is_sorted(progress.values.cbegin(), progress.values.cend()));
        // Formulas hold fresh results, whatever the file said.
        QCOMPARE(db->doc.lines.at(2)->getSdtFormula(14, QStringLiteral("formula")).numberResult,
                 29.0);
    }

    // A picture import killed while it wrote a group of pictures leaves them
    // hidden in the image folder (up to 256 files or 64 MB): the next open
    // removes those of processes that are gone, with one line in the log.
    // A running process's stay, whoever runs it: another instance may be
    // writing them. Names only like them stay, and a link is not followed.
    void loadRemovesPicturesThatKilledImportsLeft()
    {
        QCOMPARE(load(*db, sampleBytes()), 0);
        storage->waitForThumbJobs();
        const QString images = storage->getSettings()->getDocFolder();
        QProcess child;
        child.start(QStringLiteral("true"), QStringList());
        QVERIFY(child.waitForStarted());
        const QString gone = QString::number(child.processId());
        QVERIFY(child.waitForFinished());
        const QString work = QStringLiteral(".jpg.new-");
        const QStringList removed { QStringLiteral(".img00000001") + work + gone,
                                    QStringLiteral(".img0000abcd") + work + gone };
        QStringList kept {
            QStringLiteral(".img00000002") + work + QString::number(::getpid()),
            QStringLiteral(".img00000003") + work + QString::number(::getppid()),
            QStringLiteral(".img00000004") + work + QLatin1Char('0') + gone,
            QStringLiteral(".img00000004") + work + gone + QLatin1Char('x'),
            QStringLiteral(".img0000004") + work + gone,
            QStringLiteral(".img0000004G") + work + gone,
            QStringLiteral(".img00000004.png.new-") + gone,
            QStringLiteral("img00000004") + work + gone,
            QStringLiteral(".img00000004.jpg.tmp"),
        };
        for (const QString &name : removed + kept)
            writeFile(images + name, QByteArray(100, 'x'));
        const QString outside = home->filePath(QStringLiteral("outside.jpg"));
        writeFile(outside, "the user's");
        kept << QStringLiteral(".img00000005") + work + gone
             << QStringLiteral(".img00000006") + work + gone;
        QVERIFY(QFile::link(outside, images + kept.at(kept.size() - 2)));
        QVERIFY(QDir().mkdir(images + kept.last()));

        LogCapture log("kn.database");
        QCOMPARE(load(*db, sampleBytes()), 0);
        storage->waitForThumbJobs();
        for (const QString &name : removed) {
            struct stat info;
            QVERIFY2(::lstat(QFile::encodeName(images + name).constData(), &info) != 0,
                     qPrintable(name));
        }
        for (const QString &name : kept)
            QVERIFY2(QFileInfo(images + name).isSymLink() || QFileInfo::exists(images + name),
                     qPrintable(name));
        QCOMPARE(TestSupport::readFile(outside), QByteArray("the user's"));
        QCOMPARE(log.count(QStringLiteral("unfinished pictures")), 1);
        QVERIFY2(log.count(QStringLiteral("removed 2 unfinished pictures (200 bytes)")) == 1,
                 qPrintable(log.lines.join(QLatin1Char('\n'))));
    }

    void lightObjectReadsHeaderOnly()
    {
        Legacy::File file = versionFile(528);
        Legacy::File::Boundaries b;
        QByteArray bytes = file.bytes(&b);
        // Everything after the header part is garbage a light object never reads.
        bytes.truncate(b.at(4).second);
        bytes.append(QByteArray(7, '\xee'));
        C light(nullptr, nullptr, true);
        light.doc.props.insert(QStringLiteral("old"), QStringLiteral("kept"));
        light.doc.curLayout = 5;
        QCOMPARE(loadBytes(light, bytes, folder, path), 0);
        QCOMPARE(light.doc.docName, QStringLiteral("Vintage"));
        QCOMPARE(light.doc.cards.size(), 1);
        QCOMPARE(light.doc.curLayout, 0);
        // No property map in a 528 file: a light object keeps its own.
        QCOMPARE(light.doc.props.value(QStringLiteral("old")), QStringLiteral("kept"));
        QVERIFY(light.doc.docHeader.isEmpty());
        QVERIFY(light.cFileName.isEmpty());
        QVERIFY(light.isOldVersionBD());
    }

    // Inputs the fuzzer found; each must load or be refused without harm.
    void fuzzFoundInputsAreHandled_data()
    {
        QTest::addColumn<QString>("file");
        const QDir dir(QStringLiteral(KN_DB_TEST_DATA "/fuzz"));
        const QStringList names = dir.entryList(QDir::Files);
        if (names.isEmpty())
            QTest::newRow("none") << QString();
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }
    void fuzzFoundInputsAreHandled()
    {
        QFETCH(QString, file);
        QVERIFY2(!file.isEmpty(), "the fuzz folder holds no inputs");
        openSample();
        const Snapshot before = snapshot();
        const QByteArray bytes = TestSupport::readFile(file);
        C::sDBFile preview;
        C::loadDBPreview(file, preview, QString());
        auto fresh = newDatabase();
        if (load(*fresh, bytes) == 0) {
            const QByteArray saved = save(*fresh);
            auto again = newDatabase();
            QCOMPARE(load(*again, saved), 0);
            QCOMPARE(save(*again), saved);
        }
        if (load(*db, bytes) != 0)
            QVERIFY(snapshot() == before);
    }
};

QTEST_MAIN(TestDatabaseFile)
#include "tst_databasefile.moc"
