/*
 * Tests how a database record is written and read back. A record holding every field type is
 * encoded with saveDataLine and decoded with loadDataLine in the current format 535. Records that
 * Legacy::Record builds in older formats are read with the version they were written in. init()
 * opens a fresh database with the every-type header and cleanup() closes it; records come from
 * newRecord(), so each sits in the document's item list like a loaded one. Further cases cover how
 * String and Text search forms are derived, how empty slots and damaged bytes leave the stream,
 * how Icon fields register thumbnails with the storage, and whether DbStream::BufferReader reads
 * times, texts and numbers exactly as QDataStream does.
 */
#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "dbfixtures.h"
#include "dbstream.h"
#include "legacydbfile.h"
#include "opendatabase.h"
#include "testsupport.h"

#include <QBuffer>
#include <QtTest>

#include <memory>

using C = CDataFile;

namespace {

// Gives the bytes saveDataLine writes for one record. The stream version 12 matches the version
// the BufferReader tests below give QDataStream, so both sides agree on the layout of times and
// texts.
QByteArray encode(C &db, C::slinedata *record)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(12);
    db.saveDataLine(out, record);
    return bytes;
}

// A record of the every-type header from Legacy::Record, the way the given
// format stores it.
QByteArray legacyEveryType(int version, const QDateTime &time, qint64 uid)
{
    // The chained calls follow the every-type header's field order from 0 to 16. Field 5 adds no
    // bytes at all, which is why the images come right after the second text.
    Legacy::Record r(version);
    r.timeAndUid(time, uid)
        .number(3.25)
        .integer(-9)
        .integer(DbFixtures::packedDate(1999, 12, 31))
        .text(QStringLiteral("Élan"))
        .text(QStringLiteral("Über text"))
        // type 5: nothing
        .images({ { 7, QStringLiteral("seven") }, { 12, QStringLiteral("twelve") } })
        .text(QStringLiteral("Asia"))
        .text(QStringLiteral("Used"))
        .tags({ 1 })
        .integer(2)
        .icon(42, 99)
        .integer(77)
        .authors({ QStringLiteral("Cy") })
        .formula(1.0, QStringLiteral("stale"), QStringLiteral("f_int + 1"), 8, QStringLiteral("rr"))
        .location(-33.9, 151.2)
        .integer((23 << 16) | (59 << 8) | 58);
    // The formula keeps the stale result 1.0, which readsOlderFormats expects to be recalculated
    // from the integer field on reading.
    return r.bytes();
}

} // namespace

// OpenDatabase supplies the db, storage, home and settings members used here, together with
// newDatabase() and close().
class TestRecordEncoding : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    // Builds the record with the database's own construcDataLine and appends it to the document's
    // item list, as a loaded record would be. If the append is refused, qFatal ends the whole run
    // instead of letting the remaining checks run on a record the document does not hold.
    C::slinedata *newRecord()
    {
        auto *record = new C::slinedata;
        db->construcDataLine(record);
        if (!db->doc.lines.append(record))
            qFatal("the fixture's item list refused a record");
        return record;
    }

