/*
 * Tests how CParserTools turns script output into a new database record. Setters fill
 * itemResult.values; getFields then reads the "parserSetting" mapping from the data file's props,
 * converts each mapped value to its field's type and leaves the record in newRecord, which the
 * tests take over and free. BuildFixture supplies a database with every field type, a template
 * record whose values fill the fields that no output covers, and an image store holding two
 * template pictures. The conversions run under both the de_DE and C locales, and the tests also
 * check that building empties itemResult, adds no line, leaves the modified flag unset and creates
 * no widgets.
 */
#include "cappsettings.h"
#include "cdatafile.h"
#include "cparsertools.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "dbfixtures.h"
#include "dbfolderpaths.h"
#include "parserfixtures.h"
#include "parsermapping.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QtTest>

#include <memory>

using C = CDataFile;

namespace {

// The every-type collection with a real image store and a template record
// of distinct values (its picture list holding two stored pictures).
struct BuildFixture
{
    explicit BuildFixture(const TestSupport::KnHome &home)
    {
        // The data path ends in '/' because it is built by appending to a folder path.
        settings.localDataPath = home.filePath("data") + "/";
        CStorageSettings storeSettings;
        const QString folder = home.filePath("db/Stamps/");
        // The store's document folder is created before the storage is made on it.
        QDir().mkpath(folder);
        storeSettings.setDocFolder(folder);
        store = std::make_unique<CStorage>(nullptr, storeSettings);
        // db gets the raw store pointer and the address of settings; db is declared after both, so
        // it is destroyed first.
        db = std::make_unique<CDataFile>(store.get(), &settings, false);
        DbFixtures::addEveryTypeHeader(*db);
        // The template record is created, given the row layout and filled with distinct values
        // before its picture list is set.
        db->doc.defLine = new C::slinedata;
        db->construcDataLine(db->doc.defLine);
        DbFixtures::fillEveryType(db->doc.defLine);
        QImage front(6, 4, QImage::Format_RGB32);
        front.fill(Qt::blue);
        // The same image is added twice under different names, giving the template list two
        // entries.
        templateImages.append(store->addImage(&front, QStringLiteral("front")));
        templateImages.append(store->addImage(&front, QStringLiteral("back")));
        // Field 6 is the images field that the picture tests read back.
        db->doc.defLine->setListIdNameImg(6, templateImages, QStringLiteral("images"));
        // Reset so the tests can check that building a record does not set the flag.
        db->modified = false;
    }

    // The field's index in DbFixtures order, or -1 for an unknown id.
    int field(const QString &id) const { return DbFixtures::everyTypeIds().indexOf(id); }

    CAppSettings settings;
    std::unique_ptr<CStorage> store;
    std::unique_ptr<CDataFile> db;
    QList<idNameImg> templateImages;
};

// A value of the record as text, by the field's type.
QString valueText(C::slinedata *record, const QString &id, int type)
{
    // Numbers print with up to 12 significant digits, so 1234.5 reads "1234.5"; dates read as
    // integers compare as packed numbers; lists join with '|', pictures by id. Any other type
    // gives "kept", and those rows compare against the template instead.
    const int i = DbFixtures::everyTypeIds().indexOf(id);
    switch (type) {
    case C::TypeNumber:
        return QString::number(record->getDoubleValue(i, C::TypeNumber, id), 'g', 12);
    case C::TypeInteger:
    case C::TypeDate:
    case C::TypeRating:
        return QString::number(record->getIntValue(i, C::EntryTypes(type), id));
    case C::TypeString:
    case C::TypeText:
    case C::TypeCategory:
        return record->getStringValue(i, C::EntryTypes(type), id);
    case C::TypeAuthors:
        return record->getStringList(i, id).join("|");
    case C::TypeImageList: {
        QStringList ids;
        for (const idNameImg &image : record->getListIdNameImg(i, id))
            ids.append(QString::number(image.id));
        return ids.join("|");
    }
    default:
        return QStringLiteral("kept");
    }
}

} // namespace

class TestRecordBuild : public QObject
{
    Q_OBJECT

private slots:
    void setters_data();
    void setters();
    void conversions_data();
    void conversions();
    void pictures_data();
    void pictures();
    void entriesNamingOneField();
    void mappingChangedBetweenItems();
    void buildsWithoutWidgetsAndReadsTheParserOnce();

private:
    // One home folder for all tests; each BuildFixture makes a new store and data file inside it.
    TestSupport::KnHome m_home;
};

