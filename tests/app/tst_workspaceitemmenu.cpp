// The item menu opened by a right click on an item node of the category tree
// or on a card acts on that item: it becomes the selection before the menu
// opens, as a click on it makes it, so that the menu's Delete deletes it and
// no other. Where it is among several selected items they stay selected and
// it becomes the current one, the item of the menu's Edit, as a right click
// on the grid makes it. Refresh DB selects the grid's first row and leaves
// the tree's and the cards' highlight where it was: a right click there used
// to act on the first row.

#include "../widgets/modalhelpers.h"
#include "aweasomedoublebuttonvertical.h"
#include "aweasomepushbutton.h"
#include "ccategorylist.h"
#include "checkuserwaits.h"
#include "cinfodlg.h"
#include "cinfodlgwin.h"
#include "clistview.h"
#include "ctab.h"
#include "ctreewidget.h"
#include "itemcontextmenu.h"
#include "shellworkspace.h"

#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

QStringList titlesOf(const CDataFile &db)
{
    QStringList titles;
    for (int p = 0; p < db.doc.lines.size(); ++p)
        titles << ItemFixture::title(db, p);
    return titles;
}

QString itemTitle(int k)
{
    return QStringLiteral("Item %1").arg(k);
}

// A press and a release of a button through the window, as the window
// system hands them over: a right press also asks for the context menu.
void clickThroughWindow(QWidget *viewport, const QPoint &at, Qt::MouseButton button,
                        Qt::KeyboardModifiers modifiers = {})
{
    QWidget *top = viewport->window();
    const QPoint inWindow = viewport->mapTo(top, at);
    QTest::mousePress(top->windowHandle(), button, modifiers, inWindow);
    QTest::mouseRelease(top->windowHandle(), button, modifiers, inWindow);
}

// The tree's item node of a title, its value nodes expanded as the user
// expands them; null without one.
QTreeWidgetItem *itemNode(CCategoryList *pane, const QString &title)
{
    QTest::mouseClick(pane->expandButton(), Qt::LeftButton);
    for (QTreeWidgetItemIterator it(pane->tree()); *it; ++it) {
        QTreeWidgetItem *item = *it;
        if (item->parent() && item->parent()->parent() && item->text(0) == title)
            return item;
    }
    return nullptr;
}

int rowOfTitle(const CDataFile &db, const CDataGrid *grid, const QString &title)
{
    for (int row = 0; row < grid->rowCount(); ++row) {
        int id = 0;
        if (grid->recordIdOfRow(row, &id) && ItemFixture::title(db, db.getIndex(id)) == title)
            return row;
    }
    return -1;
}

} // namespace

class TstWorkspaceItemMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void menuActsOnTheItemRightClicked_data();
    void menuActsOnTheItemRightClicked();

private:
    std::unique_ptr<TestSupport::KnHome> m_home;
    int m_run = 0;
};

void TstWorkspaceItemMenu::initTestCase()
{
    TestSupport::checkUserWaits();
    QVERIFY(makeShellHome(&m_home));
}

void TstWorkspaceItemMenu::menuActsOnTheItemRightClicked_data()
{
    QTest::addColumn<QString>("view");
    // Picked before: the first by a click on it in the view (in the tree,
    // on its item node), the others added with Ctrl (in the tree's case on
    // the grid, as the tree picks one).
    QTest::addColumn<QList<int>>("picked");
    QTest::addColumn<bool>("refresh");
    QTest::addColumn<int>("rightClicked");
    QTest::addColumn<QList<int>>("deleted");

    QTest::newRow("tree: the item picked, after Refresh DB")
        << "tree" << QList<int> { 3 } << true << 3 << QList<int> { 3 };
    QTest::newRow("tree: another item picked")
        << "tree" << QList<int> { 1 } << false << 3 << QList<int> { 3 };
    QTest::newRow("tree: one of three selected")
        << "tree" << QList<int> { 1, 2, 4 } << false << 2 << QList<int> { 1, 2, 4 };
    QTest::newRow("cards: the card picked, after Refresh DB")
        << "cards" << QList<int> { 3 } << true << 3 << QList<int> { 3 };
    QTest::newRow("cards: another card picked")
        << "cards" << QList<int> { 1 } << false << 3 << QList<int> { 3 };
    QTest::newRow("cards: one of three selected")
        << "cards" << QList<int> { 1, 2, 4 } << false << 2 << QList<int> { 1, 2, 4 };
}

