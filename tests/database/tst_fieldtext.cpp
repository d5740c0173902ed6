/*
 * Tests CDataFile's conversion of stored field values to text, along with its helpers: dates,
 * person lists, escape decoding, record identifiers and location text. Most tests build a
 * OneFieldDb, a database with a single field "f" and one record, set the document's currency,
 * number and date settings, store a value through set and read it back as text. The identifier
 * tests fill doc.lines with records and run OnChectDBToUStaticID. Some of them first install a
 * scripted generator with StaticIdGenerator::set and reset it to nullptr afterwards. Tests that
 * touch the map service set KN_MAP_SERVICE_URL and unset it again.
 */
#include "cappsettings.h"
#include "cdatafile.h"
#include "charfolding.h"
#include "staticidgenerator.h"
#include "testsupport.h"

#include <QtTest>

#include <cstring>
#include <limits>
#include <memory>

// Field values as text, dates, person names, escapes and record identifiers.

using DF = CDataFile;
using ET = CDataFile::EntryTypes;

namespace {

// Currency and number settings of one fieldToText case.
struct Money
{
    // The rows show that position 0 hides the symbol, 1 puts it before the number and 2 after it.
    // numFormat 1 gives two fixed decimals and 0 the short general form.
    int position = 0;
    QString symbol;
    int numFormat = 0;
};

} // namespace

// Lets Money serve as a QTest column type, which QFETCH needs.
Q_DECLARE_METATYPE(Money)

namespace {

// A database with one field of the given type (identifier "f") and one item.
class OneFieldDb
{
public:
    // Defines one field "f" with the given type and flags, and with the value list Red, Blue that
    // tag indexes refer to, then constructs one record and appends it to doc.lines.
    explicit OneFieldDb(int type, int flags = 0)
        : db(nullptr, nullptr, false)
    {
        DF::sdtype def;
        def.type = type;
        def.id = QStringLiteral("f");
        def.title = QStringLiteral("Field");
        def.flags = flags;
        def.values = { QStringLiteral("Red"), QStringLiteral("Blue") };
        db.doc.docHeader.append(def);
        record = new DF::slinedata;
        db.construcDataLine(record);
        QVERIFY(db.doc.lines.append(record));
    }

    // Stores value in the field by the field's type.
    void set(const QVariant &value)
    {
        const QString id = QStringLiteral("f");
        // Each type has its own setter. A type not listed here, such as the image list, leaves the
        // field empty.
        switch (db.doc.docHeader.at(0).type) {
        case DF::TypeNumber:
            record->setDoubleValue(0, value.toDouble(), id);
            break;
        case DF::TypeInteger:
        case DF::TypeDate:
        case DF::TypeRating:
        case DF::TypeTime:
            record->setIntValue(0, value.toInt(), ET(db.doc.docHeader.at(0).type), id);
            break;
        case DF::TypeString:
        case DF::TypeText:
        case DF::TypeCategory:
        case DF::TypeFixedCategory:
            record->setStringValue(0, value.toString(), ET(db.doc.docHeader.at(0).type), id);
            break;
        // Tags are stored as indexes into the field's value list.
        case DF::TypeTags: {
            QList<int> ids;
            for (const QVariant &tag : value.toList())
                ids.append(tag.toInt());
            record->setListIntValue(0, ids, id);
            break;
        }
        case DF::TypeAuthors:
            record->setListStringValue(0, value.toStringList(), id);
            break;
        case DF::TypeFormula: {
            // A formula value arrives as a list: the number result, then the text result.
            const QVariantList parts = value.toList();
            DF::SDTFormula formula(id);
            formula.numberResult = parts.value(0).toDouble();
            formula.textResult = parts.value(1).toString();
            record->setSdtFormula(0, formula, id);
            break;
        }
        case DF::TypeLocation: {
            const QPointF point = value.toPointF();
            record->setSdtLocation(0, point.x(), point.y(), id);
            break;
        }
        default:
            break;
        }
    }

    // Members are built in declaration order, so the scratch home exists before db is constructed
    // and is destroyed after it.
    TestSupport::KnHome home;
    DF db;
    DF::slinedata *record = nullptr; // owned by db
};

// Packs high << 16 | middle << 8 | low, the layout the rows use for a date (year, month, day) and
// a time (hour, minute, second). For example, packed(2015, 3, 7) = 2015 * 65536 + 3 * 256 + 7 =
// 132055815.
qint32 packed(int high, int middle, int low)
{
    return (high << 16) | (middle << 8) | low;
}

} // namespace

class tst_FieldText : public QObject
{
    Q_OBJECT

private slots:
    void fieldToTextByType_data();
    void fieldToTextByType();
    void fieldToTextGuards();
    void fieldToTextSearchFormRefreshesStoredForm();
    void surnameFirst_data();
    void surnameFirst();

    void anyTypeText_data();
    void anyTypeText();
    void anyTypeIndexFallback();
    void locationLinkFollowsMapService();
    void locationTextWritesNumbersAsQtDoes();

