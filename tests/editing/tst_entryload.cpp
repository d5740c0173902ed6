// The entry form's loader: what each field type shows, the Category lists,
// the mass-edit marks and their gestures, one save and one recalculation
// per change however many loads, the formula refresh, and the two window
// rules on screens of several sizes.

#include "aweasomelistwidget.h"
#include "aweasometimeedit.h"
#include "ccamwidget.h"
#include "ccategorymanager.h"
#include "ccombobox.h"
#include "cdateedit.h"
#include "centrydlg.h"
#include "centrydlgwin.h"
#include "cformulawidget.h"
#include "cimagemanager.h"
#include "clineedit.h"
#include "clocationwidget.h"
#include "cratingwidget.h"
#include "ctextedit.h"
#include "dbfixtures.h"
#include "formgrid.h"
#include "itemfixture.h"
#include "massedit.h"
#include "opendatabase.h"
#include "webtestmain.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Tests the entry form (the CEntryDlg inside a CEntryDlgWin) as it loads records of a template
// that holds every field type. init opens a fresh database and installs that template. buildForm
// then makes the window and lays the form out, and load() fills its editors from one record. Tests
// find editors through dlg->editors, drive them with QTest events, emitted signals or direct calls
// to OnOk, OnCancel and OnFormulaUpdated, and check the record, each editor's isMassEdit property
// or QSignalSpy counts. The placement and fit tests call the static geometry functions directly.
// The declared metatype lets record pointers be held in QVariant and spied signal arguments, and
// initTestCase also registers it at run time.
Q_DECLARE_METATYPE(CDataFile::slinedata *)

namespace {

using C = CDataFile;

// The every-type template on one page, each field on its own row.
void everyTypeTemplate(CDataFile &db)
{
    // Fields point to pages by index, so this single page is index 0; searchPhrase sets page 0 on
    // its added field so that field lands here.
    db.doc.forms.append(qMakePair(QStringLiteral("Main"), QIcon()));
    DbFixtures::addEveryTypeHeader(db);
    for (int i = 0; i < db.doc.docHeader.size(); ++i) {
        C::sdtype &def = db.doc.docHeader[i];
        // Slot 1 is the widget that editor() returns from each entry. Each field moves 24 units
        // down, so field 3 (Title) sits at y 72, and the 80-wide slot 0 ends 8 units before slot 1
        // starts at x 88.
        def.itemPos[0] = FormGrid::packPoint(QPoint(0, 24 * i));
        def.itemPos[1] = FormGrid::packPoint(QPoint(88, 24 * i));
        def.itemSize[0] = FormGrid::packSize(QSize(80, 16));
        def.itemSize[1] = FormGrid::packSize(QSize(160, 16));
    }
}

// Indices into the every-type header; the numbers skip 5, 12 and 13, which no test here names.
enum Field {
    Num = 0,
    Int = 1,
    Date = 2,
    Title = 3,
    Notes = 4,
    Images = 6,
    Cat = 7,
    FixCat = 8,
    Tags = 9,
    Rating = 10,
    Icon = 11,
    Formula = 14,
    Loc = 15,
    Time = 16
};

} // namespace

