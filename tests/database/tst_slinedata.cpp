/*
 * Exercises CDataFile's field values and records (slinedata): the type names, the defaults
 * newField gives, how the typed accessors find a slot by index, type and name, and who owns and
 * frees each value. makeRecord builds a record from a "code:name" layout with one slot per item,
 * so tests can address slots by position. Getters that find nothing return a default, and setters
 * that find nothing change nothing. Values and records made in a CDataFileValueArena must act like
 * heap ones and be freed one by one, by records, freeField or deleteField, also after the arena is
 * gone and on other threads.
 */
#include "cdatafile.h"

#include <QtTest>

#include <deque>
#include <memory>
#include <thread>

// Field values, records and the typed accessors.

using DF = CDataFile;
using ET = CDataFile::EntryTypes;
// Lets EntryTypes serve as a QTest column type, as valuesAreFreedWithTheirMembers_data uses it.
Q_DECLARE_METATYPE(CDataFile::EntryTypes)

namespace {

// A record with one slot per "code:name" item; code 5 gives an empty slot.
std::unique_ptr<DF::slinedata> makeRecord(const QString &layout)
{
    auto record = std::make_unique<DF::slinedata>();
    // SkipEmptyParts makes an empty layout give a record with no slots. An item without ":" gets a
    // null name from value(1), and a code that is not a number reads as 0.
    const QStringList items = layout.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        const QStringList parts = item.split(QLatin1Char(':'));
        const QString name = parts.value(1);
        // For a code with no type, newField returns null, and the null is appended as an empty
        // slot. The same name goes to both the value and the slot.
        record->appendField(DF::newField(ET(parts.at(0).toInt()), name), name);
    }
    return record;
}

// Every code 0..16 in its own slot, named "f" + code.
std::unique_ptr<DF::slinedata> makeAllTypesRecord()
{
    // Builds "0:f0,1:f1,...,16:f16", so slot i holds type i and slot 5 stays empty.
    QStringList items;
    for (int code = 0; code <= 16; ++code)
        items << QString::number(code) + QLatin1String(":f") + QString::number(code);
    return makeRecord(items.join(QLatin1Char(',')));
}

} // namespace

// Each test builds its own records and values, so no state carries over from one test to the next.
class tst_SLineData : public QObject
{
    Q_OBJECT

private slots:
    void dtypeName_data();
    void dtypeName();
    void newFieldDefaults_data();
    void newFieldDefaults();
    void newFieldStringAndFormulaDefaults();
    void deleteFieldChecks_data();
    void deleteFieldChecks();
    void freeDataLineSkipsEmptySlots();

    void everyTypeRoundTripsThroughAccessors_data();
    void everyTypeRoundTripsThroughAccessors();
    void getFieldExtLookup_data();
    void getFieldExtLookup();
    void defaultsWhenNothingFound();
    void slotTestOfFormulaAndTime();
    void searchFormsStayApart();
    void searchFormsOutliveChangesOfText_data();
    void searchFormsOutliveChangesOfText();
    void searchFormsGivenBackServeOtherValues();
    void formulaReservedTextTravelsWithItsValue_data();
    void formulaReservedTextTravelsWithItsValue();
    void deleteFieldWithType();
    void slotOperations();
    void gettersHandOutCopies();

    void getListIdNameImgAtOutOfRangeGivesNeutral();
    void setListIntValueAtOutOfRangeDoesNothing();
    void setListIdNameImgAtOutOfRangeDoesNothing();

    void arenaValuesMatchNewField();
    void valuesAreFreedWithTheirMembers_data();
    void valuesAreFreedWithTheirMembers();
    void arenaValuesAreFreedOneByOne();
    void arenaRecordsAndTheirPartsAreFreedOneByOne_data();
    void arenaRecordsAndTheirPartsAreFreedOneByOne();
    void arenaSlotsTakeValuesFromAnywhere_data();
    void arenaSlotsTakeValuesFromAnywhere();
    void valuesKeepTheirFieldNames();
};

void tst_SLineData::dtypeName_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    // Codes -1, 5, 12 and 17 have no name and give "-", although newFieldDefaults shows that code
    // 12 still makes a value.
    QTest::newRow("-1") << -1 << "-";
    QTest::newRow("0") << 0 << "Number";
    QTest::newRow("1") << 1 << "Integer";
    QTest::newRow("2") << 2 << "Date";
    QTest::newRow("3") << 3 << "String";
    QTest::newRow("4") << 4 << "Text";
    QTest::newRow("5") << 5 << "-";
    QTest::newRow("6") << 6 << "Image List";
    QTest::newRow("7") << 7 << "Category";
    QTest::newRow("8") << 8 << "Fixed Category";
    QTest::newRow("9") << 9 << "Tags";
    QTest::newRow("10") << 10 << "Rating";
    QTest::newRow("11") << 11 << "Icon";
    QTest::newRow("12") << 12 << "-";
    QTest::newRow("13") << 13 << "Authors";
    QTest::newRow("14") << 14 << "Formula";
    QTest::newRow("15") << 15 << "Location";
    QTest::newRow("16") << 16 << "Time";
    QTest::newRow("17") << 17 << "-";
}

void tst_SLineData::dtypeName()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    QCOMPARE(DF::dtypeName(ET(code)), name);
}

void tst_SLineData::newFieldDefaults_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<double>("number"); // the number an accessor reads, where there is one
    QTest::newRow("-1 none") << -1 << false << 0.0;
    QTest::newRow("0 Number") << 0 << true << 0.0;
    QTest::newRow("1 Integer") << 1 << true << 0.0;
    // The default date is packed as year << 16 | month << 8 | day, the same layout setDateIntValue
    // takes below: (2000 << 16) | (1 << 8) | 1 = 131072000 + 256 + 1 = 131072257.
    QTest::newRow("2 Date 2000-01-01") << 2 << true << 131072257.0;
    QTest::newRow("3 String") << 3 << true << 0.0;
    QTest::newRow("4 Text") << 4 << true << 0.0;
    QTest::newRow("5 none") << 5 << false << 0.0;
    QTest::newRow("6 Image List") << 6 << true << 0.0;
    QTest::newRow("7 Category") << 7 << true << 0.0;
    QTest::newRow("8 Fixed Category") << 8 << true << 0.0;
    QTest::newRow("9 Tags") << 9 << true << 0.0;
    // A Rating reads 1 by default and type 12 reads -1, unlike the 0 of the other types.
    QTest::newRow("10 Rating") << 10 << true << 1.0;
    QTest::newRow("11 Icon") << 11 << true << 0.0;
    QTest::newRow("12 unnamed") << 12 << true << -1.0;
    QTest::newRow("13 Authors") << 13 << true << 0.0;
    QTest::newRow("14 Formula") << 14 << true << 0.0;
    QTest::newRow("15 Location") << 15 << true << 0.0;
    QTest::newRow("16 Time") << 16 << true << 0.0;
    QTest::newRow("17 none") << 17 << false << 0.0;
}

void tst_SLineData::newFieldDefaults()
{
    QFETCH(int, code);
    QFETCH(bool, exists);
    QFETCH(double, number);

    DF::SDT_ClassName *value = DF::newField(ET(code), QStringLiteral("fid"));
    // newField returns null for codes -1, 5 and 17, which are the only rows with exists false.
    QCOMPARE(value != nullptr, exists);
    if (!value)
        return;
    QCOMPARE(value->type(), code);
    QCOMPARE(value->getFieldName(), QStringLiteral("fid"));

    DF::slinedata record;
    // The record takes the value and frees it when the record goes out of scope at the end of the
    // test.
    record.appendField(value, QStringLiteral("fid"));
    // getDoubleValue reads whatever number the type holds. The list, location and icon accessors
    // find nothing filled in a fresh value of any type, so they all give empty or zero results.
    QCOMPARE(record.getDoubleValue(0, ET(code), QString()), number);
    QVERIFY(record.getListIdNameImg(0, QString()).isEmpty());
    QVERIFY(record.getListIntValue(0, ET(code), QString()).isEmpty());
    QVERIFY(record.getStringList(0, QString()).isEmpty());
    QVERIFY(record.getListImages(0, ET(code), QString()).isEmpty());
    QCOMPARE(record.getStdLocation(0, QString()).latitude, 0.0);
    QCOMPARE(record.getSdtIcon(0, QString()).iconUid, 0);
}

