/*
 * Tests the category manager window on small Tags databases built by TemplateFixtures;
 * OpenDatabase provides db and settings around each case. Each case fills the database first and
 * only then calls makeWindow, because the window reads the data when it is built. Its boxes go to
 * a fresh ScriptedTemplatePrompts, whose log shows which boxes appeared. Results are checked both
 * on the list rows, shown as name(count), and on the database's values and per-item id lists,
 * which must be renumbered by every deletion, move and sort.
 */
#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "ccatmanagerdlg.h"
#include "ccatmanagerdlgwin.h"
#include "opendatabase.h"
#include "scriptedtemplateprompts.h"
#include "templatefixtures.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace TemplateFixtures;
using IdLists = QList<QList<int>>;

// The manager window on a database, its boxes answered by a script.
class TestCCatManagerDlg : public QObject, private OpenDatabase
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(open());
        // A fresh script, so no leftover answers or log lines from the previous case carry over.
        prompts = ScriptedTemplatePrompts();
    }
    void cleanup()
    {
        // The window was given db.get(), so it is destroyed before the database is closed.
        window.reset();
        close();
    }

    void showsNamesWithCounts();
    void windowShapeAndKeys();
    void addFromTheNameEdit();
    void addTooLongAsksForAName();
    void addEmptyDialogAnswerShowsErrorAndAsksAgain();
    void addRepeatedFailureShowsError();
    void deleteTickedRowsWhateverTheCurrentRow();
    void deleteCurrentRowAfterYesOnly();
    void deleteWithoutRowDoesNothing();
    void renameLengthLimit();
    void upAndDownKeepTheValueSelected();
    void sortClearsCurrentRow();
    void chooserListsOnlyTagsFields();
    void databaseWithoutTagsFields();

private:
    void makeWindow()
    {
        window = std::make_unique<CCatManagerDlgWin>(db.get(), settings.get(), nullptr);
        dlg()->setPrompts(&prompts);
    }
    CCatManagerDlg *dlg() const { return window->content(); }
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < dlg()->valueList()->count(); ++i)
            out.append(dlg()->valueList()->item(i)->text());
        return out;
    }
    // Scrolls first so that the item's rect lies inside the viewport, then clicks its centre as a
    // user would; the cases rely on this click making the row current and filling the name edit.
    void clickRow(int row)
    {
        QListWidget *list = dlg()->valueList();
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(list->item(row)).center());
    }

    std::unique_ptr<CCatManagerDlgWin> window;
    ScriptedTemplatePrompts prompts;
};

void TestCCatManagerDlg::showsNamesWithCounts()
{
    fillTagsDatabase(*db, { "Mint", "Used", "Mixed" }, { { 0, 1 }, { 0 }, { 0, 0 } });
    makeWindow();
    // Counts are per item, not per occurrence: value 0 is in all three items ({0,1}, {0}, {0,0},
    // the last holding it twice), so Mint shows 3, not 4.
    QCOMPARE(rows(), QStringList({ "Mint(3)", "Used(1)", "Mixed(0)" }));
    QCOMPARE(dlg()->valueList()->item(1)->toolTip(), QStringLiteral("Used"));
    QCOMPARE(dlg()->valueList()->item(1)->checkState(), Qt::Unchecked);
    QVERIFY(dlg()->valueList()->item(1)->flags() & Qt::ItemIsUserCheckable);
    // No row is current yet: the row commands are off.
    QVERIFY(!dlg()->delButton()->isEnabled());
    QVERIFY(!dlg()->renameButton()->isEnabled());
    clickRow(1);
    QVERIFY(dlg()->delButton()->isEnabled());
    QCOMPARE(dlg()->nameEdit()->text(), QStringLiteral("Used"));
}

void TestCCatManagerDlg::windowShapeAndKeys()
{
    fillTagsDatabase(*db, { "a" }, {});
    makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->windowTitle(), QStringLiteral("Category Manager"));
    QCOMPARE(window->size(), QSize(250, 510));
    QCOMPARE(dlg()->okButton()->geometry(), QRect(85, 480, 80, 20));
    // None of Escape, Return or Enter closes the window; only the OK button does.
    for (int key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter }) {
        QTest::keyClick(window.get(), Qt::Key(key));
        QVERIFY(window->isVisible());
    }
    QTest::mouseClick(dlg()->okButton(), Qt::LeftButton);
    QVERIFY(!window->isVisible());
}

