/*
 * Checks TemplateApply::apply, which takes an edited working copy of the field definitions and the
 * form pages and rewrites the open database to match. The private build helper fills db with
 * definitions and items through per-slot setters. apply is then called with the working copy, and
 * values and ids read the result back through describe, which renders a slot as text by its
 * definition's type. The tests cover conversion of stored values between types, matching fields by
 * identifier when fields are removed, renamed or reordered, the template record, a save and reload
 * after the change, and progress reporting. Progress is checked both through a recording sink and
 * through the real progress dialog when it receives Escape and close events.
 */
#include "cdatafile.h"
#include "cprogressdialog.h"
#include "opendatabase.h"
#include "progressdialogsink.h"
#include "templateapply.h"
#include "templatefixtures.h"
#include "userprompts.h"

#include <QPointer>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

using TemplateFixtures::field;
using C = CDataFile;

namespace {

// Records what the apply reports; says the user cancelled from cancelAt
// values on.
class Progress : public ProgressSink
{
public:
    // Counts begin calls; the label and range passed are ignored.
    void begin(const QString &, int, int) override { ++begun; }
    void setLabelText(const QString &) override { }
    void setValue(double value) override { values.append(value); }
    // Stores how many begins had happened at that moment, so 1 means the button was hidden after
    // the first and only begin.
    void hideCancelButton() override { hidden = begun; }
    // With cancelAt 10, reports cancelled from the tenth setValue on; with cancelAt 0 it always
    // returns false.
    bool wasCanceled() const override { return cancelAt > 0 && values.size() >= cancelAt; }
    void end() override { ++ended; }
    // Every value passed to setValue, in call order, so the tests can check that progress only
    // rises and how often it was reported.
    QList<double> values;
    int cancelAt = 0;
    int begun = 0;
    int hidden = 0;
    int ended = 0;
};

// The value of a field in a record as text, by the definition's type.
QString describe(C::slinedata *r, int i, const C::sdtype &def)
{
    // EntryTypes is the enum form of the stored integer type, which the typed getters take.
    const auto t = C::EntryTypes(def.type);
    switch (def.type) {
    case C::TypeNumber:
        // Uses 'g' with ten significant digits, so 12.5 prints as 12.5 and -42 prints without a
        // decimal point.
        return QString::number(r->getDoubleValue(i, t, def.id), 'g', 10);
    case C::TypeInteger:
    case C::TypeDate:
    case C::TypeTime:
    case C::TypeRating:
        return QString::number(r->getIntValue(i, t, def.id));
    case C::TypeString:
    case C::TypeText:
    case C::TypeCategory:
    case C::TypeFixedCategory:
        return r->getStringValue(i, t, def.id);
    case C::TypeTags: {
        QStringList ids;
        // Tag ids print in stored order inside brackets: ids 0 and 1 give [0,1], and no ids give
        // [].
        for (int id : r->getListIntValue(i, t, def.id))
            ids << QString::number(id);
        return QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case C::TypeLocation: {
        const C::SDTLocation l = r->getStdLocation(i, def.id);
        // Latitude, a space, then longitude, each in QString::number's default form; for example,
        // 47.5 and 8.25 print as 47.5 8.25.
        return QString::number(l.latitude) + QLatin1Char(' ') + QString::number(l.longitude);
    }
    default:
        // Every type not listed in this switch prints as ?.
        return QStringLiteral("?");
    }
}

using Setter = std::function<void(C::slinedata *, int, const QString &)>;

} // namespace

// Registers Setter with the meta-type system so it can serve as a QTest data column and be read
// with QFETCH.
Q_DECLARE_METATYPE(Setter)

class TestTemplateApply : public QObject, private OpenDatabase
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(open()); }
    void cleanup() { close(); }

    void conversions_data();
    void conversions();
    void sameIdentifierKeepsItsValues();
    void otherIdentifierTakesNone();
    void deletingOneAndRetypingALaterOne();
    void tagsKeepTheDatabaseList();
    void newDatabaseGetsDefinitionsAndDefaults();
    void unchangedApplyChangesNoValue();
    void twoRemovalsLeaveNoValue();
    void savedAndLoadedAfterApply();
    void progressRisesAndNothingStopsTheChange();
    void boxRefusesEscapeAndCloseTheChangeRunsThrough_data();
    void boxRefusesEscapeAndCloseTheChangeRunsThrough();
    void retypedTemplateRecordTakesADefault();

