/*
 * Checks the fast search on a small eight-field database. FastSearch turns a chosen set of fields
 * and an operator into the quick filter's conditions, stores that choice in the document's
 * properties and reads it back, and CDataFile::checkFilter then decides which items pass. SearchDb
 * builds the fields and items and lists the passing rows. Each test sets the choice with
 * storeChoice before calling applySearchText, because applySearchText builds from the condition it
 * is given. Several tests change the "Ignore diaeresis" property or edit conditions between
 * checks, and checkFilter must see those changes at every call. The largest test compares the
 * prepared row test against checkFElement for thousands of single conditions.
 */
#include "cdatafile.h"
#include "fastsearch.h"
#include "filterelementvalue.h"
#include "testsupport.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QtTest>

// The fast search's conditions and stored choice, and the row test that
// checks many items with prepared conditions: it must agree with comparing
// each condition on its own.

using DF = CDataFile;

namespace {

// String, Text, Category, Fixed Category, Tags, Authors, Number, Date.
class SearchDb
{
public:
    // Builds the eight fields in the order of the comment above, so a field's index is its
    // position: title 0, notes 1, country 2, state 3, tags 4, authors 5, price 6, date 7.
    SearchDb()
        : db(nullptr, nullptr, false)
    {
        const QVector<QPair<int, QString>> fields = {
            { DF::TypeString, QStringLiteral("title") },
            { DF::TypeText, QStringLiteral("notes") },
            { DF::TypeCategory, QStringLiteral("country") },
            { DF::TypeFixedCategory, QStringLiteral("state") },
            { DF::TypeTags, QStringLiteral("tags") },
            { DF::TypeAuthors, QStringLiteral("authors") },
            { DF::TypeNumber, QStringLiteral("price") },
            { DF::TypeDate, QStringLiteral("date") },
        };
        for (const auto &field : fields) {
            DF::sdtype def;
            def.type = field.first;
            def.id = field.second;
            def.title = field.second.toUpper();
            // Each field's title is its id in upper case, so "tags" is shown as "TAGS".
            db.doc.docHeader.append(def);
        }
        // Only the tags field gets a value list, and items store tags as indices into it: index 0
        // is "Lot #5" and index 2 is "ship".
        db.doc.docHeader[4].values
            = { QStringLiteral("Lot #5"), QStringLiteral("Öl"), QStringLiteral("ship") };
        db.doc.dateFormat = QStringLiteral("dd/MM/yyyy");
    }

    // Prepares a new item with construcDataLine, appends it, then fills the first three text
    // fields. Arguments left at their default still write an empty value.
    DF::slinedata *add(const QString &title, const QString &notes = QString(),
                       const QString &country = QString())
    {
        auto *record = new DF::slinedata;
        db.construcDataLine(record);
        // If the list refuses the record, the run ends at once, because no later check could be
        // trusted.
        if (!db.doc.lines.append(record))
            qFatal("the fixture's item list refused a record");
        setText(record, 0, title);
        setText(record, 1, notes);
        setText(record, 2, country);
        return record;
    }

    // Writes the same text twice, once as the string value and once as the text value without
    // marking the item modified, using the field's type and id from the header.
    void setText(DF::slinedata *record, int field, const QString &text)
    {
        const DF::sdtype &def = db.doc.docHeader.at(field);
        const auto t = DF::EntryTypes(def.type);
        record->setStringValue(field, text, t, def.id);
        record->setTextValueNoModified(field, text, t, def.id);
    }

    // Returns the indices of the items that checkFilter lets through, in item order. With
    // filtering off, this is every index.
    QVector<int> passing()
    {
        QVector<int> rows;
        for (int i = 0; i < db.doc.lines.size(); ++i) {
            if (db.checkFilter(db.doc.lines.at(i)))
                rows << i;
        }
        return rows;
    }

    DF db;
};

} // namespace