void TestCCatManagerDlg::addFromTheNameEdit()
{
    fillTagsDatabase(*db, { "ABC" }, { { 0 } });
    makeWindow();
    dlg()->nameEdit()->setText(QStringLiteral("abc"));
    QTest::mouseClick(dlg()->addButton(), Qt::LeftButton);
    // "abc" is added next to "ABC", so names are compared with case mattering; the new value has
    // count 0, the edit is cleared and no box appears.
    QCOMPARE(rows(), QStringList({ "ABC(1)", "abc(0)" }));
    QCOMPARE(derivedValues(*db), QStringList({ "ABC", "abc" }));
    QVERIFY(dlg()->nameEdit()->text().isEmpty());
    QVERIFY(prompts.log.isEmpty());
}

void TestCCatManagerDlg::addTooLongAsksForAName()
{
    fillTagsDatabase(*db, { "a" }, {});
    makeWindow();
    // A 129-character name is not added directly; the name box opens prefilled with it.
    const QString name(129, QLatin1Char('n'));
    dlg()->nameEdit()->setText(name);
    QTest::mouseClick(dlg()->addButton(), Qt::LeftButton); // no answer: Cancel
    QCOMPARE(prompts.log, QStringList({ QStringLiteral("name:") + name }));
    QCOMPARE(valuesOf(*db), QStringList({ "a" }));
}

void TestCCatManagerDlg::addEmptyDialogAnswerShowsErrorAndAsksAgain()
{
    fillTagsDatabase(*db, { "a" }, {});
    makeWindow();
    dlg()->nameEdit()->setText(QStringLiteral("a")); // present: asks for a name
    // Code 101 with an empty name gives the error, and the next box is prefilled with that empty
    // answer (logged as "name:"); then 0 with "b" adds it.
    prompts.nameAnswers = { { 101, QString() }, { 0, QStringLiteral("b") } };
    QTest::mouseClick(dlg()->addButton(), Qt::LeftButton);
    QCOMPARE(prompts.log, QStringList({ "name:a", "info:Error/Wrong category name!", "name:" }));
    QCOMPARE(valuesOf(*db), QStringList({ "a", "b" }));
}

void TestCCatManagerDlg::addRepeatedFailureShowsError()
{
    fillTagsDatabase(*db, { "a" }, {});
    makeWindow();
    dlg()->nameEdit()->setText(QString());
    // An empty edit opens the box; answering with the existing "a" is an error, the next box is
    // prefilled "a", and -1 cancels with nothing added.
    prompts.nameAnswers = { { 0, QStringLiteral("a") }, { -1, QString() } };
    QTest::mouseClick(dlg()->addButton(), Qt::LeftButton);
    QCOMPARE(prompts.log, QStringList({ "name:", "info:Error/Wrong category name!", "name:a" }));
    QCOMPARE(valuesOf(*db), QStringList({ "a" }));
}

void TestCCatManagerDlg::deleteTickedRowsWhateverTheCurrentRow()
{
    // Only ticked rows 1 and 3 are deleted, behind a single question. The survivors v0 and v2 are
    // renumbered 0 and 1, so item {3,1,0} becomes {0}, item {2} becomes {1}, and the template's
    // {3} becomes empty.
    fillTagsDatabase(*db, { "v0", "v1", "v2", "v3" }, { { 3, 1, 0 }, { 2 } }, { 3 });
    makeWindow();
    dlg()->valueList()->item(1)->setCheckState(Qt::Checked);
    dlg()->valueList()->item(3)->setCheckState(Qt::Checked);
    clickRow(0);
    prompts.askAnswers = { 0 };
    QTest::mouseClick(dlg()->delButton(), Qt::LeftButton);
    QCOMPARE(prompts.log,
             QStringList({ "ask:Question/Are You sure?\r\nDo You want to delete selected "
                           "categories?" }));
    QCOMPARE(rows(), QStringList({ "v0(1)", "v2(1)" }));
    QCOMPARE(itemIds(*db), IdLists({ { 0 }, { 1 } }));
    QVERIFY(
        db->doc.defLine->getListIntValue(1, CDataFile::TypeTags, QStringLiteral("tags")).isEmpty());
}

