/*
 * Tests CsvCommands, which writes a database's items to CSV files and reads CSV files back as new
 * records, together with the CsvFormat helpers it relies on. Before each test, init opens a store,
 * installs a fresh ScriptedPrompts, and builds and saves a database whose header holds every field
 * type; cleanup closes it. Each test then calls exportAll, exportRows, importFile, importCSVLine
 * or rebuildThumbnails. It checks the bytes written, the records appended to db->doc.lines, the
 * messages the prompts collected and the progress values their sink recorded. Some cases also run
 * python3, open FIFOs, limit thread creation or run timers to exercise unusual conditions.
 */
#include "csvcommands.h"
#include "csvformat.h"

#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "dbfixtures.h"
#include "diskdatabase.h"
#include "opendatabase.h"
#include "sanitizerslowdown.h"
#include "scriptedprompts.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using TestSupport::readFile;
using TestSupport::writeFile;
using C = CDataFile;

namespace {

// Values of every exported type that the file carries without loss.
void fillForRoundTrip(C::slinedata *r, int seed, const QList<idNameImg> &images)
{
    // The seed chooses one of two value sets. Seed 0 uses negative numbers and punctuation; seed 1
    // uses edge values such as 2147483647, the largest int. Field indices 5 and 11 to 14 are left
    // as constructed.
    r->setDoubleValue(0, seed == 0 ? -5.25 : 1234570, QStringLiteral("num"));
    r->setIntValue(1, seed == 0 ? -7 : 2147483647, C::TypeInteger, QStringLiteral("int"));
    // Seed 1 passes day 0, a date the export and import must carry through unchanged.
    r->setIntValue(
        2, seed == 0 ? DbFixtures::packedDate(2021, 3, 4) : DbFixtures::packedDate(1999, 12, 0),
        C::TypeDate, QStringLiteral("date"));
    // Seed 0's title holds a quote, comma, semicolon and tab, so it must be quoted under every
    // delimiter the tests use. Seed 1's title is a lone quote, which must come back as a doubled
    // quote inside quotes.
    r->setStringValue(
        3, seed == 0 ? QStringLiteral("say \"hi\", then; go\ttab") : QStringLiteral("\""),
        C::TypeString, QStringLiteral("title"));
    // Notes mix CRLF and bare LF breaks, a non-ASCII letter and doubled quotes, so a multi-line
    // cell must survive quoting and reading.
    r->setStringValue(4, QStringLiteral("line 1\r\nline 2\nCaf\xE9 \"\""), C::TypeText,
                      QStringLiteral("notes"));
    r->setListIdNameImg(6, images, QStringLiteral("images"));
    r->setStringValue(7, QStringLiteral("Europe, West"), C::TypeCategory, QStringLiteral("cat"));
    r->setStringValue(8, QStringLiteral("Mint"), C::TypeFixedCategory, QStringLiteral("fixcat"));
    // Tags are stored as a list of ints, not as names.
    r->setListIntValue(9, seed == 0 ? QList<int> { 0, 3, 4 } : QList<int> { 2 },
                       QStringLiteral("tags"));
    r->setIntValue(10, seed == 0 ? 3 : 0, C::TypeRating, QStringLiteral("rating"));
    // Latitude first, then longitude; only the longitude depends on the seed.
    r->setSdtLocation(15, -33.86, seed == 0 ? 151.21 : -0.5, QStringLiteral("loc"));
    // Time is packed as hours << 16, minutes << 8 and seconds. Here 10:30:15 gives 655360 + 7680 +
    // 15 = 663055.
    r->setIntValue(16, seed == 0 ? (10 << 16) | (30 << 8) | 15 : 0, C::TypeTime,
                   QStringLiteral("time"));
}

// The Python name of a codec of the transfer dialog.
QString pythonEncoding(const QString &codec)
{
    // The export writes UTF-16 as little-endian with no byte-order mark, as
    // exportIsByteExactPerEncoding expects, so Python is given the explicit little-endian codec.
    if (codec == QLatin1String("UTF-16"))
        return QStringLiteral("utf-16-le");
    // mid(8) drops the eight characters of "Windows-", so "Windows-1252" becomes "cp1252".
    if (codec.startsWith(QLatin1String("Windows-")))
        return QStringLiteral("cp") + codec.mid(8);
    // The other names, such as "UTF-8" and "UTF-16BE", become lower-case names that Python's codec
    // lookup accepts.
    return codec.toLower();
}

} // namespace

// The fixture takes the store, the database and the open and close helpers its tests use from
// OpenDatabase.
class TestCsvCommands : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    // Collects every message and question CsvCommands raises, answers the questions from its
    // settings, and records the progress box through its sink. init resets it before each test.
    ScriptedPrompts prompts;
    // Ends in a slash, so file names are appended to it directly.
    QString csvFolder;

    // A picture in the image store; its name is the store file's base name,
    // which is what an import gives it back.
    idNameImg storedPicture(QRgb colour)
    {
        // The file name comes from the colour in hex. qRgb sets alpha to 255, so qRgb(250, 0, 0)
        // gives "src/pfffa0000.png".
        const QString source = home->filePath(QStringLiteral("src/p%1.png").arg(colour, 0, 16));
        QDir().mkpath(QFileInfo(source).absolutePath());
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(colour);
        // An id of -1 marks a picture that could not be saved; callers check id >= 0.
        if (!image.save(source))
            return idNameImg(-1, QString());
        // The store keeps its own copy under its own name, so the name returned is read from the
        // stored file, not from the source.
        const idNameImg added = storage->addImage(source);
        return idNameImg(added.id, QFileInfo(storage->getNamebyID(added.id)).completeBaseName());
    }

    // Builds a record shaped by the current header, sets the title (field 3) and rating (field
    // 10), and appends it. The record is returned so a test can read its id or set more fields.
    C::slinedata *addRecord(const QString &title, int rating = 1)
    {
        auto *record = new C::slinedata;
        db->construcDataLine(record);
        record->setStringValue(3, title, C::TypeString, QStringLiteral("title"));
        record->setIntValue(10, rating, C::TypeRating, QStringLiteral("rating"));
        // A refused append aborts the whole run, since every later check would read the wrong
        // list.
        if (!db->doc.lines.append(record))
            qFatal("the fixture's item list refused a record");
        return record;
    }

    // The map CsvCommands would build for a file whose header names every field id in header
    // order.
    QVector<int> columnMapOf(CsvCommands &commands)
    {
        QStringList ids;
        for (const C::sdtype &def : qAsConst(db->doc.docHeader))
            ids.append(def.id);
        return commands.columnMap(ids);
    }