void tst_SLineData::newFieldStringAndFormulaDefaults()
{
    DF::FieldPtr s(DF::newField(DF::TypeString, QStringLiteral("s")));
    auto *str = static_cast<DF::SDTString *>(s.get());
    // The text starts empty but not null, while the search form starts null, so a fresh String has
    // no separate form.
    QVERIFY(str->text.isEmpty());
    QVERIFY(!str->text.isNull());
    QVERIFY(str->searchForm().isNull());

    DF::FieldPtr c(DF::newField(DF::TypeCategory, QStringLiteral("c")));
    QVERIFY(static_cast<DF::SDTCategory *>(c.get())->text.isEmpty());

    DF::FieldPtr f(DF::newField(DF::TypeFormula, QStringLiteral("f")));
    auto *formula = static_cast<DF::SDTFormula *>(f.get());
    QCOMPARE(formula->numberResult, 0.0);
    // A fresh Formula has zero results, an empty script and an empty reserved text.
    QCOMPARE(formula->reservedInt, 0);
    QVERIFY(formula->textResult.isEmpty());
    QVERIFY(formula->textResult2.isEmpty());
    QVERIFY(formula->script.isEmpty());
    QVERIFY(formula->reservedText().isEmpty());
}

void tst_SLineData::deleteFieldChecks_data()
{
    QTest::addColumn<bool>("giveValue");
    QTest::addColumn<int>("expectedType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("freed");
    QTest::newRow("no value") << false << 3 << QString() << false;
    QTest::newRow("type 3 asked as 4") << true << 4 << QString() << false;
    QTest::newRow("other name") << true << 3 << QStringLiteral("other") << false;
    QTest::newRow("empty name frees") << true << 3 << QString() << true;
    QTest::newRow("same name frees") << true << 3 << QStringLiteral("title") << true;
}

void tst_SLineData::deleteFieldChecks()
{
    QFETCH(bool, giveValue);
    QFETCH(int, expectedType);
    QFETCH(QString, name);
    QFETCH(bool, freed);

    DF::SDT_ClassName *value
        = giveValue ? DF::newField(DF::TypeString, QStringLiteral("title")) : nullptr;
    // When it returns true the value is gone; otherwise the caller still owns it.
    QCOMPARE(DF::deleteField(value, ET(expectedType), name), freed);
    if (value && !freed) {
        // Left alone: still a usable value of its own.
        auto *str = static_cast<DF::SDTString *>(value);
        // Writing to the value proves deleteField left it intact, after which the test frees it
        // itself.
        str->text = QStringLiteral("still here");
        QCOMPARE(str->getFieldName(), QStringLiteral("title"));
        DF::freeField(value);
    }
}

void tst_SLineData::freeDataLineSkipsEmptySlots()
{
    // Slot 1 is empty because code 5 makes no value.
    auto record = makeRecord(QStringLiteral("0:a,5:b,3:c"));
    QVERIFY(record->isFieldNull(1));
    record->time = QDateTime(QDate(2020, 1, 2), QTime(3, 4), Qt::UTC);
    record->uid = 77;
    record->id = 5;
    // freeDataLine frees the values, skips the empty slot and leaves no slots, but it keeps uid,
    // id and time.
    DF::freeDataLine(record.get());
    QCOMPARE(record->fieldsSize(), 0);
    QCOMPARE(record->uid, 77);
    QCOMPARE(record->id, 5);
    QCOMPARE(record->time, QDateTime(QDate(2020, 1, 2), QTime(3, 4), Qt::UTC));
}

void tst_SLineData::everyTypeRoundTripsThroughAccessors_data()
{
    QTest::addColumn<int>("code");
    // There is one row per code 0..16, named after dtypeName, so code 5 gives the "5 -" row.
    for (int code = 0; code <= 16; ++code)
        QTest::newRow(
            qPrintable(QString::number(code) + QLatin1Char(' ') + DF::dtypeName(ET(code))))
            << code;
}

// Each type is set and read back through its accessors in a record that holds
// every type, with the slot's name and with an empty name; the other slots
// must not change.
void tst_SLineData::everyTypeRoundTripsThroughAccessors()
{
    QFETCH(int, code);
    auto record = makeAllTypesRecord();
    // A second, untouched record built the same way serves as the baseline for the other slots.
    auto before = makeAllTypesRecord();
    const ET t = ET(code);
    const QString id = QLatin1String("f") + QString::number(code);
    // makeAllTypesRecord puts type i in slot i, so the code is also the slot index.
    const int i = code;

    switch (t) {
    case DF::TypeNumber:
        record->setDoubleValue(i, 2.5, id);
        QCOMPARE(record->getDoubleValue(i, t, id), 2.5);
        QCOMPARE(record->getSdtNumber(i, QString()).number, 2.5);
        break;
    case DF::TypeInteger:
    // Type 12 is written through setIntValue, just like an Integer.
    case DF::TypeUnnamed:
        record->setIntValue(i, 42, t, id);
        QCOMPARE(record->getIntValue(i, t, id), 42);
        break;
    case DF::TypeDate:
        // (2021 << 16) | (3 << 8) | 4 = 132448256 + 768 + 4 = 132449028. The empty name on the
        // next line still finds the slot.
        record->setDateIntValue(i, (2021 << 16) | (3 << 8) | 4, id);
        QCOMPARE(record->getIntValue(i, t, QString()), (2021 << 16) | (3 << 8) | 4);
        QCOMPARE(record->getSdtDate(i, id).integer, (2021 << 16) | (3 << 8) | 4);
        break;
    case DF::TypeRating:
        record->setRatingIntValue(i, 4, id);
        QCOMPARE(record->getIntValue(i, t, id), 4);
        break;
    case DF::TypeTime:
        // Time uses the same packing: (10 << 16) | (30 << 8) | 15 = 655360 + 7680 + 15 = 663055.
        record->setTimeIntValue(i, (10 << 16) | (30 << 8) | 15, id);
        QCOMPARE(record->getSdtTime(i, id).integer, (10 << 16) | (30 << 8) | 15);
        break;
    case DF::TypeString:
    case DF::TypeText:
        // setStringValue sets the displayed text, and setTextValueNoModified folds the same text
        // into the search form. The form reads "emile" while the text stays "Émile".
        record->setStringValue(i, QStringLiteral("Émile"), t, id);
        record->setTextValueNoModified(i, QStringLiteral("Émile"), t, id);
        QCOMPARE(record->getStringValue(i, t, id), QStringLiteral("Émile"));
        QCOMPARE(record->getStringValueNoModified(i, t, QString()), QStringLiteral("emile"));
        if (t == DF::TypeString)
            QCOMPARE(record->getSdtString(i, id).searchForm(), QStringLiteral("emile"));
        else
            QCOMPARE(record->getSdtText(i, id).text, QStringLiteral("Émile"));
        break;
    case DF::TypeCategory:
        record->setCategoryStringValue(i, QStringLiteral("Coins"), id);
        QCOMPARE(record->getStringValue(i, t, id), QStringLiteral("Coins"));
        // A Category keeps no search form, so the folded read is empty.
        QVERIFY(record->getStringValueNoModified(i, t, id).isEmpty());
        break;
    case DF::TypeFixedCategory:
        record->setFixedCategoryStringValue(i, QStringLiteral("Mint"), id);
        QCOMPARE(record->getStringValue(i, t, id), QStringLiteral("Mint"));
        break;
    case DF::TypeImageList:
        // The list starts as a(3), then b(4) is appended, then index 0 is replaced by z(9),
        // leaving two entries: z, then b.
        record->setListIdNameImg(i, { idNameImg(3, QStringLiteral("a")) }, id);
        record->appendListIdNameImg(i, idNameImg(4, QStringLiteral("b")), id);
        record->setListIdNameImgAt(i, 0, idNameImg(9, QStringLiteral("z")), id);
        QCOMPARE(record->getListIdNameImgSize(i, id), 2);
        QCOMPARE(record->getListIdNameImgAt(i, 0, id), idNameImg(9, QStringLiteral("z")));
        QCOMPARE(record->getListIdNameImg(i, QString()).last(), idNameImg(4, QStringLiteral("b")));
        // After the clear, one entry is appended again, so the slot ends up non-empty.
        record->clearListIdNameImg(i, id);
        QCOMPARE(record->getListIdNameImgSize(i, id), 0);
        record->appendListIdNameImg(i, idNameImg(4, QStringLiteral("b")), id);
        break;
    case DF::TypeTags:
        // The list starts as {1, 2}, then 7 is appended, then index 0 is set to 5, giving {5, 2,
        // 7}.
        record->setListIntValue(i, { 1, 2 }, id);
        record->appendListIntValue(i, 7, id);
        record->setListIntValueAt(i, 0, 5, id);
        QCOMPARE(record->getListIntValue(i, t, id), QList<int>({ 5, 2, 7 }));
        QCOMPARE(record->getSdtCategorySet(i, id).tagIds, QList<int>({ 5, 2, 7 }));
        record->clearListIntValue(i, id);
        QVERIFY(record->getListIntValue(i, t, id).isEmpty());
        record->appendListIntValue(i, 7, id);
        break;
    case DF::TypeIcon: {
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::red);
        // The value passed carries uid 99 and the name "other". The slot keeps its own name, and
        // getIntValue reads the integer part, 12.
        record->setSdtIcon(i, DF::SDTIcon(12, 99, { img }, QStringLiteral("other")), id);
        QCOMPARE(record->getIntValue(i, t, id), 12);
        QCOMPARE(record->getSdtIcon(i, id).iconUid, 99);
        QCOMPARE(record->getSdtIcon(i, id).getFieldName(), id); // the field name stays
        QCOMPARE(record->getListImages(i, t, id).size(), 1);
        // Of the two uid setters, the later write, 101, is what getSdtIcon reads.
        record->setIconUid(i, 100, id);
        record->setSdtIconUid(i, 101, id);
        QCOMPARE(record->getSdtIcon(i, id).iconUid, 101);
        // out already holds one null image and the icon holds one picture. A size of 2 shows the
        // images are appended to out rather than replacing its contents.
        QList<QImage> out { QImage() };
        record->getListImages(i, t, id, &out);
        QCOMPARE(out.size(), 2);
        record->clearListImages(i, id);
        QVERIFY(record->getListImages(i, t, id).isEmpty());
        record->setListImages(i, { img, img }, id);
        QCOMPARE(record->getListImages(i, t, id).size(), 2);
        break;
    }
    case DF::TypeAuthors:
        record->setListStringValue(i, { QStringLiteral("Ann") }, id);
        record->appendStringListValue(i, QStringLiteral("Bob"), id);
        QCOMPARE(record->getStringList(i, id), QList<QString>({ "Ann", "Bob" }));
        QCOMPARE(record->getStringListValue(i, 1, id), QStringLiteral("Bob"));
        // Position 2 is past the two names, so it gives an empty string.
        QCOMPARE(record->getStringListValue(i, 2, id), QString());
        break;
    case DF::TypeFormula: {
        // The arguments are the number result 1.5, the text results "t" and "t2", the script, the
        // reserved integer 7 and the reserved text "r". The name "other" is not kept; the slot's
        // name is.
        record->setSdtFormula(i,
                              DF::SDTFormula(1.5, QStringLiteral("t"), QStringLiteral("t2"),
                                             QStringLiteral("f_a*2"), 7, QStringLiteral("r"),
                                             QStringLiteral("other")),
                              id);
        const DF::SDTFormula f = record->getSdtFormula(i, id);
        QCOMPARE(f.numberResult, 1.5);
        QCOMPARE(f.textResult2, QStringLiteral("t2"));
        QCOMPARE(f.reservedInt, 7);
        QCOMPARE(f.reservedText(), QStringLiteral("r"));
        QCOMPARE(f.getFieldName(), id);
        QCOMPARE(record->getDoubleValue(i, t, id), 1.5);
        QCOMPARE(record->getFormulaStringValue(i, id), QStringLiteral("t"));
        record->setFormulaValue(i, QStringLiteral("1+1"), id);
        QCOMPARE(record->getFormulaValue(i, id), QStringLiteral("1+1"));
        break;
    }
    case DF::TypeLocation:
        // Both setSdtLocation overloads and setStdLocation write the slot, and each check reads
        // the last value written.
        record->setSdtLocation(i, 48.5, 2.25, id);
        QCOMPARE(record->getStdLocation(i, id).longitude, 2.25);
        record->setStdLocation(i, DF::SDTLocation(QString(), 1.0, 2.0), id);
        QCOMPARE(record->getStdLocation(i, id).latitude, 1.0);
        record->setSdtLocation(i, DF::SDTLocation(QString(), 3.0, 4.0), id);
        QCOMPARE(record->getStdLocation(i, id).longitude, 4.0);
        break;
    // Code 5's slot is empty, so its type reads -1 and the checks below, which need a value, are
    // skipped.
    case DF::TypeNone:
        QVERIFY(record->isFieldNull(i));
        QCOMPARE(record->getEntryType(i), -1);
        return;
    }

    // Only slot i changed; its type and name are intact.
    QCOMPARE(record->getEntryType(i), code);
    QCOMPARE(record->getFieldName(i), id);
    for (int other = 0; other <= 16; ++other) {
        // Slot 5 is skipped because it is empty.
        if (other == i || other == 5)
            continue;
        const ET ot = ET(other);
        QCOMPARE(record->getDoubleValue(other, ot, QString()),
                 before->getDoubleValue(other, ot, QString()));
        QCOMPARE(record->getStringValue(other, ot, QString()),
                 before->getStringValue(other, ot, QString()));
        // Lists start empty and only slot i was written, so every other slot reads an empty list.
        QCOMPARE(record->getListIntValue(other, ot, QString()).size(), 0);
    }
    // Wrong type or wrong name at the right slot finds nothing.
    const ET wrong = t == DF::TypeNumber ? DF::TypeInteger : DF::TypeNumber;
    // The right slot is not enough: a name that does not match, or another type, makes getFieldExt
    // return null.
    QCOMPARE(record->getFieldExt(i, t, QStringLiteral("nope")), nullptr);
    QVERIFY(record->getFieldExt(i, wrong, id) == nullptr);
}

