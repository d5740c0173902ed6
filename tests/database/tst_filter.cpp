/*
 * Tests how CDataFile decides whether a record passes a filter. checkFElement judges one condition
 * against an item, and checkFilter combines conditions by their join codes, with groups held in
 * subOps, then applies the tag filter and picks the active filter. The FilterDb fixture builds its
 * header in the same order as the Field enum, so each enumerator is also the field index. Helpers
 * build single conditions and turn compact truth strings into conditions with known outcomes.
 * Several tests require checkFilter to agree with a fresh checkFElement over many sample values,
 * including after items or settings change.
 */
#include "cdatafile.h"
#include "filterelementvalue.h"
#include "testsupport.h"

#include <QtTest>

#include <limits>

// Record filters: single comparisons, named filters with their joins and
// groups, the tag filter and the choice of the active filter.

using DF = CDataFile;

namespace {

// The order must match the fields list in FilterDb's constructor, because each enumerator is used
// directly as the index into docHeader and into item slots. For example, Tags is 5 and Location is
// 11.
enum Field { Num, Int, Date, Str, Cat, Tags, Time, Formula, Rating, Authors, FixedCat, Location };

// A database with one field of each compared kind and a helper to add items.
class FilterDb
{
public:
    // Builds one header definition per Field. It gives the tags field three names, and it sets the
    // date pattern used both to read date conditions and to show dates.
    FilterDb()
        : db(nullptr, nullptr, false)
    {
        const QVector<QPair<int, QString>> fields = {
            { DF::TypeNumber, QStringLiteral("num") },
            { DF::TypeInteger, QStringLiteral("int") },
            { DF::TypeDate, QStringLiteral("date") },
            { DF::TypeString, QStringLiteral("str") },
            { DF::TypeCategory, QStringLiteral("cat") },
            { DF::TypeTags, QStringLiteral("tags") },
            { DF::TypeTime, QStringLiteral("time") },
            { DF::TypeFormula, QStringLiteral("fx") },
            { DF::TypeRating, QStringLiteral("rate") },
            { DF::TypeAuthors, QStringLiteral("auth") },
            { DF::TypeFixedCategory, QStringLiteral("fcat") },
            { DF::TypeLocation, QStringLiteral("loc") },
        };
        for (const auto &field : fields) {
            DF::sdtype def;
            def.type = field.first;
            def.id = field.second;
            // The append order fixes each field's index, so it must stay in step with the Field
            // enum.
            db.doc.docHeader.append(def);
        }
        // Tag values are stored as indexes into this list, so 0 is Red, 1 Blue and 2 Green.
        db.doc.docHeader[Tags].values
            = { QStringLiteral("Red"), QStringLiteral("Blue"), QStringLiteral("Green") };
        // With this pattern, the packed date 2015/3/7 shows as 07/03/2015.
        // searchTextsFollowFieldSettings changes the pattern to check that texts follow it.
        db.doc.dateFormat = QStringLiteral("dd/MM/yyyy");
    }

    // Lays out a new record for the current header and appends it to the document's lines. Tests
    // find items by their position in that list, so a refused append stops the whole run.
    DF::slinedata *addItem()
    {
        auto *record = new DF::slinedata;
        db.construcDataLine(record);
        if (!db.doc.lines.append(record))
            qFatal("the fixture's item list refused a record");
        return record;
    }

    // Every setter takes this id string alongside the field index.
    QString id(Field f) const { return db.doc.docHeader.at(f).id; }

    // Stores the same text through both setStringValue and setTextValueNoModified, each given the
    // entry type that the header declares for the field.
    void setText(DF::slinedata *item, Field f, const QString &text)
    {
        const auto t = DF::EntryTypes(db.doc.docHeader.at(f).type);
        item->setStringValue(f, text, t, id(f));
        item->setTextValueNoModified(f, text, t, id(f));
    }

    // The item that the comparison table is checked against.
    DF::slinedata *addSampleItem()
    {
        DF::slinedata *item = addItem();
        item->setDoubleValue(Num, 12.5, id(Num));
        item->setIntValue(Int, 10, DF::TypeInteger, id(Int));
        // Dates pack year<<16 | month<<8 | day. Here that is 7 March 2015, which the dd/MM/yyyy
        // pattern shows as 07/03/2015.
        item->setDateIntValue(Date, (2015 << 16) | (3 << 8) | 7, id(Date));
        setText(item, Str, QStringLiteral("Hello World"));
        setText(item, Cat, QStringLiteral("Köln"));
        // Tag index 0 is Red, so the item's tag display text is "Red; ".
        item->setListIntValue(Tags, { 0 }, id(Tags));
        // Times are packed the same way, giving 10:30:15. This is why "10:30" fails equality but
        // passes >=.
        item->setTimeIntValue(Time, (10 << 16) | (30 << 8) | 15, id(Time));
        // The formula is held in a local value, so it has to be written back with setSdtFormula
        // for the new result to count.
        DF::SDTFormula formula = item->getSdtFormula(Formula, id(Formula));
        formula.numberResult = 3;
        item->setSdtFormula(Formula, formula, id(Formula));
        item->setRatingIntValue(Rating, 3, id(Rating));
        item->setListStringValue(Authors, { QStringLiteral("Eva Lind") }, id(Authors));
        setText(item, FixedCat, QStringLiteral("Box"));
        return item;
    }