class tst_FastSearch : public QObject
{
    Q_OBJECT

private slots:
    void applySearchTextBuildsOneConditionPerField();
    void emptyTextTurnsFilteringOffAndKeepsConditions();
    void unknownFieldNeverMatches();
    void ignoreDiaeresisFindsAccentedText_data();
    void ignoreDiaeresisFindsAccentedText();
    void choiceRoundTrip_data();
    void choiceRoundTrip();
    void conditionFoldedFormIsKeptWhateverTheSettings();
    void preparedRowTestAgreesWithEachCondition();
    void changedConditionIsSeenBetweenItems();
    void changedPropertiesAreSeenBetweenItems();
};

void tst_FastSearch::applySearchTextBuildsOneConditionPerField()
{
    SearchDb f;
    DF::FILTERS_OP condition = FastSearch::initialCondition();
    // Ticking notes and tags with operator 3 makes the condition name two fields. Applying the
    // text then gives one quick-filter condition per field in header order (field 1, then field
    // 4), each case-insensitive and with no field id list.
    FastSearch::storeChoice(
        f.db, condition,
        FastSearch::choiceFromTicked(f.db, { QStringLiteral("notes"), QStringLiteral("tags") }, 3));
    FastSearch::applySearchText(f.db, condition, QStringLiteral("Lot"));

    QCOMPARE(f.db.activeFilter, 1);
    QCOMPARE(f.db.doc.props.value(QStringLiteral("searchedString")), QStringLiteral("Lot"));
    QCOMPARE(f.db.quickFilter.ops.size(), 2);
    QCOMPARE(f.db.quickFilter.ops.at(0).fieldIndex, 1);
    QCOMPARE(f.db.quickFilter.ops.at(1).fieldIndex, 4);
    for (const DF::FILTERS_OP &op : f.db.quickFilter.ops) {
        QCOMPARE(op.join, 1);
        QCOMPARE(op.op, 3);
        QCOMPARE(op.value, QStringLiteral("Lot"));
        QVERIFY(!op.caseSensitive);
        QVERIFY(op.texts.isEmpty());
    }
}

void tst_FastSearch::emptyTextTurnsFilteringOffAndKeepsConditions()
{
    SearchDb f;
    f.add(QStringLiteral("Penny Black"));
    f.add(QStringLiteral("Blue Mauritius"));
    DF::FILTERS_OP condition = FastSearch::initialCondition();
    // "penny" finds "Penny Black" but not the other item, so case is ignored by default.
    FastSearch::applySearchText(f.db, condition, QStringLiteral("penny"));
    QCOMPARE(f.passing(), QVector<int>({ 0 }));

    // A named filter was active before: clearing the search removes it too.
    f.db.doc.filters.append(DF::sFilter());
    // An empty search text sets the active filter to 0 but leaves the one quick condition in
    // place, so every item passes again.
    FastSearch::applySearchText(f.db, condition, QString());
    QCOMPARE(f.db.activeFilter, 0);
    QCOMPARE(f.db.quickFilter.ops.size(), 1);
    QCOMPARE(f.passing(), QVector<int>({ 0, 1 }));
}

void tst_FastSearch::unknownFieldNeverMatches()
{
    SearchDb f;
    f.add(QStringLiteral("Penny Black"));
    DF::FILTERS_OP condition = FastSearch::initialCondition();
    condition.texts = QStringList { QStringLiteral("gone"), QStringLiteral("other") };
    // Neither of the two field ids exists in the header. The built condition gets field index -1,
    // and no item passes it.
    FastSearch::applySearchText(f.db, condition, QStringLiteral("Penny"));
    QCOMPARE(f.db.quickFilter.ops.at(0).fieldIndex, -1);
    QVERIFY(f.passing().isEmpty());
}

void tst_FastSearch::ignoreDiaeresisFindsAccentedText_data()
{
    QTest::addColumn<bool>("ignore");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<int>>("rows");
    // Items: "Jönköping" (title), "Zürich" (notes), "Österreich" (category).
    QTest::newRow("plain letters, ignoring")
        << true << QStringLiteral("jonk") << QVector<int> { 0 };
    // With folding off, "jonk" misses "Jönköping", while "JÖNK" still finds it because only case
    // is ignored.
    QTest::newRow("plain letters, not ignoring")
        << false << QStringLiteral("jonk") << QVector<int> {};
    QTest::newRow("accented, not ignoring")
        << false << QStringLiteral("JÖNK") << QVector<int> { 0 };
    QTest::newRow("text field, ignoring") << true << QStringLiteral("zur") << QVector<int> { 1 };
    QTest::newRow("category, ignoring") << true << QStringLiteral("oster") << QVector<int> { 2 };
    // Folding also applies to the search text: "ÖsTer" is reduced to plain letters and matches
    // "Österreich".
    QTest::newRow("accented search, ignoring")
        << true << QStringLiteral("ÖsTer") << QVector<int> { 2 };
}