void tst_SLineData::getFieldExtLookup_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("slot"); // -1: nothing found

    // In "same", slots 0 and 2 are Numbers named x and slot 1 is a String also named x. In
    // "mixed", each slot has its own type and name.
    const QString same = QStringLiteral("0:x,3:x,0:x");
    const QString mixed = QStringLiteral("0:x,3:y,2:z");
    QTest::newRow("index agrees") << same << 2 << 0 << "x" << 2;
    // Starting at slot 1 (a String), the search moves on and finds slot 2 before it would wrap to
    // slot 0.
    QTest::newRow("moves forward, not back") << same << 1 << 0 << "x" << 2;
    QTest::newRow("finds by name further on") << mixed << 1 << 2 << "z" << 2;
    // Slot 2 is of type 2 but named z, and the slot named y is a String, so nothing matches.
    QTest::newRow("name of another type") << mixed << 2 << 2 << "y" << -1;
    // With no name, the search from slot 2 wraps round to the Number in slot 0.
    QTest::newRow("empty name wraps to start") << mixed << 2 << 0 << "" << 0;
    // The start index must lie within the slots, or nothing is found.
    QTest::newRow("index past the end") << mixed << 3 << 0 << "" << -1;
    QTest::newRow("negative index") << mixed << -1 << 0 << "" << -1;
    // The search starts on an empty slot and passes a second empty one to reach slot 2.
    QTest::newRow("empty slots skipped") << QStringLiteral("5:a,5:b,1:c") << 0 << 1 << "c" << 2;
    // Names match case-sensitively.
    QTest::newRow("exact name") << QStringLiteral("0:Price") << 0 << 0 << "price" << -1;
    QTest::newRow("no slots") << QString() << 0 << 0 << "" << -1;
}

