/*
 * Drives the template editor window over a small document that each test builds with makeEditor.
 * makeEditor writes the given field definitions and pages into db->doc and rebuilds the default
 * data line. It then creates the window and wires up scripted prompts, page presets, fixed field
 * ids and a runDialog hook before calling init(). The hook lets answer() fill in each field or
 * page dialog with the current fieldTitle or pageTitle, so no dialog waits for a user. Tests click
 * buttons or call the handlers, then compare workFields, workPages, canvas items and selection.
 */
#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "checkuserwaits.h"
#include "ctefielddlg.h"
#include "ctepagedlg.h"
#include "ctepageitem.h"
#include "ctmpleditor.h"
#include "ctmpleditorwin.h"
#include "formgrid.h"
#include "opendatabase.h"
#include "scriptedprompts.h"
#include "scriptedtemplateprompts.h"
#include "templatecanvas.h"
#include "templatefixtures.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using TemplateFixtures::field;
using C = CDataFile;

// The editor window on a small database; its dialogs are answered by a
// script (runDialog) and its questions through scripted boxes.
class TestCTmplEditor : public QObject, private OpenDatabase
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::checkUserWaits(); }
    void init();
    void cleanup();

    void pageButtonsFollowThePageCount();
    void addPlacesNewFieldsInFreeBlocks();
    void addOnACoveredPageGoesToTheCorner();
    void cancelledAddStillSelectsTheLastField();
    void fixedFieldsSurviveDelete();
    void moveToPageKeepsFixedFields();
    void deletingAPageRenumbersLaterPages();
    void iconFieldsAreNeverShownAndSurvive();
    void canvasGeometrySurvivesPageSwitches();
    void pageTitlesAreSimplifiedAndCut();
    void addIsRefusedPastAThousandEntries();
    void copyLandsFreeOnItsOwnPage();
    void okAsksThenApplies();
    void okUnderAFormulaPassChangesNothing();
    void freePlace_data();
    void freePlace();