    void dateToString_data();
    void dateToString();

    void addPersonFilesAndFindsEntries();
    void addPersonKeepsListSorted();
    void addPersonOneWordNameReadsTheSame();

    void utf16ToString_data();
    void utf16ToString();

    void generatedIdsStayNearTheClock_data();
    void generatedIdsStayNearTheClock();
    void everyItemGetsAUniqueId();
    void newItemsGetIdsLastFirst();
    void repeatedCandidatesAreDrawnAgain();

    void fileLocationAccessors();
};

void tst_FieldText::fieldToTextByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("currency");
    QTest::addColumn<Money>("money");
    QTest::addColumn<QString>("datePattern");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("numberFormat");
    QTest::addColumn<QString>("expected");

    const Money none;
    const Money eurRightFixed { 2, QStringLiteral("EUR"), 1 };
    const Money usdLeftFixed { 1, QStringLiteral("USD"), 1 };
    const Money usdLeftFloat { 1, QStringLiteral("USD"), 0 };
    const Money hiddenFixed { 0, QStringLiteral("USD"), 1 };
    const QString mdy = QStringLiteral("MM/dd/yyyy");
    // A rating shows this star character once per point.
    const QString star = QString(QChar(0x2605));

    // clang-format off
    QTest::newRow("number plain") << 0 << false << none << mdy << QVariant(12.5) << false << "12.5";
    // Currency formatting needs both the field's currency flag and the caller's number-format
    // argument. The next two rows each drop one of them and get the plain 12.5.
    QTest::newRow("number currency with format flag")
        << 0 << true << eurRightFixed << mdy << QVariant(12.5) << true << "12.50EUR";
    QTest::newRow("number currency without format flag")
        << 0 << true << eurRightFixed << mdy << QVariant(12.5) << false << "12.5";
    QTest::newRow("number not currency ignores format flag")
        << 0 << false << eurRightFixed << mdy << QVariant(12.5) << true << "12.5";
    // Without currency formatting a number keeps six significant digits, so 1234567 reads
    // 1.23457e+06. Only numFormat 1 with currency gives fixed decimals.
    QTest::newRow("number six digits")
        << 0 << false << none << mdy << QVariant(1234567.0) << true << "1.23457e+06";
    QTest::newRow("number currency float format")
        << 0 << true << usdLeftFloat << mdy << QVariant(1234567.0) << true << "USD1.23457e+06";
    QTest::newRow("number currency fixed format")
        << 0 << true << usdLeftFixed << mdy << QVariant(1234567.0) << true << "USD1234567.00";
    QTest::newRow("number currency symbol hidden")
        << 0 << true << hiddenFixed << mdy << QVariant(3.0) << true << "3.00";
    // Integers take the symbol but never decimals, whatever numFormat is.
    QTest::newRow("integer currency fixed")
        << 1 << true << usdLeftFixed << mdy << QVariant(7) << true << "USD7";
    QTest::newRow("integer currency float")
        << 1 << true << usdLeftFloat << mdy << QVariant(7) << true << "USD7";
    QTest::newRow("integer negative") << 1 << false << none << mdy << QVariant(-3) << true << "-3";
    QTest::newRow("date full")
        << 2 << false << none << mdy << QVariant(packed(2015, 3, 7)) << false << "03/07/2015";
    QTest::newRow("date other pattern")
        << 2 << false << none << "yyyy/dd/MM" << QVariant(packed(2015, 3, 7)) << false
        << "2015/07/03";
    // A date without a month or day gives an empty string here, unlike getStringValueAnyType,
    // which writes "-" for each missing part.
    QTest::newRow("date year only is empty")
        << 2 << false << none << mdy << QVariant(packed(2015, 0, 0)) << false << "";
    QTest::newRow("date without day is empty")
        << 2 << false << none << mdy << QVariant(packed(2015, 4, 0)) << false << "";
    QTest::newRow("string") << 3 << false << none << mdy << QVariant("Red stamp") << false
                            << "Red stamp";
    QTest::newRow("text") << 4 << false << none << mdy << QVariant("line 1\nline 2") << false
                          << "line 1\nline 2";
    QTest::newRow("category") << 7 << false << none << mdy << QVariant("Europe") << false
                              << "Europe";
    QTest::newRow("fixed category") << 8 << false << none << mdy << QVariant("Mint") << false
                                    << "Mint";
    // Index 0 is Red and 1 is Blue. Each tag, the last included, is followed by "; ". Indexes
    // outside the list, such as 5 and -1, are dropped.
    QTest::newRow("tags with trailing separator")
        << 9 << false << none << mdy << QVariant(QVariantList{ 0, 1 }) << false << "Red; Blue; ";
    QTest::newRow("tags outside the list skipped")
        << 9 << false << none << mdy << QVariant(QVariantList{ 5, 1, -1 }) << false << "Blue; ";
    QTest::newRow("rating three") << 10 << false << none << mdy << QVariant(3) << false
                                  << star + star + star;
    QTest::newRow("rating zero") << 10 << false << none << mdy << QVariant(0) << false << "";
    QTest::newRow("rating negative") << 10 << false << none << mdy << QVariant(-2) << false << "";
    // Authors are joined by "; " with inner blanks collapsed, so "Eva  Lind" reads "Eva Lind".
    QTest::newRow("authors joined")
        << 13 << false << none << mdy
        << QVariant(QStringList{ QStringLiteral("Eva  Lind"), QStringLiteral("Anna Berg") })
        << false << "Eva Lind; Anna Berg";
    // A formula shows its text result when one exists, unless currency formatting applies; then
    // the number result is formatted.
    QTest::newRow("formula text result")
        << 14 << true << usdLeftFixed << mdy << QVariant(QVariantList{ 2.5, "two" }) << false
        << "two";
    QTest::newRow("formula currency uses number result")
        << 14 << true << usdLeftFixed << mdy << QVariant(QVariantList{ 2.5, "two" }) << true
        << "USD2.50";
    QTest::newRow("formula number result")
        << 14 << false << none << mdy << QVariant(QVariantList{ 2.5, "" }) << true << "2.5";
    QTest::newRow("location") << 15 << false << none << mdy << QVariant(QPointF(47.5, -8.25))
                              << false << "47.5; -8.25";
    // Hour and minute are shown and the seconds dropped. An hour of 25 makes the time invalid and
    // the text empty.
    QTest::newRow("time") << 16 << false << none << mdy << QVariant(packed(9, 5, 30)) << false
                          << "09:05";
    QTest::newRow("time invalid") << 16 << false << none << mdy << QVariant(packed(25, 0, 0))
                                  << false << "";
    // An image list, an icon and type 12 have no text form in fieldToText.
    QTest::newRow("image list") << 6 << false << none << mdy << QVariant() << false << "";
    QTest::newRow("icon") << 11 << false << none << mdy << QVariant() << false << "";
    QTest::newRow("type 12") << 12 << false << none << mdy << QVariant() << false << "";
    // clang-format on
}