void tst_SLineData::getFieldExtLookup()
{
    QFETCH(QString, layout);
    QFETCH(int, index);
    QFETCH(int, type);
    QFETCH(QString, id);
    QFETCH(int, slot);

    auto record = makeRecord(layout);
    DF::SDT_ClassName *found = record->getFieldExt(index, ET(type), id);
    // found is compared as a pointer, so the very value in the slot must come back.
    QCOMPARE(found, slot < 0 ? nullptr : record->getField(slot));
    // For Number rows, the test writes 10 + slot into the found value and reads it back through
    // getDoubleValue, which shows that accessor uses the same lookup. In "index agrees", slot 2
    // reads 12.
    if (type == DF::TypeNumber && slot >= 0) {
        static_cast<DF::SDTNumber *>(record->getField(slot))->number = 10 + slot;
        QCOMPARE(record->getDoubleValue(index, ET(type), id), 10.0 + slot);
    }
}

void tst_SLineData::defaultsWhenNothingFound()
{
    // The only slot is a String, so every accessor below that asks for another type, or for a slot
    // outside the one that exists, finds nothing.
    auto record = makeRecord(QStringLiteral("3:title"));
    QCOMPARE(record->getDoubleValue(0, DF::TypeNumber, QString()), 0.0);
    QCOMPARE(record->getIntValue(0, DF::TypeDate, QString()), 0);
    QCOMPARE(record->getStringValue(0, DF::TypeText, QString()), QString());
    // The default date is 131072257, the packed 2000-01-01 from newFieldDefaults. It carries no
    // name, while the default icon below takes the name asked for.
    QCOMPARE(record->getSdtDate(0, QStringLiteral("d")).integer, 131072257);
    QVERIFY(record->getSdtDate(0, QStringLiteral("d")).getFieldName().isEmpty());
    QCOMPARE(record->getSdtIcon(0, QStringLiteral("icon")).getFieldName(), QStringLiteral("icon"));
    QCOMPARE(record->getSdtTime(0, QString()).integer, 0);
    QCOMPARE(record->getStdLocation(0, QString()).latitude, 0.0);
    // Index 5 is past the only slot, yet the default still has the String type.
    QCOMPARE(record->getSdtString(5, QString()).type(), int(DF::TypeString));
    QVERIFY(record->getSdtNumber(0, QString()).getFieldName().isEmpty());
    // Setters with nothing found change nothing and do not crash.
    record->setDoubleValue(0, 1.0, QString());
    record->setIntValue(0, 1, DF::TypeInteger, QString());
    record->setStringValue(0, QStringLiteral("x"), DF::TypeText, QString());
    // Index 7 also lies past the only slot.
    record->setStringValue(7, QStringLiteral("x"), DF::TypeString, QString());
    // The String in slot 0 kept its empty text, because the Text setter at slot 0 did not match
    // its type.
    QCOMPARE(record->getStringValue(0, DF::TypeString, QString()), QString());
}

void tst_SLineData::slotTestOfFormulaAndTime()
{
    auto record = makeRecord(QStringLiteral("0:n,5:gap,16:t"));
    bool used = false;
    // used reports whether the start slot was in range and held a value; the returned Formula is a
    // default with no name.
    DF::SDTFormula f = record->getSdtFormula(0, QStringLiteral("calc"), &used);
    QVERIFY(used); // slot 0 holds a value, even though not a Formula
    QCOMPARE(f.type(), int(DF::TypeFormula));
    QVERIFY(f.getFieldName().isEmpty());

    // used is set to true first, so a false result shows that the getter wrote it.
    used = true;
    record->getSdtFormula(1, QString(), &used);
    QVERIFY(!used);
    record->getSdtFormula(9, QString(), &used);
    QVERIFY(!used);

    // Slot 2 is a Time. Unlike getFieldExt, these getters give the default when the start slot is
    // empty instead of searching past it.
    record->setTimeIntValue(2, 5, QString());
    QCOMPARE(record->getSdtTime(0, QString()).integer, 5); // searches on from a full slot
    QCOMPARE(record->getSdtTime(1, QString()).integer, 0); // an empty slot ends it
}

void tst_SLineData::searchFormsStayApart()
{
    auto record = makeRecord(QStringLiteral("3:s,4:t"));
    // setStringValue sets the text, and setTextValueNoModified folds it into the search form,
    // turning "Café" into "Cafe" while keeping the case.
    record->setStringValue(0, QStringLiteral("Café"), DF::TypeString, QString());
    record->setTextValueNoModified(0, QStringLiteral("Café"), DF::TypeString, QString());
    QCOMPARE(record->getStringValueNoModified(0, DF::TypeString, QString()),
             QStringLiteral("Cafe"));
    // New text leaves the search form as it was.
    record->setStringValue(0, QStringLiteral("Zürich"), DF::TypeString, QString());
    QCOMPARE(record->getStringValue(0, DF::TypeString, QString()), QStringLiteral("Zürich"));
    QCOMPARE(record->getStringValueNoModified(0, DF::TypeString, QString()),
             QStringLiteral("Cafe"));

    // setStringValueNoModified stores the form as given, "Köln", while setTextValueNoModified
    // folds it to "Koln".
    record->setStringValueNoModified(1, QStringLiteral("Köln"), DF::TypeText, QString());
    QCOMPARE(record->getStringValueNoModified(1, DF::TypeText, QString()), QStringLiteral("Köln"));
    record->setTextValueNoModified(1, QStringLiteral("Köln"), DF::TypeText, QString());
    QCOMPARE(record->getStringValueNoModified(1, DF::TypeText, QString()), QStringLiteral("Koln"));
}

// A search form, however it is held (null, the text itself, folded later,
// its own), stays what it was when the text changes, is carried by copies
// and assignments, and outlives the value it was copied from.
void tst_SLineData::searchFormsOutliveChangesOfText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("foldLater");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("expected");
    const QString cafe = QStringLiteral("Caf\u00e9");
    // A null form must stay null, not turn into an empty string.
    QTest::newRow("null") << cafe << false << QString() << QString();
    QTest::newRow("the text itself") << QStringLiteral("Cafe") << false << QStringLiteral("Cafe")
                                     << QStringLiteral("Cafe");
    QTest::newRow("empty, of an empty text")
        << QStringLiteral("") << false << QStringLiteral("") << QStringLiteral("");
    QTest::newRow("its own") << cafe << false << QStringLiteral("Cafe") << QStringLiteral("Cafe");
    // A form may be longer than its text.
    QTest::newRow("its own, longer than the text")
        << QStringLiteral("ab") << false << QStringLiteral("ab (copy)")
        << QStringLiteral("ab (copy)");
    // foldLater makes the form the folded text, and that form still reads the same after the text
    // changes.
    QTest::newRow("folded later, nothing to fold")
        << QStringLiteral("Cafe") << true << QString() << QStringLiteral("Cafe");
    QTest::newRow("folded later, accented") << cafe << true << QString() << QStringLiteral("Cafe");
}

void tst_SLineData::searchFormsOutliveChangesOfText()
{
    QFETCH(QString, text);
    QFETCH(bool, foldLater);
    QFETCH(QString, form);
    QFETCH(QString, expected);
    // QString's == treats null and empty as equal, so nullness is compared as well.
    const auto same = [&expected](const QString &found) {
        return found == expected && found.isNull() == expected.isNull();
    };

    // Both a String and a Text value are handled as SDTString.
    for (const ET type : { DF::TypeString, DF::TypeText }) {
        auto record = makeRecord(QStringLiteral("%1:t").arg(int(type)));
        auto *value = static_cast<DF::SDTString *>(record->getField(0));
        value->text = text;
        if (foldLater)
            value->foldLater();
        else
            value->setSearchForm(form);

        // A copy, an assignment over a value that had its own form, and an assignment from the
        // copy followed by a self-assignment must each end up with the form set above.
        const DF::SDTString copy = *value;
        DF::SDTString assigned(QStringLiteral("t"));
        assigned.setSearchForm(QStringLiteral("to be replaced"));
        assigned = *value;
        DF::SDTString reassigned(QStringLiteral("t"));
        reassigned = copy;
        reassigned = reassigned;

        // New text does not change the form. In the "folded later, accented" row it still reads
        // "Cafe", folded from the earlier text, not from the new one.
        record->setStringValue(0, QStringLiteral("Z\u00fcrich"), type, QString());
        QVERIFY(same(record->getStringValueNoModified(0, type, QString())));
        QCOMPARE(record->getStringValue(0, type, QString()), QStringLiteral("Z\u00fcrich"));

        // The value's own later changes are its own.
        record->setTextValueNoModified(0, QStringLiteral("M\u00fcnchen"), type, QString());
        QCOMPARE(record->getStringValueNoModified(0, type, QString()), QStringLiteral("Munchen"));
        // Freeing the record frees the value, yet the three held outside must still read the form
        // and the first text.
        record.reset();

        const std::initializer_list<const DF::SDTString *> kept = { &copy, &assigned, &reassigned };
        for (const DF::SDTString *held : kept) {
            QVERIFY(same(held->searchForm()));
            QCOMPARE(held->text, text);
        }
    }
}