private:
    // Each field gets two stacked canvas items on its page: at (0,0) they are (0,0,128,16) and
    // (0,16,128,24). This is why every field counts as two entries in items() and in the
    // selection.
    CDataFile::sdtype placed(int type, const QString &id, int page, const QPoint &at)
    {
        CDataFile::sdtype def = field(type, id);
        def.page = page;
        def.itemPos[0] = FormGrid::packPoint(at);
        def.itemSize[0] = FormGrid::packSize(QSize(128, 16));
        def.itemPos[1] = FormGrid::packPoint(at + QPoint(0, 16));
        def.itemSize[1] = FormGrid::packSize(QSize(128, 24));
        return def;
    }
    // Pages are named "Page 1", "Page 2" and so on. The prompts, presets, fixed ids and hook are
    // all set before ed()->init() is called.
    void makeEditor(const QVector<CDataFile::sdtype> &defs, int pages = 2)
    {
        db->setCFilePath(home->path());
        db->setCFileName(QStringLiteral("t.skn"));
        db->doc.icon = QImage(8, 8, QImage::Format_ARGB32);
        db->doc.docHeader = defs;
        db->doc.forms.clear();
        for (int p = 0; p < pages; ++p)
            db->doc.forms.append(qMakePair(QStringLiteral("Page %1").arg(p + 1), QIcon()));
        // The default data line is emptied and rebuilt so that it matches the header just set.
        db->doc.defLine->clearFields();
        db->construcDataLine(db->doc.defLine);
        window = std::make_unique<CTmplEditorWin>(db.get(), settings.get(), nullptr);
        ed()->setPrompts(&prompts);
        ed()->pagePresets << CTmplEditor::Page("Main", QIcon())
                          << CTmplEditor::Page("Add", QIcon());
        // An empty entry, "title" and "images" are the fixed ids here; fixedFieldsSurviveDelete
        // relies on the last two.
        ed()->fixedFieldIds << QString() << QStringLiteral("title") << QStringLiteral("images");
        // Replaces running the dialog with a synchronous scripted answer, so each add, copy or
        // page edit returns at once.
        ed()->runDialog = [this](QDialog *dialog) { answer(dialog); };
        ed()->init();
        window->show();
    }
    // Answers a field dialog with fieldTitle (Cancel when empty) and a page
    // dialog with pageTitle.
    void answer(QDialog *dialog)
    {
        // Field dialogs are counted so that a test can tell a cancelled dialog from one that never
        // opened.
        if (auto *f = dialog->findChild<CTEFieldDlg *>()) {
            ++fieldDialogs;
            // An empty fieldTitle or pageTitle means Cancel; otherwise the title is typed in and
            // OK is pressed.
            if (fieldTitle.isEmpty())
                return f->OnCancel();
            f->m_pTitleEdit->setText(fieldTitle);
            f->OnOk();
        } else if (auto *p = dialog->findChild<CTEPageDlg *>()) {
            if (pageTitle.isEmpty())
                return p->OnCancel();
            p->m_pTitleEdit->setText(pageTitle);
            p->OnOk();
        }
    }
    CTmplEditor *ed() const { return window->m_pContent; }
    // The canvas shows only the current page, so this lists that page's items, two per field.
    QVector<CTEPageItem *> items() const { return ed()->canvas()->items(); }
    QStringList workIds() const
    {
        QStringList out;
        for (const auto &def : ed()->workFields)
            out << def.id;
        return out;
    }
    // Each list row carries its workFields index under Qt::UserRole, and the leading empty row
    // carries a negative index, so it is skipped.
    void selectField(const QString &id)
    {
        for (int row = 0; row < ed()->fieldList()->count(); ++row) {
            const int index = ed()->fieldList()->item(row)->data(Qt::UserRole).toInt();
            if (index >= 0 && ed()->workFields.at(index).id == id)
                return ed()->fieldList()->setCurrentRow(row);
        }
        QFAIL("no such field");
    }

    std::unique_ptr<CTmplEditorWin> window;
    ScriptedTemplatePrompts prompts;
    QString fieldTitle = QStringLiteral("New");
    QString pageTitle = QStringLiteral("Page");
    int fieldDialogs = 0;
};

void TestCTmplEditor::init()
{
    QVERIFY(open());
    // The test object lives through every test, so the scripted answers, titles and dialog count
    // are reset here.
    prompts = ScriptedTemplatePrompts();
    fieldTitle = QStringLiteral("New");
    pageTitle = QStringLiteral("Page");
    fieldDialogs = 0;
}

void TestCTmplEditor::cleanup()
{
    window.reset();
    close();
}

void TestCTmplEditor::pageButtonsFollowThePageCount()
{
    // With a single page, delete is off. Nine clicks bring the count to ten, after which add is
    // disabled and even OnAddPage adds nothing. The last page added becomes current, index 9.
    makeEditor({ placed(3, "title", 1, QPoint(0, 0)) }, 1);
    QVERIFY(!ed()->pageDeleteButton()->isEnabled());
    for (int n = 1; n < 10; ++n) {
        QVERIFY(ed()->pageAddButton()->isEnabled());
        QTest::mouseClick(ed()->pageAddButton(), Qt::LeftButton);
    }
    QCOMPARE(ed()->workPages.size(), 10);
    QVERIFY(!ed()->pageAddButton()->isEnabled());
    ed()->OnAddPage();
    QCOMPARE(ed()->workPages.size(), 10);
    QCOMPARE(ed()->pageBox()->currentIndex(), 9);
    QVERIFY(ed()->pageDeleteButton()->isEnabled());
}