private:
    // A database of the fields with one item; each setter fills slot i.
    void build(const QVector<C::sdtype> &defs, const QList<Setter> &setters, int items = 1)
    {
        db->setCFilePath(home->path());
        db->setCFileName(QStringLiteral("apply.skn"));
        db->doc.icon = QImage(8, 8, QImage::Format_ARGB32);
        db->doc.docHeader = defs;
        db->doc.forms = { qMakePair(QStringLiteral("Main"), QIcon()) };
        // The template record is cleared and rebuilt, so it gets one slot per new definition.
        db->doc.defLine->clearFields();
        db->construcDataLine(db->doc.defLine);
        for (int n = 0; n < items; ++n) {
            // construcDataLine fills every slot first, so a slot whose setter is empty keeps its
            // constructed value.
            auto *record = new C::slinedata;
            db->construcDataLine(record);
            for (int i = 0; i < setters.size(); ++i) {
                // An empty Setter skips its slot. If there are fewer setters than definitions, the
                // remaining slots are also left as constructed.
                if (setters.at(i))
                    setters.at(i)(record, i, defs.at(i).id);
            }
            // append returns false on failure, which the QVERIFY reports.
            QVERIFY(db->doc.lines.append(record));
        }
    }
    // Renders every slot of one item through describe, in header order.
    QStringList values(int record = 0) const
    {
        QStringList out;
        C::slinedata *r = db->doc.lines.at(record);
        for (int i = 0; i < db->doc.docHeader.size(); ++i)
            out << describe(r, i, db->doc.docHeader.at(i));
        return out;
    }
    QStringList ids() const
    {
        QStringList out;
        for (const C::sdtype &def : db->doc.docHeader)
            out << def.id;
        return out;
    }
    // Passes the database's current pages unchanged, so only the definitions differ from what is
    // stored.
    void apply(const QVector<C::sdtype> &work, ProgressSink *progress = nullptr)
    {
        TemplateApply::apply(*db, work, db->doc.forms, progress);
    }
};