void TestCCatManagerDlg::deleteCurrentRowAfterYesOnly()
{
    fillTagsDatabase(*db, { "v0", "v1" }, { { 1, 0 } });
    makeWindow();
    clickRow(0);
    // The first question is answered -1, which keeps v0; the second is answered 0, which deletes
    // it, so item {1,0} becomes {0}, since v1 now has id 0.
    prompts.askAnswers = { -1, 0 };
    QTest::mouseClick(dlg()->delButton(), Qt::LeftButton);
    QCOMPARE(valuesOf(*db), QStringList({ "v0", "v1" }));
    QTest::mouseClick(dlg()->delButton(), Qt::LeftButton);
    QCOMPARE(valuesOf(*db), QStringList({ "v1" }));
    QCOMPARE(itemIds(*db), IdLists({ { 0 } }));
    // After the deletion no row is current, so delete is disabled again.
    QVERIFY(!dlg()->delButton()->isEnabled());
}

void TestCCatManagerDlg::deleteWithoutRowDoesNothing()
{
    fillTagsDatabase(*db, { "v0" }, { { 0 } });
    makeWindow();
    // Called directly with no current row: delete, replace and move-up ask nothing and change
    // nothing.
    dlg()->OnDelCat();
    dlg()->OnReplaceSelCat();
    dlg()->OnUpSelCat(true);
    QVERIFY(prompts.log.isEmpty());
    QCOMPARE(valuesOf(*db), QStringList({ "v0" }));
}

void TestCCatManagerDlg::renameLengthLimit()
{
    fillTagsDatabase(*db, { "old", "x" }, { { 0 } });
    makeWindow();
    clickRow(0);
    // Renaming to 23 characters opens the name box (no answer is queued, so it cancels), while 22
    // characters is accepted without a box and the item keeps id 0.
    dlg()->nameEdit()->setText(QString(23, QLatin1Char('r')));
    QTest::mouseClick(dlg()->renameButton(), Qt::LeftButton); // name box, cancelled
    QCOMPARE(prompts.count(QStringLiteral("name:")), 1);
    QCOMPARE(valuesOf(*db), QStringList({ "old", "x" }));

    clickRow(0);
    const QString name(22, QLatin1Char('r'));
    dlg()->nameEdit()->setText(name);
    QTest::mouseClick(dlg()->renameButton(), Qt::LeftButton);
    QCOMPARE(prompts.count(QStringLiteral("name:")), 1);
    QCOMPARE(valuesOf(*db), QStringList({ name, "x" }));
    QCOMPARE(rows().first(), name + QStringLiteral("(1)"));
    QCOMPARE(itemIds(*db), IdLists({ { 0 } }));

    // Keeping the name is refused; the dialog's second bad answer shows the
    // error before asking again.
    clickRow(1);
    // Clicking row 1 fills the edit with its own name "x", which is refused; the first answer
    // repeats "x" and so is bad as well.
    prompts.nameAnswers = { { 0, QStringLiteral("x") }, { 0, QStringLiteral("y") } };
    QTest::mouseClick(dlg()->renameButton(), Qt::LeftButton);
    QCOMPARE(prompts.count(QStringLiteral("info:Error/Wrong category name!")), 1);
    QCOMPARE(valuesOf(*db), QStringList({ name, "y" }));
}