// Search forms that are dropped make room for those of other values: each
// value, old or new, copied or assigned, keeps reading its own.
void tst_SLineData::searchFormsGivenBackServeOtherValues()
{
    const int count = 3000;
    const auto formOf = [](int i, int round) {
        return QStringLiteral("form %1 of round %2").arg(i).arg(round);
    };
    // (A deque keeps its elements where they are.)
    std::deque<DF::SDTText> values;
    for (int i = 0; i < count; ++i) {
        values.emplace_back(QStringLiteral("t"));
        values.back().text = QStringLiteral("Caf\u00e9 %1").arg(i);
        values.back().setSearchForm(formOf(i, 0));
    }
    // Every other one drops its form, and every third of those folds later.
    for (int i = 0; i < count; i += 2) {
        if (i % 3 == 0)
            values[i].foldLater();
        else
            values[i].setSearchForm(QString());
    }
    // Copies of the odd values are taken while those values still hold their round 0 forms.
    std::deque<DF::SDTText> copies;
    for (int i = 1; i < count; i += 2)
        copies.push_back(values[i]);
    // The odd values then take round 1 forms, which the copies must not see.
    for (int i = 1; i < count; i += 2)
        values[i].setSearchForm(formOf(i, 1));
    // Every fourth value is replaced by its odd neighbour, form included.
    for (int i = 0; i < count; i += 4)
        values[i] = values[i + 1];

    // Expected forms by index: i = 4 gives form 5 of round 1, i = 7 gives form 7 of round 1, i = 6
    // gives the folded "Cafe 6", and i = 2 gives null. The % 4 test comes first because the
    // assignment replaced that value's own form.
    for (int i = 0; i < count; ++i) {
        QString expected;
        if (i % 4 == 0)
            expected = formOf(i + 1, 1);
        else if (i % 2 == 1)
            expected = formOf(i, 1);
        else if (i % 3 == 0)
            expected = QStringLiteral("Cafe %1").arg(i);
        QCOMPARE(values[i].searchForm(), expected);
        QCOMPARE(values[i].searchForm().isNull(), expected.isNull());
    }
    // Copy k was taken from value 2k + 1.
    for (int k = 0; k < int(copies.size()); ++k)
        QCOMPARE(copies[k].searchForm(), formOf(2 * k + 1, 0));
    // The values go first: the copies keep their forms.
    values.clear();
    for (int k = 0; k < int(copies.size()); ++k)
        QCOMPARE(copies[k].searchForm(), formOf(2 * k + 1, 0));
}

// A formula's reserved text, null, empty or not, is carried by the record's
// setter and getter, copies and assignments, and outlives the record.
void tst_SLineData::formulaReservedTextTravelsWithItsValue_data()
{
    QTest::addColumn<QString>("reserved");
    QTest::newRow("empty") << QStringLiteral("");
    QTest::newRow("null") << QString();
    QTest::newRow("text") << QStringLiteral("kept as it was read");
}

void tst_SLineData::formulaReservedTextTravelsWithItsValue()
{
    QFETCH(QString, reserved);
    // Nullness is compared as well, since == treats null and empty alike.
    const auto same = [&reserved](const QString &found) {
        return found == reserved && found.isNull() == reserved.isNull();
    };
    auto record = makeRecord(QStringLiteral("14:f"));
    // The argument just before the name carries the row's reserved text, whether null, empty or
    // not.
    record->setSdtFormula(0,
                          DF::SDTFormula(2.0, QStringLiteral("t"), QString(), QStringLiteral("1+1"),
                                         5, reserved, QStringLiteral("f")),
                          QString());
    const DF::SDTFormula copy = record->getSdtFormula(0, QString());
    DF::SDTFormula assigned(QStringLiteral("f"));
    // assigned starts with its own reserved text, which the assignment must replace.
    assigned.setReservedText(QStringLiteral("to be replaced"));
    assigned = copy;
    // Emptying this further copy must not reach copy, as the next check shows.
    DF::SDTFormula emptied = copy;
    emptied.setReservedText(QStringLiteral(""));
    QVERIFY(same(copy.reservedText()));
    // The record and its value are freed here, and the copies must outlive them.
    record.reset();
    QVERIFY(same(copy.reservedText()));
    QVERIFY(same(assigned.reservedText()));
    QCOMPARE(assigned.reservedInt, 5);
    QCOMPARE(assigned.script, QStringLiteral("1+1"));
    // An empty reserved text stays empty rather than becoming null.
    QVERIFY(emptied.reservedText().isEmpty() && !emptied.reservedText().isNull());
}

void tst_SLineData::deleteFieldWithType()
{
    // Slot 0 is empty, slot 1 is a Number, and slots 2 and 3 are Strings named c and d.
    auto record = makeRecord(QStringLiteral("5:a,0:b,3:c,3:d"));
    // An empty slot counts as deleted.
    QVERIFY(record->deleteField(0, nullptr, DF::TypeString, QString())); // empty slot
    // The types do not match, so the Number stays.
    QVERIFY(!record->deleteField(1, nullptr, DF::TypeString, QString())); // a Number
    QVERIFY(!record->isFieldNull(1));
    // Index 4 is past the last slot.
    QVERIFY(!record->deleteField(4, nullptr, DF::TypeString, QString()));
    // The name x does not match c, while the next call, naming c, does.
    QVERIFY(!record->deleteField(2, nullptr, DF::TypeString, QStringLiteral("x")));
    QVERIFY(record->deleteField(2, nullptr, DF::TypeString, QStringLiteral("c")));
    QVERIFY(record->isFieldNull(2));

    // deleteFields frees every String slot, here slot 3 with no name given, and leaves the Number
    // alone.
    record->deleteFields(DF::TypeString, nullptr, QString());
    QVERIFY(record->isFieldNull(3));
    QVERIFY(!record->isFieldNull(1));
    // deleteField with only an index frees whatever the slot holds.
    record->deleteField(1);
    QVERIFY(record->isFieldNull(1));
    record->deleteField(9); // out of range: nothing
    // Deleting empties slots but never removes them, so four slots remain.
    QCOMPARE(record->fieldsSize(), 4);
}

void tst_SLineData::slotOperations()
{
    auto record = makeRecord(QStringLiteral("0:a,5:b,1:c"));
    // checkIndex accepts any slot in range, empty or not, while checkIndexNULL is false for the
    // empty slot 1.
    QVERIFY(record->checkIndex(1));
    QVERIFY(!record->checkIndexNULL(1));
    QVERIFY(!record->checkIndex(3));
    // An empty slot reads type -1 and an empty name.
    QCOMPARE(record->getEntryTypes(), QVector<ET>({ DF::TypeNumber, ET(-1), DF::TypeInteger }));
    QCOMPARE(record->getFieldNames(), QStringList({ "a", "", "c" }));

    // setField on an empty slot does nothing.
    DF::FieldPtr spare(DF::newField(DF::TypeNumber, QString()));
    // spare is still owned by its FieldPtr afterwards.
    record->setField(1, spare.get(), QStringLiteral("b"));
    QVERIFY(record->isFieldNull(1));

    // setField on a full slot replaces the pointer and names the value; the
    // displaced value is handed back to the caller.
    DF::FieldPtr displaced(record->getField(0));
    // release hands spare to the record, which now owns it.
    record->setField(0, spare.release(), QStringLiteral("n"));
    QCOMPARE(record->getFieldName(0), QStringLiteral("n"));
    QCOMPARE(displaced->getFieldName(), QStringLiteral("a"));

    record->setFieldName(2, QStringLiteral("cc"));
    QCOMPARE(record->getFieldName(2), QStringLiteral("cc"));

    record->appendField(DF::newField(DF::TypeText, QString()), QStringLiteral("t"));
    // A null value appends an empty slot, making five slots in all.
    record->appendField(nullptr, QString());
    QCOMPARE(record->fieldsSize(), 5);
    QCOMPARE(record->getFieldName(3), QStringLiteral("t"));

    // setFields / clearFields hand the values over without freeing them.
    const QVector<DF::SDT_ClassName *> values = record->getFields();
    // clearFields drops the pointers without freeing them, and setFields puts the same ones back
    // so the record owns them again.
    record->clearFields();
    QCOMPARE(record->fieldsSize(), 0);
    record->setFields(values);
    QCOMPARE(record->getEntryType(3), int(DF::TypeText));
}