void tst_FieldText::fieldToTextByType()
{
    QFETCH(int, type);
    QFETCH(bool, currency);
    QFETCH(Money, money);
    QFETCH(QString, datePattern);
    QFETCH(QVariant, value);
    QFETCH(bool, numberFormat);
    QFETCH(QString, expected);

    // Flag value 1 marks the field as currency.
    OneFieldDb fixture(type, currency ? 1 : 0);
    fixture.db.doc.curPosition = money.position;
    fixture.db.doc.curSymbol = money.symbol;
    fixture.db.doc.numFormat = money.numFormat;
    fixture.db.doc.dateFormat = datePattern;
    fixture.set(value);

    QCOMPARE(fixture.db.fieldToText(fixture.record, 0, numberFormat, false), expected);
}

void tst_FieldText::fieldToTextGuards()
{
    OneFieldDb fixture(DF::TypeString);
    fixture.set(QStringLiteral("x"));
    // A null record, a negative index and an index past the record's slots all give an empty
    // string.
    QCOMPARE(fixture.db.fieldToText(nullptr, 0, false, false), QString());
    QCOMPARE(fixture.db.fieldToText(fixture.record, -1, false, false), QString());
    QCOMPARE(fixture.db.fieldToText(fixture.record, 1, false, false), QString());

    // A slot beyond the field definitions.
    fixture.record->appendField(DF::newField(DF::TypeString, QStringLiteral("g")),
                                QStringLiteral("g"));
    // Slot 1 now exists in the record but has no definition in docHeader, and it still reads as
    // empty.
    QCOMPARE(fixture.db.fieldToText(fixture.record, 1, false, false), QString());

    // An empty slot.
    fixture.record->deleteField(0);
    // After deleteField, slot 0 is empty and reads as an empty string.
    QCOMPARE(fixture.db.fieldToText(fixture.record, 0, false, false), QString());
}

void tst_FieldText::fieldToTextSearchFormRefreshesStoredForm()
{
    OneFieldDb fixture(DF::TypeString);
    const QString id = QStringLiteral("f");
    fixture.set(QStringLiteral("Zürich"));
    // Fills the record's second string form, the one the search path reads back, with the unfolded
    // text.
    fixture.record->setStringValueNoModified(0, QStringLiteral("Zürich"), DF::TypeString, id);
    QString folded = QStringLiteral("Zürich");
    // Computed by the same folding call rather than written out by hand.
    replaceModifiedCharacters(folded);

    // Without a diacritic-free quick search the flag changes nothing.
    QCOMPARE(fixture.db.fieldToText(fixture.record, 0, false, true), QStringLiteral("Zürich"));
    fixture.db.doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
    QCOMPARE(fixture.db.fieldToText(fixture.record, 0, false, true), QStringLiteral("Zürich"));

    // Folding needs both "Ignore diaeresis" set to 1 and a non-empty searchedString. It then also
    // writes the folded text into the record's second form, while the main value stays Zürich.
    fixture.db.doc.props.insert(QStringLiteral("searchedString"), QStringLiteral("zur"));
    QCOMPARE(fixture.db.fieldToText(fixture.record, 0, false, false), QStringLiteral("Zürich"));
    QCOMPARE(fixture.db.fieldToText(fixture.record, 0, false, true), folded);
    QCOMPARE(fixture.record->getStringValueNoModified(0, DF::TypeString, id), folded);
    QCOMPARE(fixture.record->getStringValue(0, DF::TypeString, id), QStringLiteral("Zürich"));
}