void TstWorkspaceItemMenu::menuActsOnTheItemRightClicked()
{
    QFETCH(QString, view);
    QFETCH(QList<int>, picked);
    QFETCH(bool, refresh);
    QFETCH(int, rightClicked);
    QFETCH(QList<int>, deleted);
    ShellWorkspace shell;
    QVERIFY(shell.build());
    QVERIFY(shell.open(ShellWorkspace::writeCollection(
        m_home->filePath(QStringLiteral("menu%1/Items.skn").arg(++m_run)), 6)));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    CVirerezuz *ws = shell.ws;
    CDataFile *db = shell.db;
    CDataGrid *grid = shell.grid();
    auto *pane = ws->findChild<CCategoryList *>();
    QVERIFY(pane);
    CListView *cards = ws->listWidget()->cardView;
    const bool onTree = view == QLatin1String("tree");

    // The messages of the program (Refresh DB's, the delete's question) are
    // answered as the user meant the command.
    QStringList asked;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<CInfoDlgWin *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        asked << box->m_pInfoDlg->m_pTextLabel->text();
        box->m_pInfoDlg->m_pOkButton->click();
    });
    answer.start(10);

    const auto cardAt = [&](int k) {
        return cards->visualRect(cards->model()->index(rowOfTitle(*db, grid, itemTitle(k)), 0))
            .center();
    };
    if (onTree) {
        QTreeWidgetItem *node = itemNode(pane, itemTitle(picked.first()));
        QVERIFY(node);
        QTest::mouseClick(pane->tree()->viewport(), Qt::LeftButton, {},
                          pane->tree()->visualItemRect(node).center());
        for (int k : picked.mid(1)) {
            const int row = rowOfTitle(*db, grid, itemTitle(k));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              grid->visualRect(grid->model()->index(row, 1)).center());
        }
    } else {
        QTest::mouseClick(ws->ribbon()->m_pCardsDouble->getButtonOne(), Qt::LeftButton);
        QTRY_VERIFY(cards->isVisible());
        for (int k : picked)
            QTest::mouseClick(cards->viewport(), Qt::LeftButton,
                              k == picked.first() ? Qt::NoModifier : Qt::ControlModifier,
                              cardAt(k));
    }
    QCOMPARE(grid->selectionModel()->selectedRows().size(), picked.size());
    if (refresh) {
        ws->showMainMenuTopBarTab_some();
        QTest::mouseClick(ws->ribbon()->m_pRefreshDbButton.get(), Qt::LeftButton);
        QTRY_VERIFY(!QApplication::activeModalWidget() && !QApplication::overrideCursor());
        // It selected the first row, another item.
        QCOMPARE(grid->selectionModel()->selectedRows().size(), 1);
        QVERIFY(!grid->isRowSelected(rowOfTitle(*db, grid, itemTitle(rightClicked))));
    }
    asked.clear();

    QString currentAtMenu;
    QTimer pick;
    QObject::connect(&pick, &QTimer::timeout, [&] {
        ItemContextMenu *menu = ws->itemMenu();
        if (!menu || !menu->isVisible())
            return;
        pick.stop();
        int id = 0;
        if (grid->recordIdOfRow(grid->currentRow(), &id))
            currentAtMenu = ItemFixture::title(*db, db->getIndex(id));
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->actionGeometry(menu->entry(QStringLiteral("OnDelItem"))).center());
    });
    pick.start(10);
    if (onTree) {
        QTreeWidgetItem *node = itemNode(pane, itemTitle(rightClicked));
        QVERIFY(node);
        clickThroughWindow(pane->tree()->viewport(), pane->tree()->visualItemRect(node).center(),
                           Qt::RightButton);
    } else {
        clickThroughWindow(cards->viewport(), cardAt(rightClicked), Qt::RightButton);
    }
    QTRY_VERIFY(!pick.isActive());
    QTRY_VERIFY(!ws->itemMenu()->isVisible() && !QApplication::activeModalWidget()
                && !QApplication::overrideCursor());
    QVERIFY(TestSupport::waitPastTimersDueWithin(200));

    QCOMPARE(currentAtMenu, itemTitle(rightClicked));
    QCOMPARE(
        asked,
        QStringList { QStringLiteral("Are You sure?\r\nDo You want to delete selected item?") });
    QStringList left;
    for (int k = 0; k < 6; ++k)
        if (!deleted.contains(k))
            left << itemTitle(k);
    QCOMPARE(titlesOf(*db), left);
}

QTEST_MAIN(TstWorkspaceItemMenu)
#include "tst_workspaceitemmenu.moc"