void tst_SLineData::gettersHandOutCopies()
{
    auto record = makeRecord(QStringLiteral("14:f,6:i"));
    // getSdtFormula hands out a copy, so changing its script leaves the slot's script empty.
    DF::SDTFormula f = record->getSdtFormula(0, QString());
    f.script = QStringLiteral("changed");
    QVERIFY(record->getFormulaValue(0, QString()).isEmpty());
    // The list is a copy too, so appending to it leaves the slot's list empty.
    QList<idNameImg> list = record->getListIdNameImg(1, QString());
    list.append(idNameImg(1, QStringLiteral("x")));
    QCOMPARE(record->getListIdNameImgSize(1, QString()), 0);
}

// Positions past the list's end must give the neutral value, not read past
// the list.
void tst_SLineData::getListIdNameImgAtOutOfRangeGivesNeutral()
{
    auto record = makeRecord(QStringLiteral("6:img"));
    record->appendListIdNameImg(0, idNameImg(5, QStringLiteral("a")), QString());
    // -1 is before the start, 1 is just past the single entry, and 100 is far past it.
    for (int j : { -1, 1, 100 }) {
        const idNameImg entry = record->getListIdNameImgAt(0, j, QString());
        QCOMPARE(entry.id, 0);
        // The neutral entry has id 0 and a null name.
        QVERIFY(entry.name.isNull());
    }
}

void tst_SLineData::setListIntValueAtOutOfRangeDoesNothing()
{
    auto record = makeRecord(QStringLiteral("9:tags"));
    record->setListIntValue(0, { 1, 2 }, QString());
    // Position 2 equals the size and is not appended, and -1 is ignored as well.
    record->setListIntValueAt(0, 2, 9, QString());
    record->setListIntValueAt(0, -1, 9, QString());
    QCOMPARE(record->getListIntValue(0, DF::TypeTags, QString()), QList<int>({ 1, 2 }));
}

void tst_SLineData::setListIdNameImgAtOutOfRangeDoesNothing()
{
    auto record = makeRecord(QStringLiteral("6:img"));
    // On an empty list even position 0 is out of range, so nothing is added.
    record->setListIdNameImgAt(0, 0, idNameImg(1, QStringLiteral("x")), QString());
    QCOMPARE(record->getListIdNameImgSize(0, QString()), 0);
}

// The file reader makes values in an arena; they must be the values newField
// makes, with the same type codes and defaults.
void tst_SLineData::arenaValuesMatchNewField()
{
    CDataFileValueArena arena;
    // The loop includes codes that have no type, and the arena must return null exactly where
    // newField does.
    for (int code = -1; code <= 17; ++code) {
        const QString name = QStringLiteral("f%1").arg(code);
        DF::FieldPtr fromHeap(DF::newField(ET(code), name));
        // Arena values go into a FieldPtr just like heap ones, so both are freed the same way.
        DF::FieldPtr fromArena(arena.newField(ET(code), name));
        QCOMPARE(fromArena != nullptr, fromHeap != nullptr);
        if (!fromHeap)
            continue;
        QCOMPARE(fromArena->type(), fromHeap->type());
        QCOMPARE(fromArena->getFieldName(), name);
        DF::slinedata a;
        DF::slinedata b;
        // Each value is given to its own record, which frees it.
        a.appendField(fromHeap.release(), name);
        b.appendField(fromArena.release(), name);
        const ET t = ET(code);
        QCOMPARE(b.getDoubleValue(0, t, name), a.getDoubleValue(0, t, name));
        QCOMPARE(b.getIntValue(0, t, name), a.getIntValue(0, t, name));
        // Strings are compared by nullness, which == alone cannot tell apart.
        QCOMPARE(b.getStringValue(0, t, name).isNull(), a.getStringValue(0, t, name).isNull());
        QCOMPARE(b.getStringValueNoModified(0, t, name).isNull(),
                 a.getStringValueNoModified(0, t, name).isNull());
        const DF::SDTFormula fa = a.getSdtFormula(0, name);
        const DF::SDTFormula fb = b.getSdtFormula(0, name);
        QCOMPARE(fb.script.isNull(), fa.script.isNull());
        QCOMPARE(fb.textResult.isNull(), fa.textResult.isNull());
        QCOMPARE(fb.reservedInt, fa.reservedInt);
    }
}

// A value is freed by the destructor of its own class, wherever it was made:
// every member that holds shared data (texts, lists, pictures) lets go of it,
// so a copy held outside comes back to being the only holder. Also for an
// Integer that was assigned an Icon (its base): it stays an Integer.
void tst_SLineData::valuesAreFreedWithTheirMembers_data()
{
    QTest::addColumn<ET>("type");
    QTest::addColumn<bool>("inArena");
    const ET types[] = { DF::TypeString,   DF::TypeText,      DF::TypeCategory,
                         DF::TypeFixedCategory, DF::TypeImageList, DF::TypeTags,
                         DF::TypeAuthors,  DF::TypeIcon,      DF::TypeFormula,
                         DF::TypeInteger };
    for (const ET t : types) {
        // Row names come from dtypeName, with one heap row and one arena row per type.
        const QByteArray name = DF::dtypeName(t).toLatin1();
        QTest::newRow(QByteArray(name + " on the heap").constData()) << t << false;
        QTest::newRow(QByteArray(name + " in an arena").constData()) << t << true;
    }
}

void tst_SLineData::valuesAreFreedWithTheirMembers()
{
    QFETCH(ET, type);
    QFETCH(bool, inArena);

    // Shared data the value's members take a reference to.
    QString text = QStringLiteral("held text %1").arg(int(type));
    QString searchForm = QStringLiteral("held search form %1").arg(int(type));
    QList<idNameImg> pictures;
    pictures.append(idNameImg(7, QStringLiteral("front.jpg")));
    QList<qint32> tags{ 1, 2 };
    QList<QString> names{ QStringLiteral("A. Author") };
    QList<QImage> images{ QImage(4, 4, QImage::Format_ARGB32) };
    // Each holder starts as the sole holder of its data.
    QVERIFY(text.isDetached() && pictures.isDetached() && tags.isDetached()
            && names.isDetached() && images.isDetached());

    CDataFileValueArena arena;
    const QString field = QStringLiteral("field");
    DF::FieldPtr value(inArena ? arena.newField(type, field) : DF::newField(type, field));
    QVERIFY(value);
    QCOMPARE(value->type(), int(type));
    bool shared = true;
    switch (type) {
    case DF::TypeString:
    case DF::TypeText: {
        auto *string = static_cast<DF::SDTString *>(value.get());
        string->text = text;
        string->setSearchForm(searchForm);
        // setSearchForm takes a reference to the form, so the form is no longer detached.
        QVERIFY(!searchForm.isDetached());
        break;
    }
    case DF::TypeCategory:
    case DF::TypeFixedCategory:
        // Category and Fixed Category are handled through SDTStringValue; the text check after the
        // switch covers them.
        static_cast<DF::SDTStringValue *>(value.get())->text = text;
        break;
    case DF::TypeImageList:
        static_cast<DF::SDTImageList *>(value.get())->imageList = pictures;
        shared = !pictures.isDetached();
        break;
    case DF::TypeTags:
        static_cast<DF::SDTCategorySet *>(value.get())->tagIds = tags;
        shared = !tags.isDetached();
        break;
    case DF::TypeAuthors:
        static_cast<DF::SDTAuthors *>(value.get())->names = names;
        shared = !names.isDetached();
        break;
    case DF::TypeIcon:
        static_cast<DF::SDTIcon *>(value.get())->images = images;
        shared = !images.isDetached();
        break;
    case DF::TypeFormula: {
        auto *formula = static_cast<DF::SDTFormula *>(value.get());
        formula->textResult = text;
        formula->textResult2 = text;
        formula->script = text;
        formula->setReservedText(text);
        break;
    }
    case DF::TypeInteger: {
        // Assigned through its base, an Icon's pictures are not the
        // Integer's to hold, nor its type code.
        auto *integer = static_cast<DF::SDTInteger *>(value.get());
        *integer = DF::SDTIcon(3, 44, images, field);
        QCOMPARE(integer->integer, 3);
        QCOMPARE(value->type(), int(DF::TypeInteger));
        // Here shared is true when images is once again the only holder.
        shared = images.isDetached();
        break;
    }
    default:
        QFAIL("no row for this type");
    }
    QVERIFY(shared);
    // Only the string, category and formula types took the text.
    if (type != DF::TypeImageList && type != DF::TypeTags && type != DF::TypeAuthors
        && type != DF::TypeIcon && type != DF::TypeInteger)
        QVERIFY(!text.isDetached());

    // Freeing the value must release every reference, leaving each holder alone again.
    value.reset();
    QVERIFY(text.isDetached());
    QVERIFY(searchForm.isDetached());
    QVERIFY(pictures.isDetached());
    QVERIFY(tags.isDetached());
    QVERIFY(names.isDetached());
    QVERIFY(images.isDetached());
}