void TestRecordBuild::setters_data()
{
    // Each row is a setter script, the itemResult.values key it writes and the text stored there;
    // setters keep text, and conversion waits for getFields.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");

    // Ratings above 5 become 5, while -3 and 'abc' are stored as given.
    QTest::newRow("rating 7") << "ROdozo.setRating('7')"
                              << "Rating"
                              << "5";
    QTest::newRow("rating 5") << "ROdozo.setRating('5')"
                              << "Rating"
                              << "5";
    QTest::newRow("rating 4.5") << "ROdozo.setRating('4.5')"
                                << "Rating"
                                << "4.5";
    QTest::newRow("rating -3") << "ROdozo.setRating('-3')"
                               << "Rating"
                               << "-3";
    QTest::newRow("rating abc") << "ROdozo.setRating('abc')"
                                << "Rating"
                                << "abc";
    // The comma is removed from the name before it is stored.
    QTest::newRow("author without commas") << "ROdozo.setAddAuthor('Smith, John')"
                                           << "Authors"
                                           << "Smith John";
    // A second name differing only in case is skipped, unless false is passed to turn the check
    // off.
    QTest::newRow("author twice") << "ROdozo.setAddAuthor('Smith'); ROdozo.setAddAuthor('smith')"
                                  << "Authors"
                                  << "Smith";
    QTest::newRow("author twice unchecked")
        << "ROdozo.setAddAuthor('Smith', false); ROdozo.setAddAuthor('Smith', false)"
        << "Authors"
        << "Smith, Smith";
    // A name that contained a comma is added again, and names join with ", ".
    QTest::newRow("author with a comma twice")
        << "ROdozo.setAddAuthor('Smith, John'); ROdozo.setAddAuthor('Smith, John')"
        << "Authors"
        << "Smith John, Smith John";
    QTest::newRow("compositions") << "ROdozo.setCompositions('Gold')"
                                  << "Composition"
                                  << "Gold";
    // '1,200' stays text here, grouping comma included.
    QTest::newRow("print run") << "ROdozo.setPrintRun('1,200')"
                               << "Print run"
                               << "1,200";
}

void TestRecordBuild::setters()
{
    QFETCH(QString, code);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    // No dataFile is set: setters work without a database.
    CParserTools tools;
    bool failed = true;
    tools.runPiece(code, QStringLiteral("setters"), &failed);
    QVERIFY(!failed);
    QCOMPARE(tools.itemResult.values.value(key), stored);
}

void TestRecordBuild::conversions_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // Rows give the field id, the script output and the expected text, which reads as valueText
    // prints it.
    QTest::addColumn<QString>("stored"); // "template": as the template record has it

    const struct
    {
        const char *tag, *field, *value, *stored;
    } rows[] = {
        { "number with unit", "num", "12.5 kg", "12.5" },
        { "number grouped", "num", "1,200", "1200" },
        { "number decimal comma", "num", "12,5", "12.5" },
        { "number grouped with point", "num", "1,234.50", "1234.5" },
        { "number grouped with comma", "num", "1.234,50", "1234.5" },
        { "number point", "num", "0.500", "0.5" },
        { "integer with spaces", "int", "1 200 pcs", "1200" },
        { "integer grouped", "int", "1,200,000", "1200000" },
        { "integer not whole", "int", "12.5", "0" },
        { "date year", "date", "1999", "131006721" }, // 1999 * 65536 + 257
        { "date full", "date", "2001-02-03", "131138051" },
        { "date other form", "date", "05/03/1999", "0" },
        { "string", "title", "Penny Black", "Penny Black" },
        { "text", "notes", "Line one", "Line one" },
        { "category", "cat", "Asia", "Asia" },
        { "rating", "rating", "4.7", "4" },
        { "authors", "authors", "A, B, C", "A|B|C" },
        { "authors without space", "authors", "A,B", "A,B" },
        { "fixed category", "fixcat", "Used", "template" },
        { "tags", "tags", "x", "template" },
        { "icon", "icon", "x", "template" },
        { "formula", "formula", "1", "template" },
        { "location", "loc", "1", "template" },
        { "time", "time", "1", "template" },
        { "empty string", "title", "", "template" },
        { "empty number", "num", "", "template" },
    };
    // Every row runs under both locales.
    for (const char *locale : { "de_DE", "C" }) {
        for (const auto &row : rows)
            QTest::addRow("%s %s", locale, row.tag)
                << locale << row.field << row.value << row.stored;
    }
}