void TestTemplateApply::conversions_data()
{
    // from and to are raw type numbers. set writes the starting value into slot 1, and expected is
    // describe's text after the change.
    QTest::addColumn<int>("from");
    QTest::addColumn<Setter>("set");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("expected");

    // Each helper returns a Setter that writes its captured value into whatever slot and id it is
    // called with.
    const auto number = [](double v) {
        return Setter(
            [v](C::slinedata *r, int i, const QString &id) { r->setDoubleValue(i, v, id); });
    };
    const auto text = [](const QString &v) {
        return Setter([v](C::slinedata *r, int i, const QString &id) {
            r->setStringValue(i, v, C::TypeString, id);
        });
    };
    const auto packed = [](int type, int v) {
        return Setter([type, v](C::slinedata *r, int i, const QString &id) {
            r->setIntValue(i, v, C::EntryTypes(type), id);
        });
    };
    // Dates pack year, month and day as (year << 16) | (month << 8) | day. For 17 May 2020 that is
    // 132382720 + 1280 + 17 = 132384017.
    const int date = (2020 << 16) | (5 << 8) | 17;
    // The expected texts match 'g' with six significant digits: 3.14159265 becomes 3.14159 and
    // 1234567 becomes 1.23457e+06.
    QTest::newRow("Number to String") << 0 << number(3.14159265) << 3 << "3.14159";
    QTest::newRow("large Number to String") << 0 << number(1234567) << 3 << "1.23457e+06";
    // Halves round upward: 12.5 becomes 13 and -2.5 becomes -2.
    QTest::newRow("12.5 to Integer") << 3 << text("12.5") << 1 << "13";
    QTest::newRow("-2.5 to Integer") << 3 << text("-2.5") << 1 << "-2";
    // Text that is not a number converts to 0.
    QTest::newRow("abc to Number") << 3 << text("abc") << 0 << "0";
    QTest::newRow("Date to String") << 2 << packed(2, date) << 3 << "17.05.2020";
    // A packed date with day 0 converts to empty text.
    QTest::newRow("Date without day to String")
        << 2 << packed(2, (2020 << 16) | (5 << 8)) << 3 << "";
    QTest::newRow("String to Date") << 3 << text("17.05.2020") << 2 << QString::number(date);
    // Only the dd.MM.yyyy form is read, so an ISO date gives 0.
    QTest::newRow("ISO String to Date") << 3 << text("2020-05-17") << 2 << "0";
    // Read exactly as the general date parser reads them.
    for (const char *written :
         { "01.05.2020", "1.5.2020", "17.5.2020", "31.02.2020", "29.02.2020", "00.05.2020",
           "17.13.2020", "17.05.0000", " 17.05.2020", "17.05.2020 ", "17.05.20", "17-05-2020",
           "+17.05.2020", "item 17.05.2020", "17.05.2020x", "" }) {
        // The expected value is QDate::fromString with the same pattern, packed the same way, or 0
        // when the date is invalid. For example, 31.02.2020 gives 0, while the leap-day 29.02.2020
        // is valid and gives a packed date.
        const QDate read = QDate::fromString(QString::fromLatin1(written), "dd.MM.yyyy");
        const int packedRead
            = read.isValid() ? (read.year() << 16) | (read.month() << 8) | read.day() : 0;
        QTest::addRow("String '%s' to Date", written)
            << 3 << text(QString::fromLatin1(written)) << 2 << QString::number(packedRead);
    }
    // Time packs hours, minutes and seconds the same way; the text drops the seconds, so 14:30:15
    // prints as 14:30.
    QTest::newRow("Time to String")
        << 16 << packed(16, (14 << 16) | (30 << 8) | 15) << 3 << "14:30";
    // Read back with zero seconds: 14 << 16 is 917504, plus 30 << 8 = 7680, gives 925184.
    QTest::newRow("String to Time")
        << 3 << text("14:30") << 16 << QString::number((14 << 16) | (30 << 8));
    // A text that is no time gives -1 for each part, which shows as no time.
    QTest::newRow("abc to Time") << 3 << text("abc") << 16 << "-65793";
    // -65793 is -65536 - 256 - 1, one -1 for each part weighted by its shift; out-of-range hours
    // and minutes give it too.
    QTest::newRow("25:99 to Time") << 3 << text("25:99") << 16 << "-65793";
    QTest::newRow("empty text to Time") << 3 << text("") << 16 << "-65793";
    QTest::newRow("Location to String")
        << 15 << Setter([](C::slinedata *r, int i, const QString &id) {
               r->setSdtLocation(i, 47.5, 8.25, id);
           })
        << 3 << "47.5 8.25";
    // A location needs two numbers; a single number gives 0 0.
    QTest::newRow("one number to Location") << 3 << text("47.5") << 15 << "0 0";
    // Surrounding and repeated spaces between the two numbers are accepted.
    QTest::newRow("two numbers to Location") << 3 << text(" 1.5  -2 ") << 15 << "1.5 -2";
    QTest::newRow("Date to Number") << 2 << packed(2, date) << 0 << "0";
    // Tags convert to empty text, and any text converts to an empty tag list.
    QTest::newRow("Tags to String") << 9 << Setter([](C::slinedata *r, int i, const QString &id) {
        r->setListIntValue(i, { 0, 1 }, id);
    }) << 3 << "";
    QTest::newRow("String to Tags") << 3 << text("a") << 9 << "[]";
    // The formula converts to the text 2.5 it was constructed with, not to its expression 1+1.5.
    QTest::newRow("Formula to String")
        << 14 << Setter([](C::slinedata *r, int i, const QString &id) {
               r->setSdtFormula(i, C::SDTFormula(2.5, "2.5", "", "1+1.5", 0, "", id), id);
           })
        << 3 << "2.5";
    // Text carries over unchanged between the two category types.
    QTest::newRow("Category to Fixed Category")
        << 7 << Setter([](C::slinedata *r, int i, const QString &id) {
               r->setStringValue(i, "Europe", C::TypeCategory, id);
           })
        << 8 << "Europe";
    QTest::newRow("Integer to Number") << 1 << packed(1, -42) << 0 << "-42";
    // An empty Setter tells conversions to remove the stored value entirely; a missing Number then
    // converts as 0.
    QTest::newRow("missing Number to String") << 0 << Setter() << 3 << "0";
}

