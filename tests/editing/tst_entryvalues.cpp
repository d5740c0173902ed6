// The entry form's values: loading a record, the write-back of every field
// type, mass edit, the built-in image rule, Apply and Cancel, and the write
// on change.

#include "aweasometimeedit.h"
#include "ccamwidget.h"
#include "ccombobox.h"
#include "cdateedit.h"
#include "centrydlg.h"
#include "centrydlgwin.h"
#include "cformulawidget.h"
#include "checkuserwaits.h"
#include "cimagemanager.h"
#include "clineedit.h"
#include "clocationwidget.h"
#include "ctextedit.h"
#include "dbfixtures.h"
#include "diskdatabase.h"
#include "formgrid.h"
#include "opendatabase.h"
#include "testsupport.h"
#include "webtestmain.h"

#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Lets the record pointer type be held in a QVariant; with the qRegisterMetaType call in
// initTestCase, signals that carry such a pointer can be queued or recorded by QSignalSpy.
Q_DECLARE_METATYPE(CDataFile::slinedata *)

namespace {

using C = CDataFile;

// The every-type template on one page, each field on its own row.
void everyTypeTemplate(CDataFile &db)
{
    // Adds the one form page that the fields below are placed on.
    db.doc.forms.append(qMakePair(QStringLiteral("Main"), QIcon()));
    DbFixtures::addEveryTypeHeader(db);
    // Each field i gets its own row at y = 24 * i. The first slot starts at x 0 and is 80 wide.
    // The second slot starts at x 88 and is 160 wide. For example, field 3 sits at y 72, and
    // 16-high cells leave 8 pixels between rows.
    for (int i = 0; i < db.doc.docHeader.size(); ++i) {
        C::sdtype &def = db.doc.docHeader[i];
        def.itemPos[0] = FormGrid::packPoint(QPoint(0, 24 * i));
        def.itemPos[1] = FormGrid::packPoint(QPoint(88, 24 * i));
        def.itemSize[0] = FormGrid::packSize(QSize(80, 16));
        def.itemSize[1] = FormGrid::packSize(QSize(160, 16));
    }
    // The default line is rebuilt after the header is set, so it matches the fields just defined.
    db.construcDataLine(db.doc.defLine);
}

} // namespace

// Each test gets a fresh database with one filled record and a new dialog from init, and cleanup
// tears both down. The tests then load the record into the form, change editors, press a button
// and read the record back.
class TestEntryValues : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    // The window owns the dialog that dlg points into, so dlg must not be used once win is reset.
    std::unique_ptr<CEntryDlgWin> win;
    CEntryDlg *dlg = nullptr;
    // The record that load() puts into the form and that the tests read back after OK, Apply or
    // Cancel.
    C::slinedata *record = nullptr;

    // Finds the editor by its header index by scanning the dialog's editor list. It returns the
    // second widget of the matching entry, or null when the field has no editor (field 5 in
    // massEdit is such a case).
    QWidget *editor(int field) const
    {
        for (const CEntryDlg::EditorEntry &entry : dlg->editors) {
            if (entry.fieldIndex == field)
                return entry.widgets.at(1);
        }
        return nullptr;
    }
    // Yields null both when there is no editor and when the editor is of another class.
    template<typename T> T *editorAs(int field) const { return qobject_cast<T *>(editor(field)); }
    // The record's getters and setters take the field's id along with its index.
    QString id(int field) const { return db->doc.docHeader.at(field).id; }
    // Loads the record into the form as item 0. With massEdit true, the form opens in mass-edit
    // mode, which massEdit() checks through the editors' isMassEdit property.
    void load(bool massEdit = false)
    {
        dlg->updateLayout(db.get(), record, false, 0, massEdit, true, true);
    }