void TestRecordBuild::conversions()
{
    QFETCH(QString, locale);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, stored);
    // Saved and restored right after getFields, before any check can end the test.
    const QLocale previous;
    QLocale::setDefault(QLocale(locale));
    BuildFixture fixture(m_home);
    // Read after the fixture is built, so valueText uses the field's real type.
    const int type = fixture.db->doc.docHeader.at(fixture.field(field)).type;
    // One entry sends output "Value" to the row's field.
    fixture.db->doc.props.insert("parserSetting", "2[,]Value[,]" + field);

    CParserTools tools;
    tools.dataFile = fixture.db.get();
    tools.itemResult.values.insert("Value", value);
    tools.getFields(QString());
    QLocale::setDefault(previous);
    // getFields hands over newRecord; the unique_ptr frees it.
    std::unique_ptr<C::slinedata> record(tools.newRecord);
    QVERIFY(record);
    if (stored == "template") {
        QCOMPARE(record->getStringValueAnyType(fixture.field(field), fixture.db.get(), false),
                 fixture.db->doc.defLine->getStringValueAnyType(fixture.field(field),
                                                                fixture.db.get(), false));
    } else {
        QCOMPARE(valueText(record.get(), field, type), stored);
    }
    // The rest is the template record's.
    QCOMPARE(record->getStringValue(4, C::TypeText, "notes"),
             field == "notes" ? value : QStringLiteral("Naïve notes"));
    // Building empties itemResult and writes nothing into the database.
    QVERIFY(tools.itemResult.values.isEmpty());
    QVERIFY(tools.itemResult.images.isEmpty());
    QVERIFY(!fixture.db->modified);
    QCOMPARE(fixture.db->doc.lines.size(), 0);
}

void TestRecordBuild::pictures_data()
{
    QTest::addColumn<QStringList>("mapping");
    // Picture entries start with 3, value entries with 2.
    QTest::newRow("one entry") << QStringList { "3[,]Image[,]images" };
    // A second or third entry naming the field, such as one an earlier
    // parser left in the mapping, must not list the pictures again.
    QTest::newRow("two entries") << QStringList { "3[,]Image[,]images", "3[,]Photo[,]images" };
    QTest::newRow("three entries") << QStringList { "3[,]Image[,]images", "3[,]Photo[,]images",
                                                    "3[,]Scan[,]images" };
    QTest::newRow("another field between")
        << QStringList { "3[,]Photo[,]images", "2[,]Title[,]title", "3[,]Image[,]images" };
}

void TestRecordBuild::pictures()
{
    QFETCH(QStringList, mapping);
    BuildFixture fixture(m_home);
    QImage a(3, 3, QImage::Format_RGB32);
    a.fill(Qt::red);
    QImage b(5, 2, QImage::Format_RGB32);
    b.fill(Qt::green);
    CParserTools tools;
    tools.dataFile = fixture.db.get();

    // Several entries joined with "[#]" all name the images field.
    fixture.db->doc.props.insert("parserSetting", mapping.join("[#]"));
    tools.itemResult.images = { a, b };
    const int lastIdBefore = fixture.store->getLastID();
    // Two result pictures must end up listed once, replacing the template's list.
    tools.getFields(QString());
    std::unique_ptr<C::slinedata> record(tools.newRecord);
    const QList<idNameImg> listed = record->getListIdNameImg(6, "images");
    QCOMPARE(listed.size(), 2);
    for (int k = 0; k < listed.size(); ++k) {
        // The listed pictures are new entries, not the template's.
        QVERIFY(!fixture.templateImages.contains(listed.at(k)));
        const QImage *stored = fixture.store->getImage(listed.at(k).id);
        QVERIFY(stored);
        // Listed in the order given: a, then b.
        QCOMPARE(stored->size(), (k % 2 ? b : a).size());
    }
    // Each picture went into the store once.
    QCOMPARE(fixture.store->getLastID(), lastIdBefore + 2);
    // The template's own pictures are still in the store.
    for (const idNameImg &image : fixture.templateImages)
        QVERIFY(fixture.store->getImage(image.id));
    QVERIFY(tools.itemResult.images.isEmpty());
}