void TestCCatManagerDlg::upAndDownKeepTheValueSelected()
{
    fillTagsDatabase(*db, { "v0", "v1", "v2", "v3" }, { { 2 }, { 1 } });
    makeWindow();
    // Moving v2 up swaps the ids of v1 and v2, so the items change from {2},{1} to {1},{2}; the
    // current row and the edit follow the moved value.
    clickRow(2);
    QTest::mouseClick(dlg()->upButton(), Qt::LeftButton);
    QCOMPARE(valuesOf(*db), QStringList({ "v0", "v2", "v1", "v3" }));
    QCOMPARE(itemIds(*db), IdLists({ { 1 }, { 2 } }));
    QCOMPARE(dlg()->valueList()->currentRow(), 1);
    QCOMPARE(dlg()->nameEdit()->text(), QStringLiteral("v2"));
    QTest::mouseClick(dlg()->upButton(), Qt::LeftButton);
    QTest::mouseClick(dlg()->upButton(), Qt::LeftButton); // first row: nothing
    QCOMPARE(valuesOf(*db), QStringList({ "v2", "v0", "v1", "v3" }));
    clickRow(3);
    QTest::mouseClick(dlg()->downButton(), Qt::LeftButton); // last row: nothing
    QCOMPARE(valuesOf(*db), QStringList({ "v2", "v0", "v1", "v3" }));
    // v2 ended at position 0 and v1 at position 2, so the items hold {0} and {2}.
    QCOMPARE(itemIds(*db), IdLists({ { 0 }, { 2 } }));
}

void TestCCatManagerDlg::sortClearsCurrentRow()
{
    fillTagsDatabase(*db, { "beta", "Alpha", "alpha" }, { { 0, 2 } });
    makeWindow();
    clickRow(1);
    // A-Z gives Alpha 0, alpha 1, beta 2, so item {beta, alpha} becomes {2,1}, with its own order
    // kept; Z-A then gives beta 0, alpha 1, which makes it {0,1}.
    QTest::mouseClick(dlg()->azButton(), Qt::LeftButton);
    QCOMPARE(rows(), QStringList({ "Alpha(0)", "alpha(1)", "beta(1)" }));
    QCOMPARE(itemIds(*db), IdLists({ { 2, 1 } }));
    QCOMPARE(dlg()->valueList()->currentRow(), -1);
    QTest::mouseClick(dlg()->zaButton(), Qt::LeftButton);
    QCOMPARE(valuesOf(*db), QStringList({ "beta", "alpha", "Alpha" }));
    QCOMPARE(itemIds(*db), IdLists({ { 0, 1 } }));
}

void TestCCatManagerDlg::chooserListsOnlyTagsFields()
{
    fillTagsDatabase(*db, { "a", "b" }, { { 1 } });
    CDataFile::sdtype second
        = field(CDataFile::TypeTags, QStringLiteral("more"), QStringLiteral("More"));
    second.values = { QStringLiteral("x") };
    db->doc.docHeader.append(second);
    // Gives the record the second Tags field too, so the values of "more" have a place in each
    // item.
    db->doc.lines.at(0)->appendField(CDataFile::newField(CDataFile::TypeTags, "more"), "more");
    makeWindow();
    // Only the two Tags fields are offered; each entry's data is the field's header index, here 2
    // for "more".
    QCOMPARE(dlg()->fieldBox()->count(), 2);
    QCOMPARE(dlg()->fieldBox()->itemText(0), QStringLiteral("Tags"));
    QCOMPARE(dlg()->fieldBox()->itemData(1).toInt(), 2);
    dlg()->setCurrentCat(2);
    QCOMPARE(rows(), QStringList({ "x(0)" }));
    dlg()->setCurrentCat(0); // not a Tags field: nothing changes
    QCOMPARE(rows(), QStringList({ "x(0)" }));
}

void TestCCatManagerDlg::databaseWithoutTagsFields()
{
    // A database with only a String field: no field entry and no rows, so add and sort change
    // nothing and open no box.
    db->doc.docHeader.append(field(CDataFile::TypeString, QStringLiteral("title")));
    // Rebuilt after the header change, as fillTagsDatabase also does, so the template record
    // matches the fields.
    db->construcDataLine(db->doc.defLine);
    makeWindow();
    QCOMPARE(dlg()->fieldBox()->count(), 0);
    QCOMPARE(dlg()->valueList()->count(), 0);
    dlg()->nameEdit()->setText(QStringLiteral("x"));
    dlg()->OnAddCat();
    dlg()->OnAZSelCat(false);
    QVERIFY(prompts.log.isEmpty());
    QCOMPARE(db->doc.docHeader.at(0).values.size(), 0);
}

QTEST_MAIN(TestCCatManagerDlg)
#include "tst_ccatmanagerdlg.moc"