void tst_FieldText::surnameFirst_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // With rew_author_name set to true, each name has its last word moved to the front and its
    // blanks simplified. A one-word name is unchanged.
    QTest::newRow("two words") << "Eva Lind"
                               << "Lind Eva";
    QTest::newRow("three words") << "Karl Heinz Weber"
                                 << "Weber Karl Heinz";
    // Four or more words used to lose the surname ("Lisa Anna Maria").
    QTest::newRow("four words keep the surname") << "Anna Maria Lisa Berg"
                                                 << "Berg Anna Maria Lisa";
    QTest::newRow("five words") << "a b c d e"
                                << "e a b c d";
    QTest::newRow("extra blanks") << "  Eva   Lind "
                                  << "Lind Eva";
    QTest::newRow("one word stays") << "Cher"
                                    << "Cher";
}

void tst_FieldText::surnameFirst()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    OneFieldDb fixture(DF::TypeAuthors);
    // A second fixed author checks that each list entry is turned on its own.
    fixture.set(QStringList { name, QStringLiteral("Eva Lind") });

    fixture.db.doc.props.insert(QStringLiteral("rew_author_name"), QStringLiteral("true"));
    QCOMPARE(fixture.db.fieldToText(fixture.record, 0, false, false),
             expected + QLatin1String("; Lind Eva"));

    // With false, the names are only joined and simplified.
    fixture.db.doc.props.insert(QStringLiteral("rew_author_name"), QStringLiteral("false"));
    QCOMPARE(fixture.db.fieldToText(fixture.record, 0, false, false),
             QString(name + QLatin1String("; Eva Lind")).simplified());
}

void tst_FieldText::anyTypeText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    const QString noValue = QStringLiteral("NO_VALUE");

    // clang-format off
    QTest::newRow("number") << 0 << QVariant(1234567.0) << "1.23457e+06";
    QTest::newRow("integer") << 1 << QVariant(-7) << "-7";
    QTest::newRow("rating") << 10 << QVariant(4) << "4";
    QTest::newRow("time is the packed number") << 16 << QVariant(packed(9, 5, 30))
                                               << QString::number(9 * 65536 + 5 * 256 + 30);
    // Dates follow the dd/MM/yyyy set in anyTypeText, with "-" for each zero part and the year
    // padded to four digits, so packed(44, 0, 1) reads 01/-/0044.
    QTest::newRow("date full") << 2 << QVariant(packed(2015, 3, 7)) << "07/03/2015";
    QTest::newRow("date year only") << 2 << QVariant(packed(2015, 0, 0)) << "-/-/2015";
    QTest::newRow("date small year") << 2 << QVariant(packed(44, 0, 1)) << "01/-/0044";
    QTest::newRow("string") << 3 << QVariant("Red") << "Red";
    QTest::newRow("empty string stays empty") << 3 << QVariant("") << "";
    QTest::newRow("text") << 4 << QVariant("a\nb") << "a\nb";
    QTest::newRow("category") << 7 << QVariant("Europe") << "Europe";
    QTest::newRow("fixed category") << 8 << QVariant("Mint") << "Mint";
    QTest::newRow("formula text") << 14 << QVariant(QVariantList{ 1.5, "ok" }) << "ok";
    QTest::newRow("formula number") << 14 << QVariant(QVariantList{ 1.5, "" }) << "1.5";
    // A location becomes a map link: the service address, then the two numbers.
    QTest::newRow("location link") << 15 << QVariant(QPointF(47.5, 8.25))
                                   << "https://maps.google.com/maps?f=q&q=47.5,8.25";
    // Image lists, tags, authors and icons read NO_VALUE here; type 12 reads -1.
    QTest::newRow("image list empty") << 6 << QVariant() << noValue;
    QTest::newRow("tags") << 9 << QVariant(QVariantList{ 0 }) << noValue;
    QTest::newRow("authors") << 13 << QVariant(QStringList{ "Eva Lind" }) << noValue;
    QTest::newRow("icon") << 11 << QVariant() << noValue;
    QTest::newRow("type 12") << 12 << QVariant() << "-1";
    // clang-format on
}