void TestCTmplEditor::addPlacesNewFieldsInFreeBlocks()
{
    makeEditor({ placed(3, "title", 1, QPoint(0, 0)) });
    // Index 1 is the empty second page. The first new field fills the block at (8,8), and the
    // second goes beside it at x = 8 + 128 + 8 = 144. Their ids are numbered "custom" and
    // "custom2", and the newest field's two items, 2 and 3, end up selected.
    ed()->pageBox()->setCurrentIndex(1);
    QTest::mouseClick(ed()->fieldAddButton(), Qt::LeftButton);
    QCOMPARE(items().size(), 2);
    QCOMPARE(items().at(0)->geometry(), QRect(8, 8, 128, 16));
    QCOMPARE(items().at(1)->geometry(), QRect(8, 24, 128, 24));
    QCOMPARE(ed()->workFields.last().id, QStringLiteral("custom"));
    QCOMPARE(ed()->workFields.last().page, 2);
    QTest::mouseClick(ed()->fieldAddButton(), Qt::LeftButton);
    QCOMPARE(items().at(2)->geometry(), QRect(144, 8, 128, 16));
    QCOMPARE(items().at(3)->geometry(), QRect(144, 24, 128, 24));
    QCOMPARE(ed()->workFields.last().id, QStringLiteral("custom2"));
    QCOMPARE(ed()->canvas()->getSelected(), QList<int>({ 2, 3 }));
}

void TestCTmplEditor::addOnACoveredPageGoesToTheCorner()
{
    // One 2040x2032 item leaves no free block, so the new field's items go to the corner at (0,0)
    // and (0,16). They follow the big field's two items as 2 and 3.
    CDataFile::sdtype big = placed(4, "big", 1, QPoint(0, 0));
    big.itemSize[1] = FormGrid::packSize(QSize(2040, 2032));
    makeEditor({ big });
    QTest::mouseClick(ed()->fieldAddButton(), Qt::LeftButton);
    QCOMPARE(items().at(2)->pos(), QPoint(0, 0));
    QCOMPARE(items().at(3)->pos(), QPoint(0, 16));
}

void TestCTmplEditor::cancelledAddStillSelectsTheLastField()
{
    makeEditor({ placed(3, "title", 1, QPoint(0, 0)), placed(0, "price", 1, QPoint(200, 0)) });
    // With an empty fieldTitle the dialog is cancelled: one dialog opened, no field added, yet the
    // last field, price, is still selected as items 2 and 3.
    fieldTitle.clear();
    QTest::mouseClick(ed()->fieldAddButton(), Qt::LeftButton);
    QCOMPARE(fieldDialogs, 1);
    QCOMPARE(ed()->workFields.size(), 2);
    QCOMPARE(ed()->canvas()->getSelected(), QList<int>({ 2, 3 }));
}

void TestCTmplEditor::fixedFieldsSurviveDelete()
{
    // "title" and "images" are fixed, so the delete button is off for title and on for price.
    makeEditor({ placed(3, "title", 1, QPoint(0, 0)), placed(6, "images", 1, QPoint(0, 100)),
                 placed(0, "price", 1, QPoint(200, 0)) });
    selectField("title");
    QVERIFY(!ed()->fieldDeleteButton()->isEnabled());
    selectField("price");
    QVERIFY(ed()->fieldDeleteButton()->isEnabled());
    for (CTEPageItem *item : items())
        item->setSelected(true);
    // The first delete is declined with -1 and changes nothing. The second is accepted with 0 and
    // removes only price from the whole selection, leaving the four items of the two fixed fields.
    prompts.askAnswers = { -1, 0 };
    ed()->OnDelField();
    QCOMPARE(workIds(), QStringList({ "title", "images", "price" }));
    ed()->OnDelField();
    QCOMPARE(prompts.log.last(),
             QStringLiteral("ask:Question/Are You sure?\r\nDo You want to delete selected items?"));
    QCOMPARE(workIds(), QStringList({ "title", "images" }));
    QCOMPARE(items().size(), 4);
}

