/*
 * Qt Test cases for the tree and table views built on the app settings. They check four things:
 * both views tag their scroll bars for tinted styling; a run of arrow keys is reported as one
 * itemClicked after a pause; a mouse click is reported at once; and checkbox items can be locked
 * against setCheckState. ClickRecorder connects to itemClicked and keeps each reported item and
 * column in matching lists, so index i of both lists belongs to the same report. initTestCase
 * creates one CAppSettings that every test shares, after m_home has been constructed.
 */
#include "aweasometablewidget.h"
#include "cappsettings.h"
#include "checkboxtreewidgetitem.h"
#include "ctreewidget.h"
#include "testsupport.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The items and columns of itemClicked, in order.
struct ClickRecorder
{
    // The lambda captures this with no context object, so the connection lasts as long as the tree
    // does; each test keeps the recorder in the same scope as the tree it watches.
    explicit ClickRecorder(QTreeWidget *tree)
    {
        QObject::connect(tree, &QTreeWidget::itemClicked,
                         [this](QTreeWidgetItem *item, int column) {
                             items << item;
                             columns << column;
                         });
    }
    // items and columns are always appended together, so either list's size gives the number of
    // reports.
    int count() const { return items.size(); }
    QList<QTreeWidgetItem *> items;
    QList<int> columns;
};

} // namespace

class TestCTreeWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void viewsCarryTintedScrollBars();

    void arrowRunReportsOnce();
    void arrowInEmptyTreeReportsNull();
    void mouseSelectionReportsAtOnce();

    void lockedItemIgnoresSetCheckState();
    void setCheckedWorksWhenLockedAndLocks_data();
    void setCheckedWorksWhenLockedAndLocks();
    void unlockedItemTakesState();

private:
    TestSupport::KnHome m_home;
    CAppSettings *m_settings = nullptr;
};

void TestCTreeWidget::initTestCase()
{
    // The settings are parented to the test object, so Qt deletes them along with it; one instance
    // serves every test.
    m_settings = new CAppSettings(this);
}

void TestCTreeWidget::viewsCarryTintedScrollBars()
{
    // Both views get the same style owner string. Each of their two scroll bars must carry a true
    // scroll_idProperty and a style sheet whose selector matches on that property.
    CTreeWidget tree(m_settings, QStringLiteral("CFilterDlg QWidget "), nullptr);
    AweasomeTableWidget table(m_settings, QStringLiteral("CFilterDlg QWidget "), nullptr);
    for (QAbstractScrollArea *view : { static_cast<QAbstractScrollArea *>(&tree),
                                       static_cast<QAbstractScrollArea *>(&table) }) {
        for (QScrollBar *bar : { view->verticalScrollBar(), view->horizontalScrollBar() }) {
            QVERIFY(bar->property("scroll_idProperty").toBool());
            QVERIFY(bar->styleSheet().contains(QLatin1String("QScrollBar[scroll_idProperty")));
        }
    }
}

void TestCTreeWidget::arrowRunReportsOnce()
{
    CTreeWidget tree(m_settings, QString(), nullptr);
    for (int i = 0; i < 6; ++i)
        tree.addTopLevelItem(new QTreeWidgetItem(QStringList(QString::number(i))));
    tree.show();
    // Starting on item 0, three Down presses should land on item 3.
    tree.setCurrentItem(tree.topLevelItem(0));
    ClickRecorder clicked(&tree);

    QTest::keyClick(&tree, Qt::Key_Down);
    QTest::keyClick(&tree, Qt::Key_Down);
    QTest::keyClick(&tree, Qt::Key_Down);
    // Right after the keys nothing may have been reported yet, because the report is expected to
    // wait for the pause.
    QCOMPARE(clicked.count(), 0);
    // QTRY_COMPARE runs the event loop until the count reaches 1 or its timeout passes.
    QTRY_COMPARE(clicked.count(), 1);
    QCOMPARE(clicked.items.at(0), tree.topLevelItem(3));
    QCOMPARE(clicked.columns.at(0), 0);
    // Nothing more follows the pause.
    QTest::qWait(CTreeWidget::kArrowPauseMs * 2);
    QCOMPARE(clicked.count(), 1);
}

void TestCTreeWidget::arrowInEmptyTreeReportsNull()
{
    CTreeWidget tree(m_settings, QString(), nullptr);
    tree.show();
    ClickRecorder clicked(&tree);
    // Even with no items, an arrow key is expected to give one report, with a null item.
    QTest::keyClick(&tree, Qt::Key_Up);
    QTRY_COMPARE(clicked.count(), 1);
    QVERIFY(!clicked.items.at(0));
}

void TestCTreeWidget::mouseSelectionReportsAtOnce()
{
    CTreeWidget tree(m_settings, QString(), nullptr);
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList(QStringLiteral("a"))));
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList(QStringLiteral("b"))));
    tree.resize(200, 200);
    tree.show();
    ClickRecorder clicked(&tree);
    const QRect second = tree.visualItemRect(tree.topLevelItem(1));
    // The click lands on the centre of row "b"'s visual rect, and the count is checked without
    // waiting, so a mouse report must be synchronous.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.items.at(0), tree.topLevelItem(1));
}

void TestCTreeWidget::lockedItemIgnoresSetCheckState()
{
    AweasomeTreeWidget tree(m_settings, QString(), nullptr);
    auto *item = new CheckboxTreeWidgetItem(QStringList(QStringLiteral("tag")));
    tree.addTopLevelItem(item);
    // Adding the item to this tree is expected to leave it locked.
    QVERIFY(item->getSkipSetCheckState());
    item->setCheckState(0, Qt::Checked);
    // A locked item ignores the call entirely, so no check state data is stored at all and it does
    // not even read as Unchecked.
    QVERIFY(!item->data(0, Qt::CheckStateRole).isValid());
    QVERIFY(!item->getChecked());
}

void TestCTreeWidget::setCheckedWorksWhenLockedAndLocks_data()
{
    QTest::addColumn<bool>("lockedBefore");
    QTest::newRow("locked") << true;
    QTest::newRow("unlocked") << false;
}

void TestCTreeWidget::setCheckedWorksWhenLockedAndLocks()
{
    QFETCH(bool, lockedBefore);
    CheckboxTreeWidgetItem item;
    item.setSkipSetCheckState(lockedBefore);
    // setChecked must apply the state whether or not the item was locked, and must leave the item
    // locked afterwards.
    item.setChecked(true);
    QCOMPARE(item.checkState(0), Qt::Checked);
    QVERIFY(item.getChecked());
    QVERIFY(item.getSkipSetCheckState());
    item.setChecked(false);
    QCOMPARE(item.checkState(0), Qt::Unchecked);
    QVERIFY(!item.getChecked());
}

void TestCTreeWidget::unlockedItemTakesState()
{
    CheckboxTreeWidgetItem item;
    item.setSkipSetCheckState(false);
    item.setCheckState(0, Qt::PartiallyChecked, false);
    QCOMPARE(item.checkState(0), Qt::PartiallyChecked);
    // PartiallyChecked still counts as checked for getChecked.
    QVERIFY(item.getChecked());
    item.setSkipSetCheckState(true);
    // Once locked, the two-argument setCheckState leaves the earlier PartiallyChecked in place.
    item.setCheckState(0, Qt::Unchecked);
    QCOMPARE(item.checkState(0), Qt::PartiallyChecked);
}

QTEST_MAIN(TestCTreeWidget)
#include "tst_ctreewidget.moc"