    // Declared before db, so it is constructed before the database and destroyed after it.
    TestSupport::KnHome home;
    DF db;
};

// join defaults to 1, which is "or" in the join rows. setFilterElementValue derives the search
// form from value, while value itself keeps the raw text.
DF::FILTERS_OP condition(int field, int op, const QString &value, bool caseSensitive = false,
                         int join = 1)
{
    DF::FILTERS_OP c;
    c.join = join;
    c.op = op;
    c.fieldIndex = field;
    c.value = value;
    setFilterElementValue(c, value);
    c.caseSensitive = caseSensitive;
    return c;
}

// A condition on the Integer field (holding 10) that is true or false.
DF::FILTERS_OP fixed(bool truth, int join)
{
    // Equality on the Integer field, which holds 10, gives a known truth value without relying on
    // how other kinds compare.
    return condition(Int, 1, truth ? QStringLiteral("10") : QStringLiteral("11"), false, join);
}

// Conditions written as "T 1F 3T": the first truth value with an optional
// leading join code, then join code and truth value for each further one.
QVector<DF::FILTERS_OP> parseConditions(const QString &text)
{
    QVector<DF::FILTERS_OP> ops;
    for (const QString &token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A one-character token gets join 0; otherwise everything before the final letter is the
        // join code. So "3F" gives join 3 and truth false, and a first token such as "6F" also
        // carries a join.
        const int join = token.size() > 1 ? token.left(token.size() - 1).toInt() : 0;
        ops.append(fixed(token.endsWith(QLatin1Char('T')), join));
    }
    return ops;
}

} // namespace

// QTest runs each private slot as a test, and a slot named X_data supplies the rows for slot X.
class tst_Filter : public QObject
{
    Q_OBJECT

private slots:
    void comparison_data();
    void comparison();
    void comparisonWithNaN();
    void comparisonGuards();
    void setFilterElementValueFoldsSearchFormOnly();
    void foldedSearchComparesFoldedForms_data();
    void foldedSearchComparesFoldedForms();
    void categoryMatchesItselfUnderIgnoreDiaeresis();

    void searchTextsMatchDisplayTexts_data();
    void searchTextsMatchDisplayTexts();
    void searchTextsFollowChangedItems_data();
    void searchTextsFollowChangedItems();
    void searchTextsFollowFieldSettings();

    void joins_data();
    void joins();
    void groupAmongPlainConditions();
    void emptyOrMissingFilterPasses();

    void tagFilter_data();
    void tagFilter();
    void tagFilterNeedsSwitchAndFlag();
    void activeFilterSelector();
};