void TestCTmplEditor::moveToPageKeepsFixedFields()
{
    makeEditor({ placed(3, "title", 1, QPoint(0, 0)), placed(6, "images", 1, QPoint(0, 100)),
                 placed(13, "authors", 1, QPoint(0, 200)), placed(0, "price", 1, QPoint(200, 0)) });
    for (CTEPageItem *item : items())
        item->setSelected(true);
    // The move menu holds one action per page. Moving everything to page 2 leaves title, images
    // and authors on page 1 and moves only price.
    QList<QAction *> pages = ed()->moveMenu()->actions();
    QCOMPARE(pages.size(), 2);
    pages.at(1)->trigger();
    QCOMPARE(ed()->workFields.at(0).page, 1);
    QCOMPARE(ed()->workFields.at(1).page, 1);
    QCOMPARE(ed()->workFields.at(2).page, 1);
    QCOMPARE(ed()->workFields.at(3).page, 2);
    // After the move the editor shows page 2, where price's two items are selected, and the action
    // is not left checked.
    QCOMPARE(ed()->pageBox()->currentIndex(), 1);
    QCOMPARE(items().size(), 2);
    QCOMPARE(ed()->canvas()->getSelected(), QList<int>({ 0, 1 }));
    QVERIFY(!pages.at(1)->isChecked());
}

void TestCTmplEditor::deletingAPageRenumbersLaterPages()
{
    // Deleting page 2 takes images and price with it. qty moves from page 3 down to page 2, and
    // the view goes back to the first page.
    makeEditor({ placed(3, "title", 1, QPoint(0, 0)), placed(6, "images", 2, QPoint(0, 0)),
                 placed(0, "price", 2, QPoint(200, 0)), placed(1, "qty", 3, QPoint(0, 0)) },
               3);
    ed()->pageBox()->setCurrentIndex(1);
    prompts.askAnswers = { 0 };
    QTest::mouseClick(ed()->pageDeleteButton(), Qt::LeftButton);
    QCOMPARE(prompts.log.last(),
             QStringLiteral("ask:Question/Are You sure?\r\nDo You want to "
                            "delete selected item?\r\nPage 2"));
    QCOMPARE(workIds(), QStringList({ "title", "qty" }));
    QCOMPARE(ed()->workFields.at(1).page, 2);
    QCOMPARE(ed()->workPages.size(), 2);
    QCOMPARE(ed()->pageBox()->currentIndex(), 0);
    // The first page cannot be deleted.
    ed()->OnDelPage();
    QCOMPARE(ed()->workPages.size(), 2);
}

void TestCTmplEditor::iconFieldsAreNeverShownAndSurvive()
{
    // A type 11 field is not listed and not drawn. It is kept in workFields, and its position is
    // not changed by an add or by page switches.
    CDataFile::sdtype icon = placed(11, "thumb", 1, QPoint(300, 300));
    makeEditor({ placed(3, "title", 1, QPoint(0, 0)), icon });
    QCOMPARE(ed()->fieldList()->count(), 2); // the empty row and "title"
    QCOMPARE(items().size(), 2);
    QTest::mouseClick(ed()->fieldAddButton(), Qt::LeftButton);
    ed()->pageBox()->setCurrentIndex(1);
    ed()->pageBox()->setCurrentIndex(0);
    QVERIFY(workIds().contains("thumb"));
    QCOMPARE(ed()->workFields.at(1).itemPos[0], icon.itemPos[0]);
}

void TestCTmplEditor::canvasGeometrySurvivesPageSwitches()
{
    makeEditor({ placed(3, "title", 1, QPoint(0, 0)), placed(0, "price", 2, QPoint(0, 0)) });
    // Geometry changed on the canvas survives leaving and coming back to the page and an add. It
    // is also written back, packed, into title's itemSize[1].
    items().at(1)->setGeometry(64, 80, 200, 48);
    ed()->pageBox()->setCurrentIndex(1);
    ed()->pageBox()->setCurrentIndex(0);
    QCOMPARE(items().at(1)->geometry(), QRect(64, 80, 200, 48));
    QTest::mouseClick(ed()->fieldAddButton(), Qt::LeftButton);
    QCOMPARE(items().at(1)->geometry(), QRect(64, 80, 200, 48));
    QCOMPARE(ed()->workFields.at(0).itemSize[1], FormGrid::packSize(QSize(200, 48)));
}