private slots:
    void initTestCase()
    {
        TestSupport::checkUserWaits();
        qRegisterMetaType<C::slinedata *>();
        // A fixed screen size keeps the layout independent of the machine, and cameras are off so
        // no device is opened.
        CEntryDlg::setScreenSize(QSize(1440, 900));
        CCamWidget::setCamerasEnabled(false);
    }
    void init()
    {
        QVERIFY(open());
        everyTypeTemplate(*db);
        // The record is built for the current header and filled by the fixture before it joins the
        // database's lines, so every later load finds known values, the ones roundTrip checks.
        record = new C::slinedata;
        db->construcDataLine(record);
        DbFixtures::fillEveryType(record);
        QVERIFY(db->doc.lines.append(record));
        win = std::make_unique<CEntryDlgWin>(nullptr, storage.get(), settings.get(), false);
        dlg = win->mainWidget;
        dlg->updateLayout(db.get(), false);
    }
    void cleanup()
    {
        // The window goes first, while the database it was given is still open.
        win.reset();
        // The numbers and locations tests change the default locale. Without this reset, later
        // tests would parse under that locale.
        QLocale::setDefault(QLocale::c());
        close();
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("commaLocale");
        QTest::addColumn<double>("stored");
        // Rows: the C form under the C locale; "1,5" read as 1.5 under German; "2.25" still read
        // as 2.25 there; a word stored as 0.
        QTest::newRow("C form") << "12.5" << false << 12.5;
        QTest::newRow("comma where comma is the separator") << "1,5" << true << 1.5;
        QTest::newRow("C form where comma is the separator") << "2.25" << true << 2.25;
        QTest::newRow("not a number") << "abc" << false << 0.0;
    }
    void numbers()
    {
        QFETCH(QString, typed);
        QFETCH(bool, commaLocale);
        QFETCH(double, stored);
        if (commaLocale)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        load();
        editorAs<CLineEdit>(0)->setText(typed);
        // OK writes every editor back into the record, and the stored double is then read back.
        dlg->OnOk(true);
        QCOMPARE(record->getDoubleValue(0, C::TypeNumber, id(0)), stored);
    }

    void locations_data()
    {
        QTest::addColumn<QString>("lat");
        QTest::addColumn<QString>("lon");
        QTest::addColumn<double>("storedLat");
        QTest::addColumn<double>("storedLon");
        // Under French, a comma latitude and a point longitude both parse. A word latitude stores
        // 0, while "2" still stores 2.0.
        QTest::newRow("comma and point") << "48,85837"
                                         << "2.29448" << 48.85837 << 2.29448;
        QTest::newRow("neither") << "north"
                                 << "2" << 0.0 << 2.0;
    }
    void locations()
    {
        QFETCH(QString, lat);
        QFETCH(QString, lon);
        QFETCH(double, storedLat);
        QFETCH(double, storedLon);
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        load();
        // Field 15 is the location field, with separate latitude and longitude editors.
        auto *location = editorAs<CLocationWidget>(15);
        location->pLatEdit()->setText(lat);
        location->pLonEdit()->setText(lon);
        dlg->OnOk(true);
        const C::SDTLocation value = record->getStdLocation(15, id(15));
        QCOMPARE(value.latitude, storedLat);
        QCOMPARE(value.longitude, storedLon);
    }

    void otherTypes()
    {
        load();
        editorAs<CLineEdit>(1)->setText("42");
        // A year with month and day 0 stores as 2016 * 65536 = 132120576.
        editorAs<CDateEdit>(2)->setDate(2016, 0, 0);
        // Time packs as hour * 65536 + minute * 256, so 13:45 gives 851968 + 11520 = 863488.
        editorAs<AweasomeTimeEdit>(16)->setTime(QTime(13, 45));
        // The fixed category keeps all 300 characters. The category typed by insert is stored cut
        // to 200 of its 250.
        editorAs<CComboBox>(8)->lineEditor()->setText(QString(300, QLatin1Char('f')));
        auto *category = editorAs<CComboBox>(7)->lineEditor();
        category->clear();
        category->insert(QString(250, QLatin1Char('c')));
        dlg->OnOk(true);
        QCOMPARE(record->getIntValue(1, C::TypeInteger, id(1)), 42);
        QCOMPARE(record->getIntValue(2, C::TypeDate, id(2)), 2016 * 65536);
        QCOMPARE(record->getIntValue(16, C::TypeTime, id(16)), 13 * 65536 + 45 * 256);
        QCOMPARE(record->getStringValue(8, C::TypeFixedCategory, id(8)).size(), 300);
        QCOMPARE(record->getStringValue(7, C::TypeCategory, id(7)).size(), 200);
    }

    void defaultDate()
    {
        // Loads the default line rather than a record, as index -1.
        dlg->updateLayout(db.get(), db->doc.defLine, false, -1, false, true, true);
        db->doc.defLine->flag = 1;
        auto *date = editorAs<CDateEdit>(2);
        date->setDate(2001, 2, 3);
        // With useCurrentDate set, the default line stores -1 for the date instead of the 2001
        // date shown in the editor.
        date->useCurrentDate = true;
        dlg->OnOk(true);
        QCOMPARE(db->doc.defLine->getIntValue(2, C::TypeDate, id(2)), -1);
        db->doc.defLine->flag = 0;
    }

    void searchForms_data()
    {
        QTest::addColumn<QString>("ignore");
        QTest::addColumn<QString>("searchForm");
        QTest::newRow("ignore diaeresis") << "1"
                                          << "Creme";
        QTest::newRow("plain") << ""
                               << "Crème";
    }
    void searchForms()
    {
        QFETCH(QString, ignore);
        QFETCH(QString, searchForm);
        // An empty value leaves the search form equal to the text. A value of "1" folds "è" to "e"
        // in the search form.
        db->doc.props.insert("Ignore diaeresis", ignore);
        load();
        editorAs<CLineEdit>(3)->setText(QStringLiteral("Crème"));
        dlg->OnOk(true);
        QCOMPARE(record->getStringValue(3, C::TypeString, id(3)), QStringLiteral("Crème"));
        // The search form is read separately from the displayed text, which stays "Crème" in both
        // rows.
        QCOMPARE(record->getStringValueNoModified(3, C::TypeString, id(3)), searchForm);
    }

    // Loading and confirming without a touch changes nothing, long values
    // from an import or an older file included.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("ignore");
        QTest::newRow("plain") << "";
        QTest::newRow("ignore diaeresis") << "1";
    }
    void roundTrip()
    {
        QFETCH(QString, ignore);
        db->doc.props.insert("Ignore diaeresis", ignore);
        // Values longer than an editor would normally hold: 1500, 5000 and over 2500 characters.
        // The string's search form is set too, so an untouched OK must keep both.
        const QString longString(1500, QLatin1Char('s'));
        const QString longText(5000, QLatin1Char('t'));
        const QString longFormula
            = QStringLiteral("f_num * 2 //") + QString(2500, QLatin1Char('x'));
        record->setStringValue(3, longString, C::TypeString, id(3));
        record->setStringValueNoModified(3, longString, C::TypeString, id(3));
        record->setStringValue(4, longText, C::TypeText, id(4));
        record->setFormulaValue(14, longFormula, id(14));
        // A second record built and filled the same way serves as the reference for the image list
        // in field 6, which is compared whole.
        auto before = std::make_unique<C::slinedata>();
        db->construcDataLine(before.get());
        DbFixtures::fillEveryType(before.get());
        before->setStringValue(3, longString, C::TypeString, id(3));
        before->setStringValue(4, longText, C::TypeText, id(4));
        before->setFormulaValue(14, longFormula, id(14));
        load();
        dlg->OnOk(true);
        QCOMPARE(record->getDoubleValue(0, C::TypeNumber, id(0)), 12.5);
        QCOMPARE(record->getIntValue(1, C::TypeInteger, id(1)), -7);
        // The fixture's date, packed by the fixture's own helper.
        QCOMPARE(record->getIntValue(2, C::TypeDate, id(2)), DbFixtures::packedDate(2021, 3, 4));
        QCOMPARE(record->getStringValue(3, C::TypeString, id(3)), longString);
        QCOMPARE(record->getStringValue(4, C::TypeText, id(4)), longText);
        QCOMPARE(record->getListIdNameImg(6, id(6)), before->getListIdNameImg(6, id(6)));
        QCOMPARE(record->getStringValue(7, C::TypeCategory, id(7)), QStringLiteral("Europe"));
        QCOMPARE(record->getStringValue(8, C::TypeFixedCategory, id(8)), QStringLiteral("Mint"));
        QCOMPARE(record->getListIntValue(9, C::TypeTags, id(9)), QList<int>({ 0, 2 }));
        QCOMPARE(record->getIntValue(10, C::TypeRating, id(10)), 4);
        QCOMPARE(record->getIntValue(11, C::TypeIcon, id(11)), 42);
        QCOMPARE(record->getIntValue(12, C::TypeUnnamed, id(12)), 5);
        QCOMPARE(record->getStringList(13, id(13)), QList<QString>({ "Ann", "Bob" }));
        QCOMPARE(record->getFormulaValue(14, id(14)), longFormula);
        QCOMPARE(record->getStdLocation(15, id(15)).latitude, 48.85);
        QCOMPARE(record->getStdLocation(15, id(15)).longitude, 2.35);
        // Seconds use the low byte: 12:30:15 packs as 786432 + 7680 + 15 = 794127.
        QCOMPARE(record->getIntValue(16, C::TypeTime, id(16)), (12 << 16) | (30 << 8) | 15);
    }

    // Only what the user changed goes into the selected items.
    void massEdit()
    {
        load(true);
        auto *number = editorAs<CLineEdit>(0);
        auto *integer = editorAs<CLineEdit>(1);
        // An untouched mass-edit editor is marked "true", and typing adds "|edited".
        QCOMPARE(number->property("isMassEdit").toString(), QString("true"));
        QTest::keyClicks(number, "9");
        QCOMPARE(number->property("isMassEdit").toString(), QString("true|edited"));
        QTest::keyClicks(integer, "1");
        // A Ctrl-click puts the field back.
        dlg->ctrlHeld = true;
        QTest::mouseClick(integer, Qt::LeftButton);
        dlg->ctrlHeld = false;
        QCOMPARE(integer->property("isMassEdit").toString(), QString("true"));
        // The lower bound for the record's new time is set one second before OK.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        dlg->OnOk(true);
        // After OK, only the typed number holds a value. The field put back by Ctrl-click and the
        // untouched fields come out null.
        QVERIFY(!record->isFieldNull(0));
        QVERIFY(record->isFieldNull(1));
        QVERIFY(record->isFieldNull(3));
        // No editor: dropped as well.
        QVERIFY(record->isFieldNull(5) || record->getEntryType(5) == C::TypeNone);
        QVERIFY(record->isFieldNull(12));
        QVERIFY(record->isFieldNull(13));
        // OK stamps the record with the current UTC time.
        QCOMPARE(record->time.timeSpec(), Qt::UTC);
        QVERIFY(record->time >= before);
    }

    // The item's icon follows the first picture of "images".
    void builtInImages()
    {
        // Starts over with a database of three fields: a title, an icon and an image list. The
        // rows are 100 apart so each 300x80 editor fits.
        win.reset();
        close();
        QVERIFY(open());
        db->doc.forms.append(qMakePair(QStringLiteral("Main"), QIcon()));
        db->doc.docHeader.append(DbFixtures::definition(C::TypeString, "title"));
        db->doc.docHeader.append(DbFixtures::definition(C::TypeIcon, "icon"));
        db->doc.docHeader.append(DbFixtures::definition(C::TypeImageList, "images"));
        for (int i = 0; i < 3; ++i) {
            C::sdtype &def = db->doc.docHeader[i];
            def.itemPos[0] = FormGrid::packPoint(QPoint(0, 100 * i));
            def.itemPos[1] = FormGrid::packPoint(QPoint(88, 100 * i));
            def.itemSize[1] = FormGrid::packSize(QSize(300, 80));
        }
        db->construcDataLine(db->doc.defLine);
        record = new C::slinedata;
        db->construcDataLine(record);
        // Icon 5 with uid 77 is the known starting point that the first OK must keep.
        record->setSdtIcon(1, C::SDTIcon(5, 77, {}, "icon"), "icon");
        QVERIFY(db->doc.lines.append(record));
        // The database is saved under a path before pictures are added to storage, and the record
        // is then fetched again from the list.
        QVERIFY(DiskDatabase::saveAsOpen(*db, home->filePath("x/coins.skn")));
        record = db->doc.lines.first();
        win = std::make_unique<CEntryDlgWin>(nullptr, storage.get(), settings.get(), false);
        dlg = win->mainWidget;
        dlg->updateLayout(db.get(), false);
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QList<idNameImg> refs;
        // Each picture stored returns a reference whose id the icon later takes.
        for (int i = 0; i < 3; ++i)
            refs.append(storage->addImage(&picture, QStringLiteral("p%1").arg(i)));
        dlg->updateLayout(db.get(), record, false, 0, false, true, true);

        // An empty list leaves the icon alone.
        dlg->OnOk(true);
        // With no pictures in the list, OK keeps both the icon value and its uid.
        QCOMPARE(record->getIntValue(1, C::TypeIcon, "icon"), 5);
        QCOMPARE(record->getSdtIcon(1, "icon").iconUid, 77);

        auto *images = editorAs<CImageManager>(2);
        for (const idNameImg &ref : refs)
            images->addImage(ref);
        dlg->OnOk(true);
        QCOMPARE(record->getListIdNameImg(2, "images").size(), 3);
        // Once pictures are added, the icon takes the first picture's id and a new uid, and a
        // preview file exists for every picture.
        QCOMPARE(record->getIntValue(1, C::TypeIcon, "icon"), refs.first().id);
        QVERIFY(record->getSdtIcon(1, "icon").iconUid != 77);
        for (const idNameImg &ref : refs)
            QVERIFY(QFileInfo::exists(storage->getNamePreviewbyID(ref.id, false)));
    }

    void cancelRestores()
    {
        load();
        const QDateTime loadedTime = record->time;
        editorAs<CLineEdit>(3)->setText("applied");
        // Apply marks the point that Cancel returns to, and it changes the record's time.
        dlg->OnApply();
        const QDateTime appliedTime = record->time;
        editorAs<CLineEdit>(3)->setText("typed");
        dlg->OnOk(true);
        // Cancel after OK restores the applied text and time, not the values from load.
        dlg->OnCancel();
        QCOMPARE(record->getStringValue(3, C::TypeString, id(3)), QString("applied"));
        QCOMPARE(record->time, appliedTime);
        QVERIFY(appliedTime != loadedTime);
        // A second Cancel without a new load leaves the values alone.
        dlg->OnCancel();
        QCOMPARE(record->getStringValue(3, C::TypeString, id(3)), QString("applied"));

        // A fresh load followed by OK and Cancel returns to the same applied state, and destroying
        // the window does not change the record afterwards.
        load();
        editorAs<CLineEdit>(3)->setText("typed");
        dlg->OnOk(true);
        dlg->OnCancel();
        QCOMPARE(record->getStringValue(3, C::TypeString, id(3)), QString("applied"));
        QCOMPARE(record->time, appliedTime);
        win.reset();
        QCOMPARE(record->getStringValue(3, C::TypeString, id(3)), QString("applied"));
    }

    void writeOnChange()
    {
        QSignalSpy writes(dlg, &CEntryDlg::itemUpdated);
        // If each load added its own handler, one focusOut would write many times. A count of
        // exactly one shows repeated loads do not stack handlers.
        for (int i = 0; i < 1000; ++i)
            load();
        emit editorAs<CLineEdit>(3)->focusOut();
        QCOMPARE(writes.count(), 1);
        // When the form is not set to stay open after OK, leaving an editor writes nothing.
        win->setDoOnOkNotExit(false);
        emit editorAs<CLineEdit>(3)->focusOut();
        QCOMPARE(writes.count(), 1);
    }

    // In a form that writes as it goes, leaving an editor for OK, Apply or
    // Cancel leaves the write to that button's click. A press dragged off
    // the button clicks nothing: what was typed must still reach the record,
    // which Escape then closes on without writing or restoring. A click
    // writes once.
    void typedValueKeptWhateverEndsThePress_data()
    {
        // button names the target. dragOff moves the release off the button. byKeyboard only gives
        // the button focus. stillShown is whether the window should remain. closedByTitleBar
        // closes through the window instead of Escape.
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("dragOff");
        QTest::addColumn<bool>("byKeyboard");
        QTest::addColumn<bool>("stillShown");
        QTest::addColumn<bool>("closedByTitleBar");
        QTest::newRow("OK pressed, dragged off") << "ok" << true << false << true << false;
        QTest::newRow("Apply pressed, dragged off") << "apply" << true << false << true << false;
        QTest::newRow("Cancel pressed, dragged off") << "cancel" << true << false << true << false;
        QTest::newRow("OK reached by the keyboard") << "ok" << false << true << true << false;
        QTest::newRow("OK reached by the keyboard, closed by the title bar")
            << "ok" << false << true << true << true;
        QTest::newRow("OK clicked") << "ok" << false << false << false << false;
        QTest::newRow("Apply clicked") << "apply" << false << false << true << false;
    }
    void typedValueKeptWhateverEndsThePress()
    {
        QFETCH(QString, button);
        QFETCH(bool, dragOff);
        QFETCH(bool, byKeyboard);
        QFETCH(bool, stillShown);
        QFETCH(bool, closedByTitleBar);
        QPushButton *target = button == "ok" ? dlg->okButton
            : button == "apply"              ? dlg->applyButton
                                             : dlg->cancelButton;
        const QString before = record->getStringValue(3, C::TypeString, id(3));
        load();
        win->show();
        win->activateWindow();
        // The window must be active for focus changes and clicks to reach its widgets.
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        auto *title = editorAs<CLineEdit>(3);
        QTest::mouseClick(title, Qt::LeftButton);
        QTRY_VERIFY(title->hasFocus());
        // End and then the typed text appends " typed" to the title already loaded.
        QTest::keyClick(title, Qt::Key_End);
        QTest::keyClicks(title, " typed");
        // The spy starts after typing, so it counts only the writes caused by the button and the
        // close.
        QSignalSpy writes(dlg, &CEntryDlg::itemUpdated);

        if (byKeyboard) {
            // Focus moves from the editor to the button without any press.
            target->setFocus(Qt::TabFocusReason);
        } else {
            const QPoint on = target->rect().center();
            QTest::mousePress(target, Qt::LeftButton, {}, on);
            QVERIFY(target->hasFocus());
            // The release lands three button heights below the centre, outside the button, so no
            // click fires.
            const QPoint at = dragOff ? on + QPoint(0, target->height() * 3) : on;
            QTest::mouseMove(target, at);
            QTest::mouseRelease(target, Qt::LeftButton, {}, at);
            // The press is over: the record holds what the editors show.
            QTRY_COMPARE(record->getStringValue(3, C::TypeString, id(3)), before + " typed");
        }
        // Only a completed OK click hides the window. The dragged presses, keyboard focus and
        // Apply leave it open.
        QCOMPARE(win->isVisible(), stillShown);
        if (win->isVisible() && closedByTitleBar)
            win->close();
        else if (win->isVisible())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!win->isVisible());
        // Waits past timers due within 100 ms, so a delayed second write would still be counted.
        QVERIFY(TestSupport::waitPastTimersDueWithin(100));

        // In every row the typed text ends in the record and is written exactly once.
        QCOMPARE(record->getStringValue(3, C::TypeString, id(3)), before + " typed");
        QCOMPARE(writes.count(), 1);
    }
};

KN_WEB_TEST_MAIN(TestEntryValues)
#include "tst_entryvalues.moc"