void TestTemplateApply::conversions()
{
    QFETCH(int, from);
    QFETCH(Setter, set);
    QFETCH(int, to);
    // Slot 0 is a String title that never changes, so the field under test always sits at slot 1.
    QVector<C::sdtype> defs { field(3, "title"), field(from, "f") };
    if (from == C::TypeTags)
        defs[1].values = { "a", "b" };
    build(defs, { Setter(), set });
    // The constructed value is freed and replaced by a null field, so apply meets a slot with no
    // value at all.
    if (!set) { // the value is missing altogether
        C::slinedata *record = db->doc.lines.at(0);
        C::freeField(record->getField(1));
        record->setField(1, nullptr, QStringLiteral("f"));
    }
    // Only the type of slot 1 differs in the working copy.
    QVector<C::sdtype> work = defs;
    work[1].type = to;
    apply(work);
    QCOMPARE(db->doc.docHeader.at(1).type, to);
    // The item must keep exactly two slots, and slot 1 must now report the target type.
    QCOMPARE(db->doc.lines.at(0)->fieldsSize(), 2);
    QCOMPARE(db->doc.lines.at(0)->getEntryType(1), to);
    QTEST(values().at(1), "expected");
}

void TestTemplateApply::sameIdentifierKeepsItsValues()
{
    build({ field(3, "title"), field(0, "price") },
          { Setter(),
            [](C::slinedata *r, int i, const QString &id) { r->setDoubleValue(i, 12.5, id); } });
    // Deleted and added again in the editor: last in the working copy, typed
    // String this time.
    apply({ field(3, "title"), field(3, "price", "Price again") });
    // Matched by id, the stored 12.5 is converted to the String 12.5, and the title comes from the
    // working copy.
    QCOMPARE(ids(), QStringList({ "title", "price" }));
    QCOMPARE(values(), QStringList({ "", "12.5" }));
    QCOMPARE(db->doc.docHeader.at(1).title, QStringLiteral("Price again"));
}

void TestTemplateApply::otherIdentifierTakesNone()
{
    build({ field(3, "title"), field(0, "price") },
          { Setter(),
            [](C::slinedata *r, int i, const QString &id) { r->setDoubleValue(i, 12.5, id); } });
    // A new id matches no stored field, so cost starts at 0 and the price value is dropped from
    // the item.
    apply({ field(3, "title"), field(0, "cost") });
    QCOMPARE(ids(), QStringList({ "title", "cost" }));
    QCOMPARE(values(), QStringList({ "", "0" }));
    for (C::SDT_ClassName *v : db->doc.lines.at(0)->getFields())
        QVERIFY(v->getFieldName() != QLatin1String("price"));
}