void TestCTmplEditor::pageTitlesAreSimplifiedAndCut()
{
    makeEditor({ placed(3, "title", 1, QPoint(0, 0)) }, 1);
    // Runs of blanks collapse to one and the ends are trimmed before the cut to 32 characters.
    // Renaming with OnEditPage treats the title the same way.
    pageTitle = QStringLiteral("  My   page ") + QString(40, 'x');
    ed()->OnAddPage();
    QCOMPARE(ed()->workPages.last().first,
             QString(QStringLiteral("My page ") + QString(40, 'x')).left(32));
    pageTitle = QStringLiteral(" Renamed  one ");
    ed()->OnEditPage();
    QCOMPARE(ed()->workPages.last().first, QStringLiteral("Renamed one"));
}

void TestCTmplEditor::addIsRefusedPastAThousandEntries()
{
    QVector<CDataFile::sdtype> many;
    // A thousand fields go on page 3, leaving page 1 empty. The list shows 1001 rows with the
    // empty one, and add is disabled.
    for (int i = 0; i < 1000; ++i)
        many << placed(3, QStringLiteral("f%1").arg(i), 3, QPoint(0, 0));
    makeEditor(many, 3);
    QCOMPARE(ed()->fieldList()->count(), 1001);
    QVERIFY(!ed()->fieldAddButton()->isEnabled());
}

void TestCTmplEditor::copyLandsFreeOnItsOwnPage()
{
    // The copy takes the next numbered id, "price2", and stays on price's page 2, which the editor
    // switches to. It lands in the next free block at x = 0 + 128 + 8 = 136, and its two items are
    // selected.
    makeEditor({ placed(3, "title", 1, QPoint(0, 0)), placed(0, "price", 2, QPoint(0, 0)) });
    selectField("price");
    fieldTitle = QStringLiteral("Price copy");
    ed()->OnCopyField();
    QCOMPARE(workIds(), QStringList({ "title", "price", "price2" }));
    QCOMPARE(ed()->workFields.last().page, 2);
    QCOMPARE(ed()->pageBox()->currentIndex(), 1);
    QCOMPARE(items().size(), 4);
    QCOMPARE(items().at(2)->pos(), QPoint(136, 8));
    QCOMPARE(ed()->canvas()->getSelected(), QList<int>({ 2, 3 }));
}

void TestCTmplEditor::okAsksThenApplies()
{
    makeEditor({ placed(3, "title", 1, QPoint(0, 0)), placed(0, "price", 1, QPoint(200, 0)) });
    // One record holds price as 2.5 before the price field is made a string in the working copy.
    auto *record = new C::slinedata;
    db->construcDataLine(record);
    record->setDoubleValue(1, 2.5, "price");
    QVERIFY(db->doc.lines.append(record));
    ed()->workFields[1].type = C::TypeString;
    // Declined first: the result stays -1, the document header keeps the number type and the
    // window stays open. Accepted second: the result is 0, the header changes, and the stored
    // value is converted to "2.5".
    prompts.askAnswers = { -1, 0 };
    QTest::mouseClick(ed()->okButton(), Qt::LeftButton);
    QCOMPARE(ed()->result, -1);
    QCOMPARE(db->doc.docHeader.at(1).type, int(C::TypeNumber));
    QVERIFY(window->isVisible());
    QTest::mouseClick(ed()->okButton(), Qt::LeftButton);
    QCOMPARE(prompts.log.last(),
             QStringLiteral("ask:Question/Are You sure?\r\nDo You want to "
                            "APPLY template changes?"));
    QCOMPARE(ed()->result, 0);
    QVERIFY(!window->isVisible());
    QCOMPARE(db->doc.docHeader.at(1).type, int(C::TypeString));
    QCOMPARE(db->doc.lines.at(0)->getStringValue(1, C::TypeString, "price"), QStringLiteral("2.5"));
}