// Each row is one condition checked against the addSampleItem record. Going by the row names,
// operators 1 to 10 are =, !=, contains, not contains, >, >=, <, <=, starts with and ends with.
void tst_Filter::comparison_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("expected");

    // Numbers compare as numbers under the six ordering operators.
    QTest::newRow("integer > 9 is numeric") << int(Int) << 5 << "9" << false << true;
    QTest::newRow("integer = 10") << int(Int) << 1 << "10" << false << true;
    QTest::newRow("integer != 10") << int(Int) << 2 << "10" << false << false;
    QTest::newRow("integer >= 11") << int(Int) << 6 << "11" << false << false;
    QTest::newRow("integer < 10") << int(Int) << 7 << "10" << false << false;
    QTest::newRow("integer <= 10") << int(Int) << 8 << "10" << false << true;
    // Contains compares text, so the integer 10 is read as "10" and "0" is found.
    QTest::newRow("integer contains is textual") << int(Int) << 3 << "0" << false << true;
    QTest::newRow("number = 12.5") << int(Num) << 1 << "12.5" << false << true;
    // A comma decimal reads as 0, so 12.5 = 0 is false, while the next row's 12.5 > 0 is true.
    QTest::newRow("number = 12,5 reads the condition as 0")
        << int(Num) << 1 << "12,5" << false << false;
    QTest::newRow("number > 1,5 compares with 0") << int(Num) << 5 << "1,5" << false << true;
    QTest::newRow("rating > 2") << int(Rating) << 5 << "2" << false << true;
    QTest::newRow("formula = 3") << int(Formula) << 1 << "3" << false << true;
    QTest::newRow("date = in the database's pattern")
        << int(Date) << 1 << "07/03/2015" << false << true;
    QTest::newRow("date < next day") << int(Date) << 7 << "08/03/2015" << false << true;
    // 2099-01-01 does not fit dd/MM/yyyy, so it reads as 0 and the 2015 date compares greater.
    QTest::newRow("date in another pattern compares as 0")
        << int(Date) << 5 << "2099-01-01" << false << true;
    QTest::newRow("time = 10:30 misses the seconds") << int(Time) << 1 << "10:30" << false << false;
    QTest::newRow("time >= 10:30") << int(Time) << 6 << "10:30" << false << true;

    // Texts.
    QTest::newRow("contains, any case") << int(Str) << 3 << "world" << false << true;
    QTest::newRow("contains, exact case") << int(Str) << 3 << "world" << true << false;
    QTest::newRow("not contains") << int(Str) << 4 << "xyz" << false << true;
    QTest::newRow("starts with") << int(Str) << 9 << "hello" << false << true;
    QTest::newRow("ends with, exact case") << int(Str) << 10 << "World" << true << true;
    QTest::newRow("equal, any case") << int(Str) << 1 << "hello world" << false << true;
    QTest::newRow("equal, exact case") << int(Str) << 1 << "hello world" << true << false;
    QTest::newRow("not equal") << int(Str) << 2 << "Hello" << false << true;
    // "H" sorts before "a" by code unit, but "h" after it.
    QTest::newRow("> a, exact case") << int(Str) << 5 << "a" << true << false;
    QTest::newRow("> a, any case") << int(Str) << 5 << "a" << false << true;
    QTest::newRow(">= itself") << int(Str) << 6 << "Hello World" << true << true;
    QTest::newRow("< Z") << int(Str) << 7 << "Z" << true << true;
    // "Hello World" begins with "Hello" and is longer, so it sorts after it and <= fails.
    QTest::newRow("<= Hello") << int(Str) << 8 << "Hello" << true << false;
    QTest::newRow("category equal") << int(Cat) << 1 << "Köln" << true << true;
    // The category comparison here ignores case, so "box" matches "Box".
    QTest::newRow("fixed category equal") << int(FixedCat) << 1 << "box" << false << true;
    // Tags compare through their display text "Red; ".
    QTest::newRow("tags equal fails") << int(Tags) << 1 << "Red" << false << false;
    QTest::newRow("tags contains") << int(Tags) << 3 << "Red" << false << true;
    QTest::newRow("tags starts with") << int(Tags) << 9 << "Red" << false << true;
    QTest::newRow("authors contains") << int(Authors) << 3 << "Lind" << false << true;

    // Codes 0 and 11 are outside the compared operators, and with them the condition passes
    // whatever the value.
    QTest::newRow("operator 0 passes") << int(Str) << 0 << "nothing" << false << true;
    QTest::newRow("operator 11 passes") << int(Int) << 11 << "99" << false << true;
}

void tst_Filter::comparison()
{
    QFETCH(int, field);
    QFETCH(int, op);
    QFETCH(QString, value);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, expected);

    // Each row gets a fresh fixture, so settings cannot carry over from one row to the next.
    FilterDb f;
    DF::slinedata *item = f.addSampleItem();
    const DF::FILTERS_OP c = condition(field, op, value, caseSensitive);
    QCOMPARE(f.db.checkFElement(&c, item), expected);
}

// With a NaN formula result, equality and all four orderings fail while != passes, just like IEEE
// comparisons on NaN.
void tst_Filter::comparisonWithNaN()
{
    FilterDb f;
    DF::slinedata *item = f.addSampleItem();
    DF::SDTFormula formula = item->getSdtFormula(Formula, f.id(Formula));
    formula.numberResult = std::numeric_limits<double>::quiet_NaN();
    item->setSdtFormula(Formula, formula, f.id(Formula));

    for (int op : { 1, 5, 6, 7, 8 }) {
        const DF::FILTERS_OP c = condition(Formula, op, QStringLiteral("3"));
        QVERIFY2(!f.db.checkFElement(&c, item), qPrintable(QString::number(op)));
    }
    const DF::FILTERS_OP notEqual = condition(Formula, 2, QStringLiteral("3"));
    QVERIFY(f.db.checkFElement(&notEqual, item));
}

// The guards return false for a null condition, a null item, a negative field or an index equal to
// fieldsSize. This holds even with operator 0, which otherwise always passes.
void tst_Filter::comparisonGuards()
{
    FilterDb f;
    DF::slinedata *item = f.addSampleItem();
    const DF::FILTERS_OP anyOperator = condition(Int, 0, QString());
    QVERIFY(f.db.checkFElement(&anyOperator, item));
    QVERIFY(!f.db.checkFElement(nullptr, item));
    QVERIFY(!f.db.checkFElement(&anyOperator, nullptr));
    const DF::FILTERS_OP negative = condition(-1, 0, QString());
    QVERIFY(!f.db.checkFElement(&negative, item));
    // fieldsSize() is one past the last valid index.
    const DF::FILTERS_OP pastEnd = condition(item->fieldsSize(), 0, QString());
    QVERIFY(!f.db.checkFElement(&pastEnd, item));
}