void tst_FieldText::anyTypeText()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    OneFieldDb fixture(type);
    // The default map service: the test home points it elsewhere.
    qunsetenv("KN_MAP_SERVICE_URL");
    fixture.db.doc.dateFormat = QStringLiteral("dd/MM/yyyy");
    fixture.set(value);
    // The last argument false turns off the fallback to another slot.
    QCOMPARE(fixture.record->getStringValueAnyType(0, &fixture.db, false), expected);
}

// The map service is an outside address: the settings (and the environment
// variable behind their default) choose it, so tests never reach the real one.
void tst_FieldText::locationLinkFollowsMapService()
{
    // The environment variable sets the default service address, which a database without settings
    // uses.
    qputenv("KN_MAP_SERVICE_URL", "http://127.0.0.1:9");
    QCOMPARE(CAppSettings::defaultMapServiceUrl(), QStringLiteral("http://127.0.0.1:9"));
    OneFieldDb fixture(DF::TypeLocation);
    fixture.set(QPointF(1.5, -2));
    QCOMPARE(fixture.record->getStringValueAnyType(0, &fixture.db, false),
             QStringLiteral("http://127.0.0.1:9/maps?f=q&q=1.5,-2"));

    // A settings object made afterwards takes the same default from the environment.
    TestSupport::KnHome home;
    CAppSettings settings;
    QCOMPARE(settings.mapServiceUrl, QStringLiteral("http://127.0.0.1:9"));
    settings.mapServiceUrl = QStringLiteral("http://127.0.0.1:10");
    // Once db.settings points at a settings object, its mapServiceUrl wins over the environment.
    fixture.db.settings = &settings;
    QCOMPARE(fixture.record->getStringValueAnyType(0, &fixture.db, false),
             QStringLiteral("http://127.0.0.1:10/maps?f=q&q=1.5,-2"));
    // Both are reset so later tests see the default service.
    fixture.db.settings = nullptr;
    qunsetenv("KN_MAP_SERVICE_URL");
}

void tst_FieldText::anyTypeIndexFallback()
{
    OneFieldDb fixture(DF::TypeImageList);
    const QString id = QStringLiteral("f");
    // Slot 0 holds two image names, read joined by ", ". The calls below add slot 1, a string
    // field g, and slot 2, a null field.
    fixture.record->setListIdNameImg(
        0, { idNameImg(1, QStringLiteral("front.jpg")), idNameImg(2, QStringLiteral("back.jpg")) },
        id);
    fixture.record->appendField(DF::newField(DF::TypeString, QStringLiteral("g")),
                                QStringLiteral("g"));
    fixture.record->appendField(nullptr, QString());
    DF::slinedata *record = fixture.record;
    const QString first = QStringLiteral("front.jpg, back.jpg");
    const QString noValue = QStringLiteral("NO_VALUE");

    QCOMPARE(record->getStringValueAnyType(0, nullptr, false), first);
    QCOMPARE(record->getStringValueAnyType(5, nullptr, false), noValue);
    // Indexes 5 and -1 have no slot. With the fallback off they give NO_VALUE; with it on they
    // give the text of slot 0. The null slot 2 gives NO_VALUE even with the fallback.
    QCOMPARE(record->getStringValueAnyType(5, nullptr, true), first);
    QCOMPARE(record->getStringValueAnyType(-1, nullptr, false), noValue);
    QCOMPARE(record->getStringValueAnyType(-1, nullptr, true), first);
    QCOMPARE(record->getStringValueAnyType(2, nullptr, true), noValue); // empty slot

    DF::slinedata empty;
    // A record with no fields has nothing to fall back to.
    QCOMPARE(empty.getStringValueAnyType(3, nullptr, true), noValue);
    QCOMPARE(empty.getStringValueAnyType(-1, nullptr, true), noValue);

    // Without a database a date falls back to year/month/day order.
    OneFieldDb dates(DF::TypeDate);
    dates.set(packed(2015, 3, 0));
    // The missing day is written as "-".
    QCOMPARE(dates.record->getStringValueAnyType(0, nullptr, false), QStringLiteral("2015/03/-"));
}

void tst_FieldText::dateToString_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    // The pattern's parts between slashes place the values: yyyy gives a four-digit year with its
    // sign kept, MM and dd give two digits, and a zero value gives "-".
    QTest::newRow("full") << 2015 << 3 << 7 << "MM/dd/yyyy"
                          << "03/07/2015";
    QTest::newRow("year only") << 2015 << 0 << 0 << "MM/dd/yyyy"
                               << "-/-/2015";
    QTest::newRow("nothing") << 0 << 0 << 0 << "dd/MM/yyyy"
                             << "-/-/-";
    QTest::newRow("negative year") << -44 << 3 << 15 << "dd/MM/yyyy"
                                   << "15/03/-0044";
    QTest::newRow("year first") << 987 << 12 << 1 << "yyyy/MM/dd"
                                << "0987/12/01";
    QTest::newRow("year day month") << 2015 << 3 << 7 << "yyyy/dd/MM"
                                    << "2015/07/03";
    // A pattern that does not split into three parts at '/', or an empty one, falls back to
    // year/month/day order.
    QTest::newRow("not three parts") << 2015 << 3 << 7 << "dd.MM.yyyy"
                                     << "2015/03/07";
    QTest::newRow("empty pattern") << 2015 << 3 << 7 << ""
                                   << "2015/03/07";
    // d/M/yyyy gives "/2015" and yy/MM/dd gives "/03/07": a part other than yyyy, MM or dd writes
    // no digits.
    QTest::newRow("short parts skipped") << 2015 << 3 << 7 << "d/M/yyyy"
                                         << "/2015";
    QTest::newRow("unknown part adds a separator only") << 2015 << 3 << 7 << "yy/MM/dd"
                                                        << "/03/07";
}