void TestRecordBuild::entriesNamingOneField()
{
    BuildFixture fixture(m_home);
    CParserTools tools;
    tools.dataFile = fixture.db.get();
    // Outputs "A" and "B" both map to title: a non-empty "B" wins, and an empty "B" leaves "A".
    const QList<std::tuple<QString, QString, QString>> cases {
        { "x", "", "x" },
        { "x", "y", "y" },
        { "", "y", "y" },
    };
    for (const auto &[first, second, expected] : cases) {
        // Rewritten on every pass, because getFields stores a completed mapping back into props.
        fixture.db->doc.props.insert("parserSetting", "2[,]A[,]title[#]2[,]B[,]title");
        tools.itemResult.values = { { "A", first }, { "B", second } };
        tools.getFields(QString());
        std::unique_ptr<C::slinedata> record(tools.newRecord);
        QCOMPARE(record->getStringValue(3, C::TypeString, "title"), expected);
    }
    // The mapping was brought in line with the database: "A" and "B" stay,
    // the defaults join, a field that does not exist is stored empty.
    const QList<parserField> stored
        = ParserMapping::readMapping(fixture.db->doc.props.value("parserSetting"));
    QCOMPARE(ParserMapping::getIdField(stored, "A"), QStringLiteral("title"));
    QCOMPARE(ParserMapping::getIdField(stored, "Country"), QString(""));
    QCOMPARE(ParserMapping::getIdField(stored, "Image"), QStringLiteral("images"));
    QCOMPARE(stored.size(), 19);
    // Storing the completed mapping does not mark the database modified.
    QVERIFY(!fixture.db->modified);
}

// A run of items reads the stored mapping once, yet an item built after the
// mapping or a field's type changed follows the change.
void TestRecordBuild::mappingChangedBetweenItems()
{
    BuildFixture fixture(m_home);
    CParserTools tools;
    tools.dataFile = fixture.db.get();
    QMap<QString, QString> &props = fixture.db->doc.props;
    // Each build fills only output "A"; other fields take the template's values, such as title
    // "Café 0".
    const auto build = [&tools](const QString &value) {
        tools.itemResult.values = { { "A", value } };
        tools.getFields(QString());
        return std::unique_ptr<C::slinedata>(tools.newRecord);
    };
    const auto storedField = [&props]() {
        return ParserMapping::getIdField(ParserMapping::readMapping(props.value("parserSetting")),
                                         "A");
    };
    props.insert("parserSetting", "2[,]A[,]title");
    for (const QString &value : { "one", "two" })
        QCOMPARE(build(value)->getStringValue(3, C::TypeString, "title"), value);

    props.insert("parserSetting", "2[,]A[,]notes");
    for (const QString &value : { "three", "four" }) {
        const std::unique_ptr<C::slinedata> record = build(value);
        QCOMPARE(record->getStringValue(4, C::TypeText, "notes"), value);
        QCOMPARE(record->getStringValue(3, C::TypeString, "title"), QStringLiteral("Café 0"));
    }
    // The stored mapping now follows the change.
    QCOMPARE(storedField(), QStringLiteral("notes"));

    // A text output cannot feed a Number field: the stored mapping lets go.
    fixture.db->doc.docHeader[4].type = C::TypeNumber;
    // The record is dropped; only the stored mapping matters here.
    build("five");
    QCOMPARE(storedField(), QString(""));
}

void TestRecordBuild::buildsWithoutWidgetsAndReadsTheParserOnce()
{
    BuildFixture fixture(m_home);
    // The parser file is read from the data folder under the home.
    const QString parserPath = DbFolderPaths::localParserFile(m_home.filePath("data"));
    const auto writeParser = [&](const QString &output) {
        const QString declare = QStringLiteral("ROdozo.setFieldsSetTmp([{ name: '%1', idName: "
                                               "'title', type: 'TYPE_STRING' }])")
                                    .arg(output);
        // The file holds an "Init" section that declares output "Name" for the title field.
        return TestSupport::writeFile(parserPath, parserFileBytes({ { "Init", { "", declare } } }));
    };
    QVERIFY(writeParser("Name"));
    CParserTools tools;
    tools.dataFile = fixture.db.get();
    // Counted before the run, so any widget created while building shows up as a difference.
    const int widgets = QApplication::allWidgets().size();
    // A hundred items: each must map "Name" to title through the parser as first read.
    for (int k = 0; k < 100; ++k) {
        tools.itemResult.values.insert("Name", QStringLiteral("Item %1").arg(k));
        tools.getFields("NEW_SCRIPT;Name;");
        std::unique_ptr<C::slinedata> record(tools.newRecord);
        QCOMPARE(record->getStringValue(3, C::TypeString, "title"),
                 QStringLiteral("Item %1").arg(k));
        if (k == 0)
            QVERIFY(writeParser("Other")); // read again, it would offer "Other"
    }
    // Building created no widgets.
    QCOMPARE(QApplication::allWidgets().size(), widgets);
    QVERIFY(!fixture.db->doc.props.value("parserSetting").contains("Other"));
    // The stored mapping keeps only the entry from the first reading.
    QCOMPARE(fixture.db->doc.props.value("parserSetting"), QStringLiteral("2[,]Name[,]title"));
}

QTEST_MAIN(TestRecordBuild)
#include "tst_recordbuild.moc"