void tst_FastSearch::ignoreDiaeresisFindsAccentedText()
{
    QFETCH(bool, ignore);
    QFETCH(QString, text);
    QFETCH(QVector<int>, rows);
    SearchDb f;
    f.add(QStringLiteral("Jönköping 1920"));
    f.add(QStringLiteral("Mail"), QStringLiteral("Sent from Zürich"));
    f.add(QStringLiteral("Post"), QString(), QStringLiteral("Österreich"));
    // An empty property value means folding is off; "1" means it is on.
    f.db.doc.props[QStringLiteral("Ignore diaeresis")] = ignore ? QStringLiteral("1") : QString();
    DF::FILTERS_OP condition = FastSearch::initialCondition();
    // Title, notes and country are all ticked, so each of the three items can only be reached
    // through its own field.
    FastSearch::storeChoice(
        f.db, condition,
        FastSearch::choiceFromTicked(
            f.db, { QStringLiteral("title"), QStringLiteral("notes"), QStringLiteral("country") },
            3));
    FastSearch::applySearchText(f.db, condition, text);
    QCOMPARE(f.passing(), rows);
}

void tst_FastSearch::choiceRoundTrip_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("fieldIndex");
    QTest::addColumn<QStringList>("fieldIds");
    // The stored form is "0" when no field is usable and the field's index as a number when one
    // field is ticked. Two or more ids are joined by "[,]", with field index 0 and the ids kept in
    // texts.
    QTest::newRow("none") << QStringList() << QStringLiteral("0") << 0 << QStringList();
    QTest::newRow("one") << QStringList { QStringLiteral("country") } << QStringLiteral("2") << 2
                         << QStringList();
    // A single unknown id falls back to the same result as ticking nothing.
    QTest::newRow("unknown one") << QStringList { QStringLiteral("gone") } << QStringLiteral("0")
                                 << 0 << QStringList();
    QTest::newRow("two") << QStringList { QStringLiteral("title"), QStringLiteral("country") }
                         << QStringLiteral("title[,]country") << 0
                         << QStringList { QStringLiteral("title"), QStringLiteral("country") };
}

void tst_FastSearch::choiceRoundTrip()
{
    QFETCH(QStringList, ticked);
    QFETCH(QString, stored);
    QFETCH(int, fieldIndex);
    QFETCH(QStringList, fieldIds);
    SearchDb f;
    DF::FILTERS_OP condition = FastSearch::initialCondition();
    // Operator 9 must reach the property, the condition and the read-back choice unchanged.
    FastSearch::storeChoice(f.db, condition, FastSearch::choiceFromTicked(f.db, ticked, 9));
    QCOMPARE(f.db.doc.props.value(QStringLiteral("fastSearchParam.fieldid")), stored);
    QCOMPARE(f.db.doc.props.value(QStringLiteral("fastSearchParam.op")), QStringLiteral("9"));
    QCOMPARE(condition.fieldIndex, fieldIndex);
    QCOMPARE(condition.texts, fieldIds);
    QCOMPARE(condition.op, 9);

    // readChoice parses only the properties that storeChoice wrote, and must give back the same
    // field index and ids.
    const FastSearch::Choice read = FastSearch::readChoice(f.db);
    QCOMPARE(read.fieldIndex, fieldIndex);
    QCOMPARE(read.fieldIds, fieldIds);
    QCOMPARE(read.op, 9);
}