// Only searchValue is written, holding the folded form of the argument: Köln becomes Koln. value
// keeps its old text even when it differs from the argument.
void tst_Filter::setFilterElementValueFoldsSearchFormOnly()
{
    DF::FILTERS_OP c;
    c.value = QStringLiteral("Crème Brûlée");
    setFilterElementValue(c, QStringLiteral("Köln"));
    QCOMPARE(c.searchValue, QStringLiteral("Koln"));
    QCOMPARE(c.value, QStringLiteral("Crème Brûlée"));
}

// The item's string becomes "Anna Müller". The rows show folding needs both Ignore diaeresis and a
// non-empty searchedString; then Müller and Muller both match. Without searchedString, the raw
// Muller misses the raw Müller.
void tst_Filter::foldedSearchComparesFoldedForms_data()
{
    QTest::addColumn<bool>("ignoreDiaeresis");
    QTest::addColumn<QString>("searched");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("expected");

    QTest::newRow("folded condition meets folded item") << true << "x"
                                                        << "Müller" << true;
    QTest::newRow("plain condition meets folded item") << true << "x"
                                                       << "Muller" << true;
    QTest::newRow("no search text: condition value used") << true << ""
                                                          << "Muller" << false;
    QTest::newRow("diacritics count without the option") << false << "x"
                                                         << "Muller" << false;
    QTest::newRow("exact text without the option") << false << "x"
                                                   << "Müller" << true;
}

void tst_Filter::foldedSearchComparesFoldedForms()
{
    QFETCH(bool, ignoreDiaeresis);
    QFETCH(QString, searched);
    QFETCH(QString, value);
    QFETCH(bool, expected);

    FilterDb f;
    DF::slinedata *item = f.addSampleItem();
    f.setText(item, Str, QStringLiteral("Anna Müller"));
    if (ignoreDiaeresis)
        f.db.doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
    f.db.doc.props.insert(QStringLiteral("searchedString"), searched);

    const DF::FILTERS_OP c = condition(Str, 3, value);
    QCOMPARE(f.db.checkFElement(&c, item), expected);
}

// With folding on, a case-sensitive Köln condition must match the Köln category under =, contains
// and starts with. The plain Koln must match as well.
void tst_Filter::categoryMatchesItselfUnderIgnoreDiaeresis()
{
    // The condition side was folded but a Category's display text was not,
    // so "Köln" could not find itself while searches ignored diacritics.
    FilterDb f;
    DF::slinedata *item = f.addSampleItem();
    f.db.doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
    f.db.doc.props.insert(QStringLiteral("searchedString"), QStringLiteral("Köln"));
    for (int op : { 1, 3, 9 }) {
        const DF::FILTERS_OP c = condition(Cat, op, QStringLiteral("Köln"), true);
        QVERIFY2(f.db.checkFElement(&c, item), qPrintable(QString::number(op)));
    }
    const DF::FILTERS_OP plain = condition(Cat, 1, QStringLiteral("Koln"), true);
    QVERIFY(f.db.checkFElement(&plain, item));
}

// ---- Search texts of numbers, dates, times, locations, formulas, people ----
//
// A filter check compares these fields as their display text, kept per item
// from the first check on. checkFElement makes the text at every call; the
// two must always agree.

