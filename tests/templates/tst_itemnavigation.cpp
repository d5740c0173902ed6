// Mass edit, fast edit, the moves between items and the statistics of the
// selected items in a real workspace, the entry dialog run by a timer that
// finds the active modal window.

#include "checkuserwaits.h"
#include "clineedit.h"
#include "itemworkspace.h"
#include "recordgridmodel.h"
#include "statisticspanel.h"

#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace ItemFixture;
using ItemTest::editorOf;
using ItemTest::whenEntry;

namespace {

// What the form does not show or mass edit never writes, as text.
QString kept(const C::slinedata *r)
{
    QStringList parts;
    parts << r->getStringValue(Hidden, C::TypeString, idOf(Hidden))
          << QString::number(r->getDoubleValue(Far, C::TypeNumber, idOf(Far)))
          << QString::number(r->getIntValue(Twelve, C::TypeUnnamed, idOf(Twelve)))
          << r->getStringList(Authors, idOf(Authors)).join(QLatin1Char(','))
          << QString::number(r->getListIdNameImgSize(Images, idOf(Images)))
          << QString::number(r->getIntValue(Icon, C::TypeIcon, idOf(Icon)))
          << r->getStringValue(Cat, C::TypeCategory, idOf(Cat)) << QString::number(r->uid)
          << r->time.toString(Qt::ISODateWithMs);
    return parts.join(QLatin1Char('|'));
}

// Changes an editor's text as a user does: the mass-edit mark follows.
void typeInto(QWidget *editor, const QString &text)
{
    auto *edit = qobject_cast<CLineEdit *>(editor);
    edit->setText(text);
    edit->setProperty("isMassEdit", QStringLiteral("true|edited"));
}

} // namespace

class TestItemNavigation : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::KnHome> m_home;
    ItemWorkspace w;

private slots:
    void initTestCase()
    {
        TestSupport::checkUserWaits();
        m_home = std::make_unique<TestSupport::KnHome>();
        CAppSettings settings;
        settings.saveSettings();
        CEntryDlg::setScreenSize(QSize(1440, 900));
    }
    void init() { QVERIFY(w.open(*m_home, 5)); }
    void cleanup() { w.window.reset(); }

    void massEditWritesOnlyTheChangedField();
    void massEditCancelChangesNothing();
    void editSelectedWithOneRowEditsThatItem();
    void editSelectedWithNoRowChangesNoItem();
    void fastEditKeepsTheStaticIdAndFollowsTheGrid();
    void fastEditPausesAutosave();
    void fastEditOfAnItemNoLongerShownKeepsTheGridSortable();
    void arrowsStopAtTheEnds_data();
    void arrowsStopAtTheEnds();
    void arrowsInTheEditorMoveAndWrite();
    void statisticsOfSelectedAndVisibleItems();
};

// The whole road: merge, load, change one field, OK, write-back. The items
// differ in fields the form does not show; those stay in every item.
void TestItemNavigation::massEditWritesOnlyTheChangedField()
{
    C::slinedata *a = w.db->doc.lines.at(1);
    C::slinedata *b = w.db->doc.lines.at(3);
    b->setStringValue(Cat, QStringLiteral("Asia"), C::TypeCategory, idOf(Cat));
    const QString keptA = kept(a);
    const QString keptB = kept(b);
    const QString otherTitle = title(*w.db, 2);
    w.selectRows({ 1, 3 });
    bool massMarked = false;
    QString shownNumber;
    whenEntry([&](CEntryDlgWin *win) {
        CEntryDlg *dlg = win->mainWidget;
        massMarked = dlg->isMassEdit;
        auto *number = qobject_cast<CLineEdit *>(editorOf(dlg, Num));
        shownNumber = number->text();
        typeInto(number, QStringLiteral("7"));
        dlg->okButton->click();
    });
    w.ws->OnEditItems();
    QVERIFY(massMarked);
    QCOMPARE(shownNumber, QStringLiteral("0"));
    for (const C::slinedata *r : { a, b })
        QCOMPARE(r->getDoubleValue(Num, C::TypeNumber, idOf(Num)), 7.0);
    QCOMPARE(kept(a), keptA);
    QCOMPARE(kept(b), keptB);
    QCOMPARE(title(*w.db, 1), QStringLiteral("Item 1"));
    QCOMPARE(title(*w.db, 2), otherTitle);
    QCOMPARE(w.db->doc.lines.at(2)->getDoubleValue(Num, C::TypeNumber, idOf(Num)), 2.0);
    QVERIFY(w.db->modified);
    QVERIFY(!w.ws->isAutosavePaused());
    // Formulas follow the written numbers.
    QCOMPARE(a->getSdtFormula(Formula, idOf(Formula)).numberResult, 14.0);
}