void TestTemplateApply::deletingOneAndRetypingALaterOne()
{
    build({ field(0, "a"), field(0, "b"), field(0, "c") },
          { [](C::slinedata *r, int i, const QString &id) { r->setDoubleValue(i, 1.5, id); },
            [](C::slinedata *r, int i, const QString &id) { r->setDoubleValue(i, 2.5, id); },
            [](C::slinedata *r, int i, const QString &id) { r->setDoubleValue(i, 3.5, id); } });
    // b is removed, and c moves from slot 2 to slot 1 while becoming a String; values follow their
    // id, not their old position.
    apply({ field(0, "a"), field(3, "c") });
    QCOMPARE(ids(), QStringList({ "a", "c" }));
    QCOMPARE(values(), QStringList({ "1.5", "3.5" }));
}

void TestTemplateApply::tagsKeepTheDatabaseList()
{
    C::sdtype tags = field(9, "tags");
    tags.values = { "x", "y" };
    build({ tags },
          { [](C::slinedata *r, int i, const QString &id) { r->setListIntValue(i, { 1 }, id); } });
    C::sdtype edited = tags;
    // For an existing tag field the working copy's value list is ignored and the database's list
    // is kept. The title is still taken, and the item's tag id 1 stays as stored.
    edited.values = { "changed" };
    edited.title = "Labels";
    apply({ edited });
    QCOMPARE(db->doc.docHeader.at(0).values, QVector<QString>({ "x", "y" }));
    QCOMPARE(db->doc.docHeader.at(0).title, QStringLiteral("Labels"));
    QCOMPARE(values(), QStringList({ "[1]" }));
}

void TestTemplateApply::newDatabaseGetsDefinitionsAndDefaults()
{
    // With the template record emptied the database counts as empty. apply must still give that
    // record one slot per definition, typed as defined.
    db->doc.defLine->clearFields();
    QVERIFY(db->isDocEmpty());
    apply({ field(3, "title"), field(1, "qty") });
    QCOMPARE(ids(), QStringList({ "title", "qty" }));
    QCOMPARE(db->doc.defLine->fieldsSize(), 2);
    QCOMPARE(db->doc.defLine->getEntryType(1), int(C::TypeInteger));
}

void TestTemplateApply::unchangedApplyChangesNoValue()
{
    QVector<C::sdtype> defs { field(3, "title"), field(0, "price"), field(11, "thumb"),
                              field(15, "loc") };
    // Three items; only the last one is compared afterwards.
    build(defs,
          { [](C::slinedata *r, int i, const QString &id) {
               r->setStringValue(i, "Café", C::TypeString, id);
           },
            [](C::slinedata *r, int i, const QString &id) { r->setDoubleValue(i, 9.75, id); },
            Setter(),
            [](C::slinedata *r, int i, const QString &id) { r->setSdtLocation(i, 1, 2, id); } },
          3);
    const QStringList before = values(2);
    // The slot pointers are kept so their identity can be compared after the apply.
    const QVector<C::SDT_ClassName *> cells = db->doc.lines.at(2)->getFields();
    // The working copy is the stored header itself, so no definition differs.
    apply(db->doc.docHeader);
    QCOMPARE(values(2), before);
    // The very same value objects: nothing was converted or copied.
    QCOMPARE(db->doc.lines.at(2)->getFields(), cells);
    QCOMPARE(ids(), QStringList({ "title", "price", "thumb", "loc" }));
}

void TestTemplateApply::twoRemovalsLeaveNoValue()
{
    // Four items with constructed values only. Two middle fields are removed in one apply, and
    // neither the items nor the template record may keep a field named a or b.
    build({ field(3, "title"), field(0, "a"), field(4, "b"), field(1, "c") }, {}, 4);
    apply({ field(3, "title"), field(1, "c") });
    QCOMPARE(ids(), QStringList({ "title", "c" }));
    for (C::slinedata *r : db->doc.lines) {
        QCOMPARE(r->fieldsSize(), 2);
        for (C::SDT_ClassName *v : r->getFields())
            QVERIFY(v->getFieldName() != "a" && v->getFieldName() != "b");
    }
    for (C::SDT_ClassName *v : db->doc.defLine->getFields())
        QVERIFY(v->getFieldName() != "a" && v->getFieldName() != "b");
}