void tst_FastSearch::conditionFoldedFormIsKeptWhateverTheSettings()
{
    // Made while diacritics count, used after "Ignore diaeresis" is set: the
    // condition must still find the accented item.
    SearchDb f;
    f.add(QStringLiteral("Café Central"));
    DF::FILTERS_OP condition = FastSearch::initialCondition();
    FastSearch::applySearchText(f.db, condition, QStringLiteral("Café"));
    // The condition keeps the folded search value "Cafe" even though folding was off when it was
    // made.
    QCOMPARE(f.db.quickFilter.ops.at(0).searchValue, QStringLiteral("Cafe"));
    QCOMPARE(f.passing(), QVector<int>({ 0 }));
    f.db.doc.props[QStringLiteral("Ignore diaeresis")] = QStringLiteral("1");
    // Turning folding on afterwards still passes the item without rebuilding the condition.
    QCOMPARE(f.passing(), QVector<int>({ 0 }));

    DF::FILTERS_OP named;
    named.join = 1;
    named.op = 1;
    named.fieldIndex = 2;
    named.value = QStringLiteral("Österreich");
    // Prepares the hand-built condition's search values from its text before it is used.
    setFilterElementValue(named, named.value);
    f.setText(f.db.doc.lines.at(0), 2, QStringLiteral("Osterreich"));
    DF::sFilter filter;
    filter.ops = { named };
    f.db.doc.filters = { filter };
    // The quick filter is 1 here, so active filter 2 selects the first of the document's named
    // filters.
    f.db.activeFilter = 2;
    // Equal on "Österreich" against "Osterreich" passes only while folding is on. Clearing the
    // property makes the same filter reject the item.
    QCOMPARE(f.passing(), QVector<int>({ 0 }));
    f.db.doc.props[QStringLiteral("Ignore diaeresis")].clear();
    QVERIFY(f.passing().isEmpty());
}

void tst_FastSearch::preparedRowTestAgreesWithEachCondition()
{
    // Random texts with accents, case, surrogates and tags against every
    // operator, both search modes and both case flags: the row test over all
    // items must give what each condition gives on its own.
    const QStringList pieces = {
        QStringLiteral("Jönköping"),
        QStringLiteral("JONK"),
        QStringLiteral("straße"),
        QStringLiteral("Ärger"),
        QStringLiteral("lot #5"),
        QStringLiteral("ship"),
        QStringLiteral("\U00010400x"),
        QStringLiteral("\U00010428X"),
        QStringLiteral("Œuvre"),
        QStringLiteral("ß"),
        QString(),
        QStringLiteral("12.5"),
        QStringLiteral("İstanbul"),
    };
    // The empty slot is reported once per check; that is expected here.
    QLoggingCategory::setFilterRules(QStringLiteral("kn.database.warning=false"));
    // The fixed seed gives the same random items on every run, so a failure can be repeated.
    QRandomGenerator random(22);
    SearchDb f;
    auto piece = [&]() { return pieces.at(random.bounded(pieces.size())); };
    for (int i = 0; i < 150; ++i) {
        // The title is two random pieces joined by a space, and notes and country are one piece
        // each. Any piece may be the empty string.
        DF::slinedata *record = f.add(piece() + QLatin1Char(' ') + piece(), piece(), piece());
        record->setFixedCategoryStringValue(3, piece(), QStringLiteral("state"));
        QList<int> tags;
        for (int t = random.bounded(3); t > 0; --t)
            tags << random.bounded(4) - (i % 7 == 0 ? 1 : 0);
        record->setListIntValue(4, tags, QStringLiteral("tags"));
        if (random.bounded(2))
            record->setListStringValue(5, { piece(), piece() }, QStringLiteral("authors"));
        // Prices run from 0 to 14.5 in steps of 0.5.
        record->setDoubleValue(6, random.bounded(30) / 2.0, QStringLiteral("price"));
    }
    // An empty slot.
    DF::SDT_ClassName *displaced = f.db.doc.lines.at(3)->getField(0);
    f.db.doc.lines.at(3)->setField(0, nullptr, QString());
    DF::freeField(displaced);
    const QStringList needles = { QStringLiteral("jonk"),
                                  QStringLiteral("JÖNK"),
                                  QStringLiteral("STRASSE"),
                                  QStringLiteral("ß"),
                                  QStringLiteral("\U00010428"),
                                  QStringLiteral("lot #"),
                                  QString(),
                                  QStringLiteral("12.5"),
                                  QStringLiteral("istanbul"),
                                  QStringLiteral("r; ") };
    // Runs 2 folding modes × 10 needles × 12 operators × 2 case flags × 10 field indices = 4800
    // conditions, each against all 150 items.
    for (const bool ignore : { false, true }) {
        f.db.doc.props[QStringLiteral("Ignore diaeresis")]
            = ignore ? QStringLiteral("1") : QString();
        f.db.doc.props[QStringLiteral("searchedString")] = QStringLiteral("x");
        for (const QString &needle : needles) {
            for (int op = 0; op <= 11; ++op) {
                for (const bool cs : { false, true }) {
                    // Fields -1 and 8 lie outside the eight defined fields, so out-of-range
                    // indices are covered as well.
                    for (int field = -1; field <= 8; ++field) {
                        DF::FILTERS_OP condition;
                        condition.join = 1;
                        condition.op = op;
                        condition.fieldIndex = field;
                        condition.caseSensitive = cs;
                        condition.value = needle;
                        setFilterElementValue(condition, needle);
                        f.db.quickFilter.ops = { condition };
                        f.db.activeFilter = 1;
                        for (DF::slinedata *record : f.db.doc.lines) {
                            // The expected answer comes from checking the single condition on its
                            // own. checkFilter, with that condition as the only quick condition,
                            // must agree on every item.
                            const bool expected = f.db.checkFElement(&condition, record);
                            if (f.db.checkFilter(record) != expected) {
                                // The failure message names the folding mode, needle, operator,
                                // field and case flag that disagreed.
                                QFAIL(qPrintable(QStringLiteral("op %1 field %2 case %3 "
                                                                "ignore %4 needle \"%5\"")
                                                     .arg(op)
                                                     .arg(field)
                                                     .arg(cs)
                                                     .arg(ignore)
                                                     .arg(needle)));
                            }
                        }
                    }
                }
            }
        }
    }
    // Restores the default logging rules so the suppressed warning is shown again in later tests.
    QLoggingCategory::setFilterRules(QString());
}