// OpenDatabase, inherited privately, provides db, storage, settings, open(), close() and
// newDatabase() as this class uses them.
class TestEntryLoad : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    // win owns the window, and dlg is its mainWidget, so dlg dangles once win is reset. record is
    // either owned by db->doc.lines after addRecord or is the template line defLine.
    std::unique_ptr<CEntryDlgWin> win;
    CEntryDlg *dlg = nullptr;
    C::slinedata *record = nullptr;

    // Linear search by fieldIndex. It returns nullptr when the form has no editor for the field,
    // which massEditRoad relies on to show that hidden fields get none.
    QWidget *editor(int field) const
    {
        for (const CEntryDlg::EditorEntry &entry : dlg->editors) {
            if (entry.fieldIndex == field)
                return entry.widgets.at(1);
        }
        return nullptr;
    }
    // Null when there is no editor or the cast fails; callers dereference without checking, so a
    // wrong type crashes the test.
    template<typename T> T *editorAs(int field) const { return qobject_cast<T *>(editor(field)); }
    QString id(int field) const { return db->doc.docHeader.at(field).id; }
    QString mark(int field) const { return editor(field)->property("isMassEdit").toString(); }
    // The seed picks the fill values, so connectOnce's second record (seed 1) differs from the
    // first. A refused append aborts the whole run rather than a single test.
    C::slinedata *addRecord(int seed = 0)
    {
        auto *r = new C::slinedata;
        db->construcDataLine(r);
        DbFixtures::fillEveryType(r, seed);
        if (!db->doc.lines.append(r))
            qFatal("the fixture's item list refused a record");
        return r;
    }
    // Builds the form after the test changed the template.
    void buildForm()
    {
        // defLine is rebuilt against the current template, so fields a test appended
        // (searchPhrase's id) get slots in it too.
        db->construcDataLine(db->doc.defLine);
        win = std::make_unique<CEntryDlgWin>(nullptr, storage.get(), settings.get(), false);
        dlg = win->mainWidget;
        dlg->updateLayout(db.get(), false);
    }
    void load(C::slinedata *r, bool massEdit = false, bool newLD = false)
    {
        // Every load here passes the same trailing arguments 0, true, true; only the record, newLD
        // and massEdit vary.
        dlg->updateLayout(db.get(), r, newLD, 0, massEdit, true, true);
    }
    QStringList comboItems(int field) const
    {
        // Items are collected in combo order, so comparisons check the order as well as the
        // content.
        QStringList items;
        auto *combo = editorAs<CComboBox>(field);
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<C::slinedata *>();
        // A fixed screen size keeps layout and window fitting independent of the host.
        // execWrapperFits expects the 1440x900 results of fitOnScreen.
        CEntryDlg::setScreenSize(QSize(1440, 900));
        CCamWidget::setCamerasEnabled(false);
    }
    void init()
    {
        // Each test starts from a freshly opened database with the every-type template; if open
        // fails, the test stops here.
        QVERIFY(open());
        everyTypeTemplate(*db);
    }
    void cleanup()
    {
        // The window goes first: it was laid out from db, and close() runs after it.
        win.reset();
        close();
    }

    void searchPhrase_data()
    {
        // The expected phrase is the title text and the String id text joined by a space. The
        // title part drops when no field has the id Title's definition normally carries, and an
        // Integer id adds nothing.
        QTest::addColumn<bool>("withTitle");
        QTest::addColumn<int>("idType");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("title and id text") << true << int(C::TypeString) << "Penny Black SG 1";
        QTest::newRow("no title field") << false << int(C::TypeString) << "SG 1";
        QTest::newRow("Integer id adds nothing") << true << int(C::TypeInteger) << "Penny Black";
    }
    void searchPhrase()
    {
        QFETCH(bool, withTitle);
        QFETCH(int, idType);
        QFETCH(QString, phrase);
        if (!withTitle)
            db->doc.docHeader[Title].id = QStringLiteral("name");
        C::sdtype idDef = DbFixtures::definition(idType, QStringLiteral("id"));
        idDef.page = 0;
        db->doc.docHeader.append(idDef);
        buildForm();
        record = addRecord();
        record->setStringValue(Title, QStringLiteral("Penny Black"), C::TypeString, id(Title));
        // The appended id field is the last header entry.
        const int last = db->doc.docHeader.size() - 1;
        if (idType == C::TypeString)
            record->setStringValue(last, QStringLiteral("SG 1"), C::TypeString, "id");
        else
            record->setIntValue(last, 1, C::TypeInteger, "id");
        load(record);
        auto *line = qobject_cast<QLineEdit *>(dlg->webLineEdits.value(0));
        QVERIFY(line);
        // The form's line and the static function must give the same phrase.
        QCOMPARE(line->text(), phrase);
        QCOMPARE(CEntryDlg::searchPhrase(*db, *record), phrase);
    }

    void numbersAndTimes_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("shown");
        QTest::newRow("2.50") << 2.50 << "2.5";
        // Numbers show with six significant digits: 1234567 reads 1.23457e+06, which would parse
        // back as 1234570.
        QTest::newRow("1234567") << 1234567.0 << "1.23457e+06";
        QTest::newRow("1.5e10") << 1.5e10 << "1.5e+10";
    }
    void numbersAndTimes()
    {
        QFETCH(double, number);
        QFETCH(QString, shown);
        buildForm();
        record = addRecord();
        record->setDoubleValue(Num, number, id(Num));
        // Times are packed as hours × 65536 + minutes × 256, with seconds in the low byte: 14:30
        // is 917504 + 7680 = 925184.
        record->setIntValue(Time, 14 * 65536 + 30 * 256, C::TypeTime, id(Time));
        load(record);
        QCOMPARE(editorAs<CLineEdit>(Num)->text(), shown);
        QCOMPARE(editorAs<AweasomeTimeEdit>(Time)->time(), QTime(14, 30));
        QCOMPARE(editorAs<AweasomeTimeEdit>(Time)->text(), QStringLiteral("14:30"));
        // An untouched six-digit text gives the stored number back whole.
        dlg->OnOk(true);
        QCOMPARE(record->getDoubleValue(Num, C::TypeNumber, id(Num)), number);
    }

    void dates_data()
    {
        QTest::addColumn<int>("packed");
        QTest::addColumn<bool>("templateRecord");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("monthDayHidden");
        QTest::newRow("-1 is today") << -1 << false << QDate::currentDate() << false;
        // A year alone packs into the high bits with month and day zero (2010 × 65536); the edit
        // shows 1 January and hides the month and day parts.
        QTest::newRow("year only") << 2010 * 65536 << false << QDate(2010, 1, 1) << true;
        QTest::newRow("2000-01-01")
            << DbFixtures::packedDate(2000, 1, 1) << false << QDate(2000, 1, 1) << false;
        QTest::newRow("template record, -1") << -1 << true << QDate::currentDate() << false;
        QTest::newRow("template record, a date")
            << DbFixtures::packedDate(2001, 2, 3) << true << QDate(2001, 2, 3) << false;
    }
    void dates()
    {
        QFETCH(int, packed);
        QFETCH(bool, templateRecord);
        QFETCH(QDate, date);
        QFETCH(bool, monthDayHidden);
        buildForm();
        // flag 1 marks the template line; only that line offers the "Current date" option, and it
        // ticks that option only when the stored value is -1.
        record = templateRecord ? db->doc.defLine : addRecord();
        record->flag = templateRecord ? 1 : 0;
        record->setIntValue(Date, packed, C::TypeDate, id(Date));
        load(record);
        auto *edit = editorAs<CDateEdit>(Date);
        QCOMPARE(edit->date(), date);
        QVERIFY(!edit->yearHidden);
        QCOMPARE(edit->monthHidden, monthDayHidden);
        QCOMPARE(edit->dayHidden, monthDayHidden);
        QCOMPARE(edit->showCurrentDate, templateRecord);
        QCOMPARE(edit->useCurrentDate, templateRecord && packed == -1);
        QCOMPARE(edit->currentDateText,
                 templateRecord ? QStringLiteral("Current date") : QString());
        record->flag = 0;
    }

    // The list of a Category field: its value list and the items' values
    // of 1 to 127 characters, sorted by code units, each once; kept in step
    // as items enter, leave and change.
    void categoryList()
    {
        // The field's own value list contributes "a"; the items also hold "a", yet the list shows
        // it once.
        db->doc.docHeader[Cat].values = { QStringLiteral("a") };
        buildForm();
        // 128 characters is one over the limit of 127, so this value stays out of the list but is
        // still shown when its own item loads.
        const QString longValue(128, QLatin1Char('x'));
        const QStringList values = { "b", "B", "a", longValue };
        QList<C::slinedata *> records;
        for (const QString &value : values) {
            records << addRecord();
            records.last()->setStringValue(Cat, value, C::TypeCategory, id(Cat));
        }
        load(records.first());
        // Code-unit order puts upper case first: "B" (0x42) comes before "a" (0x61) and "b"
        // (0x62).
        QCOMPARE(comboItems(Cat), QStringList({ "B", "a", "b" }));
        QCOMPARE(editorAs<CComboBox>(Cat)->lineEditor()->text(), QStringLiteral("b"));
        load(records.last());
        QCOMPARE(comboItems(Cat), QStringList({ "B", "a", "b" }));
        QCOMPARE(editorAs<CComboBox>(Cat)->lineEditor()->text(), longValue);

        // A changed item through OK, a new item, an item taken out.
        load(records.at(1));
        editorAs<CComboBox>(Cat)->lineEditor()->setText(QStringLiteral("C"));
        // OK stores "C" over "B", so the next load lists C and no longer lists B.
        dlg->OnOk(true);
        C::slinedata *added = addRecord();
        added->setStringValue(Cat, QStringLiteral("Z"), C::TypeCategory, id(Cat));
        // An item added outside the form needs an explicit index update before the list shows it.
        db->categoryIndexUpdate(added);
        load(records.first());
        QCOMPARE(comboItems(Cat), QStringList({ "C", "Z", "a", "b" }));
        // The item is taken out and deleted; the next load drops "Z" from the list.
        delete db->doc.lines.takeAt(db->doc.lines.indexOf(added));
        load(records.first());
        QCOMPARE(comboItems(Cat), QStringList({ "C", "a", "b" }));
        // Cancel puts the old value back in the list as well.
        load(records.at(1));
        editorAs<CComboBox>(Cat)->lineEditor()->setText(QStringLiteral("D"));
        dlg->OnOk(true);
        dlg->OnCancel();
        load(records.first());
        QCOMPARE(comboItems(Cat), QStringList({ "C", "a", "b" }));
    }

    void fixedCategoryWithoutMatch()
    {
        buildForm();
        record = addRecord();
        record->setStringValue(FixCat, QStringLiteral("Used"), C::TypeFixedCategory, id(FixCat));
        load(record);
        auto *combo = editorAs<CComboBox>(FixCat);
        // A fixed category lists the template's values in their given order, unsorted.
        QCOMPARE(comboItems(FixCat), QStringList({ "Mint", "Used", "Mixed" }));
        QCOMPARE(combo->currentText(), QStringLiteral("Used"));
        // "used" is not "Used": the entry that filling leaves stays.
        record->setStringValue(FixCat, QStringLiteral("used"), C::TypeFixedCategory, id(FixCat));
        load(record);
        // The match is case-sensitive; with no match the combo keeps its first entry, "Mint".
        QCOMPARE(combo->currentText(), QStringLiteral("Mint"));
    }

    void imagesIconTagsAndRating()
    {
        buildForm();
        record = addRecord();
        // The image with id 0 is dropped on load, so only id 7 reaches the image manager.
        record->setListIdNameImg(
            Images, { idNameImg(0, QStringLiteral("gone")), idNameImg(7, QStringLiteral("front")) },
            id(Images));
        // Icon value 0 means no icon: the manager's list stays empty.
        record->setIntValue(Icon, 0, C::TypeIcon, id(Icon));
        record->setListIntValue(Tags, { 1 }, id(Tags));
        record->setIntValue(Rating, 2, C::TypeRating, id(Rating));
        load(record);
        QCOMPARE(editorAs<CImageManager>(Images)->imageList.size(), 1);
        QCOMPARE(editorAs<CImageManager>(Images)->imageList.first().id, 7);
        QVERIFY(editorAs<CImageManager>(Icon)->imageList.isEmpty());
        // The tag editor holds the record pointer itself, which the pointer comparison checks.
        QCOMPARE(editorAs<CCategoryManager>(Tags)->record, record);
        QCOMPARE(editorAs<CRatingWidget>(Rating)->rating, 2);
        record->setIntValue(Icon, 42, C::TypeIcon, id(Icon));
        load(record);
        QCOMPARE(editorAs<CImageManager>(Icon)->imageList.size(), 1);
        QCOMPARE(editorAs<CImageManager>(Icon)->imageList.first().id, 42);
        // A non-zero icon number becomes one image whose id is that number and whose name is its
        // decimal text.
        QCOMPARE(editorAs<CImageManager>(Icon)->imageList.first().name, QStringLiteral("42"));
    }

    void formulaResult_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("newLD");
        QTest::addColumn<QString>("shown");
        // Each row stores 3.5 as the number with a result text. Non-numeric text shows as it is,
        // numeric text is reformatted like a Number field (3.50 gives 3.5), and empty text shows
        // the number. For a new item the text stays unformatted.
        QTest::newRow("text stays") << "n/a" << false << "n/a";
        QTest::newRow("number text is formatted") << "3.50" << false << "3.5";
        QTest::newRow("empty shows the number") << "" << false << "3.5";
        QTest::newRow("new item, text stays") << "3.50" << true << "3.50";
    }
    void formulaResult()
    {
        QFETCH(QString, result);
        QFETCH(bool, newLD);
        QFETCH(QString, shown);
        buildForm();
        record = addRecord();
        // With newLD the loader reads the formula from defLine, so both lines get the same value.
        C::slinedata *source = newLD ? db->doc.defLine : record;
        record->setSdtFormula(Formula, C::SDTFormula(3.5, result, {}, "1", 0, {}, id(Formula)),
                              id(Formula));
        source->setSdtFormula(Formula, C::SDTFormula(3.5, result, {}, "1", 0, {}, id(Formula)),
                              id(Formula));
        load(record, false, newLD);
        QCOMPARE(editorAs<CFormulaWidget>(Formula)->lineEdit()->text(), shown);
    }

    // A formula longer than 2000 characters keeps its first 2000; a record
    // without the Formula field's slot recalculates nothing.
    void formulaUpdated()
    {
        buildForm();
        record = addRecord();
        load(record);
        QSignalSpy recalculated(dlg, &CEntryDlg::formulasRecalculated);
        auto *cell = editorAs<CFormulaWidget>(Formula);
        // Everything after "//" is ignored, so the result is 5. The text is 8 + 2500 = 2508
        // characters and is stored cut to 2000.
        cell->loadFormula(QStringLiteral("2 + 3 //") + QString(2500, QLatin1Char('x')));
        dlg->OnFormulaUpdated();
        QCOMPARE(recalculated.count(), 1);
        QCOMPARE(record->getFormulaValue(Formula, id(Formula)).size(), 2000);
        QCOMPARE(cell->lineEdit()->text(), QStringLiteral("5"));

        // After the slot is removed, the update emits no recalculation, and the field keeps
        // showing the earlier 5.
        record->deleteField(Formula, db.get(), C::TypeFormula, id(Formula));
        cell->loadFormula(QStringLiteral("7"));
        dlg->OnFormulaUpdated();
        QCOMPARE(recalculated.count(), 1);
        QCOMPARE(cell->lineEdit()->text(), QStringLiteral("5"));
    }

    void massEditStart()
    {
        buildForm();
        record = addRecord();
        load(record, true);
        for (const CEntryDlg::EditorEntry &entry : dlg->editors)
            QCOMPARE(entry.widgets.at(1)->property("isMassEdit").toString(), QString("true"));
        const int rows = dlg->tabList->count();
        // Mass edit hides the last two rows of the tab list and disables the Images editor, while
        // the first row stays visible.
        QVERIFY(dlg->tabList->item(rows - 1)->isHidden());
        QVERIFY(dlg->tabList->item(rows - 2)->isHidden());
        QVERIFY(!dlg->tabList->item(0)->isHidden());
        QVERIFY(!editor(Images)->isEnabled());
        // The next single load shows the rows again and marks "false".
        load(record);
        QVERIFY(!dlg->tabList->item(rows - 1)->isHidden());
        QVERIFY(!dlg->tabList->item(rows - 2)->isHidden());
        QVERIFY(editor(Images)->isEnabled());
        for (const CEntryDlg::EditorEntry &entry : dlg->editors)
            QCOMPARE(entry.widgets.at(1)->property("isMassEdit").toString(), QString("false"));
    }

    void massEditGestures_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("command");
        QTest::addColumn<QString>("mark");
        // An edit gesture moves the mark to "true|edited". A Command-click on an editor already
        // marked edited puts it back to "true". A plain click counts as an edit only for tags and
        // rating.
        QTest::newRow("Category pick") << int(Cat) << "highlight" << false << "true|edited";
        QTest::newRow("Category Command-click") << int(Cat) << "click" << true << "true";
        QTest::newRow("Fixed Category pick")
            << int(FixCat) << "highlight" << false << "true|edited";
        QTest::newRow("text Delete key") << int(Notes) << "delete" << false << "true|edited";
        QTest::newRow("text Command-click") << int(Notes) << "click" << true << "true";
        QTest::newRow("Delete key") << int(Title) << "delete" << false << "true|edited";
        QTest::newRow("String typed") << int(Title) << "type" << false << "true|edited";
        QTest::newRow("String Command-click") << int(Title) << "click" << true << "true";
        QTest::newRow("time change") << int(Time) << "time" << false << "true|edited";
        QTest::newRow("tag click") << int(Tags) << "click" << false << "true|edited";
        QTest::newRow("tag Command-click") << int(Tags) << "click" << true << "true";
        QTest::newRow("rating") << int(Rating) << "click" << false << "true|edited";
        QTest::newRow("rating Command-click") << int(Rating) << "click" << true << "true";
        QTest::newRow("date typed") << int(Date) << "type" << false << "true|edited";
        QTest::newRow("location typed") << int(Loc) << "location" << false << "true|edited";
        QTest::newRow("formula changed") << int(Formula) << "formula" << false << "true|edited";
        QTest::newRow("formula Command-click") << int(Formula) << "click" << true << "true";
    }
    void massEditGestures()
    {
        QFETCH(int, field);
        QFETCH(QString, gesture);
        QFETCH(bool, command);
        QFETCH(QString, mark);
        buildForm();
        record = addRecord();
        load(record, true);
        QWidget *target = editor(field);
        if (command) {
            // First an edit, so that the Command-click has something to undo.
            target->setProperty("isMassEdit", QStringLiteral("true|edited"));
            // The dialog reads this flag directly in its click handlers, so setting it makes the
            // next click a Command-click.
            dlg->ctrlHeld = true;
        }
        if (gesture == "highlight") {
            emit editorAs<CComboBox>(field)->highlighted(1);
        } else if (gesture == "click") {
            QWidget *where = target;
            // Mouse events go to the inner line edit or the text viewport, the widgets that
            // receive clicks, rather than their containers.
            if (auto *formula = qobject_cast<CFormulaWidget *>(target))
                where = formula->lineEdit();
            else if (auto *text = qobject_cast<CTextEdit *>(target))
                where = text->viewport();
            QTest::mouseClick(where, Qt::LeftButton, {}, QPoint(5, 5));
        } else if (gesture == "delete") {
            QWidget *where = target;
            if (auto *text = qobject_cast<CTextEdit *>(target))
                where = text->viewport();
            QTest::keyClick(where, Qt::Key_Delete);
        } else if (gesture == "type") {
            QTest::keyClicks(target, "2");
        } else if (gesture == "time") {
            editorAs<AweasomeTimeEdit>(field)->setTime(QTime(9, 15));
        } else if (gesture == "location") {
            QTest::keyClicks(editorAs<CLocationWidget>(field)->pLatEdit(), "1");
        } else if (gesture == "formula") {
            editorAs<CFormulaWidget>(field)->setFormula(QStringLiteral("f_num * 3"));
        }
        // The flag is cleared before the check so that the reload below is not treated as
        // Command-held.
        dlg->ctrlHeld = false;
        QCOMPARE(target->property("isMassEdit").toString(), mark);
        // A load starts every editor unchanged again.
        load(record, true);
        for (const CEntryDlg::EditorEntry &entry : dlg->editors)
            QCOMPARE(entry.widgets.at(1)->property("isMassEdit").toString(), QString("true"));
    }

    // The whole mass-edit road: merge, load, change a field (saved on
    // focus-out), change another, OK, write-back. Only the two changed
    // fields reach the items; the fields the form does not show and the
    // ones left alone keep each item's own value.
    void massEditRoad()
    {
        namespace IF = ItemFixture;
        // This test replaces the every-type database with the item fixture's three items.
        db = newDatabase();
        ItemFixture::fill(*db, 3);
        for (int k = 0; k < 3; ++k) {
            C::slinedata *r = db->doc.lines.at(k);
            // Icon, icon uid and category differ per item (40+k, 77+k, "cat k"), so any value
            // copied from the merged line would show as equal values after writeBack.
            r->setSdtIcon(IF::Icon, C::SDTIcon(40 + k, 77 + k, {}, IF::idOf(IF::Icon)),
                          IF::idOf(IF::Icon));
            r->setStringValue(IF::Cat, QStringLiteral("cat %1").arg(k), C::TypeCategory,
                              IF::idOf(IF::Cat));
        }
        win = std::make_unique<CEntryDlgWin>(nullptr, storage.get(), settings.get(), false);
        dlg = win->mainWidget;
        // The two-argument layout call builds the form without a record; the fixture's Hidden,
        // Far, Twelve and Authors fields get no editor.
        dlg->updateLayout(db.get(), true);
        QVERIFY(!editor(IF::Hidden) && !editor(IF::Far) && !editor(IF::Twelve)
                && !editor(IF::Authors));

        const QList<int> positions = { 0, 1, 2 };
        auto merged = std::make_unique<C::slinedata>();
        db->construcDataLine(merged.get());
        // merge folds items 0 to 2 into one line, which is then loaded with mass edit on.
        MassEdit::merge(*db, positions, merged.get());
        dlg->updateLayout(db.get(), merged.get(), false, 0, true, true, true);
        for (const CEntryDlg::EditorEntry &entry : dlg->editors)
            QCOMPARE(entry.widgets.at(1)->property("isMassEdit").toString(), QString("true"));

        auto *number = editorAs<CLineEdit>(IF::Num);
        number->selectAll();
        QTest::keyClicks(number, "7");
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        // Focus-out is what saves the Number edit into the merged line.
        QApplication::sendEvent(number, &out);
        // Changed after the first save: still applied.
        auto *title = editorAs<CLineEdit>(IF::Title);
        title->selectAll();
        QTest::keyClicks(title, "Same");
        dlg->OnOk(false);
        QCOMPARE(dlg->result, 0);
        // writeBack copies only the fields marked edited from the merged line into each listed
        // item.
        MassEdit::writeBack(*db, *merged, positions);
        // The merged line is freed below, so the dialog must not keep pointing at it.
        dlg->currentRecord = nullptr;

        for (int k = 0; k < 3; ++k) {
            const C::slinedata *r = db->doc.lines.at(k);
            QCOMPARE(r->getDoubleValue(IF::Num, C::TypeNumber, IF::idOf(IF::Num)), 7.0);
            QCOMPARE(r->getStringValue(IF::Title, C::TypeString, IF::idOf(IF::Title)),
                     QString("Same"));
            QCOMPARE(r->getStringValue(IF::Hidden, C::TypeString, IF::idOf(IF::Hidden)),
                     QStringLiteral("hidden %1").arg(k));
            QCOMPARE(r->getDoubleValue(IF::Far, C::TypeNumber, IF::idOf(IF::Far)), 100.0 + k);
            QCOMPARE(r->getIntValue(IF::Twelve, C::TypeUnnamed, IF::idOf(IF::Twelve)), 12 + k);
            QCOMPARE(r->getStringList(IF::Authors, IF::idOf(IF::Authors)),
                     QList<QString>({ QStringLiteral("Ann %1").arg(k) }));
            QCOMPARE(r->getSdtIcon(IF::Icon, IF::idOf(IF::Icon)).iconUid, 77 + k);
            QCOMPARE(r->getIntValue(IF::Icon, C::TypeIcon, IF::idOf(IF::Icon)), 40 + k);
            QCOMPARE(r->getStringValue(IF::Cat, C::TypeCategory, IF::idOf(IF::Cat)),
                     QStringLiteral("cat %1").arg(k));
            QCOMPARE(r->getIntValue(IF::Time, C::TypeTime, IF::idOf(IF::Time)),
                     (10 << 16) | (20 << 8) | k);
        }
        C::freeDataLine(merged.get());
    }

    // However many loads, one change saves once and recalculates once.
    void connectOnce_data()
    {
        QTest::addColumn<int>("field");
        QTest::newRow("String") << int(Title);
        QTest::newRow("Category combo") << int(Cat);
        QTest::newRow("Date") << int(Date);
    }
    void connectOnce()
    {
        QFETCH(int, field);
        buildForm();
        record = addRecord();
        C::slinedata *other = addRecord(1);
        QSignalSpy saves(dlg, &CEntryDlg::itemUpdated);
        QSignalSpy recalculated(dlg, &CEntryDlg::formulasRecalculated);
        // 1000 loads, alternating between two records, must not pile up connections; the spies are
        // cleared so only the focus-out counts.
        for (int i = 0; i < 1000; ++i)
            load(i % 2 ? other : record);
        saves.clear();
        recalculated.clear();
        // The editor loses the focus: the event its class gets from Qt.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(editor(field), &out);
        QCOMPARE(saves.count(), 1);
        QCOMPARE(recalculated.count(), 1);
        // Processing queued events shows that no second save or recalculation was waiting.
        QCoreApplication::processEvents();
        QCOMPARE(saves.count(), 1);
        QCOMPARE(recalculated.count(), 1);
    }

    // The loaded window lands over the main window, inside the available
    // area.
    void placement_data()
    {
        QTest::addColumn<QRect>("mainWindow");
        QTest::addColumn<QSize>("desktop");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("position");
        const QSize dialog(600, 470);
        Q_UNUSED(dialog)
        QTest::newRow("over the main window") << QRect(100, 50, 1200, 800) << QSize(1440, 900)
                                              << QRect(0, 23, 1440, 877) << QPoint(400, 215);
        QTest::newRow("main window off the top-left")
            << QRect(-700, -500, 800, 600) << QSize(1366, 768) << QRect(0, 23, 1366, 745)
            << QPoint(0, 23);
        QTest::newRow("no main window, 1920x1080")
            << QRect() << QSize(1920, 1080) << QRect(0, 0, 1920, 1080) << QPoint(660, 305);
        QTest::newRow("no main window, 1366x768")
            << QRect() << QSize(1366, 768) << QRect(0, 0, 1366, 768) << QPoint(383, 149);
    }
    void placement()
    {
        QFETCH(QRect, mainWindow);
        QFETCH(QSize, desktop);
        QFETCH(QRect, available);
        QFETCH(QPoint, position);
        QCOMPARE(CEntryDlg::placeOverMainWindow(mainWindow, desktop, QSize(600, 470), available),
                 position);
    }

    // The fit before each run.
    void fitOnScreen_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("fitted");
        const QSize mac(1440, 900);
        // On 1440x900 a too-high window gets height 900-200 = 700 and y 100, centred across:
        // (1440-800)/2 = 320. A window whose bottom reaches past 60 percent of the height (600 >
        // 540) is centred, y (900-600)/2 = 150; one ending at 520 stays. A right edge of 640+800 =
        // 1440 gives the full width at x 0.
        QTest::newRow("too high") << QRect(10, 10, 800, 850) << mac << QRect(320, 100, 800, 700);
        QTest::newRow("below 60 percent")
            << QRect(10, 0, 800, 600) << mac << QRect(320, 150, 800, 600);
        QTest::newRow("above 60 percent stays")
            << QRect(10, 20, 800, 500) << mac << QRect(10, 20, 800, 500);
        QTest::newRow("right edge at the screen's width")
            << QRect(640, 20, 800, 500) << mac << QRect(0, 20, 1440, 500);
        QTest::newRow("1366x768 too high")
            << QRect(0, 0, 900, 700) << QSize(1366, 768) << QRect(233, 100, 900, 568);
        // On 1920x1080 the 60 percent line is 648. A bottom at 600 stays; a bottom at 800 is
        // centred at (510, 290).
        QTest::newRow("1920x1080 stays")
            << QRect(100, 100, 900, 500) << QSize(1920, 1080) << QRect(100, 100, 900, 500);
        QTest::newRow("1920x1080 centred")
            << QRect(100, 300, 900, 500) << QSize(1920, 1080) << QRect(510, 290, 900, 500);
    }
    void fitOnScreen()
    {
        QFETCH(QRect, window);
        QFETCH(QSize, screen);
        QFETCH(QRect, fitted);
        QCOMPARE(CEntryDlgWin::fitOnScreen(window, screen), fitted);
    }

    // execWrapper fits the window, unless its last run ended maximized.
    void execWrapperFits()
    {
        buildForm();
        win->setMinimumSize(100, 100);
        win->resize(800, 850);
        win->move(10, 10);
        int result = -2;
        // The single-shot runs inside execWrapper's event loop, after the fit. OnEditTemplate ends
        // the run with result 10.
        QTimer::singleShot(0, this, [this, &result] {
            // 800x850 on the 1440x900 screen set in initTestCase fits like the "too high" row:
            // height 700, y 100.
            QCOMPARE(win->height(), 700);
            QCOMPARE(win->y(), 100);
            dlg->OnEditTemplate();
            result = dlg->result;
        });
        win->execWrapper();
        QCOMPARE(result, 10);
        QCOMPARE(dlg->result, 10);
        QVERIFY(!win->updateWasMaximized());
    }
};

KN_WEB_TEST_MAIN(TestEntryLoad)
#include "tst_entryload.moc"