void TestTemplateApply::savedAndLoadedAfterApply()
{
    build({ field(3, "title"), field(0, "price"), field(2, "when"), field(7, "cat") },
          { [](C::slinedata *r, int i, const QString &id) {
               r->setStringValue(i, "Stamp", C::TypeString, id);
           },
            [](C::slinedata *r, int i, const QString &id) { r->setDoubleValue(i, 2.25, id); },
            [](C::slinedata *r, int i, const QString &id) {
                r->setIntValue(i, (1999 << 16) | (12 << 8) | 31, C::TypeDate, id);
            },
            [](C::slinedata *r, int i, const QString &id) {
                r->setStringValue(i, "Air", C::TypeCategory, id);
            } },
          5);
    // This change drops price, turns when from a date into a String, keeps cat and adds a new
    // field time at the end.
    QVector<C::sdtype> work { field(3, "title"), field(3, "when"), field(7, "cat"),
                              field(16, "time") };
    // Moves title to page 2 of the new two-page set and gives time a packed position; both are
    // checked after the reload.
    work[0].page = 2;
    work[3].itemPos[1] = 0x0304;
    const QVector<QPair<QString, QIcon>> pages { { "Main", QIcon() }, { "More", QIcon() } };
    TemplateApply::apply(*db, work, pages, nullptr);
    // 31.12.1999 is the date packed above, written as dd.MM.yyyy; the new time field starts at 0.
    const QStringList expected { "Stamp", "31.12.1999", "Air", "0" };
    QCOMPARE(values(4), expected);
    const QString path = home->filePath("apply.skn");
    QVERIFY(db->saveToFile(path));
    // Loaded into a separate database so the checks read what the file holds.
    std::unique_ptr<CDataFile> loaded = newDatabase();
    QCOMPARE(loaded->loadFromFile(path), 0);
    QCOMPARE(loaded->doc.docHeader.size(), 4);
    QCOMPARE(loaded->doc.forms.size(), 2);
    QCOMPARE(loaded->doc.forms.at(1).first, QStringLiteral("More"));
    QCOMPARE(loaded->doc.docHeader.at(0).page, 2);
    QCOMPARE(loaded->doc.docHeader.at(3).itemPos[1], 0x0304);
    QCOMPARE(loaded->doc.lines.size(), 5);
    // Each of the five items must read back the same four texts.
    for (C::slinedata *r : loaded->doc.lines) {
        QCOMPARE(r->fieldsSize(), 4);
        QStringList got;
        for (int i = 0; i < 4; ++i)
            got << describe(r, i, loaded->doc.docHeader.at(i));
        QCOMPARE(got, expected);
    }
}

// Once the change is confirmed it runs to its end: the box offers no Cancel,
// and a cancel reported anyway stops nothing.
void TestTemplateApply::progressRisesAndNothingStopsTheChange()
{
    // A large item count; the checks below need at least 50 progress values.
    const int items = 100000;
    build({ field(3, "title"), field(0, "n") },
          { Setter(),
            [](C::slinedata *r, int i, const QString &id) { r->setDoubleValue(i, 4.5, id); } },
          items);
    Progress progress;
    // From the tenth setValue on, the sink reports cancelled; apply must carry on regardless.
    progress.cancelAt = 10;
    // n is retyped to String and extra is added, so every item has to be converted.
    apply({ field(3, "title"), field(3, "n"), field(1, "extra") }, &progress);
    QCOMPARE(progress.begun, 1);
    // hidden is 1 only if hideCancelButton ran after the single begin.
    QCOMPARE(progress.hidden, 1);
    QCOMPARE(progress.ended, 1);
    QVERIFY(progress.values.size() >= 50);
    // Values never fall and end at exactly 100.
    QVERIFY(std::is_sorted(progress.values.begin(), progress.values.end()));
    QCOMPARE(progress.values.last(), 100.0);
    QCOMPARE(ids(), QStringList({ "title", "n", "extra" }));
    QCOMPARE(values(0), QStringList({ "", "4.5", "0" }));
    // The last item, reached long after the cancel was reported, is converted too.
    QCOMPARE(values(items - 1), QStringList({ "", "4.5", "0" }));
}