// OK pressed by an event that a formula pass's wait serves would change the
// fields of every record under the pass: nothing is asked or changed, the
// user is told, and the editor stays for a try once the formulas are done.
void TestCTmplEditor::okUnderAFormulaPassChangesNothing()
{
    // Each evaluation busy-waits about 400 ms and then doubles price, so the 300 ms timer fires
    // while the pass is still running.
    C::sdtype formula = placed(C::TypeFormula, "r", 1, QPoint(0, 100));
    formula.values
        = { QStringLiteral("var t = Date.now(); while (Date.now() - t < 400) {} f_price * 2") };
    makeEditor(
        { placed(3, "title", 1, QPoint(0, 0)), placed(0, "price", 1, QPoint(200, 0)), formula });
    for (int j = 1; j <= 2; ++j) {
        auto *record = new C::slinedata;
        db->construcDataLine(record);
        record->setDoubleValue(1, j, "price");
        QVERIFY(db->doc.lines.append(record));
    }
    ed()->workFields[1].type = C::TypeString;
    // The single yes is meant for the OK after the pass; prompts.log staying empty shows the OK
    // during the pass asked nothing.
    prompts.askAnswers = { 0 };
    ScriptedPrompts boxes;
    settings->setPrompts(&boxes);
    // Resets the settings' prompts when the test leaves, so they never keep pointing at the local
    // boxes.
    const auto restore = qScopeGuard([this] { settings->setPrompts(nullptr); });
    int tried = 0;
    QTimer::singleShot(300, [&] {
        ++tried;
        QTest::mouseClick(ed()->okButton(), Qt::LeftButton);
    });
    db->calcFormulaAll();
    // The timer fired exactly once, inside calcFormulaAll, because nothing else runs the event
    // loop in between.
    QCOMPARE(tried, 1);
    QVERIFY(prompts.log.isEmpty());
    QCOMPARE(boxes.messages.size(), 1);
    QVERIFY2(boxes.messages.first().contains(QLatin1String("cannot be changed while")),
             qPrintable(boxes.messages.first()));
    QCOMPARE(db->doc.docHeader.at(1).type, int(C::TypeNumber));
    // The formulas still read price as a number, giving 2 for the first record and 4 for the
    // second.
    for (int j = 1; j <= 2; ++j)
        QCOMPARE(db->doc.lines.at(j - 1)->getSdtFormula(2, "r").numberResult, 2.0 * j);
    QVERIFY(window->isVisible());

    // Once the pass is over, the same OK uses the scripted yes and applies the type change.
    QTest::mouseClick(ed()->okButton(), Qt::LeftButton);
    QCOMPARE(ed()->result, 0);
    QCOMPARE(db->doc.docHeader.at(1).type, int(C::TypeString));
}

void TestCTmplEditor::freePlace_data()
{
    // The expected value is freePlace's packed result for the free cell it picks, and 0 when none
    // is left.
    QTest::addColumn<QVector<QRect>>("items");
    QTest::addColumn<int>("packed");
    // One cell clear of the page's top and left edges and of every item.
    QTest::newRow("empty page") << QVector<QRect>() << 0x0101;
    QTest::newRow("first block taken")
        << QVector<QRect> { QRect(8, 8, 128, 16), QRect(8, 24, 128, 24) } << 0x0112;
    // An item only 4 pixels wide does not block the first cell.
    QTest::newRow("narrow items ignored") << QVector<QRect> { QRect(0, 0, 4, 400) } << 0x0101;
    // A strip 8 high across the whole page width pushes the choice down to the next row.
    QTest::newRow("row 0 full") << QVector<QRect> { QRect(0, 0, 2040, 8) } << 0x0201;
    // A title row as the sample collection has it: the new field used to
    // land touching the row's editor, its title on the page's top edge.
    QTest::newRow("beside a row")
        << QVector<QRect> { QRect(16, 16, 112, 24), QRect(136, 16, 320, 24),
                            QRect(16, 48, 112, 24), QRect(136, 48, 320, 24) }
        << 0x013A;
    QTest::newRow("covered") << QVector<QRect> { QRect(0, 0, 2040, 2032) } << 0;
}

void TestCTmplEditor::freePlace()
{
    QFETCH(QVector<QRect>, items);
    // freePlace is static and takes plain rectangles, so it is tested without building an editor.
    QTEST(int(CTmplEditor::freePlace(items)), "packed");
}

QTEST_MAIN(TestCTmplEditor)
#include "tst_ctmpleditor.moc"