void tst_FieldText::dateToString()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(DF::dateToString(year, month, day, pattern), expected);
}

void tst_FieldText::addPersonFilesAndFindsEntries()
{
    TestSupport::KnHome home;
    DF db(nullptr, nullptr, false);

    // "Last, First" is filed with lastName Berg and firstName "A. M." and returned as given.
    QCOMPARE(db.addPerson(QStringLiteral("Berg, A. M.")), QStringLiteral("Berg, A. M."));
    QCOMPARE(db.doc.persons.size(), 1);
    QCOMPARE(db.doc.persons.at(0).lastName, QStringLiteral("Berg"));
    QCOMPARE(db.doc.persons.at(0).firstName, QStringLiteral("A. M."));

    // The stored spelling wins, and no second entry appears.
    QCOMPARE(db.addPerson(QStringLiteral("a. m.   berg")), QStringLiteral("A. M. Berg"));
    QCOMPARE(db.addPerson(QStringLiteral("BERG,a. m.")), QStringLiteral("A. M. Berg"));
    QCOMPARE(db.doc.persons.size(), 1);

    // The full name an entry is displayed with also matches.
    db.doc.persons[0].fullName = QStringLiteral("Anna Maria Berg");
    // A set fullName is matched and returned as it is stored.
    QCOMPARE(db.addPerson(QStringLiteral("anna maria berg")), QStringLiteral("Anna Maria Berg"));
    QCOMPARE(db.doc.persons.size(), 1);

    // A new name is simplified and filed as a second entry.
    QCOMPARE(db.addPerson(QStringLiteral("  Eva   Lind ")), QStringLiteral("Eva Lind"));
    QCOMPARE(db.doc.persons.size(), 2);
    QCOMPARE(db.doc.persons.size(), 2);
}

// A one-word name came back as " Cher" when filed and as "Cher, " when found
// again; a blank name was filed as an empty entry.
void tst_FieldText::addPersonOneWordNameReadsTheSame()
{
    TestSupport::KnHome home;
    DF db(nullptr, nullptr, false);
    // A one-word name is filed and returned alone, with no stray blank or comma. It matches
    // regardless of case and of a trailing comma.
    QCOMPARE(db.addPerson(QStringLiteral("Cher")), QStringLiteral("Cher"));
    QCOMPARE(db.addPerson(QStringLiteral("cher")), QStringLiteral("Cher"));
    QCOMPARE(db.addPerson(QStringLiteral("Cher,")), QStringLiteral("Cher"));
    QCOMPARE(db.doc.persons.size(), 1);
    // A name that is only blanks, or only a comma, returns an empty string and files nothing.
    QCOMPARE(db.addPerson(QStringLiteral("   ")), QString());
    QCOMPARE(db.addPerson(QStringLiteral(" , ")), QString());
    QCOMPARE(db.doc.persons.size(), 1);
}

void tst_FieldText::addPersonKeepsListSorted()
{
    TestSupport::KnHome home;
    DF db(nullptr, nullptr, false);
    db.addPerson(QStringLiteral("Lind, Eva"));
    db.addPerson(QStringLiteral("Anna Berg"));
    db.addPerson(QStringLiteral("Zorn, Ada"));
    db.addPerson(QStringLiteral("carl  adams"));
    db.addPerson(QStringLiteral("Bert Berg"));

    QStringList order;
    for (const DF::sPerson &person : qAsConst(db.doc.persons))
        order << person.lastName + QLatin1Char(',') + person.firstName;
    // Sorted by last name without regard to case, so adams comes before Berg, then by first name
    // for the two Bergs. "carl  adams" keeps its lower case.
    QCOMPARE(order,
             QStringList({ "adams,carl", "Berg,Anna", "Berg,Bert", "Lind,Eva", "Zorn,Ada" }));
}