// Values of an arena are freed one at a time, by freeField, deleteField or a
// record's destructor, before and after the arena is gone, on any thread; the
// values left must keep their contents while their neighbours go. (Run under
// AddressSanitizer this also shows that every block is returned.)
void tst_SLineData::arenaValuesAreFreedOneByOne()
{
    std::vector<std::unique_ptr<DF::slinedata>> records;
    std::vector<DF::SDT_ClassName *> taken;
    {
        CDataFileValueArena arena;
        for (int n = 0; n < 3000; ++n) {
            auto record = std::make_unique<DF::slinedata>();
            const QString title = QStringLiteral("item %1").arg(n);
            record->appendField(arena.newField(DF::TypeString, QStringLiteral("title")),
                                QStringLiteral("title"));
            record->setStringValue(0, title, DF::TypeString, QStringLiteral("title"));
            record->appendField(arena.newField(DF::TypeNumber, QStringLiteral("n")),
                                QStringLiteral("n"));
            record->setDoubleValue(1, n, QStringLiteral("n"));
            record->appendField(arena.newField(DF::TypeFormula, QStringLiteral("f")),
                                QStringLiteral("f"));
            records.push_back(std::move(record));
        }
        // Some go while the arena still fills its last block.
        for (int n = 0; n < 3000; n += 3)
            records[size_t(n)]->deleteField(2);
        // Records 2990 to 2999 free their number.
        for (int n = 2990; n < 3000; ++n)
            records[size_t(n)]->deleteField(1);
    }
    // A value taken out of its record outlives it.
    for (int n = 1; n < 3000; n += 3) {
        taken.push_back(records[size_t(n)]->getField(0));
        records[size_t(n)]->setField(0, DF::newField(DF::TypeString, QStringLiteral("title")),
                                     QStringLiteral("title"));
    }
    // The even records are freed, together with everything they still hold.
    for (int n = 0; n < 3000; n += 2)
        records[size_t(n)].reset();
    // Value k came from record 1 + 3k and still holds that record's title.
    for (size_t k = 0; k < taken.size(); ++k)
        QCOMPARE(static_cast<DF::SDTString *>(taken[k])->text,
                 QStringLiteral("item %1").arg(1 + 3 * int(k)));
    for (int n = 1; n < 3000; n += 2) {
        // Records from 2990 on lost their number, and those with n % 3 == 1 hold the empty
        // replacement title, so those checks are skipped.
        if (n < 2990)
            QCOMPARE(records[size_t(n)]->getDoubleValue(1, DF::TypeNumber, QStringLiteral("n")),
                     double(n));
        if (n % 3 != 1)
            QCOMPARE(records[size_t(n)]->getStringValue(0, DF::TypeString, QStringLiteral("title")),
                     QStringLiteral("item %1").arg(n));
    }
    // The last ones go on another thread.
    std::thread other([&taken] {
        for (DF::SDT_ClassName *value : taken)
            DF::freeField(value);
    });
    records.clear();
    other.join();
}

// The file reader places records, their slots and their picture references
// in its arena too. Each is freed on its own: a record whose slots outgrow
// their room, a picture list changed after the read, records deleted in any
// order and on another thread, while the others keep what they hold. The
// reader reserves one block for a whole load (mapped on its own once it is
// large); what does not fit goes on in ordinary blocks.
void tst_SLineData::arenaRecordsAndTheirPartsAreFreedOneByOne_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("reserved"); // bytes
    // One record's share of the arena: a record with two slots, plus an Image List value and a
    // String value.
    const int perRecord = int(CDataFileValueArena::recordBytes(2)
                              + CDataFileValueArena::valueBytes(DF::TypeImageList)
                              + CDataFileValueArena::valueBytes(DF::TypeString));
    // The first row reserves nothing. The second and last rows reserve exactly count times
    // perRecord, and the third reserves 6 << 20 bytes, 6 MiB, for 2000 records.
    QTest::newRow("ordinary blocks") << 2000 << 0;
    QTest::newRow("reserved, too small to map") << 2000 << 2000 * perRecord;
    QTest::newRow("one mapped block with room to spare") << 2000 << (6 << 20);
    // The records alone fill it; their picture references spill over.
    QTest::newRow("mapped block outgrown") << 40000 << 40000 * perRecord;
}

void tst_SLineData::arenaRecordsAndTheirPartsAreFreedOneByOne()
{
    QFETCH(int, count);
    QFETCH(int, reserved);
    const QString images = QStringLiteral("images");
    const QString title = QStringLiteral("title");
    std::vector<std::unique_ptr<DF::slinedata>> records;
    {
        CDataFileValueArena arena;
        // While references lives, the picture references made for the records go into the arena.
        const CDataFileValueArena::ReferenceScope references(&arena);
        arena.reserve(std::size_t(reserved));
        for (int n = 0; n < count; ++n) {
            std::unique_ptr<DF::slinedata> record(arena.newRecord());
            // The record's two slots are placed in the arena.
            record->reserveFields(2, &arena);
            // appendField is called without a name, so the names read back at the end come from
            // the values.
            record->appendField(arena.newField(DF::TypeImageList, images));
            record->appendField(arena.newField(DF::TypeString, title));
            QList<idNameImg> list;
            list.reserve(2);
            list.append(idNameImg(n, QStringLiteral("scan %1").arg(n)));
            list.append(idNameImg(n + 1, QStringLiteral("back %1").arg(n)));
            record->setListIdNameImg(0, list, images);
            record->setStringValue(1, QStringLiteral("item %1").arg(n), DF::TypeString, title);
            records.push_back(std::move(record));
        }
    }
    // Out of the reader's scope, new references go on the heap.
    for (int n = 0; n < count; n += 5) {
        records[size_t(n)]->appendListIdNameImg(0, idNameImg(-n, QStringLiteral("added")), images);
        records[size_t(n)]->appendField(DF::newField(DF::TypeNumber, QStringLiteral("n")),
                                        QStringLiteral("n"));
    }
    // The even records are freed.
    for (int n = 0; n < count; n += 2)
        records[size_t(n)].reset();
    for (int n = 1; n < count; n += 2) {
        const DF::slinedata *record = records[size_t(n)].get();
        // Records with n % 5 == 0 carry the extra slot. For example, record 5 has 3 slots and 3
        // pictures, while record 3 has 2 of each.
        QCOMPARE(record->fieldsSize(), n % 5 == 0 ? 3 : 2);
        QCOMPARE(record->getStringValue(1, DF::TypeString, title), QStringLiteral("item %1").arg(n));
        QList<idNameImg> expected { idNameImg(n, QStringLiteral("scan %1").arg(n)),
                                    idNameImg(n + 1, QStringLiteral("back %1").arg(n)) };
        if (n % 5 == 0)
            expected.append(idNameImg(-n, QStringLiteral("added")));
        QCOMPARE(record->getListIdNameImg(0, images), expected);
        QCOMPARE(record->getFieldNames().mid(0, 2), QStringList({ images, title }));
    }
    // Records 1, 5, 9, and so on are freed on another thread. All of them are odd and still alive,
    // and the vector's size does not change in the meantime.
    std::thread other([&records] {
        for (size_t n = 1; n < records.size(); n += 4)
            records[n].reset();
    });
    other.join();
    // The rest are freed here after the thread has joined.
    records.clear();
}