namespace {

// NaN and infinity check that unusual numbers print and compare the same way along both paths.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Packs three parts as high<<16 | middle<<8 | low. For example, packed(23, 59, 59) = 1507328 +
// 15104 + 59 = 1522491. middle and low must stay below 256 or they spill into the next part, and
// every caller here keeps them below that.
int packed(int high, int middle, int low)
{
    return (high << 16) | (middle << 8) | low;
}

// Sets both the number and the text result on a copy, then writes the copy back into the item.
void setFormula(FilterDb &f, DF::slinedata *item, double number, const QString &text)
{
    DF::SDTFormula formula = item->getSdtFormula(Formula, f.id(Formula));
    formula.numberResult = number;
    formula.textResult = text;
    item->setSdtFormula(Formula, formula, f.id(Formula));
}

// Gives item value number k of the field's sample values (wrapping round).
void setSample(FilterDb &f, DF::slinedata *item, Field field, int k)
{
    const QString id = f.id(field);
    switch (field) {
    case Num: {
        const double values[] = { 0, -0.0, 12.5, 1e21, 1234567, nan, -inf, -3.25, 0.1 };
        item->setDoubleValue(Num, values[k % 9], id);
        break;
    }
    case Int: {
        const int values[] = { 0, 10, -7, 2147483647, 105 };
        item->setIntValue(Int, values[k % 5], DF::TypeInteger, id);
        break;
    }
    case Date: {
        const int values[] = { packed(2015, 3, 7), 0, packed(2000, 1, 1), packed(1999, 12, 0),
                               packed(10, 10, 10) };
        item->setDateIntValue(Date, values[k % 5], id);
        break;
    }
    case Time: {
        const int values[] = { packed(10, 30, 15), 0, packed(25, 0, 0), packed(23, 59, 59) };
        item->setTimeIntValue(Time, values[k % 4], id);
        break;
    }
    case Rating:
        // As k runs from 0 to 6, ratings run from -1 to 5, so -1 and 0 are covered too.
        item->setRatingIntValue(Rating, (k % 7) - 1, id);
        break;
    case Formula: {
        const QPair<double, QString> values[] = {
            { 3, QString() },
            { nan, QString() },
            { 1, QStringLiteral("Köln") },
            { 1e-7, QStringLiteral("") },
            { 2.5, QStringLiteral("10:30") },
        };
        setFormula(f, item, values[k % 5].first, values[k % 5].second);
        break;
    }
    case Location: {
        const QPair<double, double> values[]
            = { { 0, 0 }, { 51.5074, -0.1278 }, { -33.9, 151.2 }, { nan, 1e-9 } };
        item->setSdtLocation(Location, values[k % 4].first, values[k % 4].second, id);
        break;
    }
    case Authors: {
        // The lists are empty, one name, two names with a diacritic and a double space, and a
        // single word.
        const QList<QString> values[]
            = { {},
                { QStringLiteral("Eva Lind") },
                { QStringLiteral("Jörg Müller"), QStringLiteral("Ann  Lee Marsh") },
                { QStringLiteral("Plato") } };
        item->setListStringValue(Authors, values[k % 4], id);
        break;
    }
    // Other fields are left as addItem made them.
    default:
        break;
    }
}

// Built on the first call and then shared. It covers null and empty strings, numbers in several
// forms, a broken exponent, NaN and infinity spelled as text, a date, times, name parts in
// different orders, a separator, a location and a character that needs a UTF-16 surrogate pair.
const QStringList &sampleConditions()
{
    static const QStringList conditions = {
        QString(),
        QStringLiteral(""),
        QStringLiteral("0"),
        QStringLiteral("1"),
        QStringLiteral("3"),
        QStringLiteral("12.5"),
        QStringLiteral("-0"),
        QStringLiteral("e+"),
        QStringLiteral("nan"),
        QStringLiteral("INF"),
        QStringLiteral("07/03/2015"),
        QStringLiteral("/"),
        QStringLiteral("10:30"),
        QStringLiteral("00:00"),
        QStringLiteral("\u2605\u2605"),
        QStringLiteral("lind"),
        QStringLiteral("Müller"),
        QStringLiteral("koln"),
        QStringLiteral("; "),
        QStringLiteral("51.5074; -0.1278"),
        QStringLiteral("Marsh Ann"),
        QStringLiteral("\U0001F600"),
    };
    return conditions;
}

// Every operator, case flag and sample condition on the field, over every
// item: the filter check against a fresh comparison.
void compareWithFreshTexts(FilterDb &f, Field field)
{
    DF::sFilter filter;
    for (const QString &value : sampleConditions()) {
        for (int op = 0; op <= 11; ++op) {
            for (const bool caseSensitive : { false, true }) {
                filter.ops = { condition(field, op, value, caseSensitive) };
                for (DF::slinedata *item : f.db.doc.lines) {
                    const bool expected = f.db.checkFElement(&filter.ops.at(0), item);
                    if (f.db.checkFilter(item, &filter) != expected)
                        QFAIL(qPrintable(QStringLiteral("op %1 \"%2\" case %3 on \"%4\"")
                                             .arg(op)
                                             .arg(value)
                                             .arg(caseSensitive)
                                             .arg(f.db.fieldToText(item, field, false, false))));
                }
            }
        }
    }
}

// Lists the fields whose comparisons go through display texts; both search-text data functions
// share this list.
void addFieldColumn()
{
    QTest::addColumn<int>("field");
    QTest::newRow("number") << int(Num);
    QTest::newRow("integer") << int(Int);
    QTest::newRow("date") << int(Date);
    QTest::newRow("time") << int(Time);
    QTest::newRow("rating") << int(Rating);
    QTest::newRow("formula") << int(Formula);
    QTest::newRow("location") << int(Location);
    QTest::newRow("authors") << int(Authors);
}

} // namespace

void tst_Filter::searchTextsMatchDisplayTexts_data()
{
    addFieldColumn();
}

// Nine items use every entry of the largest sample table, the nine numbers. A tenth item loses its
// value, and item 1 takes item 2's id before reindex, so both items sharing an id must still agree
// with the fresh check.
void tst_Filter::searchTextsMatchDisplayTexts()
{
    QFETCH(int, field);

    FilterDb f;
    for (int k = 0; k < 9; ++k)
        setSample(f, f.addItem(), Field(field), k);
    // A slot without a value, and a record id shared by two items.
    DF::slinedata *emptied = f.addItem();
    // The old value is freed first, then the slot is set to nullptr, leaving an item with no value
    // for the field.
    DF::freeField(emptied->getField(field));
    emptied->setField(field, nullptr, f.id(Field(field)));
    f.db.doc.lines.at(1)->id = f.db.doc.lines.at(2)->id;
    f.db.doc.lines.reindex();

    // The fresh comparison reports the empty slot at every call.
    QLoggingCategory::setFilterRules(QStringLiteral("kn.database.warning=false"));
    compareWithFreshTexts(f, Field(field));
    // Under a search that ignores diacritics both sides are folded.
    f.db.doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
    f.db.doc.props.insert(QStringLiteral("searchedString"), QStringLiteral("x"));
    compareWithFreshTexts(f, Field(field));
    QLoggingCategory::setFilterRules(QString());
}