void tst_FieldText::utf16ToString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString bs = QStringLiteral("\\");
    QTest::newRow("plain") << "stamp"
                           << "stamp";
    QTest::newRow("empty") << ""
                           << "";
    // A backslash-u followed by four hex digits, in either case, becomes that UTF-16 unit. Two
    // such units can form a surrogate pair for one character.
    QTest::newRow("one escape") << "caf" + bs + "u00e9" << QStringLiteral("café");
    QTest::newRow("upper-case digits") << bs + "u00C9t" + bs + "u00e9" << QStringLiteral("Été");
    QTest::newRow("adjacent escapes") << "a" + bs + "u0041" + bs + "u0042b"
                                      << "aABb";
    QTest::newRow("surrogate pair")
        << bs + "ud83d" + bs + "ude00" << QString::fromUtf8("\xF0\x9F\x98\x80");
    // A decoded backslash used to start another escape with the text after it.
    QTest::newRow("decoded backslash is not decoded again") << bs + "u005Cu0041" << bs + "u0041";
    // Malformed escapes used to become U+0000.
    QTest::newRow("cut short at the end stays") << "x" + bs + "u12"
                                                << "x" + bs + "u12";
    QTest::newRow("non-hex stays") << bs + "uZZZZ rest" << bs + "uZZZZ rest";
    QTest::newRow("bare backslash-u stays") << "a" + bs + "u"
                                            << "a" + bs + "u";
    // Only a lower-case u starts an escape.
    QTest::newRow("upper-case U is no escape") << bs + "U00e9" << bs + "U00e9";
    // A malformed escape stays as text, and decoding goes on after it.
    QTest::newRow("malformed then good") << bs + "u12" + bs + "u0041" << bs + "u12A";
    QTest::newRow("escaped NUL is kept as asked")
        << "a" + bs + "u0000b" << QString("a") + QChar(0) + "b";
    QTest::newRow("double backslash") << bs + bs + "u0041" << bs + "A";
}

void tst_FieldText::utf16ToString()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(DF::utf16ToString(text), expected);
}

void tst_FieldText::generatedIdsStayNearTheClock_data()
{
    QTest::addColumn<int>("multiplier");
    QTest::newRow("zero counts as two") << 0;
    QTest::newRow("negative counts as two") << -5;
    QTest::newRow("three") << 3;
    QTest::newRow("large") << 1000000;
}

void tst_FieldText::generatedIdsStayNearTheClock()
{
    QFETCH(int, multiplier);
    // 2^31 ms is about 24.8 days. Over 200 draws per multiplier, each id must lie within that
    // distance of the clock readings taken before and after the draw.
    const qint64 limit = qint64(1) << 31;
    for (int round = 0; round < 200; ++round) {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const qint64 id = DF::OnGenerateStaticID(multiplier);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QVERIFY2(id >= before - limit && id < after + limit, qPrintable(QString::number(id)));
    }
}

void tst_FieldText::everyItemGetsAUniqueId()
{
    TestSupport::KnHome home;
    DF db(nullptr, nullptr, false);
    db.OnChectDBToUStaticID(); // an empty database ends at once

    // preset is one real id. The records with k % 100 == 7, thirty of them, get preset + k, which
    // the run must keep.
    const qint64 preset = DF::OnGenerateStaticID(2);
    for (int k = 0; k < 3000; ++k) {
        auto *record = new DF::slinedata;
        db.construcDataLine(record);
        if (k % 100 == 7)
            record->uid = preset + k;
        QVERIFY(db.doc.lines.append(record));
    }
    // Gives ids to the other 2970 records. Each must be non-zero and differ from the preset ids
    // and from every other id.
    db.OnChectDBToUStaticID();

    QSet<qint64> seen;
    for (int k = 0; k < db.doc.lines.size(); ++k) {
        const qint64 uid = db.doc.lines.at(k)->uid;
        QVERIFY(uid != 0);
        QVERIFY2(!seen.contains(uid), "duplicate identifier");
        seen.insert(uid);
        if (k % 100 == 7)
            QCOMPARE(uid, preset + k);
    }

    // A second run changes nothing.
    db.OnChectDBToUStaticID();
    for (int k = 0; k < db.doc.lines.size(); ++k)
        QVERIFY(seen.contains(db.doc.lines.at(k)->uid));
}