// A record whose slots the file reader placed in its arena takes a value
// from anywhere into any slot: one of the same arena, one from the heap or
// from another arena's mapped block, or none. Every slot then reads back
// what it holds, through every way of reaching the slots, and the record
// frees what it holds (see also the run under AddressSanitizer).
void tst_SLineData::arenaSlotsTakeValuesFromAnywhere_data()
{
    QTest::addColumn<QString>("from");
    QTest::newRow("the same arena") << QStringLiteral("arena");
    QTest::newRow("the heap") << QStringLiteral("heap");
    QTest::newRow("another arena's mapped block") << QStringLiteral("mapped");
    QTest::newRow("nothing") << QStringLiteral("none");
}

void tst_SLineData::arenaSlotsTakeValuesFromAnywhere()
{
    QFETCH(QString, from);
    const QString title = QStringLiteral("title");
    const QString price = QStringLiteral("price");
    const QString total = QStringLiteral("total");
    // other gets a 4 MiB reserve, which the row name calls a mapped block.
    CDataFileValueArena other;
    other.reserve(std::size_t(4) << 20);
    std::vector<std::unique_ptr<DF::slinedata>> records;
    DF::FieldPtr displaced;
    {
        // arena lives only in this block, so every check below runs after it is gone.
        CDataFileValueArena arena;
        arena.reserve(std::size_t(4) << 20);
        for (int n = 0; n < 3; ++n) {
            std::unique_ptr<DF::slinedata> record(arena.newRecord());
            record->reserveFields(3, &arena);
            record->appendField(arena.newField(DF::TypeString, title));
            record->appendField(arena.newField(DF::TypeNumber, price));
            record->appendField(arena.newField(DF::TypeFormula, total));
            record->setStringValue(0, QStringLiteral("item %1").arg(n), DF::TypeString, title);
            record->setDoubleValue(1, n, price);
            records.push_back(std::move(record));
        }
        // For the "none" row, value stays null.
        DF::SDT_ClassName *value = nullptr;
        if (from == QLatin1String("arena"))
            value = arena.newField(DF::TypeNumber, QString());
        else if (from == QLatin1String("heap"))
            value = DF::newField(DF::TypeNumber, QString());
        else if (from == QLatin1String("mapped"))
            value = other.newField(DF::TypeNumber, QString());
        if (value)
            static_cast<DF::SDTNumber *>(value)->number = 42.5;
        // displaced takes ownership of the price value that record 1 held, and setField then puts
        // the new value, or null, in its place.
        displaced.reset(records[1]->getField(1));
        records[1]->setField(1, value, price);
    }
    // The displaced value kept its name after its arena was destroyed.
    QCOMPARE(displaced->getFieldName(), price);

    DF::slinedata *record = records[1].get();
    const bool held = from != QLatin1String("none");
    QCOMPARE(record->fieldsSize(), 3);
    // With no value the slot is empty, so it has type -1 and no name.
    QCOMPARE(record->getEntryTypes(),
             QVector<ET>({ DF::TypeString, held ? DF::TypeNumber : ET(-1), DF::TypeFormula }));
    QCOMPARE(record->getFieldNames(), QStringList({ title, held ? price : QString(), total }));
    QCOMPARE(record->getStringValue(0, DF::TypeString, title), QStringLiteral("item 1"));
    // Found from the last slot on, wrapping round.
    QCOMPARE(record->getDoubleValue(2, DF::TypeNumber, price), held ? 42.5 : 0.0);
    QCOMPARE(record->isFieldNull(1), !held);
    // getFields gives the same pointers as getField, slot by slot.
    const QVector<DF::SDT_ClassName *> fields = record->getFields();
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields.at(0), record->getField(0));
    QCOMPARE(fields.at(1), record->getField(1));
    QCOMPARE(fields.at(2), record->getField(2));

    // The slots go on working: a slot emptied, one appended, all handed over
    // and back.
    record->deleteField(0);
    QVERIFY(record->isFieldNull(0));
    // The record's arena slots can still grow by an appended heap value.
    record->appendField(DF::newField(DF::TypeText, QString()), QStringLiteral("notes"));
    QCOMPARE(record->getFieldName(3), QStringLiteral("notes"));
    QCOMPARE(record->getDoubleValue(1, DF::TypeNumber, price), held ? 42.5 : 0.0);
    // clearFields and setFields hand the pointers out and back unchanged.
    const QVector<DF::SDT_ClassName *> handed = record->getFields();
    record->clearFields();
    record->setFields(handed);
    QCOMPARE(record->getFields(), handed);

    // The neighbours kept theirs.
    QCOMPARE(records[0]->getDoubleValue(1, DF::TypeNumber, price), 0.0);
    QCOMPARE(records[2]->getDoubleValue(1, DF::TypeNumber, price), 2.0);
    QCOMPARE(records[2]->getStringValue(0, DF::TypeString, title), QStringLiteral("item 2"));
    records.clear();
}

// A value gives back the name it was made or renamed with, whichever thread
// named it; a null name stays null and an empty one empty.
void tst_SLineData::valuesKeepTheirFieldNames()
{
    DF::FieldPtr unnamed(DF::newField(DF::TypeInteger, QString()));
    DF::FieldPtr empty(DF::newField(DF::TypeInteger, QLatin1String("")));
    // A null name stays null, and an empty name stays empty.
    QVERIFY(unnamed->getFieldName().isNull());
    QVERIFY(!empty->getFieldName().isNull());
    QVERIFY(empty->getFieldName().isEmpty());

    // Many new names at once from several threads, in arenas and on the heap.
    const QString run = QString::number(QDateTime::currentMSecsSinceEpoch(), 36);
    constexpr int threads = 4;
    constexpr int perThread = 3000;
    std::vector<std::vector<DF::FieldPtr>> made(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // Each thread has its own arena, which is destroyed when the thread ends while its values
        // live on in made.
        workers.emplace_back([t, &run, &made] {
            CDataFileValueArena arena;
            for (int k = 0; k < perThread; ++k) {
                // Every thread names some values alike, and each its own.
                const QString name = k % 3 == 0 ? QStringLiteral("shared %1 %2").arg(run).arg(k)
                                                : QStringLiteral("t%1 %2 %3").arg(t).arg(run).arg(k);
                // Odd k gives an arena String, and even k gives a heap Number.
                made[size_t(t)].emplace_back(k % 2 ? arena.newField(DF::TypeString, name)
                                                   : DF::newField(DF::TypeNumber, name));
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    // The names are checked only after all threads have joined.
    for (int t = 0; t < threads; ++t) {
        for (int k = 0; k < perThread; ++k) {
            const QString name = k % 3 == 0 ? QStringLiteral("shared %1 %2").arg(run).arg(k)
                                            : QStringLiteral("t%1 %2 %3").arg(t).arg(run).arg(k);
            QCOMPARE(made[size_t(t)][size_t(k)]->getFieldName(), name);
        }
    }

    // Renamed values and copies.
    DF::SDTNumber number(QStringLiteral("price"));
    // The copy keeps "price" after the original is renamed.
    const DF::SDTNumber copy = number;
    number.setFieldName(QStringLiteral("value"));
    QCOMPARE(number.getFieldName(), QStringLiteral("value"));
    QCOMPARE(copy.getFieldName(), QStringLiteral("price"));
    // Renaming to a null string gives a null name.
    number.setFieldName(QString());
    QVERIFY(number.getFieldName().isNull());
}

QTEST_GUILESS_MAIN(tst_SLineData)
#include "tst_slinedata.moc"