void tst_Filter::searchTextsFollowChangedItems_data()
{
    addFieldColumn();
}

// Four items move to later sample values in five rounds, with a full comparison after each round.
// The texts checkFilter uses must therefore follow every setter call.
void tst_Filter::searchTextsFollowChangedItems()
{
    QFETCH(int, field);

    FilterDb f;
    for (int k = 0; k < 4; ++k)
        setSample(f, f.addItem(), Field(field), k);
    compareWithFreshTexts(f, Field(field));

    // Each item takes the next sample value, through the setters.
    for (int round = 1; round < 6; ++round) {
        for (int k = 0; k < 4; ++k)
            setSample(f, f.db.doc.lines.at(k), Field(field), k + round);
        compareWithFreshTexts(f, Field(field));
    }

    // An item changed many times over: each new text is found, and the
    // texts of the other items stay right while old ones are dropped.
    DF::slinedata *item = f.db.doc.lines.at(0);
    DF::sFilter filter;
    for (int k = 0; k < 3000; ++k) {
        item->setDoubleValue(Num, 1000000 + k, f.id(Num));
        item->setIntValue(Int, 1000000 + k, DF::TypeInteger, f.id(Int));
        // Years 1000 to 3999, months 1 to 12 and days 1 to 28 keep every packed date valid.
        item->setDateIntValue(Date, packed(1000 + k, 1 + k % 12, 1 + k % 28), f.id(Date));
        item->setTimeIntValue(Time, packed(k % 24, k % 60, 0), f.id(Time));
        item->setRatingIntValue(Rating, 1 + k % 5, f.id(Rating));
        setFormula(f, item, 1000000 + k, QString());
        item->setSdtLocation(Location, k, -k, f.id(Location));
        item->setListStringValue(Authors, { QStringLiteral("Name %1").arg(k) }, f.id(Authors));
        const QString shown = f.db.fieldToText(item, field, false, false);
        filter.ops = { condition(field, 1, shown, true) };
        if (!shown.isEmpty() && field != Num && field != Int && field != Date && field != Time
            && field != Rating && field != Formula)
            QVERIFY2(f.db.checkFilter(item, &filter), qPrintable(shown));
        filter.ops = { condition(field, 3, shown, true) };
        if (!shown.isEmpty())
            QVERIFY2(f.db.checkFilter(item, &filter), qPrintable(shown));
    }
    // A final full pass checks that the other three items still agree after all of item 0's
    // changes.
    compareWithFreshTexts(f, Field(field));
}

void tst_Filter::searchTextsFollowFieldSettings()
{
    // The date pattern, the order of names and the field definitions are
    // part of the texts: a change shows at the next check.
    FilterDb f;
    DF::slinedata *item = f.addSampleItem();
    item->setListStringValue(Authors, { QStringLiteral("Eva Maria Lind") }, f.id(Authors));
    DF::sFilter filter;
    // Uses contains (3) with case sensitivity, run through checkFilter so that the texts it uses
    // are the ones being tested.
    auto passes = [&](Field field, const QString &value) {
        filter.ops = { condition(field, 3, value, true) };
        return f.db.checkFilter(item, &filter);
    };
    QVERIFY(passes(Date, QStringLiteral("07/03/2015")));
    // Under the new pattern the same date shows as 2015-03-07, so the old text no longer matches.
    f.db.doc.dateFormat = QStringLiteral("yyyy-MM-dd");
    QVERIFY(!passes(Date, QStringLiteral("07/03/2015")));
    QVERIFY(passes(Date, QStringLiteral("2015-03-07")));

    QVERIFY(passes(Authors, QStringLiteral("Eva Maria Lind")));
    // The name order may now differ, so the check only requires the filter to agree with whatever
    // fieldToText now shows.
    f.db.doc.props.insert(QStringLiteral("rew_author_name"), QStringLiteral("true"));
    QCOMPARE(
        passes(Authors, QStringLiteral("Eva Maria Lind")),
        f.db.fieldToText(item, Authors, false, false).contains(QStringLiteral("Eva Maria Lind")));
    QVERIFY(passes(Authors, f.db.fieldToText(item, Authors, false, false)));

    // Field 1 becomes a Number field with its own value.
    QVERIFY(passes(Int, QStringLiteral("10")));
    // The header type changes, and the old value is freed and replaced directly with a new number
    // field holding 7.25, bypassing the setters.
    f.db.doc.docHeader[Int].type = DF::TypeNumber;
    DF::freeField(item->getField(Int));
    auto *number = DF::newField(DF::TypeNumber, f.id(Int));
    static_cast<DF::SDTNumber *>(number)->number = 7.25;
    item->setField(Int, number, f.id(Int));
    QVERIFY(!passes(Int, QStringLiteral("10")));
    QVERIFY(passes(Int, QStringLiteral("7.25")));

    // A cleared database keeps no texts of the old items.
    f.db.clearDoc();
    QVERIFY(f.db.doc.lines.isEmpty());
}