void TestItemNavigation::massEditCancelChangesNothing()
{
    w.selectRows({ 0, 4 });
    whenEntry([](CEntryDlgWin *win) {
        typeInto(editorOf(win->mainWidget, Num), QStringLiteral("9"));
        win->mainWidget->cancelButton->click();
    });
    w.ws->OnEditItems();
    QCOMPARE(w.db->doc.lines.at(0)->getDoubleValue(Num, C::TypeNumber, idOf(Num)), 0.0);
    QCOMPARE(w.db->doc.lines.at(4)->getDoubleValue(Num, C::TypeNumber, idOf(Num)), 4.0);
}

void TestItemNavigation::editSelectedWithOneRowEditsThatItem()
{
    w.selectRows({ 2 });
    w.grid()->setCurrentCell(2, 0);
    const int p = w.currentPosition();
    C::slinedata *loaded = nullptr;
    bool mass = true;
    whenEntry([&](CEntryDlgWin *win) {
        loaded = win->mainWidget->currentRecord;
        mass = win->mainWidget->isMassEdit;
        qobject_cast<CLineEdit *>(editorOf(win->mainWidget, Title))->setText(QStringLiteral("Z"));
        win->mainWidget->okButton->click();
    });
    w.ws->OnEditItems();
    QCOMPARE(loaded, w.db->doc.lines.at(p));
    QVERIFY(!mass);
    QCOMPARE(title(*w.db, p), QStringLiteral("Z"));
}

void TestItemNavigation::editSelectedWithNoRowChangesNoItem()
{
    w.grid()->clearSelection();
    QStringList before;
    for (const C::slinedata *r : w.db->doc.lines)
        before << kept(r) + QString::number(r->getDoubleValue(Num, C::TypeNumber, idOf(Num)));
    QString shownTitle = QStringLiteral("not shown");
    whenEntry([&](CEntryDlgWin *win) {
        shownTitle = qobject_cast<CLineEdit *>(editorOf(win->mainWidget, Title))->text();
        typeInto(editorOf(win->mainWidget, Num), QStringLiteral("3"));
        win->mainWidget->okButton->click();
    });
    w.ws->OnEditItems();
    QCOMPARE(shownTitle, QString());
    QStringList after;
    for (const C::slinedata *r : w.db->doc.lines)
        after << kept(r) + QString::number(r->getDoubleValue(Num, C::TypeNumber, idOf(Num)));
    QCOMPARE(after, before);
    QVERIFY(w.db->modified);
}

// Whatever refers to an item by its static id still finds it after fast
// edit loaded it.
void TestItemNavigation::fastEditKeepsTheStaticIdAndFollowsTheGrid()
{
    QList<qint64> uids;
    for (const C::slinedata *r : w.db->doc.lines)
        uids << r->uid;
    w.clickRow(1);
    w.ws->OnFastEdit();
    QVERIFY(w.preview->isFastEditActive());
    CEntryDlg *dlg = w.entry()->mainWidget;
    QCOMPARE(dlg->currentRecord, w.db->doc.lines.at(w.positionOfRow(1)));
    QVERIFY(dlg->okButton->isHidden());
    // A change written on focus-out, then a click on another row: the form
    // follows and the changed row shows the new value.
    auto *titleEdit = qobject_cast<CLineEdit *>(editorOf(dlg, Title));
    titleEdit->setText(QStringLiteral("Fast"));
    QMetaObject::invokeMethod(titleEdit, "focusOut");
    const int changed = w.positionOfRow(1);
    w.clickRow(3);
    QCOMPARE(dlg->currentRecord, w.db->doc.lines.at(w.positionOfRow(3)));
    QCOMPARE(title(*w.db, changed), QStringLiteral("Fast"));
    const int titleColumn = 0;
    bool shown = false;
    for (int c = 0; c < w.grid()->columnCount(); ++c)
        shown = shown || w.grid()->model()->index(1, c).data().toString() == QLatin1String("Fast");
    QVERIFY(shown);
    Q_UNUSED(titleColumn)
    for (int p = 0; p < w.db->doc.lines.size(); ++p)
        QCOMPARE(w.db->doc.lines.at(p)->uid, uids.at(p));
}