void tst_FastSearch::changedConditionIsSeenBetweenItems()
{
    SearchDb f;
    f.add(QStringLiteral("Penny Black"));
    DF::FILTERS_OP condition = FastSearch::initialCondition();
    FastSearch::applySearchText(f.db, condition, QStringLiteral("penny"));
    DF::slinedata *item = f.db.doc.lines.at(0);
    QVERIFY(f.db.checkFilter(item));
    // Changed in place, as an editor would between two checks.
    f.db.quickFilter.ops[0].value = QStringLiteral("mauritius");
    f.db.quickFilter.ops[0].searchValue = QStringLiteral("mauritius");
    QVERIFY(!f.db.checkFilter(item));
    // Operator 4 with the same value lets the item pass again.
    f.db.quickFilter.ops[0].op = 4;
    QVERIFY(f.db.checkFilter(item));
    // Switching to the notes field, which is empty for this item, with operator 3 makes the item
    // fail.
    f.db.quickFilter.ops[0].fieldIndex = 1;
    f.db.quickFilter.ops[0].op = 3;
    QVERIFY(!f.db.checkFilter(item));
}

void tst_FastSearch::changedPropertiesAreSeenBetweenItems()
{
    SearchDb f;
    f.add(QStringLiteral("Jönköping"));
    DF::FILTERS_OP condition = FastSearch::initialCondition();
    FastSearch::applySearchText(f.db, condition, QStringLiteral("jonk"));
    DF::slinedata *item = f.db.doc.lines.at(0);
    // The same prepared condition flips between pass and fail as the property changes, so the
    // property must be read at each check, not when the condition is made.
    QVERIFY(!f.db.checkFilter(item));
    f.db.doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
    QVERIFY(f.db.checkFilter(item));
    f.db.doc.props.insert(QStringLiteral("Ignore diaeresis"), QString());
    QVERIFY(!f.db.checkFilter(item));
}

// Runs with a core application only, as no widgets are built in this file.
QTEST_GUILESS_MAIN(tst_FastSearch)
#include "tst_fastsearch.moc"