// Three new items at the end of a list: each gets its own id near the
// clock, the last one first; an item with an id keeps it.
void tst_FieldText::newItemsGetIdsLastFirst()
{
    TestSupport::KnHome home;
    DF db(nullptr, nullptr, false);
    for (int k = 0; k < 4; ++k) {
        auto *record = new DF::slinedata;
        db.construcDataLine(record);
        QVERIFY(db.doc.lines.append(record));
    }
    db.doc.lines.at(0)->uid = 123;
    qint64 next = 1000;
    // The counting generator returns 1000, 1001 and 1002. The order in which records 3, 2 and 1
    // receive them shows the walk runs from the last record to the first.
    const auto counting = [&next] { return next++; };
    StaticIdGenerator::set(counting);
    db.OnChectDBToUStaticID();
    // After nullptr is set, the ids checked below lie near the clock, so the real generator is
    // back in use.
    StaticIdGenerator::set(nullptr);
    QCOMPARE(db.doc.lines.at(0)->uid, qint64(123));
    QCOMPARE(db.doc.lines.at(3)->uid, qint64(1000));
    QCOMPARE(db.doc.lines.at(2)->uid, qint64(1001));
    QCOMPARE(db.doc.lines.at(1)->uid, qint64(1002));

    // With the real generator the ids lie near the clock.
    for (int k = 1; k < 4; ++k)
        db.doc.lines.at(k)->uid = 0;
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    db.OnChectDBToUStaticID();
    const qint64 limit = qint64(1) << 31;
    QSet<qint64> seen;
    for (int k = 1; k < 4; ++k) {
        const qint64 uid = db.doc.lines.at(k)->uid;
        // The extra 60000 ms covers the time that passes during the call.
        QVERIFY(uid > before - limit && uid < before + limit + 60000);
        seen.insert(uid);
    }
    QCOMPARE(seen.size(), 3);
}

// A generator that repeats itself, and draws 0 or a taken id, still leaves
// every item with its own non-zero id.
void tst_FieldText::repeatedCandidatesAreDrawnAgain()
{
    TestSupport::KnHome home;
    DF db(nullptr, nullptr, false);
    for (int k = 0; k < 3; ++k) {
        auto *record = new DF::slinedata;
        db.construcDataLine(record);
        QVERIFY(db.doc.lines.append(record));
    }
    db.doc.lines.at(0)->uid = 7;
    // The walk starts at record 2. It draws 7, taken by record 0, then 0, rejected, then 5, kept.
    // Record 1 draws 5, now taken, then 0 and 5, both rejected, then 9. Once the list runs out,
    // the lambda repeats its last value.
    const QList<qint64> draws = { 7, 0, 5, 5, 0, 5, 9 };
    int at = 0;
    StaticIdGenerator::set([&] { return draws.at(qMin(at++, draws.size() - 1)); });
    db.OnChectDBToUStaticID();
    StaticIdGenerator::set(nullptr);
    QCOMPARE(db.doc.lines.at(0)->uid, qint64(7));
    QCOMPARE(db.doc.lines.at(2)->uid, qint64(5));
    QCOMPARE(db.doc.lines.at(1)->uid, qint64(9));
}

void tst_FieldText::fileLocationAccessors()
{
    TestSupport::KnHome home;
    DF db(nullptr, nullptr, false);
    db.setCFilePath(QStringLiteral("/data/My Coins"));
    db.setCFileName(QStringLiteral("Coins.skn"));
    QCOMPARE(db.getCFilePath(), QStringLiteral("/data/My Coins"));
    QCOMPARE(db.getCFileName(), QStringLiteral("Coins.skn"));
    // clearDoc empties both the path and the file name.
    db.clearDoc();
    QCOMPARE(db.getCFilePath(), QString());
    QCOMPARE(db.getCFileName(), QString());
}

// A place's text is written without Qt's number formatting, for speed; it
// must read exactly as Qt writes each number: values halfway between two
// texts (64.15625), zeros with their sign, the extremes, and any bit pattern.
void tst_FieldText::locationTextWritesNumbersAsQtDoes()
{
    QVector<double> values = { 0.0,
                               -0.0,
                               1.0,
                               -1.0,
                               48.5,
                               -90.0,
                               180.0,
                               64.15625,
                               -39.65625,
                               12.5000001,
                               1234567.0,
                               999999.5,
                               1e6,
                               1e-4,
                               1e-5,
                               9.999995e-5,
                               1e300,
                               -1e-300,
                               std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN() };
    // The fixed seed repeats the same values on each run. Each round adds a value in [-90, 90)
    // with six decimals, and a double built from 64 random bits, which can be NaN, infinite or
    // denormal.
    QRandomGenerator random(77);
    for (int k = 0; k < 100000; ++k) {
        values << random.bounded(180000000) / 1e6 - 90;
        const quint64 bits = random.generate64();
        double any = 0;
        std::memcpy(&any, &bits, sizeof any);
        values << any;
    }
    QStringList wrong;
    // Consecutive values are paired, so each value is tried both as the first and as the second
    // number.
    for (int k = 0; k + 1 < values.size(); ++k) {
        const double a = values.at(k);
        const double b = values.at(k + 1);
        const QString text = CDataFile::locationText(a, b);
        // The reference is Qt's 'g' format with six significant digits, the two numbers joined by
        // "; ".
        const QString qt
            = QString::number(a, 'g', 6) + QStringLiteral("; ") + QString::number(b, 'g', 6);
        // At most ten mismatches are kept, each as the produced text and Qt's text, so a failure
        // report stays short.
        if (text != qt && wrong.size() < 10)
            wrong << text + QStringLiteral(" for ") + qt;
    }
    QCOMPARE(wrong, QStringList());
}

QTEST_GUILESS_MAIN(tst_FieldText)
#include "tst_fieldtext.moc"