// Going by the row names, joins are 1 or, 2 or not, 3 and, 4 and not, and 5 unknown and skipped.
// On the first condition, 6 inverts the whole result and other codes have no effect. At the top
// level "and" binds tighter than "or", while a group goes left to right: T or (F and F) is true,
// but (T or F) and F is false.
void tst_Filter::joins_data()
{
    QTest::addColumn<QString>("conditions");
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<bool>("expected");

    // A OR B AND C is A OR (B AND C) at the top level, (A OR B) AND C in a group.
    QTest::newRow("top: T or F and F") << "T 1F 3F" << false << true;
    QTest::newRow("group: T or F and F") << "T 1F 3F" << true << false;
    QTest::newRow("top: F or T and T") << "F 1T 3T" << false << true;
    QTest::newRow("top: F or T and F") << "F 1T 3F" << false << false;
    QTest::newRow("top: T and F or T") << "T 3F 1T" << false << true;
    QTest::newRow("group: T and F or T") << "T 3F 1T" << true << true;
    QTest::newRow("top: T and F or F") << "T 3F 1F" << false << false;
    QTest::newRow("and not") << "T 4F" << false << true;
    QTest::newRow("and not, true member") << "T 4T" << false << false;
    QTest::newRow("or not") << "F 2F" << false << true;
    QTest::newRow("group: or not") << "F 2F" << true << true;
    QTest::newRow("unknown join is skipped") << "F 5T" << false << false;
    QTest::newRow("group: unknown join is skipped") << "F 5T 1F" << true << false;
    QTest::newRow("first join is not a join") << "4T" << false << true;
    QTest::newRow("join 6 inverts") << "6T" << false << false;
    QTest::newRow("join 6 inverts the whole filter") << "6F 1T" << false << false;
    // F or (F and T) is F, and join 6 inverts that to T.
    QTest::newRow("join 6 on a rejecting filter") << "6F 1F 3T" << false << true;
}

// Grouped rows wrap the conditions in one group condition whose own field, operator and value are
// not compared; only its subOps decide.
void tst_Filter::joins()
{
    QFETCH(QString, conditions);
    QFETCH(bool, grouped);
    QFETCH(bool, expected);

    FilterDb f;
    DF::slinedata *item = f.addSampleItem();
    DF::sFilter filter;
    const QVector<DF::FILTERS_OP> ops = parseConditions(conditions);
    if (grouped) {
        DF::FILTERS_OP group = condition(Str, 1, QStringLiteral("never compared"));
        group.subOps = ops;
        filter.ops = { group };
    } else {
        filter.ops = ops;
    }
    QCOMPARE(f.db.checkFilter(item, &filter), expected);

    // Each condition keeps its own result.
    const QVector<DF::FILTERS_OP> &checked = grouped ? filter.ops.at(0).subOps : filter.ops;
    for (int k = 0; k < checked.size(); ++k)
        QCOMPARE(checked.at(k).result, conditions.split(QLatin1Char(' ')).at(k).endsWith('T'));
}

// A group with join 3 sits between plain conditions. Its result records the group's own outcome
// and turns false once its second member does.
void tst_Filter::groupAmongPlainConditions()
{
    FilterDb f;
    DF::slinedata *item = f.addSampleItem();
    DF::FILTERS_OP group = condition(Str, 1, QStringLiteral("never compared"), false, 3);
    group.subOps = { fixed(false, 0), fixed(true, 1) }; // (F or T)
    DF::sFilter filter;
    filter.ops = { fixed(true, 0), group, fixed(false, 4) }; // T and (F or T) and not F
    QVERIFY(f.db.checkFilter(item, &filter));
    QVERIFY(filter.ops.at(1).result);

    filter.ops[1].subOps[1] = fixed(false, 1); // T and (F or F) and not F
    QVERIFY(!f.db.checkFilter(item, &filter));
    QVERIFY(!filter.ops.at(1).result);
}

// An empty filter and a missing filter both pass. A null item passes even a rejecting filter.
void tst_Filter::emptyOrMissingFilterPasses()
{
    FilterDb f;
    DF::slinedata *item = f.addSampleItem();
    DF::sFilter empty;
    QVERIFY(f.db.checkFilter(item, &empty));
    QVERIFY(f.db.checkFilter(item, nullptr));
    DF::sFilter rejecting;
    rejecting.ops = { fixed(false, 0) };
    QVERIFY(f.db.checkFilter(nullptr, &rejecting));
    QVERIFY(!f.db.checkFilter(item, &rejecting));
}