private slots:
    void init()
    {
        // The store is opened before the prompts are reset and installed, so every dialog
        // CsvCommands raises goes to this fixture's ScriptedPrompts.
        QVERIFY(openStore());
        prompts = ScriptedPrompts();
        settings->setPrompts(&prompts);
        db = newDatabase();
        DbFixtures::addEveryTypeHeader(*db);
        // Adds two tag names to field 9: one containing the ';' separator and one with extra
        // spaces and capitals. The tests later match "a;b" to index 3 and "very fine" to index 4,
        // so matching ignores case and extra spaces.
        db->doc.docHeader[9].values << QStringLiteral("A;B") << QStringLiteral("  Very  fine ");
        // The template line is rebuilt after the header change so its fields match the header's
        // types.
        CDataFile::freeFields(db->doc.defLine->getFields()); // clearFields does not free them
        db->doc.defLine->clearFields();
        db->construcDataLine(db->doc.defLine);
        // Export writes dates with this pattern; 4 March 2021 becomes "04/03/2021".
        db->doc.dateFormat = QStringLiteral("dd/MM/yyyy");
        // The database is saved to disk under the home folder before any test runs.
        QVERIFY(DiskDatabase::saveAsOpen(*db, home->filePath(QStringLiteral("db/coins.skn"))));
        // Each test reads and writes its CSV files and the pictures they name inside this folder.
        csvFolder = home->filePath(QStringLiteral("csv/"));
        QVERIFY(QDir().mkpath(csvFolder));
    }
    void cleanup() { close(); }

    void suffixAdded_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("path");
        // A name without a suffix gets ".csv" added.
        QTest::newRow("no suffix") << "/a/items"
                                   << "/a/items.csv";
        // Any existing suffix is kept; ".csv" is not forced on it.
        QTest::newRow("txt kept") << "/a/items.txt"
                                  << "/a/items.txt";
        // A dot in a folder name does not count as a suffix of the file.
        QTest::newRow("dot in folder only") << "/a.b/items"
                                            << "/a.b/items.csv";
    }
    void suffixAdded()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, path);
        QCOMPARE(CsvCommands::withCsvSuffix(chosen), path);
    }

    void exportWithoutItemsWritesTheHeaderLines()
    {
        // With no items, only the two header lines are written.
        CsvCommands commands(db.get(), &prompts);
        const QString path = csvFolder + QStringLiteral("empty.csv");
        QCOMPARE(commands.exportAll(path, QStringLiteral("UTF-8"), QLatin1Char(';'), nullptr),
                 CsvCommands::ExportStatus::Written);
        QByteArray expected;
        // Each id is quoted and followed by the ';' delimiter; chop removes the delimiter after
        // the last one.
        for (const QString &id : DbFixtures::everyTypeIds())
            expected += "\"" + id.toUtf8() + "\";";
        expected.chop(1);
        // The titles line is the ids line in capitals, because the fixture's titles are its ids
        // upper-cased. Each line ends in CRLF.
        expected += "\r\n" + expected.toUpper() + "\r\n";
        QCOMPARE(readFile(path), expected);
    }

    void exportWritesEveryTypeByItsRule()
    {
        auto *record = new C::slinedata;
        db->construcDataLine(record);
        // fillEveryType sets a value in every field of the record.
        DbFixtures::fillEveryType(record);
        QVERIFY(db->doc.lines.append(record));
        CsvCommands commands(db.get(), &prompts);
        const QString path = csvFolder + QStringLiteral("every.csv");
        QCOMPARE(commands.exportAll(path, QStringLiteral("UTF-8"), QLatin1Char(','), nullptr),
                 CsvCommands::ExportStatus::Written);
        const QString text = CsvFormat::decode(readFile(path), QStringLiteral("UTF-8"));
        // The expected line shows the rule for each type. The date uses the dd/MM/yyyy pattern,
        // the image list gives one stored file name per line each ending in CRLF, and tags are
        // joined by "; " with a trailing one. Rating is a row of stars and location is "latitude;
        // longitude".
        const QString expected = QStringLiteral(
            "\"12.5\",\"-7\",\"04/03/2021\",\"Caf\xE9 0\",\"Na\xEFve notes\",\"\","
            "\"img00000007.jpg\r\nimg0000000c.jpg\r\n\",\"Europe\",\"Mint\",\"Mint; Mixed; \","
            "\"****\",\"\",\"\",\"\",\"0\",\"48.85; 2.35\",\"794127\"");
        // section(..., 2) keeps everything from the third CRLF-separated piece to the end, so the
        // line breaks inside the images cell stay in the compared text.
        QCOMPARE(text.section(QStringLiteral("\r\n"), 2), expected + QStringLiteral("\r\n"));
    }

    void exportIsByteExactPerEncoding_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QByteArray>("start");
        // Plain "UTF-16" is little-endian with no byte-order mark: the quote is followed by its
        // zero high byte.
        QTest::newRow("UTF-8") << "UTF-8" << QByteArray("\"n");
        QTest::newRow("UTF-16") << "UTF-16" << QByteArray("\"\0n\0", 4);
        QTest::newRow("UTF-16LE") << "UTF-16LE" << QByteArray("\"\0n\0", 4);
        // Big-endian puts the zero byte first.
        QTest::newRow("UTF-16BE") << "UTF-16BE" << QByteArray("\0\"\0n", 4);
        // Code pages 1251 to 1258 are all single-byte, so the file starts exactly as in UTF-8.
        for (int page = 1251; page <= 1258; ++page) {
            const QByteArray name = "Windows-" + QByteArray::number(page);
            QTest::newRow(name.constData()) << QString::fromLatin1(name) << QByteArray("\"n");
        }
    }
    void exportIsByteExactPerEncoding()
    {
        QFETCH(QString, codec);
        QFETCH(QByteArray, start);
        // Enough items that the export encodes its text in several blocks.
        constexpr int count = 3000;
        for (int i = 0; i < count; ++i) {
            auto *record = new C::slinedata;
            db->construcDataLine(record);
            // Each title starts with the euro sign and a quoted word whose quotes must be doubled.
            // Then come 0 to 96 x's (i % 97), so the lines differ in length and block ends fall in
            // different places.
            record->setStringValue(3, QStringLiteral("\x20AC \"q\"") + QString(i % 97, QLatin1Char('x')),
                                   C::TypeString, QStringLiteral("title"));
            QVERIFY(db->doc.lines.append(record));
        }
        CsvCommands commands(db.get(), &prompts);
        const QString path = csvFolder + QStringLiteral("enc.csv");
        QCOMPARE(commands.exportAll(path, codec, QLatin1Char('\t'), nullptr),
                 CsvCommands::ExportStatus::Written);
        const QByteArray bytes = readFile(path);
        QVERIFY(bytes.startsWith(start));
        QStringList ids;
        QStringList titles;
        for (const C::sdtype &def : qAsConst(db->doc.docHeader)) {
            ids.append(def.id);
            titles.append(def.title);
        }
        // Builds the expected text with CsvFormat's own helpers, using '*' as the rating mark as
        // the export does. The file must equal this text encoded in one piece.
        QString text = CsvFormat::csvLine(ids, QLatin1Char('\t'))
            + CsvFormat::csvLine(titles, QLatin1Char('\t'));
        for (C::slinedata *record : qAsConst(db->doc.lines)) {
            QStringList values;
            for (int i = 0; i < db->doc.docHeader.size(); ++i)
                values.append(CsvFormat::fieldText(*db, record, i, QLatin1Char('*')));
            QVERIFY(values.at(3).startsWith(QStringLiteral("\x20AC \"q\"")));
            text += CsvFormat::csvLine(values, QLatin1Char('\t'));
        }
        // More than 3 * 65536 = 196608 characters, so the export must encode the text in several
        // blocks.
        QVERIFY(text.size() > 3 * 65536);
        // Encoding block by block must give the same bytes as encoding the whole text at once; any
        // difference at a block boundary fails here.
        QVERIFY(bytes == CsvFormat::encode(text, codec));
        // The euro sign is one byte in every Windows code page here.
        if (codec.startsWith(QLatin1String("Windows-")))
            QCOMPARE(bytes.size(), text.size());
    }

    void pythonCsvReadsTheExport_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("delimiter");
        QTest::newRow("UTF-8 comma") << "UTF-8"
                                     << ",";
        QTest::newRow("UTF-16 semicolon") << "UTF-16"
                                          << ";";
        QTest::newRow("UTF-16BE tab") << "UTF-16BE"
                                      << "\t";
        QTest::newRow("Windows-1252 comma") << "Windows-1252"
                                            << ",";
    }
    void pythonCsvReadsTheExport()
    {
        QFETCH(QString, codec);
        QFETCH(QString, delimiter);
        // The round trip is checked against Python's csv module. Without python3 on the PATH the
        // case is skipped, not failed.
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 is not installed");
        // Two records, one per seed, without pictures, so only text and number cells are compared.
        for (int seed = 0; seed < 2; ++seed) {
            auto *record = new C::slinedata;
            db->construcDataLine(record);
            fillForRoundTrip(record, seed, {});
            QVERIFY(db->doc.lines.append(record));
        }
        CsvCommands commands(db.get(), &prompts);
        const QString path = csvFolder + QStringLiteral("py.csv");
        QCOMPARE(commands.exportAll(path, codec, delimiter.at(0), nullptr),
                 CsvCommands::ExportStatus::Written);

        // strict=True makes Python raise on malformed quoting, which ends the process with a
        // non-zero exit. The rows are printed as JSON for the comparison below.
        const QString script
            = QStringLiteral("import csv, json, sys\n"
                             "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
                             "    rows = list(csv.reader(f, delimiter=sys.argv[3], strict=True))\n"
                             "sys.stdout.write(json.dumps(rows))\n");
        QProcess process;
        // The script reads the path, the Python codec name and the delimiter as argv[1] to
        // argv[3].
        process.start(python,
                      { QStringLiteral("-c"), script, path, pythonEncoding(codec), delimiter });
        QVERIFY(process.waitForFinished(TestSupport::eventWait(30000)));
        // Python's error text becomes the failure message.
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        const QJsonArray rows = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
        // Four rows: ids, titles, then the two records.
        QCOMPARE(rows.size(), 4);
        for (int line = 0; line < 4; ++line) {
            const QJsonArray cells = rows.at(line).toArray();
            QCOMPARE(cells.size(), db->doc.docHeader.size());
            for (int i = 0; i < cells.size(); ++i) {
                const C::sdtype &def = db->doc.docHeader.at(i);
                // Row 0 must hold the ids, row 1 the titles, and later rows the text the export
                // made for each field.
                const QString expected = line == 0 ? def.id
                    : line == 1
                    ? def.title
                    : CsvFormat::fieldText(*db, db->doc.lines.at(line - 2), i, QLatin1Char('*'));
                QCOMPARE(cells.at(i).toString(), expected);
            }
        }
        // The seed-0 title, with its comma, semicolon, tab and quotes, must come back exactly.
        QCOMPARE(rows.at(2).toArray().at(3).toString(),
                 QStringLiteral("say \"hi\", then; go\ttab"));
        // The seed-1 title, a lone quote, must come back as one character.
        QCOMPARE(rows.at(3).toArray().at(3).toString(), QStringLiteral("\""));
    }

    // Export then import gives back every value the file carries.
    void exportThenImportGivesBackTheValues()
    {
        const idNameImg red = storedPicture(qRgb(250, 0, 0));
        const idNameImg blue = storedPicture(qRgb(0, 0, 250));
        // A failed picture save returns id -1, so both pictures must exist in the store before the
        // round trip.
        QVERIFY(red.id >= 0 && blue.id >= 0);
        for (int seed = 0; seed < 2; ++seed) {
            auto *record = new C::slinedata;
            db->construcDataLine(record);
            fillForRoundTrip(record, seed,
                             seed == 0 ? QList<idNameImg> { red, blue } : QList<idNameImg>());
            QVERIFY(db->doc.lines.append(record));
        }
        CsvCommands commands(db.get(), &prompts);
        const QString path = csvFolder + QStringLiteral("round.csv");
        // UTF-16BE with ';' is used here, a pair the Python test does not cover.
        QCOMPARE(commands.exportAll(path, QStringLiteral("UTF-16BE"), QLatin1Char(';'), nullptr),
                 CsvCommands::ExportStatus::Written);
        // The export copies each stored picture file next to the CSV file, which is where the
        // import later looks for it.
        QVERIFY(QFileInfo::exists(csvFolder + QFileInfo(storage->getNamebyID(red.id)).fileName()));

        // "Auto" makes the import detect the delimiter itself.
        QCOMPARE(commands.importFile(path, QStringLiteral("UTF-16BE"), QStringLiteral("Auto"),
                                     &prompts.sink),
                 CsvCommands::ImportStatus::Imported);
        QCOMPARE(commands.added(), 2);
        // ScriptedPrompts records each message as "title / text".
        QCOMPARE(prompts.messages.last(), QStringLiteral("Import / 2 items successfully imported"));
        // The pictures lie in the CSV file's own folder, so no outside-folder question is asked.
        QVERIFY(prompts.outsideImageQuestions.isEmpty());
        // The originals stay at positions 0 and 1, and the imported copies are appended at 2 and
        // 3.
        QCOMPARE(db->doc.lines.size(), 4);
        for (int seed = 0; seed < 2; ++seed) {
            C::slinedata *original = db->doc.lines.at(seed);
            C::slinedata *back = db->doc.lines.at(seed + 2);
            for (int i = 0; i < db->doc.docHeader.size(); ++i) {
                const C::sdtype &def = db->doc.docHeader.at(i);
                if (def.type == C::TypeImageList) {
                    const QList<idNameImg> before = original->getListIdNameImg(i, def.id);
                    const QList<idNameImg> after = back->getListIdNameImg(i, def.id);
                    QCOMPARE(after.size(), before.size());
                    for (int k = 0; k < after.size(); ++k) {
                        // An imported picture is a new store entry with a new id, so the copies
                        // are matched by pixel colour instead.
                        QVERIFY(after.at(k).id != before.at(k).id);
                        QCOMPARE(QImage(storage->getNamebyID(after.at(k).id)).pixel(2, 2),
                                 QImage(storage->getNamebyID(before.at(k).id)).pixel(2, 2));
                    }
                    continue;
                }
                // Every other field must export to the same text as its original.
                const QString before = CsvFormat::fieldText(*db, original, i, QLatin1Char('*'));
                QCOMPARE(CsvFormat::fieldText(*db, back, i, QLatin1Char('*')), before);
            }
            // Some values are also compared raw, so a difference the text form hides still fails.
            QCOMPARE(back->getDoubleValue(0, C::TypeNumber, QString()),
                     original->getDoubleValue(0, C::TypeNumber, QString()));
            QCOMPARE(back->getStdLocation(15, QString()).latitude, -33.86);
            QCOMPARE(back->getListIntValue(9, C::TypeTags, QString()),
                     original->getListIntValue(9, C::TypeTags, QString()));
            QCOMPARE(back->getIntValue(16, C::TypeTime, QString()),
                     original->getIntValue(16, C::TypeTime, QString()));
            // Each imported record gets a non-zero uid.
            QVERIFY(back->uid != 0);
        }
    }

    void oneColumnFileWithFinalLineBreakAddsOneItem()
    {
        const QString path = csvFolder + QStringLiteral("one.csv");
        // A file that ends in a line break must not make an empty extra item. The ids line and the
        // titles line come first, and exactly one item follows.
        QVERIFY(writeFile(path, "\"title\"\r\n\"TITLE\"\r\n\"only\"\r\n"));
        CsvCommands commands(db.get(), &prompts);
        QCOMPARE(
            commands.importFile(path, QStringLiteral("UTF-8"), QStringLiteral("Auto"), nullptr),
            CsvCommands::ImportStatus::Imported);
        QCOMPARE(commands.added(), 1);
        QCOMPARE(db->doc.lines.at(0)->getStringValue(3, C::TypeString, QString()),
                 QStringLiteral("only"));
    }

    void importCellsOfForeignForms()
    {
        // The template line supplies defaults: time 77, number 3.5 and tag {1}. A cell that cannot
        // be read keeps these values.
        db->doc.defLine->setIntValue(16, 77, C::TypeTime, QStringLiteral("time"));
        db->doc.defLine->setDoubleValue(0, 3.5, QStringLiteral("num"));
        db->doc.defLine->setListIntValue(9, { 1 }, QStringLiteral("tags"));
        const QString path = csvFolder + QStringLiteral("foreign.csv");
        // The rows read as follows. "1.234,56" uses a comma decimal mark and becomes 1234.56,
        // seven stars exceed the maximum, and "-1, -2" becomes latitude -1 and longitude -2.
        // "17.5.2020" is read day first, while the ISO date in row two keeps the default. The
        // "unknown" and "twelve" columns set nothing, leaving field 12 at -1. "short;line" has
        // fewer cells than the header, so it makes no item.
        QVERIFY(writeFile(path,
                          "num;rating;time;tags;loc;unknown;date;twelve\n"
                          "titles are skipped\n"
                          "1.234,56;*******;noon;\"mixed ; a;b \";-1, -2;x;17.5.2020;9\n"
                          "abc;2;10:30;;;;2020-05-17;\n"
                          "short;line\n"));
        CsvCommands commands(db.get(), &prompts);
        QCOMPARE(commands.importFile(path, QStringLiteral("UTF-8"), QStringLiteral(";"), nullptr),
                 CsvCommands::ImportStatus::Imported);
        // The titles line is skipped and the short last line makes no record, so two items are
        // added.
        QCOMPARE(commands.added(), 2);
        C::slinedata *first = db->doc.lines.at(0);
        QCOMPARE(first->getDoubleValue(0, C::TypeNumber, QString()), 1234.56);
        // More stars than the maximum are capped at CsvFormat::maxRating.
        QCOMPARE(first->getIntValue(10, C::TypeRating, QString()), CsvFormat::maxRating);
        QCOMPARE(first->getIntValue(16, C::TypeTime, QString()), 77); // no match keeps the default
        // Tags from the template stay in front; "a;b" is one tag name.
        QCOMPARE(first->getListIntValue(9, C::TypeTags, QString()), (QList<int> { 1, 2, 3 }));
        QCOMPARE(first->getStdLocation(15, QString()).latitude, -1.0);
        QCOMPARE(first->getStdLocation(15, QString()).longitude, -2.0);
        QCOMPARE(first->getIntValue(2, C::TypeDate, QString()),
                 DbFixtures::packedDate(2020, 5, 17));
        // The "twelve" column's 9 does not reach field 12, which keeps -1.
        QCOMPARE(first->getIntValue(12, C::TypeUnnamed, QString()), -1);
        C::slinedata *second = db->doc.lines.at(1);
        // "abc" is not a number, so the template's 3.5 stays.
        QCOMPARE(second->getDoubleValue(0, C::TypeNumber, QString()), 3.5);
        // "10:30" packs to (10 << 16) | (30 << 8) with zero seconds.
        QCOMPARE(second->getIntValue(16, C::TypeTime, QString()), (10 << 16) | (30 << 8));
        // The ISO form "2020-05-17" is not read, so the date stays at the default.
        QCOMPARE(second->getIntValue(2, C::TypeDate, QString()), C::defaultPackedDate);
    }

    void picturesOutsideTheFolderNeedOneConfirmation_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("declined") << false;
        QTest::newRow("accepted") << true;
    }
    void picturesOutsideTheFolderNeedOneConfirmation()
    {
        QFETCH(bool, answer);
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::green);
        const QString outside = home->filePath(QStringLiteral("pics/"));
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(image.save(outside + QStringLiteral("far.png")));
        QVERIFY(image.save(outside + QStringLiteral("far2.png")));
        QVERIFY(image.save(csvFolder + QStringLiteral("near.png")));
        const QString path = csvFolder + QStringLiteral("pics.csv");
        const QByteArray far = outside.toUtf8() + "far.png";
        // Line "a" names near.png in the file's folder and ../pics/far2.png outside it. Line "b"
        // names far.png by absolute path outside it.
        QVERIFY(writeFile(path,
                          "\"title\",\"images\"\r\n\"\",\"\"\r\n"
                          "\"a\",\"near.png\r\n../pics/far2.png\r\n\"\r\n"
                          "\"b\",\""
                              + far + "\r\n\"\r\n"));
        prompts.outsideImagesAnswer = answer;
        CsvCommands commands(db.get(), &prompts);
        QCOMPARE(commands.importFile(path, QStringLiteral("UTF-8"), QStringLiteral(","), nullptr),
                 CsvCommands::ImportStatus::Imported);
        // One question covers the whole file. It names the file's folder and the count of 2
        // outside pictures across both lines.
        QCOMPARE(prompts.outsideImageQuestions, QStringList { csvFolder + QStringLiteral(" : 2") });
        // Declined, line "a" keeps only near.png; accepted, it also gets far2.png.
        QCOMPARE(db->doc.lines.at(0)->getListIdNameImgSize(6, QString()), answer ? 2 : 1);
        QCOMPARE(db->doc.lines.at(0)->getListIdNameImgAt(6, 0, QString()).name,
                 QStringLiteral("near"));
        QCOMPARE(db->doc.lines.at(1)->getListIdNameImgSize(6, QString()), answer ? 1 : 0);
    }

    // A large file used to be read through before its box came up: the
    // window showed nothing while the pictures of the lines were looked for.
    void boxIsUpWhileTheFileIsScanned()
    {
        // Records the sink's labels, values and end count at the moment the outside-images
        // question is asked, then answers as ScriptedPrompts would.
        struct AskingPrompts : ScriptedPrompts
        {
            QStringList labelsAtQuestion;
            QList<double> valuesAtQuestion;
            int endedAtQuestion = -1;
            bool confirmOutsideImages(const QString &folder, const QStringList &paths) override
            {
                labelsAtQuestion = sink.labels;
                valuesAtQuestion = sink.values;
                endedAtQuestion = sink.ended;
                return ScriptedPrompts::confirmOutsideImages(folder, paths);
            }
        } asking;
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::green);
        const QString outside = home->filePath(QStringLiteral("pics/"));
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(image.save(outside + QStringLiteral("far.png")));
        // Several of the reader's blocks, the last line naming a picture
        // outside the file's folder, which asks once the whole file is seen.
        QByteArray file = "\"title\",\"images\"\r\n\"\",\"\"\r\n";
        // Each row has about 200 padding bytes, so 25000 rows make several megabytes and span many
        // reader blocks.
        const QByteArray padding(200, 'x');
        const int rows = 25000;
        for (int i = 0; i < rows; ++i)
            file += "\"item " + QByteArray::number(i) + padding + "\",\"\"\r\n";
        // Only the final line names an outside picture, so the question comes once the whole file
        // has been scanned.
        file += "\"last\",\"" + outside.toUtf8() + "far.png\"\r\n";
        QVERIFY(file.size() > 3 * CsvFormat::LineReader::defaultBlockBytes);
        const QString path = csvFolder + QStringLiteral("scanned.csv");
        QVERIFY(writeFile(path, file));

        CsvCommands commands(db.get(), &asking);
        QCOMPARE(commands.importFile(path, QStringLiteral("UTF-8"), QStringLiteral("Auto"),
                                     &asking.sink),
                 CsvCommands::ImportStatus::Imported);
        QCOMPARE(commands.added(), rows + 1);
        QCOMPARE(asking.outsideImageQuestions.size(), 1);
        // The box was up and moving before the question came.
        QCOMPARE(asking.labelsAtQuestion, QStringList { QStringLiteral("File load...") });
        // The box had not yet ended when the question came.
        QCOMPARE(asking.endedAtQuestion, 0);
        const QList<double> &seen = asking.valuesAtQuestion;
        QVERIFY(!seen.isEmpty());
        // At the question the bar had started at 0, taken at least four steps, only moved forward,
        // and not yet reached 100.
        QCOMPARE(seen.first(), 0.0);
        QVERIFY2(seen.size() >= 4, qPrintable(QString::number(seen.size())));
        QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
        QVERIFY(seen.last() < 100.0);
        // And it went on from there to the end.
        QVERIFY(asking.sink.values.size() > seen.size());
        QCOMPARE(asking.sink.values.last(), 100.0);
    }

    // The bar used to move only when the reader took its next block of the
    // file: a file of one block sat at 0 until it was all read.
    void barMovesWithinABlock()
    {
        QByteArray file = "\"title\",\"num\"\r\n\"\",\"\"\r\n";
        const int rows = 2000;
        for (int i = 0; i < rows; ++i)
            file += "\"item " + QByteArray::number(i) + "\",\"" + QByteArray::number(i) + "\"\r\n";
        // The whole file fits in one reader block, so progress must be reported from within the
        // block.
        QVERIFY(file.size() < CsvFormat::LineReader::defaultBlockBytes);
        const QString path = csvFolder + QStringLiteral("block.csv");
        QVERIFY(writeFile(path, file));
        CsvCommands commands(db.get(), &prompts);
        QCOMPARE(
            commands.importFile(path, QStringLiteral("UTF-8"), QStringLiteral(","), &prompts.sink),
            CsvCommands::ImportStatus::Imported);
        // Only the loading box is shown.
        QCOMPARE(prompts.sink.labels, QStringList { QStringLiteral("File load...") });
        const QList<double> &loading = prompts.sink.values;
        // At least 90 values for 2000 rows, so the bar moves roughly every percent rather than
        // once per block.
        QVERIFY2(loading.size() >= 90, qPrintable(QString::number(loading.size())));
        QVERIFY(std::is_sorted(loading.cbegin(), loading.cend()));
        QCOMPARE(loading.last(), 100.0);
    }

    void imageListStopsAtFiftyPictures()
    {
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(csvFolder + QStringLiteral("p.png")));
        QString cell;
        // The same picture is named 60 times, each name ending in CRLF, which is more than the
        // import keeps.
        for (int i = 0; i < 60; ++i)
            cell += QStringLiteral("p.png\r\n");
        CsvCommands commands(db.get(), &prompts);
        const QVector<int> map = columnMapOf(commands);
        QStringList line;
        // Only the images column (6) holds text; the rest are empty.
        for (int i = 0; i < map.size(); ++i)
            line.append(i == 6 ? cell : QString());
        std::unique_ptr<C::slinedata> record(commands.importCSVLine(line, map, csvFolder));
        QVERIFY(record);
        // The list stops at CsvCommands::maxImportedImages; the remaining names are dropped.
        QCOMPARE(record->getListIdNameImgSize(6, QString()), CsvCommands::maxImportedImages);
        // A line one cell shorter than the map makes no record, and an empty line with an empty
        // map makes none either.
        QVERIFY(!commands.importCSVLine(line.mid(1), map, csvFolder));
        QVERIFY(!commands.importCSVLine({}, {}, csvFolder));
    }

    // The converters of the columns are chosen once for a column map; a
    // line read with another map, or after the date pattern changed, must
    // not be read with the old ones.
    void linesOfAnotherColumnMapUseTheirOwnConverters()
    {
        CsvCommands commands(db.get(), &prompts);
        // The same two columns are mapped in both orders; each line must be read by the converters
        // of its own map.
        const QVector<int> tagsThenDate
            = commands.columnMap({ QStringLiteral("tags"), QStringLiteral("date") });
        const QVector<int> dateThenTags
            = commands.columnMap({ QStringLiteral("date"), QStringLiteral("tags") });
        // "very fine" matches the tag "  Very  fine " (index 4) despite its case and spacing.
        std::unique_ptr<C::slinedata> first(commands.importCSVLine(
            { QStringLiteral("very fine"), QStringLiteral("17.5.2020") }, tagsThenDate, csvFolder));
        // "a;b" matches the tag "A;B" (index 3) as one name, not as two.
        std::unique_ptr<C::slinedata> second(commands.importCSVLine(
            { QStringLiteral("17.5.2020"), QStringLiteral("a;b") }, dateThenTags, csvFolder));
        // The pattern is changed between lines; the third line must use month first.
        db->doc.dateFormat = QStringLiteral("MM/dd/yyyy");
        std::unique_ptr<C::slinedata> third(commands.importCSVLine(
            { QStringLiteral("5.17.2020"), QStringLiteral("a;b") }, dateThenTags, csvFolder));
        // Converters chosen for one map must not be reused for the other map or after the pattern
        // changes.
        QVERIFY(first && second && third);
        QCOMPARE(first->getListIntValue(9, C::TypeTags, QString()), (QList<int> { 4 }));
        QCOMPARE(second->getListIntValue(9, C::TypeTags, QString()), (QList<int> { 3 }));
        // All three give 17 May 2020: "17.5.2020" under dd/MM/yyyy and "5.17.2020" under
        // MM/dd/yyyy.
        for (C::slinedata *record : { first.get(), second.get(), third.get() })
            QCOMPARE(record->getIntValue(2, C::TypeDate, QString()),
                     DbFixtures::packedDate(2020, 5, 17));
    }

    // Files made to hurt: each imports in one pass, says what failed in one
    // message at most, and keeps the window's work per line bounded.
    void hostileFilesImportWithOneMessage_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("added");
        // The failure summary's expected start (empty: no summary).
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("named");

        // An images column with an empty titles line. Each variant appends its rows to this.
        const QByteArray images = "\"images\"\r\n\"\"\r\n";
        QByteArray manyLines = images;
        // 100000 one-cell lines, each naming a picture that does not exist: 100000 items and
        // 100000 failures in one summary.
        for (int i = 0; i < 100000; ++i)
            manyLines += "missing.png\r\n";
        QTest::newRow("100,000 lines naming a missing picture")
            << manyLines << 100000 << "Pictures that could not be imported: 100000"
            << "missing.png: The file cannot be found.";
        // One quoted cell naming the picture 100000 times makes one item. Only maxImportedImages
        // names are tried, so that many failures are counted.
        QByteArray oneCell = images + '"';
        for (int i = 0; i < 100000; ++i)
            oneCell += "missing.png\r\n";
        oneCell += "\"\r\n";
        QTest::newRow("one cell naming a missing picture 100,000 times")
            << oneCell << 1
            << "Pictures that could not be imported: "
                + QString::number(CsvCommands::maxImportedImages)
            << "missing.png: The file cannot be found.";
        // Markup in a picture name must appear escaped in the message. The expected text is a
        // slice of the escaped name, checked with contains.
        QTest::newRow("markup as a picture name")
            << images + "<b>bold</b><img src=x.png>.png\r\n"
            << 1 << "Pictures that could not be imported: 1"
            << "b&gt;&lt;img src=x.png&gt;.png: The file cannot be found.";
        // damaged.jpg is written by the test with a few bytes that are not a valid picture, so its
        // failure names it as not a picture.
        QTest::newRow("damaged picture") << images + "damaged.jpg\r\n"
                                         << 1 << "Pictures that could not be imported: 1"
                                         << "damaged.jpg: The file is not a picture";
        // 2 << 20 = 2097152 sevens followed by ",25": a huge number cell that must import without
        // a failure message.
        QTest::newRow("2 MB number cell")
            << "\"num\"\r\n\"\"\r\n\"" + QByteArray(2 << 20, '7') + ",25\"\r\n"
            << 1 << QString() << QString();
        // The quote opened on line three is never closed, so the rest of the file is one cell and
        // one item.
        QTest::newRow("unclosed quote takes the rest as one cell")
            << QByteArray("\"title\"\r\n\"\"\r\n\"a\r\nb,c\r\n") << 1 << QString() << QString();
        // The ids line alone has no titles line and no items: nothing is added, yet the import
        // still succeeds.
        QTest::newRow("header only") << QByteArray("\"title\"\r\n") << 0 << QString() << QString();
    }
    void hostileFilesImportWithOneMessage()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, added);
        QFETCH(QString, summary);
        QFETCH(QString, named);
        // Written for every row so the "damaged picture" row finds its file in the CSV folder.
        QVERIFY(writeFile(csvFolder + QStringLiteral("damaged.jpg"), "\xFF\xD8 not a picture"));
        const QString path = csvFolder + QStringLiteral("hostile.csv");
        QVERIFY(writeFile(path, file));
        CsvCommands commands(db.get(), &prompts);
        QCOMPARE(
            commands.importFile(path, QStringLiteral("UTF-8"), QStringLiteral(","), &prompts.sink),
            CsvCommands::ImportStatus::Imported);
        QCOMPARE(commands.added(), added);
        QCOMPARE(db->doc.lines.size(), added);
        // The count always; the failures in one message before it.
        QCOMPARE(prompts.messages.size(), summary.isEmpty() ? 1 : 2);
        // The last message is always the count, even when nothing was added.
        QVERIFY(prompts.messages.last().endsWith(QStringLiteral("items successfully imported")));
        if (!summary.isEmpty()) {
            const QString message = prompts.messages.first();
            QVERIFY2(message.contains(summary), qPrintable(message));
            // The summary must name the failing file with its reason.
            QVERIFY2(message.contains(named), qPrintable(message));
            // Names from the file never reach the box as markup.
            QVERIFY2(!message.contains(QStringLiteral("<b>")), qPrintable(message));
            QVERIFY2(!message.contains(QStringLiteral("<img")), qPrintable(message));
        }
        // The Cancel button stays on offer.
        QCOMPARE(prompts.sink.labels.first(), QStringLiteral("File load..."));
    }

    // The pictures of many lines are imported several at a time ahead of the
    // lines: each record still gets its own copies, in the order its cell
    // names them, the ids rise in file order, and the failures make one
    // message.
    void picturesOfManyLinesKeepTheirOrderAndMessages()
    {
        QStringList sources;
        for (int k = 0; k < 7; ++k) {
            // Seven pictures of distinct sizes, 20 + k by 10 + k and alternately jpg and png, so
            // each stored copy can be traced to its source by size.
            QImage image(20 + k, 10 + k, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(k * 40, 200, 200));
            const QString name = QStringLiteral("p%1.%2").arg(k).arg(k % 2 ? "png" : "jpg");
            QVERIFY(image.save(csvFolder + name));
            sources << name;
        }
        // The path the store gives for id 0 with true, listed as a folder to count its picture
        // files before and after.
        const QString pictures = storage->getNamebyID(0, true);
        const int filesBefore = QDir(pictures).entryList(QDir::Files).size();
        constexpr int lines = 150;
        QByteArray file = "\"title\",\"images\"\r\n\"\",\"\"\r\n";
        for (int i = 0; i < lines; ++i) {
            // Each line names two real pictures (i % 7 and (i + 3) % 7) around one of three
            // missing names, so every line has exactly one failure.
            file += "\"row " + QByteArray::number(i) + "\",\"" + sources.at(i % 7).toUtf8()
                + "\r\nmissing" + QByteArray::number(i % 3) + ".png\r\n"
                + sources.at((i + 3) % 7).toUtf8() + "\"\r\n";
        }
        const QString path = csvFolder + QStringLiteral("many.csv");
        QVERIFY(writeFile(path, file));
        CsvCommands commands(db.get(), &prompts);
        QCOMPARE(
            commands.importFile(path, QStringLiteral("UTF-8"), QStringLiteral(","), &prompts.sink),
            CsvCommands::ImportStatus::Imported);
        QCOMPARE(commands.added(), lines);
        int previousId = -1;
        for (int i = 0; i < lines; ++i) {
            const QList<idNameImg> images = db->doc.lines.at(i)->getListIdNameImg(6, QString());
            QCOMPARE(images.size(), 2);
            for (int k = 0; k < 2; ++k) {
                const int source = k == 0 ? i % 7 : (i + 3) % 7;
                QCOMPARE(images.at(k).name, QStringLiteral("p%1").arg(source));
                // Ids rise strictly across all lines in file order, even though pictures are
                // imported several at a time.
                QVERIFY(images.at(k).id > previousId);
                previousId = images.at(k).id;
                QCOMPARE(QImageReader(storage->getNamebyID(images.at(k).id)).size(),
                         QSize(20 + source, 10 + source));
            }
        }
        // Exactly two new files per line; missing names add none.
        QCOMPARE(QDir(pictures).entryList(QDir::Files).size(), filesBefore + 2 * lines);
        QCOMPARE(prompts.messages.size(), 2);
        const QString failures = prompts.messages.first();
        // One failure per line, 150 in all, gathered into a single message.
        QVERIFY2(failures.contains(QStringLiteral("Pictures that could not be imported: %1")
                                       .arg(lines)),
                 qPrintable(failures));
        for (int k = 0; k < 3; ++k)
            QVERIFY(failures.contains(QStringLiteral("missing%1.png").arg(k)));
    }

    // The box stood still while the pictures a file names were imported:
    // events must be served between batches of pictures, whether or not the
    // sink serves its box itself (this one does not).
    void eventsAreServedBetweenPictureBatches()
    {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(csvFolder + QStringLiteral("s.jpg")));
        // A few pictures per batch, so that the file needs many batches.
        QThreadPool *pool = QThreadPool::globalInstance();
        // The old limit is saved so the scope guard can restore it for later tests.
        const int maxThreads = pool->maxThreadCount();
        pool->setMaxThreadCount(2);
        const auto restore
            = qScopeGuard([pool, maxThreads] { pool->setMaxThreadCount(maxThreads); });
        constexpr int lines = 60;
        QByteArray file = "\"title\",\"images\"\r\n\"\",\"\"\r\n";
        for (int i = 0; i < lines; ++i) {
            file += "\"row " + QByteArray::number(i) + "\",\"s.jpg";
            for (int k = 0; k < 4; ++k)
                file += "\nmissing" + QByteArray::number(i * 4 + k) + ".png";
            file += "\"\r\n";
        }
        const QString path = csvFolder + QStringLiteral("batches.csv");
        QVERIFY(writeFile(path, file));
        const int firstId = storage->getLastID();
        QList<int> idsServed;
        QTimer timer;
        timer.setInterval(0);
        // A zero-interval timer fires only when the event loop runs. It samples the store's next
        // id while the loading box is up (one label, not yet ended).
        connect(&timer, &QTimer::timeout, this, [&] {
            if (prompts.sink.labels.size() == 1 && prompts.sink.ended == 0)
                idsServed.append(storage->getLastID());
        });
        timer.start();
        CsvCommands commands(db.get(), &prompts);
        QCOMPARE(
            commands.importFile(path, QStringLiteral("UTF-8"), QStringLiteral(","), &prompts.sink),
            CsvCommands::ImportStatus::Imported);
        timer.stop();
        QCOMPARE(commands.added(), lines);
        const int lastId = storage->getLastID();
        // One stored picture per line.
        QCOMPARE(lastId, firstId + lines);
        // Served with some of the pictures imported and some still to come.
        const bool between = std::any_of(idsServed.cbegin(), idsServed.cend(),
                                         [&](int id) { return id > firstId && id < lastId; });
        QVERIFY2(between,
                 qPrintable(QStringLiteral("served at %1 of ids %2 to %3")
                                .arg(idsServed.size())
                                .arg(firstId)
                                .arg(lastId)));
        for (int i = 0; i < lines; ++i)
            QCOMPARE(db->doc.lines.at(i)->getListIdNameImgSize(6, QString()), 1);
    }

    void longNumberCellReadsInOnePass()
    {
        double value = 0;
        // 2097152 zeros followed by ",25" read as 0.25, so a long cell is not rejected for its
        // length.
        QVERIFY(CsvFormat::parseNumber(QString(2 << 20, QLatin1Char('0')) + QStringLiteral(",25"),
                                       &value));
        QCOMPARE(value, 0.25);
        // Dot as thousands separator and comma as decimal mark: "-1.234,5" with 1000 trailing
        // zeros is -1234.5.
        QVERIFY(CsvFormat::parseNumber(QStringLiteral("-1.234,5") + QString(1000, QLatin1Char('0')),
                                       &value));
        QCOMPARE(value, -1234.5);
    }

    // An import cannot be cancelled: its boxes offer no Cancel, and one
    // reported anyway in the middle of the file stops nothing.
    void importOffersNoCancelAndRunsToItsEnd()
    {
        // An existing item that the import must leave in place and append after.
        addRecord(QStringLiteral("kept"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::yellow);
        QVERIFY(image.save(csvFolder + QStringLiteral("pic.png")));
        QByteArray file = "\"title\",\"images\"\r\n\"\",\"\"\r\n";
        for (int i = 0; i < 40; ++i)
            file += "\"row " + QByteArray::number(i) + "\",\"pic.png\"\r\n";
        const QString path = csvFolder + QStringLiteral("nocancel.csv");
        QVERIFY(writeFile(path, file));
        const int nextId = storage->getLastID();
        // Sets canceled once the bar reaches 50, halfway through the file.
        prompts.sink.onValue = [this](double value) {
            if (value >= 50)
                prompts.sink.canceled = true;
        };
        CsvCommands commands(db.get(), &prompts);
        QCOMPARE(
            commands.importFile(path, QStringLiteral("UTF-8"), QStringLiteral(","), &prompts.sink),
            CsvCommands::ImportStatus::Imported);
        QCOMPARE(commands.added(), 40);
        // The one kept item plus 40 imported, with the last row at the end.
        QCOMPARE(db->doc.lines.size(), 41);
        QCOMPARE(db->doc.lines.at(40)->getStringValue(3, C::TypeString, QString()),
                 QStringLiteral("row 39"));
        // The first imported picture takes the id that was next before the import.
        QCOMPARE(db->doc.lines.at(1)->getListIdNameImgAt(6, 0, QString()).id, nextId);
        // The loading box, without Cancel, is the only one.
        QCOMPARE(prompts.sink.labels, QStringList { QStringLiteral("File load...") });
        // Cancel was hidden once and the box ended once.
        QCOMPARE(prompts.sink.cancelHidden, 1);
        QCOMPARE(prompts.sink.ended, 1);
        // The document is marked modified after the import.
        QVERIFY(db->modified);
    }

    // The import makes no thumbnails: its caller rebuilds them once, after
    // its views show the new items (the workspace's test
    // importCsvMakesThumbnailsOnceAfterTheGridShows). A rebuild here as well
    // made every thumbnail twice, the first time while the grid did not
    // show the new items yet.
    void importLeavesTheThumbnailsToItsCaller()
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QVERIFY(image.save(csvFolder + QStringLiteral("pic.png")));
        const QString path = csvFolder + QStringLiteral("thumbs.csv");
        QVERIFY(writeFile(path,
                          "\"title\",\"images\"\r\n\"\",\"\"\r\n"
                          "\"a\",\"pic.png\"\r\n\"b\",\"pic.png\"\r\n"));
        CsvCommands commands(db.get(), &prompts);
        QCOMPARE(
            commands.importFile(path, QStringLiteral("UTF-8"), QStringLiteral(","), &prompts.sink),
            CsvCommands::ImportStatus::Imported);
        QCOMPARE(db->doc.lines.size(), 2);
        for (C::slinedata *record : qAsConst(db->doc.lines))
            QCOMPARE(record->getListIdNameImgSize(6, QString()), 1);
        QCOMPARE(prompts.sink.labels, QStringList { QStringLiteral("File load...") });
        // The thumbnail registry stays empty.
        QCOMPARE(storage->getThumbFileName(), (QHash<int, QStringList>()));
    }

    void importOfSomethingElseThanAFileCantOpen_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("FIFO") << false;
        QTest::newRow("link to a FIFO") << true;
    }
    // The file dialog lists a FIFO named like a CSV file. Opening it used to
    // wait for a writer with the window blocked and no box up, for ever. A
    // thread here opens the other end once the import has had ample time,
    // so that the unmended import ends, and fails the test, instead of
    // hanging it.
    void importOfSomethingElseThanAFileCantOpen()
    {
        QFETCH(bool, throughLink);
        const QString fifo = csvFolder + QStringLiteral("pipe.csv");
        // Removes any FIFO left by an earlier run, so mkfifo can create it again.
        QFile::remove(fifo);
        // Mode 0600: read and write for the owner only.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QString path = fifo;
        if (throughLink) {
            path = csvFolder + QStringLiteral("link.csv");
            QFile::remove(path);
            // A symbolic link named like a CSV file pointing at the FIFO.
            QVERIFY(QFile::link(fifo, path));
        }
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
        int writerOpened = 0;
        // The writer does nothing if the import returns within 20 seconds. Otherwise it keeps
        // trying to write, so an import blocked on the FIFO is released and the test can fail
        // rather than hang.
        std::thread writer([&] {
            std::unique_lock<std::mutex> held(lock);
            if (ended.wait_for(held, std::chrono::seconds(20), [&] { return done; }))
                return;
            // Every open of the FIFO the import makes gets a writer and a
            // line, until the import has ended.
            while (!done) {
                held.unlock();
                // With O_NONBLOCK, opening a FIFO for writing fails when no reader has it open. A
                // successful open therefore means the import is holding the FIFO open for reading.
                const int fd = ::open(QFile::encodeName(fifo).constData(),
                                      O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ++writerOpened;
                    // A header, a titles line and one item, enough to end a blocked read.
                    const char line[] = "\"title\"\r\n\"\"\r\n\"piped\"";
                    const ssize_t written = ::write(fd, line, sizeof line - 1);
                    Q_UNUSED(written);
                    ::close(fd);
                }
                held.lock();
                // Tries again every 20 ms until the import has returned.
                ended.wait_for(held, std::chrono::milliseconds(20), [&] { return done; });
            }
        });
        CsvCommands commands(db.get(), &prompts);
        const CsvCommands::ImportStatus status = commands.importFile(
            path, QStringLiteral("UTF-8"), QStringLiteral("Auto"), &prompts.sink);
        {
            std::lock_guard<std::mutex> held(lock);
            done = true;
        }
        ended.notify_all();
        writer.join();
        // No writer ever connected, so the import never held the FIFO open for reading.
        QCOMPARE(writerOpened, 0);
        QCOMPARE(status, CsvCommands::ImportStatus::CantOpen);
        QCOMPARE(prompts.messages, QStringList { QStringLiteral("Error / Can't open file!") });
        // No box was opened and no records were added.
        QVERIFY(prompts.sink.labels.isEmpty());
        QVERIFY(db->doc.lines.isEmpty());
    }

    void selectionExportWritesCountedRowsOnly()
    {
        QVector<int> ids;
        // Three records with rating 2; their ids go into the grid rows below.
        for (int i = 0; i < 3; ++i)
            ids.append(addRecord(QStringLiteral("item %1").arg(i), 2)->id);
        CsvCommands commands(db.get(), &prompts);
        // In grid order: item 2 counted, item 0 not counted, an id with no record, then item 1
        // counted.
        const QVector<CsvCommands::GridRow> rows {
            { ids.at(2), true }, { ids.at(0), false }, { 99999, true }, { ids.at(1), true }
        };
        const QString path = csvFolder + QStringLiteral("sel.csv");
        QCOMPARE(commands.exportRows(path, QStringLiteral("UTF-8"), QLatin1Char(','), rows,
                                     &prompts.sink),
                 CsvCommands::ExportStatus::Written);
        const CsvFormat::Table table = CsvFormat::tokenize(
            CsvFormat::decode(readFile(path), QStringLiteral("UTF-8")), QLatin1Char(','));
        // Only the two counted rows are written, in grid order, so item 2 comes before item 1.
        QCOMPARE(table.rows.size(), 2);
        QCOMPARE(table.rows.at(0).at(3), QStringLiteral("\"item 2\""));
        QCOMPARE(table.rows.at(1).at(3), QStringLiteral("\"item 1\""));
        // Rating 2 is written as two U+2605 star characters in this export.
        QCOMPARE(table.rows.at(1).at(10), QStringLiteral("\"\x2605\x2605\""));
        // A quarter per grid row; the uncounted row steps too, the row whose
        // record is gone does not.
        QCOMPARE(prompts.sink.values, (QList<double> { 0, 25, 50, 75 }));
    }

    void stoppedExportKeepsWholeLines()
    {
        for (int i = 0; i < 200; ++i)
            addRecord(QStringLiteral("x"));
        CsvCommands commands(db.get(), &prompts);
        // Asks the export to stop once progress reaches 10%.
        prompts.sink.onValue = [&commands](double value) {
            if (value >= 10)
                commands.requestStop();
        };
        const QString path = csvFolder + QStringLiteral("stop.csv");
        QCOMPARE(commands.exportAll(path, QStringLiteral("UTF-8"), QLatin1Char(','), &prompts.sink),
                 CsvCommands::ExportStatus::Stopped);
        const QByteArray bytes = readFile(path);
        // The file ends with a closing quote and CRLF, so the last line was written whole.
        QVERIFY(bytes.endsWith("\"\r\n"));
        const CsvFormat::Table table
            = CsvFormat::tokenize(QString::fromUtf8(bytes), QLatin1Char(','));
        // Some but not all of the 200 items were written, and every line has one cell per field.
        QVERIFY(table.rows.size() > 0 && table.rows.size() < 200);
        for (const QStringList &row : table.rows)
            QCOMPARE(row.size(), db->doc.docHeader.size());
    }

    void failuresAreReported()
    {
        CsvCommands commands(db.get(), &prompts);
        // The target folder does not exist, so the file cannot be created.
        QCOMPARE(commands.exportAll(home->filePath(QStringLiteral("missing/dir/x.csv")),
                                    QStringLiteral("UTF-8"), QLatin1Char(','), nullptr),
                 CsvCommands::ExportStatus::CantCreate);
        QCOMPARE(prompts.messages, QStringList { QStringLiteral("Error / Can't create file!") });
        // A missing file gives CantOpen and an error message.
        QCOMPARE(commands.importFile(csvFolder + QStringLiteral("none.csv"),
                                     QStringLiteral("UTF-8"), QStringLiteral("Auto"), nullptr),
                 CsvCommands::ImportStatus::CantOpen);
        QCOMPARE(prompts.messages.last(), QStringLiteral("Error / Can't open file!"));
        // A zero-byte file gives EmptyFile, and this adds no message: two messages in all.
        QVERIFY(writeFile(csvFolder + QStringLiteral("empty.csv"), QByteArray()));
        QCOMPARE(commands.importFile(csvFolder + QStringLiteral("empty.csv"),
                                     QStringLiteral("UTF-8"), QStringLiteral("Auto"), nullptr),
                 CsvCommands::ImportStatus::EmptyFile);
        QCOMPARE(prompts.messages.size(), 2);
    }

    // An import asked by an event that a formula pass's wait serves must not
    // append records under the pass, which holds them by position: nothing
    // is read, the user is told, and each item gets its own result. Once the
    // pass is over, the file imports.
    void importUnderAFormulaPassIsRefused()
    {
        // Field 14's formula busy-waits about 60 ms before returning f_num * 2. Twelve records
        // make the pass last several hundred ms.
        db->doc.docHeader[14].values
            = { QStringLiteral("var t = Date.now(); while (Date.now() - t < 60) {} f_num * 2") };
        for (int j = 0; j < 12; ++j)
            addRecord(QStringLiteral("R%1").arg(j))->setDoubleValue(0, j, QStringLiteral("num"));
        const QString path = csvFolder + QStringLiteral("late.csv");
        QVERIFY(writeFile(path, "title,num\ntitles are skipped\nnew,5\n"));
        CsvCommands commands(db.get(), &prompts);
        const QVector<C::slinedata *> records = db->doc.lines.toVector();
        int tried = 0;
        auto status = CsvCommands::ImportStatus::Imported;
        // At 300 ms the timer fires during the pass, while its wait serves events, and attempts
        // the import there.
        QTimer::singleShot(300, [&] {
            ++tried;
            status
                = commands.importFile(path, QStringLiteral("UTF-8"), QStringLiteral(","), nullptr);
        });
        // The single-shot timer's import runs inside this call.
        db->calcFormulaAll();
        QCOMPARE(tried, 1);
        QCOMPARE(status, CsvCommands::ImportStatus::Refused);
        // The same record pointers, in the same order: nothing was appended during the pass.
        QCOMPARE(db->doc.lines.toVector(), records);
        // Each formula result is 2 * j, so every item kept its own result.
        for (int j = 0; j < 12; ++j)
            QCOMPARE(records.at(j)->getSdtFormula(14, QStringLiteral("formula")).numberResult,
                     2.0 * j);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages.first().contains(QLatin1String("cannot be changed while")),
                 qPrintable(prompts.messages.first()));
        // Once the pass has ended, the same file imports one item.
        QCOMPARE(commands.importFile(path, QStringLiteral("UTF-8"), QStringLiteral(","), nullptr),
                 CsvCommands::ImportStatus::Imported);
        QCOMPARE(db->doc.lines.size(), 13);
    }

    void thumbnailRebuildRegistersEveryRecord_data()
    {
        QTest::addColumn<bool>("withIcon");
        QTest::newRow("icon field") << true;
        QTest::newRow("no icon field") << false;
    }
    // Every record's thumbnails, made on other threads while the box is
    // served: each picture's thumbnail file registered for its record, a
    // fresh Icon uid for each record, and a box without Cancel whose bar
    // only moves forward and ends at 100.
    void thumbnailRebuildRegistersEveryRecord()
    {
        QFETCH(bool, withIcon);
        // Turns field 11 into a string field and rebuilds the template, so no Icon field exists.
        if (!withIcon) {
            db->doc.docHeader[11].type = C::TypeString;
            CDataFile::freeFields(db->doc.defLine->getFields()); // clearFields does not free them
            db->doc.defLine->clearFields();
            db->construcDataLine(db->doc.defLine);
        }
        constexpr int records = 40;
        QVector<int> pictures;
        for (int i = 0; i < records; ++i) {
            C::slinedata *record = addRecord(QStringLiteral("r%1").arg(i));
            // A stale uid of 7, which the rebuild must replace when an Icon field exists.
            record->setIconUid(11, 7, QString());
            // Every third record without a picture.
            if (i % 3 == 2) {
                pictures << -1;
                continue;
            }
            const idNameImg picture = storedPicture(qRgb(i, 128, 255 - i));
            QVERIFY(picture.id >= 0);
            record->setListIdNameImg(6, { picture }, QString());
            pictures << picture.id;
        }
        // Made anew: none is left from the imports above.
        QDir(storage->getNamePreviewbyID(0, true)).removeRecursively();
        QVERIFY(QDir().mkpath(storage->getNamePreviewbyID(0, true)));
        // Rebuilds every record's thumbnails through the sink.
        CsvCommands::rebuildThumbnails(db.get(), true, &prompts.sink);

        QCOMPARE(prompts.sink.labels, QStringList { QStringLiteral("Updating Icons......") });
        // The last range set on the box is 0 to 101.
        QCOMPARE(prompts.sink.ranges.last(), qMakePair(0, 101));
        QCOMPARE(prompts.sink.cancelHidden, 1);
        QCOMPARE(prompts.sink.ended, 1);
        QVERIFY(!prompts.sink.values.isEmpty());
        QCOMPARE(prompts.sink.values.first(), 0.0);
        QCOMPARE(prompts.sink.values.last(), 100.0);
        // The bar never moves back.
        for (int k = 1; k < prompts.sink.values.size(); ++k)
            QVERIFY(prompts.sink.values.at(k) >= prompts.sink.values.at(k - 1));
        const QHash<int, QStringList> names = storage->getThumbFileName();
        for (int i = 0; i < records; ++i) {
            // The registry is keyed by the record's position in the list.
            const QStringList files = names.value(i);
            if (pictures.at(i) < 0) {
                QVERIFY2(files.isEmpty(), qPrintable(QString::number(i)));
                continue;
            }
            QCOMPARE(files.size(), 1);
            // The thumbnail file is the name genNamebyID gives for the picture's id, and it reads
            // as a JPG.
            QCOMPARE(files.first(), storage->genNamebyID(pictures.at(i)));
            QVERIFY2(!QImage(files.first(), "JPG").isNull(), qPrintable(files.first()));
            const qint64 uid = db->doc.lines.at(i)->getSdtIcon(11, QString()).iconUid;
            if (withIcon)
                QVERIFY(uid > QDateTime::currentMSecsSinceEpoch() - 60000);
            else
                QCOMPARE(uid, qint64(0));
        }
    }

    // Where no thread can be made the import and the thumbnails it leads to
    // do their work on the calling thread and end as they would otherwise:
    // the import's own way of running work aside threw instead. The
    // process may start no thread (RLIMIT_NPROC, which binds no super-user)
    // once the pool's one thread is up, which Qt's image code may need.
    void importWithoutAThreadToSpareEndsAsUsual()
    {
        TestSupport::ChildOutcome outcome;
        // When rerunUnprivileged returns true, the case has been run elsewhere and only its
        // outcome is checked here. The code below runs only where it returns false.
        if (TestSupport::rerunUnprivileged(&outcome)) {
            QVERIFY2(outcome.passed, qPrintable(outcome.failure()));
            return;
        }
        TestSupport::ChildLimits limits;
        limits.wallMs = 15000;
        // The 15-second wall limit from limits applies to this run.
        KN_RUN_CASE_IN_CHILD(limits);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(csvFolder + QStringLiteral("pic.png")));
        constexpr int lines = 20;
        QByteArray file = "\"title\",\"images\"\r\n\"\",\"\"\r\n";
        for (int i = 0; i < lines; ++i)
            file += "\"row " + QByteArray::number(i) + "\",\"pic.png\"\r\n";
        const QString path = csvFolder + QStringLiteral("threadless.csv");
        QVERIFY(writeFile(path, file));
        const int firstId = storage->getLastID();

        QThreadPool *pool = QThreadPool::globalInstance();
        // One pool thread that never expires is started before the limit, so the pool keeps a
        // thread that image work may need.
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(-1);
        QSemaphore poolStarted;
        pool->start([&poolStarted] { poolStarted.release(); });
        poolStarted.acquire();
        // An RLIMIT_NPROC of 0 stops the process from creating any more threads or processes. A
        // super-user is not bound by it.
        const rlimit none = { 0, 0 };
        QCOMPARE(::setrlimit(RLIMIT_NPROC, &none), 0);
        bool refused = false;
        try {
            // std::thread throws std::system_error when no thread can be created, which proves the
            // limit is in force.
            std::thread([] {}).join();
        } catch (const std::system_error &) {
            refused = true;
        }
        QVERIFY2(refused, "a thread could still be made");

        CsvCommands commands(db.get(), &prompts);
        QCOMPARE(
            commands.importFile(path, QStringLiteral("UTF-8"), QStringLiteral(","), &prompts.sink),
            CsvCommands::ImportStatus::Imported);
        QCOMPARE(commands.added(), lines);
        QCOMPARE(storage->getLastID(), firstId + lines);
        for (int i = 0; i < lines; ++i)
            QCOMPARE(db->doc.lines.at(i)->getListIdNameImgAt(6, 0, QString()).id, firstId + i);
        CsvCommands::rebuildThumbnails(db.get(), true, &prompts.sink);
        // The count reaches 2: the import's box ended, then the thumbnail box ended.
        QCOMPARE(prompts.sink.ended, 2);
        QCOMPARE(prompts.sink.values.last(), 100.0);
        const QHash<int, QStringList> names = storage->getThumbFileName();
        for (int i = 0; i < lines; ++i)
            QCOMPARE(names.value(i), QStringList { storage->genNamebyID(firstId + i) });
    }

    // The Icon in second place takes the first imported picture, with a uid
    // that no longer overflows 32 bits.
    void importedPicturesGiveTheSecondFieldItsIcon()
    {
        // Moves the Icon field to position 1 and rebuilds the template to match.
        db->doc.docHeader.swapItemsAt(1, 11);
        CDataFile::freeFields(db->doc.defLine->getFields()); // clearFields does not free them
        db->doc.defLine->clearFields();
        db->construcDataLine(db->doc.defLine);
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(csvFolder + QStringLiteral("a.png")));
        CsvCommands commands(db.get(), &prompts);
        const QVector<int> map = commands.columnMap({ QStringLiteral("images") });
        std::unique_ptr<C::slinedata> record(
            commands.importCSVLine({ QStringLiteral("\"a.png\r\na.png\r\n\"") }, map, csvFolder));
        QVERIFY(record);
        const QList<idNameImg> images = record->getListIdNameImg(6, QString());
        QCOMPARE(images.size(), 2);
        const C::SDTIcon icon = record->getSdtIcon(1, QString());
        // The Icon field takes the first imported picture's id.
        QCOMPARE(icon.integer, images.first().id);
        QVERIFY(icon.iconUid > QDateTime::currentMSecsSinceEpoch() - 60000);
        // newIconUid gives values above the largest qint32.
        QVERIFY(CsvCommands::newIconUid() > qint64(std::numeric_limits<qint32>::max()));
    }

    // Random bytes in every encoding and with every delimiter: the import
    // neither crashes nor makes records of the wrong shape, and every cleaned
    // cell, quoted as the export quotes, cleans to itself.
    void randomFilesNeverBreakTheImport()
    {
        // A fixed seed makes every round repeatable.
        QRandomGenerator random(4242);
        const QByteArray pieces[]
            = { "\"",  "\"\"",     ",",      ";",        "\t",       "\r",
                "\n",  "\r\n",     "title",  "num",      "tags",     "date",
                "loc", "time",     "rating", "images",   "-1.5e3",   "12:30",
                "a;b", "\xC3\xA9", "\x00",   "\xFF\xFE", "../x.jpg", "/tmp/none.png" };
        const QStringList codecs = CsvFormat::encodingNames();
        const QStringList delimiters { QStringLiteral("Auto"), QStringLiteral(","),
                                       QStringLiteral(";"), QStringLiteral("\t") };
        CsvCommands commands(db.get(), &prompts);
        for (int round = 0; round < 2000; ++round) {
            QByteArray bytes;
            // Up to 59 random pieces per file, mixing quotes, delimiters, line breaks, field ids
            // and non-ASCII bytes.
            for (int n = random.bounded(60); n > 0; --n)
                bytes += pieces[random.bounded(int(sizeof(pieces) / sizeof(pieces[0])))];
            const QString codec = codecs.at(random.bounded(codecs.size()));
            const QString choice = delimiters.at(random.bounded(delimiters.size()));
            // "Auto" detects the delimiter from the raw bytes, as the import does.
            const QChar delimiter = choice == QLatin1String("Auto")
                ? CsvFormat::detectDelimiter(bytes)
                : choice.at(0);
            const CsvFormat::Table table
                = CsvFormat::tokenize(CsvFormat::decode(bytes, codec), delimiter);
            const QVector<int> map = commands.columnMap(table.header);
            for (const QStringList &row : table.rows) {
                for (const QString &cell : row) {
                    const QString value = CsvFormat::cleanCell(cell);
                    // Quoting a cleaned value and cleaning it again gives the same value.
                    QCOMPARE(CsvFormat::cleanCell(CsvFormat::quoteField(value)), value);
                }
                std::unique_ptr<C::slinedata> record(commands.importCSVLine(row, map, csvFolder));
                // A record, when one is made, has one field per header entry.
                if (record)
                    QCOMPARE(record->fieldsSize(), db->doc.docHeader.size());
            }
        }
        QVERIFY(prompts.outsideImageQuestions.isEmpty());
    }

    // A large import reports its progress by the percent, not by the row:
    // the bar only moves forward and reaches 100, and within a whole percent
    // a value comes again only once the box has waited its serving interval
    // (the box is also served by the clock, however slow the machine).
    // Reported per row, values follow each other within the same percent at
    // once; a bar stopping short of 100 fails as well.
    void largeImportReportsProgressByThePercent()
    {
        QByteArray file = "\"title\",\"num\",\"int\",\"tags\"\r\n\"\",\"\",\"\",\"\"\r\n";
        const int rows = 100000;
        // Reserves about 40 bytes per row, so the file is not reallocated as it grows.
        file.reserve(rows * 40);
        for (int i = 0; i < rows; ++i)
            file += "\"item " + QByteArray::number(i) + "\",\"" + QByteArray::number(i) + ".5\",\""
                + QByteArray::number(-i) + "\",\"Mint; \"\r\n";
        const QString path = csvFolder + QStringLiteral("large.csv");
        QVERIFY(writeFile(path, file));
        // Each value with the time since the one before it.
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QList<qint64> gaps;
        // Records the time in nanoseconds between each progress value and the one before it.
        prompts.sink.onValue = [&](double) {
            const qint64 now = clock.nsecsElapsed();
            gaps.append(now - last);
            last = now;
        };
        CsvCommands commands(db.get(), &prompts);
        QCOMPARE(commands.importFile(path, QStringLiteral("UTF-8"), QStringLiteral("Auto"),
                                     &prompts.sink),
                 CsvCommands::ImportStatus::Imported);
        prompts.sink.onValue = nullptr;
        QCOMPARE(commands.added(), rows);
        // The last row's int cell, -99999, was read.
        QCOMPARE(db->doc.lines.last()->getIntValue(1, C::TypeInteger, QString()), -(rows - 1));
        QCOMPARE(prompts.sink.labels, QStringList { QStringLiteral("File load...") });

        const QList<double> &values = prompts.sink.values;
        QVERIFY(!values.isEmpty());
        QCOMPARE(values.last(), 100.0);
        for (int k = 1; k < values.size(); ++k) {
            QVERIFY2(
                values.at(k) >= values.at(k - 1),
                qPrintable(QStringLiteral("%1 after %2").arg(values.at(k)).arg(values.at(k - 1))));
            // Only values within the same whole percent are timed.
            if (int(values.at(k)) != int(values.at(k - 1)))
                continue;
            // The serving interval is tens of milliseconds; a value per row
            // comes within microseconds.
            QVERIFY2(gaps.at(k) >= 5 * 1000 * 1000,
                     qPrintable(QStringLiteral("value %1 of %2 came %3 us after the one before")
                                    .arg(k)
                                    .arg(values.size())
                                    .arg(gaps.at(k) / 1000)));
        }
        QVERIFY(db->modified);
    }
};

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestCsvCommands)
#include "tst_csvcommands.moc"