// Fast edit writes on every change; autosave waits until it ends.
void TestItemNavigation::fastEditPausesAutosave()
{
    w.clickRow(0);
    w.ws->OnFastEdit();
    QVERIFY(w.ws->isAutosavePaused());
    w.ws->startTmr();
    QVERIFY(w.ws->isAutosavePaused());
    w.ws->OnDetails();
    QVERIFY(!w.preview->isFastEditActive());
    w.ws->startTmr();
    QVERIFY(!w.ws->isAutosavePaused());
}

void TestItemNavigation::fastEditOfAnItemNoLongerShownKeepsTheGridSortable()
{
    w.clickRow(1);
    w.ws->OnFastEdit();
    const int hidden = w.positionOfRow(1);
    QVector<int> rows;
    for (int p = 0; p < w.db->doc.lines.size(); ++p)
        if (p != hidden)
            rows << p;
    w.grid()->gridModel()->setRows(rows);
    w.clickRow(2);
    QVERIFY(w.grid()->isSortingEnabled());
    w.grid()->sortByColumn(0, Qt::DescendingOrder);
    QCOMPARE(w.grid()->rowCount(), 4);
    QVERIFY(w.positionOfRow(0) != rows.first());
}

void TestItemNavigation::arrowsStopAtTheEnds_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("next");
    QTest::newRow("back on the first row") << 0 << false;
    QTest::newRow("on on the last row") << 4 << true;
}

void TestItemNavigation::arrowsStopAtTheEnds()
{
    QFETCH(int, row);
    QFETCH(bool, next);
    w.grid()->setCurrentCell(row, 0);
    w.grid()->horizontalScrollBar()->setValue(w.grid()->horizontalScrollBar()->maximum());
    const int horizontal = w.grid()->horizontalScrollBar()->value();
    w.ws->OnMoveLeft(next);
    QCOMPARE(w.grid()->currentRow(), row);
    QCOMPARE(w.grid()->horizontalScrollBar()->value(), horizontal);
}

// The editor's arrows move to the next item; what was typed stays with the
// item it was typed into, and the dialog then edits the next one.
void TestItemNavigation::arrowsInTheEditorMoveAndWrite()
{
    w.clickRow(1);
    const int first = w.positionOfRow(1);
    const int second = w.positionOfRow(2);
    C::slinedata *loadedAfter = nullptr;
    whenEntry([&](CEntryDlgWin *win) {
        CEntryDlg *dlg = win->mainWidget;
        auto *titleEdit = qobject_cast<CLineEdit *>(editorOf(dlg, Title));
        titleEdit->setText(QStringLiteral("First"));
        QMetaObject::invokeMethod(titleEdit, "focusOut");
        emit dlg->moveRight();
        loadedAfter = dlg->currentRecord;
        dlg->okButton->click();
    });
    w.ws->OnEditItem();
    QCOMPARE(loadedAfter, w.db->doc.lines.at(second));
    QCOMPARE(title(*w.db, first), QStringLiteral("First"));
    // The grid is sorted again after OK; the item moved to stays current.
    QCOMPARE(w.currentPosition(), second);
    QCOMPARE(w.commands->currentItemId(), w.db->doc.lines.at(second)->id);
}

void TestItemNavigation::statisticsOfSelectedAndVisibleItems()
{
    StatisticsPanel *stats = w.preview->statview;
    w.selectRows({ 1, 3 });
    w.ws->OnCalcSelectedItemsStat();
    QCOMPARE(stats->positions, QList<int>({ w.positionOfRow(1), w.positionOfRow(3) }));
    // A filtered grid: the visible rows only.
    w.grid()->gridModel()->setRows({ 4, 0 });
    w.ws->OnCalcVisibleItemsStat();
    QCOMPARE(stats->positions, QList<int>({ 4, 0 }));
    // An empty grid leaves the list empty: the statistics cover every item.
    w.grid()->gridModel()->setRows({});
    w.ws->OnCalcVisibleItemsStat();
    QVERIFY(stats->positions.isEmpty());
}

QTEST_MAIN(TestItemNavigation)
#include "tst_itemnavigation.moc"