// passing has one digit per item in insertion order, 1 when checkFilter(item) lets that item
// through.
void tst_Filter::tagFilter_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("passing"); // one digit per item

    // Items: category "", "Box", "Köln"; tags {Red}, {Blue, Green}, {}.
    QTest::newRow("category: Uncategorized keeps empty ones")
        << int(Cat) << QStringList { "Uncategorized" } << "100";
    QTest::newRow("category: a value") << int(Cat) << QStringList { "Box" } << "010";
    QTest::newRow("category: case matters") << int(Cat) << QStringList { "box" } << "000";
    QTest::newRow("category: two values")
        << int(Cat) << QStringList { "Köln", "Uncategorized" } << "101";
    QTest::newRow("fixed category") << int(FixedCat) << QStringList { "Box" } << "010";
    QTest::newRow("tags: one tag") << int(Tags) << QStringList { "Blue" } << "010";
    QTest::newRow("tags: Uncategorized keeps untagged ones")
        << int(Tags) << QStringList { "Uncategorized" } << "001";
    QTest::newRow("tags: any selected tag") << int(Tags) << QStringList { "Red", "Green" } << "110";
    // A selected name that is not in the header's tag list matches no item.
    QTest::newRow("tags: tag no longer in the list")
        << int(Tags) << QStringList { "Gone" } << "000";
    // With the tag filter on and nothing selected, every item is rejected.
    QTest::newRow("nothing selected") << int(Tags) << QStringList() << "000";
}

void tst_Filter::tagFilter()
{
    QFETCH(int, field);
    QFETCH(QStringList, selected);
    QFETCH(QString, passing);

    FilterDb f;
    const QStringList categories = { QString(), QStringLiteral("Box"), QStringLiteral("Köln") };
    const QVector<QList<int>> tags = { { 0 }, { 1, 2 }, {} };
    // Each item gets the same text in Cat and in FixedCat, plus its tag indexes.
    for (int j = 0; j < 3; ++j) {
        DF::slinedata *item = f.addItem();
        f.setText(item, Cat, categories.at(j));
        f.setText(item, FixedCat, categories.at(j));
        item->setListIntValue(Tags, tags.at(j), f.id(Tags));
    }
    // The tag filter needs both the document switch and the field's own tagsOn flag.
    f.db.doc.tagsFilterOn = true;
    f.db.doc.docHeader[field].tagsOn = true;
    f.db.doc.docHeader[field].tagsSelected = selected;

    QString actual;
    for (DF::slinedata *item : f.db.doc.lines)
        actual += f.db.checkFilter(item) ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(actual, passing);
}

// The sample category is Köln, so selecting Box rejects the item only while both the switch and
// the flag are on.
void tst_Filter::tagFilterNeedsSwitchAndFlag()
{
    FilterDb f;
    DF::slinedata *item = f.addSampleItem();
    f.db.doc.docHeader[Cat].tagsSelected = QStringList { QStringLiteral("Box") };
    f.db.doc.docHeader[Cat].tagsOn = true;
    QVERIFY(f.db.checkFilter(item)); // switch off
    f.db.doc.tagsFilterOn = true;
    QVERIFY(!f.db.checkFilter(item));
    f.db.doc.docHeader[Cat].tagsOn = false;
    QVERIFY(f.db.checkFilter(item));
    // The flag on a field of another kind has no effect.
    f.db.doc.docHeader[Str].tagsOn = true;
    QVERIFY(f.db.checkFilter(item));
}

// quickFilter rejects, and the document holds a passing filter followed by a rejecting one. The
// cases give the outcome for each activeFilter value from -1 to 4.
void tst_Filter::activeFilterSelector()
{
    FilterDb f;
    DF::slinedata *item = f.addSampleItem();
    DF::sFilter passing;
    passing.ops = { fixed(true, 0) };
    DF::sFilter rejecting;
    rejecting.ops = { fixed(false, 0) };
    f.db.quickFilter = rejecting;
    f.db.doc.filters = { passing, rejecting };

    const QVector<QPair<int, bool>> cases
        = { { -1, true }, { 0, true }, { 1, false }, { 2, true }, { 3, false }, { 4, true } };
    for (const auto &c : cases) {
        f.db.activeFilter = c.first;
        QVERIFY2(f.db.checkFilter(item) == c.second, qPrintable(QString::number(c.first)));
    }

    // Past the last filter only the tag filter remains.
    f.db.activeFilter = 4;
    f.db.doc.tagsFilterOn = true;
    f.db.doc.docHeader[Cat].tagsOn = true;
    f.db.doc.docHeader[Cat].tagsSelected = QStringList { QStringLiteral("Box") };
    QVERIFY(!f.db.checkFilter(item));
}

// Runs the tests under a QCoreApplication, without GUI classes.
QTEST_GUILESS_MAIN(tst_Filter)
#include "tst_filter.moc"