void TestTemplateApply::boxRefusesEscapeAndCloseTheChangeRunsThrough_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Escape") << true;
    QTest::newRow("close request") << false;
}

// The real box, sent Escape or the window manager's close while the items
// are converted: it stays up without cancelling and every item follows.
void TestTemplateApply::boxRefusesEscapeAndCloseTheChangeRunsThrough()
{
    QFETCH(bool, escape);
    const int items = 100000;
    build({ field(3, "title"), field(0, "n") },
          { Setter(),
            [](C::slinedata *r, int i, const QString &id) { r->setDoubleValue(i, 4.5, id); } },
          items);
    QWidget window;
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The sink is given window as its parent; sink.dialog() yields the progress box it shows,
    // which must be null again once apply returns.
    ProgressDialogSink sink(&window);
    bool sent = false;
    bool stayedUp = false;
    bool cancelled = true;
    // Runs at the box's first event pass, with the conversion under way.
    QTimer poll;
    // A zero interval fires on each event-loop pass, which happens here only while apply lets the
    // box process events.
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QPointer<CProgressDialog> box = sink.dialog();
        // Acts once, and only when the box exists and is visible.
        if (sent || !box || !box->isVisible())
            return;
        sent = true;
        if (escape) {
            QTest::keyClick(box.data(), Qt::Key_Escape);
        } else {
            QCloseEvent close;
            // Marks the close event as coming from the window system, as a title-bar close would,
            // before it is delivered to the box's QWindow.
            QSpontaneKeyEvent::setSpontaneous(&close);
            QApplication::instance()->notify(box->windowHandle(), &close);
        }
        // Read right after the event is handled; if the box was deleted, the QPointer is null and
        // both results come out false.
        stayedUp = box && box->isVisible();
        cancelled = box && box->m_bCanceled;
    });
    poll.start();
    apply({ field(3, "title"), field(1, "n"), field(1, "extra") }, &sink);
    poll.stop();
    // If the timer never fired, the box took no events during the conversion and the Escape and
    // close paths went untested.
    QVERIFY2(sent, "the box served no events while the items were converted");
    QVERIFY(stayedUp);
    QVERIFY(!cancelled);
    QVERIFY(!sink.dialog());
    QCOMPARE(ids(), QStringList({ "title", "n", "extra" }));
    QCOMPARE(db->doc.docHeader.at(1).type, int(C::TypeInteger));
    // Retyped from Number to Integer, 4.5 rounds up to 5 in both the first and the last item.
    QCOMPARE(values(0), QStringList({ "", "5", "0" }));
    QCOMPARE(values(items - 1), QStringList({ "", "5", "0" }));
}

void TestTemplateApply::retypedTemplateRecordTakesADefault()
{
    build({ field(3, "title"), field(3, "qty") }, {});
    // The template record holds the text 17 before the change.
    db->doc.defLine->setStringValue(1, "17", C::TypeString, "qty");
    apply({ field(3, "title"), field(1, "qty") });
    QCOMPARE(db->doc.defLine->getEntryType(1), int(C::TypeInteger));
    // Retyping gives the template record the Integer default 0 instead of converting the text 17
    // to 17.
    QCOMPARE(db->doc.defLine->getIntValue(1, C::TypeInteger, "qty"), 0);
}

QTEST_MAIN(TestTemplateApply)
#include "tst_templateapply.moc"