private slots:
    void init()
    {
        // The image store has folders of its own, so it is not openStore()'s.
        home = std::make_unique<TestSupport::KnHome>();
        // Everything the image store needs is set up before newDatabase() is called: the settings,
        // the document and cache folders, and the cache folder created on disk.
        settings = std::make_unique<CAppSettings>();
        CStorageSettings storeSettings;
        storeSettings.setDocFolder(home->filePath(QStringLiteral("Db/")));
        storeSettings.setCacheFolder(home->filePath(QStringLiteral("cache/")));
        QDir().mkpath(storeSettings.getCacheFolder());
        storage = std::make_unique<CStorage>(nullptr, storeSettings);
        db = newDatabase();
        // Every case starts from this 17-field header and may replace it with one of its own.
        DbFixtures::addEveryTypeHeader(*db);
    }
    void cleanup() { close(); }

    void everyTypeRoundTripsInCurrentFormat()
    {
        C::slinedata *written = newRecord();
        DbFixtures::fillEveryType(written, 3);
        // Search forms and icon images live in memory only.
        written->setStringValueNoModified(3, QStringLiteral("stale"), C::TypeString,
                                          QStringLiteral("title"));
        written->setListImages(11, { QImage(4, 4, QImage::Format_RGB32) }, QStringLiteral("icon"));
        const QByteArray bytes = encode(*db, written);

        C::slinedata *read = newRecord();
        QDataStream in(bytes);
        // Version 535 is the current format. Reading must stop exactly at the end of the written
        // bytes, which the atEnd check confirms.
        QVERIFY(db->loadDataLine(in, read, 535, 1, 1));
        QVERIFY(in.atEnd());

        QCOMPARE(read->time, written->time);
        QCOMPARE(read->uid, written->uid);
        const QStringList ids = DbFixtures::everyTypeIds();
        QCOMPARE(read->getDoubleValue(0, C::TypeNumber, ids[0]), 15.5);
        QCOMPARE(read->getIntValue(1, C::TypeInteger, ids[1]), -10);
        QCOMPARE(read->getIntValue(2, C::TypeDate, ids[2]), DbFixtures::packedDate(2021, 3, 4));
        QCOMPARE(read->getStringValue(3, C::TypeString, ids[3]), QStringLiteral("Café 3"));
        QCOMPARE(read->getStringValueNoModified(3, C::TypeString, ids[3]),
                 DbFixtures::folded(QStringLiteral("Café 3")));
        QCOMPARE(read->getStringValue(4, C::TypeText, ids[4]), QStringLiteral("Naïve notes"));
        QVERIFY(read->isFieldNull(5));
        QCOMPARE(read->getListIdNameImg(6, ids[6]), written->getListIdNameImg(6, ids[6]));
        QCOMPARE(read->getStringValue(7, C::TypeCategory, ids[7]), QStringLiteral("Europe"));
        QCOMPARE(read->getStringValue(8, C::TypeFixedCategory, ids[8]), QStringLiteral("Mint"));
        QCOMPARE(read->getListIntValue(9, C::TypeTags, ids[9]), QList<int>({ 0, 2 }));
        QCOMPARE(read->getIntValue(10, C::TypeRating, ids[10]), 4);
        const C::SDTIcon icon = read->getSdtIcon(11, ids[11]);
        QCOMPARE(icon.integer, 42);
        QCOMPARE(icon.iconUid, qint64(99));
        QVERIFY(icon.images.isEmpty());
        QCOMPARE(read->getIntValue(12, C::TypeUnnamed, ids[12]), 8);
        QCOMPARE(read->getStringList(13, ids[13]),
                 QList<QString>({ QStringLiteral("Ann"), QStringLiteral("Bob") }));
        const C::SDTFormula formula = read->getSdtFormula(14, ids[14]);
        QCOMPARE(formula.script, QStringLiteral("f_num * 2"));
        QCOMPARE(formula.reservedInt, 3);
        QCOMPARE(formula.reservedText(), QStringLiteral("reserved"));
        // Recalculated on reading, whatever the file held.
        QCOMPARE(formula.numberResult, 31.0);
        QCOMPARE(read->getStdLocation(15, ids[15]).latitude, 48.85);
        QCOMPARE(read->getStdLocation(15, ids[15]).longitude, 2.35);
        QCOMPARE(read->getIntValue(16, C::TypeTime, ids[16]), (12 << 16) | (30 << 8) | 15);

        // Written again, the record gives the same bytes apart from the
        // recalculated formula result.
        written->setSdtFormula(14, formula, ids[14]);
        QCOMPARE(encode(*db, read), encode(*db, written));
    }

    void readsOlderFormats_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("hasTimeAndUid");
        QTest::addColumn<bool>("hasImageNames");
        // Versions below 531 store no time or uid, and versions below 534 store image ids without
        // names; 535 stores both.
        QTest::newRow("511 no time, ids only") << 511 << false << false;
        QTest::newRow("530 no time, ids only") << 530 << false << false;
        QTest::newRow("531 time, ids only") << 531 << true << false;
        QTest::newRow("533 time, ids only") << 533 << true << false;
        QTest::newRow("534 time and names") << 534 << true << true;
        QTest::newRow("535 current") << 535 << true << true;
    }
    void readsOlderFormats()
    {
        QFETCH(int, version);
        QFETCH(bool, hasTimeAndUid);
        QFETCH(bool, hasImageNames);
        const QDateTime stored(QDate(2011, 1, 2), QTime(3, 4, 5), Qt::UTC);
        const QByteArray bytes = legacyEveryType(version, stored, 1234);
        // Two records back to back: the first must end exactly where the
        // second starts.
        QDataStream in(bytes + bytes);

        for (int k = 0; k < 2; ++k) {
            const QDateTime before = QDateTime::currentDateTimeUtc();
            C::slinedata *read = newRecord();
            read->uid = 555;
            QVERIFY(db->loadDataLine(in, read, version, k, k));
            if (hasTimeAndUid) {
                QCOMPARE(read->time, stored);
                QCOMPARE(read->uid, qint64(1234));
            } else {
                // Without a stored time the record gets the time of reading; the one-second margin
                // allows for clock rounding.
                QVERIFY(read->time >= before.addSecs(-1));
                QCOMPARE(read->uid, qint64(0));
            }
            const QList<idNameImg> images = read->getListIdNameImg(6, QStringLiteral("images"));
            QCOMPARE(images.size(), 2);
            QCOMPARE(images.at(0).id, 7);
            QCOMPARE(images.at(1).id, 12);
            QCOMPARE(images.at(0).name,
                     hasImageNames ? QStringLiteral("seven") : QStringLiteral("7"));
            QCOMPARE(images.at(1).name,
                     hasImageNames ? QStringLiteral("twelve") : QStringLiteral("12"));
            QCOMPARE(read->getIntValue(16, C::TypeTime, QStringLiteral("time")),
                     (23 << 16) | (59 << 8) | 58);
            // The stale 1.0 from legacyEveryType is replaced by a recalculation: the script adds 1
            // to the integer field's -9, giving -8.
            QCOMPARE(read->getSdtFormula(14, QStringLiteral("formula")).numberResult, -8.0);
        }
        QVERIFY(in.atEnd());
    }

    void textSearchFormFollowsDiacriticSearch_data()
    {
        QTest::addColumn<QString>("ignoreDiaeresis");
        QTest::addColumn<QString>("searched");
        QTest::addColumn<QString>("textSearchForm");
        // The Text search form is folded only when both properties are set, "Ignore diaeresis" and
        // "searchedString"; in the other three rows it equals the text.
        QTest::newRow("no search") << QString() << QString() << QStringLiteral("Über text");
        QTest::newRow("ignore but nothing searched")
            << QStringLiteral("1") << QString() << QStringLiteral("Über text");
        QTest::newRow("searched, diacritics count")
            << QString() << QStringLiteral("x") << QStringLiteral("Über text");
        QTest::newRow("diacritic-blind search active")
            << QStringLiteral("1") << QStringLiteral("x")
            << DbFixtures::folded(QStringLiteral("Über text"));
    }
    void textSearchFormFollowsDiacriticSearch()
    {
        QFETCH(QString, ignoreDiaeresis);
        QFETCH(QString, searched);
        QFETCH(QString, textSearchForm);
        if (!ignoreDiaeresis.isEmpty())
            db->doc.props.insert(QStringLiteral("Ignore diaeresis"), ignoreDiaeresis);
        if (!searched.isEmpty())
            db->doc.props.insert(QStringLiteral("searchedString"), searched);
        // The property count is taken after the optional inserts, so the check at the end catches
        // only keys that loading added.
        const int propsBefore = db->doc.props.size();
        QDataStream in(legacyEveryType(535, QDateTime::currentDateTimeUtc(), 1));
        C::slinedata *read = newRecord();
        QVERIFY(db->loadDataLine(in, read, 535, 0, 0));
        // A String value always gets the folded form.
        QCOMPARE(read->getStringValueNoModified(3, C::TypeString, QStringLiteral("title")),
                 DbFixtures::folded(QStringLiteral("Élan")));
        QCOMPARE(read->getStringValueNoModified(4, C::TypeText, QStringLiteral("notes")),
                 textSearchForm);
        // Looking the keys up must not add them (they would be saved).
        QCOMPARE(db->doc.props.size(), propsBefore);
    }

    // The reader leaves the String search form to be folded on first use.
    // Every way of reading or replacing it must see what an eager fold would
    // have given: the folded text as read, kept when only the text changes
    // (setStringValue leaves the search form in place), and overridden by a
    // search form set explicitly.
    void loadedSearchFormIsFoldedWhenFirstRead_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("expected");
        const QString folded = DbFixtures::folded(QStringLiteral("Élan"));
        QTest::newRow("read through the record") << 0 << folded;
        QTest::newRow("read through a copy of the value") << 1 << folded;
        QTest::newRow("read through getSdtString") << 2 << folded;
        QTest::newRow("text replaced before the first read") << 3 << folded;
        QTest::newRow("search form set before the first read") << 4 << QStringLiteral("own form");
        QTest::newRow("search form folded from another text") << 5
                                                              << DbFixtures::folded(
                                                                     QStringLiteral("Öre"));
    }
    void loadedSearchFormIsFoldedWhenFirstRead()
    {
        QFETCH(int, action);
        QFETCH(QString, expected);
        const QString id = QStringLiteral("title");
        QDataStream in(legacyEveryType(535, QDateTime::currentDateTimeUtc(), 1));
        C::slinedata *read = newRecord();
        QVERIFY(db->loadDataLine(in, read, 535, 0, 0));
        QString form;
        // The cases reach the lazily folded search form through different paths: the record, a
        // copied value, getSdtString, after replacing the text, after setting a form directly, and
        // after setting a form from other text.
        switch (action) {
        case 0:
            form = read->getStringValueNoModified(3, C::TypeString, id);
            break;
        case 1: {
            // The copy is taken before any read, so it must carry the pending fold with it and not
            // an empty form.
            const C::SDTString copy = *static_cast<C::SDTString *>(read->getField(3));
            form = copy.searchForm();
            break;
        }
        case 2:
            form = read->getSdtString(3, id).searchForm();
            break;
        case 3:
            // Replacing only the text leaves the search form of the loaded "Élan" in place, so the
            // expected result is still its folded form.
            read->setStringValue(3, QStringLiteral("Zebra"), C::TypeString, id);
            QCOMPARE(read->getStringValue(3, C::TypeString, id), QStringLiteral("Zebra"));
            form = read->getStringValueNoModified(3, C::TypeString, id);
            break;
        case 4:
            read->setStringValueNoModified(3, QStringLiteral("own form"), C::TypeString, id);
            form = read->getStringValueNoModified(3, C::TypeString, id);
            break;
        case 5:
            // Sets the search form by folding the text given here, which gives folded "Öre" and
            // not the text itself.
            read->setTextValueNoModified(3, QStringLiteral("Öre"), C::TypeString, id);
            form = read->getStringValueNoModified(3, C::TypeString, id);
            break;
        }
        QCOMPARE(form, expected);
        // The text itself is never folded.
        if (action != 3)
            QCOMPARE(read->getStringValue(3, C::TypeString, id), QStringLiteral("Élan"));
    }

    // A slot that lost its value still yields the items of its type, so
    // the record after it stays readable.
    void emptySlotsWriteTypeDefaults()
    {
        C::slinedata *written = newRecord();
        DbFixtures::fillEveryType(written);
        // Slots 0, 6, 11, 14 and 15 hold the number, image list, icon, formula and location
        // values.
        for (int i : { 0, 6, 11, 14, 15 }) {
            C::SDT_ClassName *value = written->getField(i);
            // The value is taken out of the record before freeFfield frees it, so the record never
            // points at freed memory.
            written->setField(i, nullptr, QString());
            C::freeField(value);
        }
        C::slinedata *second = newRecord();
        DbFixtures::fillEveryType(second, 1);
        // The second record's uid and title must come through intact. That only works if each
        // emptied slot still wrote as many items as its type reads back.
        QDataStream in(encode(*db, written) + encode(*db, second));

        C::slinedata *first = newRecord();
        QVERIFY(db->loadDataLine(in, first, 535, 0, 0));
        QCOMPARE(first->getDoubleValue(0, C::TypeNumber, QStringLiteral("num")), 0.0);
        QVERIFY(first->getListIdNameImg(6, QStringLiteral("images")).isEmpty());
        QCOMPARE(first->getSdtIcon(11, QStringLiteral("icon")).iconUid, qint64(0));
        QCOMPARE(first->getSdtFormula(14, QStringLiteral("formula")).script, QString());
        C::slinedata *next = newRecord();
        QVERIFY(db->loadDataLine(in, next, 535, 1, 1));
        QCOMPARE(next->uid, second->uid);
        QCOMPARE(next->getStringValue(3, C::TypeString, QStringLiteral("title")),
                 QStringLiteral("Café 1"));
        QVERIFY(in.atEnd());
    }

    void nullAndEmptyTextsStayApart()
    {
        // The header is replaced by two String fields, so the record's bytes after the time and
        // uid are just these two texts.
        db->doc.docHeader.clear();
        db->doc.docHeader << DbFixtures::definition(C::TypeString, QStringLiteral("a"))
                          << DbFixtures::definition(C::TypeString, QStringLiteral("b"));
        C::slinedata *written = newRecord();
        written->setStringValue(0, QString(), C::TypeString, QStringLiteral("a"));
        written->setStringValue(1, QLatin1String(""), C::TypeString, QStringLiteral("b"));
        const QByteArray bytes = encode(*db, written);
        // Skips the first 17 bytes: the time (9 bytes, in the layout the time rows below write)
        // and the 64-bit uid. The remaining bytes differ between the null text and the empty one.
        QCOMPARE(bytes.mid(17), QByteArray("\xff\xff\xff\xff\x00\x00\x00\x00", 8));

        C::slinedata *read = newRecord();
        QDataStream in(bytes);
        QVERIFY(db->loadDataLine(in, read, 535, 0, 0));
        QVERIFY(read->getStringValue(0, C::TypeString, QStringLiteral("a")).isNull());
        const QString empty = read->getStringValue(1, C::TypeString, QStringLiteral("b"));
        QVERIFY(empty.isEmpty() && !empty.isNull());
    }

    // Thumbnails of the record's pictures are registered under the position
    // given, once the Image List that follows the Icon field has been read.
    void loadingRegistersThumbnails()
    {
        db->doc.docHeader.clear();
        db->doc.docHeader << DbFixtures::definition(C::TypeIcon, QStringLiteral("icon"))
                          << DbFixtures::definition(C::TypeImageList, QStringLiteral("images"));
        // With two preview images, each list registers the names of its first two pictures.
        storage->getSettings()->previewImages = 2;
        Legacy::Record r(535);
        r.timeAndUid(QDateTime::currentDateTimeUtc(), 5)
            .icon(3, 77)
            .images({ { 3, QStringLiteral("a") }, { 4, QStringLiteral("b") } });
        QDataStream in(r.bytes());
        C::slinedata *read = newRecord();
        QVERIFY(db->loadDataLine(in, read, 535, 0, 6));
        const QStringList names = storage->getThumbFileName().value(6);
        QCOMPARE(names.size(), 2);
        QCOMPARE(names.at(0), storage->genNamebyID(3));
        QCOMPARE(names.at(1), storage->genNamebyID(4));
    }

    // The k-th Icon field registers the pictures of the k-th Image List field
    // under the record's thumbnail id; the last registration stands.
    void iconFieldsPairWithImageListsInOrder_data()
    {
        QTest::addColumn<QString>("layout"); // I icon, L image list
        QTest::addColumn<QList<int>>("registered");
        QTest::newRow("icon then list") << "IL" << QList<int> { 3, 4 };
        QTest::newRow("two pairs") << "LILI" << QList<int> { 5, 6 };
        // In "ILI" the second icon has no second list to pair with. Its registration is empty and
        // replaces the first one's.
        QTest::newRow("more icons than lists") << "ILI" << QList<int>();
    }
    void iconFieldsPairWithImageListsInOrder()
    {
        QFETCH(QString, layout);
        QFETCH(QList<int>, registered);
        db->doc.docHeader.clear();
        storage->getSettings()->previewImages = 2;
        Legacy::Record r(535);
        r.timeAndUid(QDateTime::currentDateTimeUtc(), 5);
        int list = 0;
        for (int i = 0; i < layout.size(); ++i) {
            const QString id = QStringLiteral("f%1").arg(i);
            if (layout.at(i) == QLatin1Char('I')) {
                db->doc.docHeader << DbFixtures::definition(C::TypeIcon, id);
                r.icon(1, 77);
            } else {
                db->doc.docHeader << DbFixtures::definition(C::TypeImageList, id);
                // The k-th list holds ids 2k+3 and 2k+4, so the lists read 3,4 then 5,6. In "LILI"
                // the second pair registers last, giving 5 and 6.
                const int first = 2 * list + 3;
                r.images({ { first, QStringLiteral("a") }, { first + 1, QStringLiteral("b") } });
                ++list;
            }
        }
        QDataStream in(r.bytes());
        C::slinedata *read = newRecord();
        QVERIFY(db->loadDataLine(in, read, 535, 0, 9));
        QStringList expected;
        for (int id : registered)
            expected << storage->genNamebyID(id);
        QCOMPARE(storage->getThumbFileName().value(9), expected);
    }

    // The loader reads texts and times from memory with its own reader; it
    // must give what QDataStream gives for the same bytes, damage included.
    void bufferReaderReadsTimesLikeDataStream_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Writes a time's three parts directly, so that invalid and out-of-range combinations can
        // be built that QDateTime itself would not write.
        const auto time = [](quint32 day, quint32 msecs, qint8 zone) {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << day << msecs << zone;
            return bytes;
        };
        const quint32 day = quint32(QDate(2021, 3, 4).toJulianDay());
        QTest::newRow("utc") << time(day, 37230400, 2);
        QTest::newRow("local unknown") << time(day, 1000, -1);
        QTest::newRow("local standard") << time(day, 86399999, 0);
        QTest::newRow("local summer") << time(day, 0, 1);
        QTest::newRow("offset") << time(day, 5000, 3);
        QTest::newRow("time zone") << time(day, 5000, 4);
        QTest::newRow("unknown zone code") << time(day, 5000, 9);
        QTest::newRow("no date") << time(0, 5000, 2);
        QTest::newRow("time past the day") << time(day, 86400000, 2);
        QTest::newRow("null time") << time(day, 0xFFFFFFFFu, 2);
        QTest::newRow("far future") << time(0xFFFFFFF0u, 12, 2);
        // Keeps only the day and the milliseconds. The zone byte is missing, so both readers must
        // fail.
        QTest::newRow("cut short") << time(day, 12, 2).left(8);
    }
    void bufferReaderReadsTimesLikeDataStream()
    {
        QFETCH(QByteArray, bytes);
        QDataStream in(bytes);
        // Sets version 12 to match encode() and the loader's format.
        in.setVersion(12);
        QDateTime expected;
        in >> expected;
        DbStream::BufferReader reader(bytes.constData(), bytes.size());
        const QDateTime read = reader.readDateTime();
        QCOMPARE(reader.ok(), in.status() == QDataStream::Ok);
        // When both readers fail, the values are not compared; only the agreement on failure is
        // checked.
        if (!reader.ok())
            return;
        QCOMPARE(read, expected);
        QCOMPARE(read.isValid(), expected.isValid());
        QCOMPARE(read.timeSpec(), expected.timeSpec());
        QCOMPARE(read.date(), expected.date());
        QCOMPARE(read.time(), expected.time());
    }

    void bufferReaderReadsTextsLikeDataStream_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const auto text = [](const QString &value) {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << value;
            return bytes;
        };
        QTest::newRow("null") << text(QString());
        QTest::newRow("empty") << text(QLatin1String(""));
        QTest::newRow("accented") << text(QStringLiteral("Jönköping überdruck"));
        QTest::newRow("surrogate pair") << text(QString::fromUcs4(U"\U0001F600 x"));
        // A declared length of 3 is an odd number of bytes, which cannot hold UTF-16 text.
        QTest::newRow("odd byte count") << QByteArray("\x00\x00\x00\x03xyz", 7);
        // The length says 8 bytes but only 2 follow.
        QTest::newRow("count beyond data") << QByteArray("\x00\x00\x00\x08xy", 6);
        // Even the 4-byte length is cut short.
        QTest::newRow("count cut short") << QByteArray("\x00\x00", 2);
    }
    void bufferReaderReadsTextsLikeDataStream()
    {
        QFETCH(QByteArray, bytes);
        QDataStream in(bytes);
        in.setVersion(12);
        QString expected;
        in >> expected;
        DbStream::BufferReader reader(bytes.constData(), bytes.size());
        const QString read = reader.readString();
        QCOMPARE(reader.ok(), in.status() == QDataStream::Ok);
        QCOMPARE(reader.status(), in.status());
        if (!reader.ok())
            return;
        QCOMPARE(read, expected);
        QCOMPARE(read.isNull(), expected.isNull());
        // A successful read must take exactly the bytes of the one text.
        QCOMPARE(reader.bytesLeft(), 0);
    }

    // Numbers and texts read from a device through the reader's windows,
    // values lying across a window's end among them, and from memory, end
    // as QDataStream reads them; so does a stream cut off in the middle.
    void bufferReaderReadsValuesAcrossWindows_data()
    {
        QTest::addColumn<bool>("fromDevice");
        QTest::addColumn<int>("cutAt"); // bytes kept; -1 all
        QTest::newRow("device") << true << -1;
        QTest::newRow("memory") << false << -1;
        // These cut points fall somewhere inside the data, so one of the values ends up partly
        // present.
        QTest::newRow("device, cut inside") << true << 700001;
        QTest::newRow("memory, cut inside") << false << 300003;
    }
    void bufferReaderReadsValuesAcrossWindows()
    {
        QFETCH(bool, fromDevice);
        QFETCH(int, cutAt);
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setVersion(12);
            for (int k = 0; k < 6000; ++k) {
                // Each pass writes 20 bytes of numbers and then two texts. The first text's length
                // varies with k % 97, so values end at many different offsets within a window.
                out << qint32(k * 7919) << qint64(k) * -1000003 << double(k) / 3;
                // Texts of many lengths, so that values end at every offset.
                out << QString(k % 97, QChar(0x41 + k % 26));
                out << (k % 5 == 0 ? QString() : QStringLiteral(""));
            }
        }
        if (cutAt >= 0)
            bytes.truncate(cutAt);
        QDataStream in(bytes);
        in.setVersion(12);
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        DbStream::BufferReader memory(bytes.constData(), bytes.size());
        DbStream::BufferReader windows(&device);
        // Both readers are built each time, but only the one this row names is used.
        DbStream::BufferReader &reader = fromDevice ? windows : memory;
        bool cut = false;
        for (int k = 0; k < 6000 && !cut; ++k) {
            qint32 i = 0;
            qint64 l = 0;
            double d = 0;
            QString text;
            QString empty;
            in >> i >> l >> d >> text >> empty;
            const qint32 readI = reader.readInt32();
            const qint64 readL = reader.readInt64();
            const double readD = reader.readDouble();
            const QString readText = reader.readString();
            const QString readEmpty = reader.readString();
            // The reader must fail on the same value where QDataStream fails.
            cut = in.status() != QDataStream::Ok;
            QCOMPARE(reader.ok(), !cut);
            if (cut)
                break;
            QCOMPARE(readI, i);
            QCOMPARE(readL, l);
            QCOMPARE(readD, d);
            QCOMPARE(readText, text);
            QCOMPARE(readEmpty, empty);
            QCOMPARE(readEmpty.isNull(), empty.isNull());
        }
        // Only a truncated stream may end the loop early; a whole stream must be read completely,
        // with nothing left over.
        QCOMPARE(cut, cutAt >= 0);
        if (!cut)
            QCOMPARE(reader.bytesLeft(), 0);
    }

    void damagedRecordIsReported_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray whole = legacyEveryType(535, QDateTime::currentDateTimeUtc(), 1);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("inside the time") << whole.left(5);
        QTest::newRow("inside a text") << whole.left(40);
        QTest::newRow("last byte missing") << whole.left(whole.size() - 1);
        // An Image List count far beyond the bytes left must fail at once,
        // not loop or allocate.
        Legacy::Record huge(535);
        huge.timeAndUid(QDateTime::currentDateTimeUtc(), 1)
            .number(1)
            .integer(1)
            .integer(1)
            .text(QStringLiteral("a"))
            .text(QStringLiteral("b"))
            .integer(0x7fffffff);
        QTest::newRow("image count beyond data") << huge.bytes();
        Legacy::Record odd(535);
        odd.timeAndUid(QDateTime::currentDateTimeUtc(), 1)
            .number(1)
            .integer(1)
            .integer(1)
            .raw(QByteArray("\x00\x00\x00\x03xyz", 7));
        QTest::newRow("odd text length") << odd.bytes();
    }
    void damagedRecordIsReported()
    {
        QFETCH(QByteArray, bytes);
        QDataStream in(bytes);
        C::slinedata *read = newRecord();
        // A damaged record has to be reported twice: by the false return and by the stream's
        // failed status.
        QVERIFY(!db->loadDataLine(in, read, 535, 0, 0));
        QVERIFY(in.status() != QDataStream::Ok);
        // Nothing registered for a record that was not read.
        QVERIFY(!storage->getThumbFileName().contains(0));
    }
};

// QTEST_GUILESS_MAIN runs the test without a GUI application object, since none of these cases
// uses one.
QTEST_GUILESS_MAIN(TestRecordEncoding)
#include "tst_recordencoding.moc"
