/*
 * Tests for CCategoryList. init makes a fresh widget, shows it and waits until it is exposed;
 * cleanup deletes it. Each widget is built on the one CAppSettings created in initTestCase under
 * an English (US) default locale. A test builds a ViewFixtures Db, calls updateMenu to build the
 * tree, then reads the single All root and its value nodes and leaves through the helpers, or
 * drives the widget with QTest mouse and key events. Several checks read widget members directly,
 * such as m_nCatIndex, m_nSelField and m_selValue, and expandState(), treeIds() and
 * categoryActions().
 */
#include "aweasomeaction.h"
#include "aweasomemenuactionwidget.h"
#include "aweasomepopupmenucolumnar.h"
#include "cappsettings.h"
#include "categorygroups.h"
#include "ccategorylist.h"
#include "ctreewidget.h"
#include "testsupport.h"
#include "viewfixtures.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

// The category tree: grouping by Category, Fixed Category and Tags fields,
// counts, picking, expand state, the group-by popup and the layout.

using C = CDataFile;
using ViewFixtures::Db;

namespace {

// Labels of the value nodes, in tree order.
QStringList nodeLabels(CCategoryList &list)
{
    // Only the first top-level item, the All root, is read. With no root the list is empty.
    QStringList labels;
    QTreeWidgetItem *root = list.tree()->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        labels << root->child(i)->text(0);
    return labels;
}

QTreeWidgetItem *node(CCategoryList &list, const QString &labelStart)
{
    // Matches by prefix, since value labels carry their counts, e.g. "Asia (2)". Returns the first
    // match, or nullptr if no child's label starts with labelStart.
    QTreeWidgetItem *root = list.tree()->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) {
        if (root->child(i)->text(0).startsWith(labelStart))
            return root->child(i);
    }
    return nullptr;
}

// The leaves of a value node, opened as the user opens it.
QStringList leafLabels(QTreeWidgetItem *node)
{
    // Expands first, because a value node's leaves are only made when it is first opened. A null
    // node gives an empty list.
    if (node)
        node->setExpanded(true);
    QStringList labels;
    for (int i = 0; node && i < node->childCount(); ++i)
        labels << node->child(i)->text(0);
    return labels;
}

void click(CTreeWidget *tree, QTreeWidgetItem *item)
{
    // Scrolls first so that the item's rect lies inside the viewport before clicking its centre.
    tree->scrollToItem(item);
    const QRect rect = tree->visualItemRect(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
}

// What a person's double click delivers: press, release, double click,
// release.
void doubleClick(CTreeWidget *tree, QTreeWidgetItem *item)
{
    const QPoint pos = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, pos);
    // A double-click event with the left button as both the button and the held buttons, sent
    // straight to the viewport; the events are delivered synchronously.
    QMouseEvent event(QEvent::MouseButtonDblClick, pos, tree->viewport()->mapToGlobal(pos),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &event);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, pos);
}

// The regions example: value list Europe, Asia; items Asia, Africa, none
// and Asia.
struct Regions : Db
{
    // Records are added in this order, so doc.lines holds Tokyo at 0, Cairo at 1, Nowhere at 2 and
    // Delhi at 3; several tests rely on those indices. Africa is not in the value list, Europe has
    // no item, and Nowhere has an empty region.
    Regions()
        : Db({ { C::TypeString, QStringLiteral("title") },
               { C::TypeCategory,
                 QStringLiteral("region"),
                 { QStringLiteral("Europe"), QStringLiteral("Asia") } } })
    {
        add(QStringLiteral("Tokyo"), QStringLiteral("region"), QStringLiteral("Asia"));
        add(QStringLiteral("Cairo"), QStringLiteral("region"), QStringLiteral("Africa"));
        add(QStringLiteral("Nowhere"), QStringLiteral("region"), QString());
        add(QStringLiteral("Delhi"), QStringLiteral("region"), QStringLiteral("Asia"));
    }
};

} // namespace

class TestCCategoryList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void regionsGiveCountsAndUncategorized();
    void tagsCountAnItemOncePerTag();
    void fixedCategoryLeavesOutValuesOutsideTheList();
    void tagAfterDuplicateValueFallsUnderItsOwnValue();
    void databaseWithoutCategoryFields();
    void filterExcludingEveryItemLeavesAllZero();
    void nodesAndLeavesSortInLocaleOrder();

    void pickingRootNodeUncategorizedAndLeaf();
    void doubleClickIsReported();

    void expandStateSurvivesRebuild();
    void leavesAreMadeWhenANodeIsFirstOpened();
    void openingPopupForgetsExpandState();
    void expandAllAndCollapseAll();

    void checkedEntrySurvivesRebuildAtSamePlace();
    void fieldInsertedBeforeCheckedOneChecksFirst();
    void choosingAnotherEntryRegroups();
    void entryGivenWithTheDatabaseBuildsTheTreeOnce_data();
    void entryGivenWithTheDatabaseBuildsTheTreeOnce();

    void layoutAtTextScaleTwo();

private:
    TestSupport::KnHome m_home;
    // Shared by every test; init resets textScale because layoutAtTextScaleTwo changes it.
    CAppSettings *m_settings = nullptr;
    // Replaced in every init and deleted in cleanup.
    CCategoryList *m_list = nullptr;
};

void TestCCategoryList::initTestCase()
{
    // The expected labels and orders below, above all the locale sort test, are checked under this
    // default locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_settings = new CAppSettings(this);
}

void TestCCategoryList::init()
{
    // The settings outlive each test, so the scale is put back to 1 before every new widget is
    // built.
    m_settings->textScale = 1.0;
    m_list = new CCategoryList(m_settings, nullptr);
    m_list->resize(300, 600);
    m_list->show();
    // Waiting for exposure gives the widget real geometry, so the mouse events that follow land on
    // mapped items.
    QVERIFY(QTest::qWaitForWindowExposed(m_list));
}

void TestCCategoryList::cleanup()
{
    delete m_list;
    m_list = nullptr;
}

void TestCCategoryList::regionsGiveCountsAndUncategorized()
{
    Regions fixture;
    m_list->updateMenu(&fixture.db);

    QCOMPARE(m_list->tree()->topLevelItemCount(), 1);
    // The root shows all four items. Africa gets a node even though it is not in the value list,
    // Europe gets none because no item has it, and Uncategorized comes last.
    QCOMPARE(m_list->tree()->topLevelItem(0)->text(0), QStringLiteral("All (4)"));
    QCOMPARE(nodeLabels(*m_list),
             QStringList({ QStringLiteral("Africa (1)"), QStringLiteral("Asia (2)"),
                           QStringLiteral("Uncategorized (1)") }));
    QCOMPARE(leafLabels(node(*m_list, QStringLiteral("Asia"))),
             QStringList({ QStringLiteral("Delhi"), QStringLiteral("Tokyo") }));
    QCOMPARE(leafLabels(node(*m_list, QStringLiteral("Uncategorized"))),
             QStringList({ QStringLiteral("Nowhere") }));
    // Leaves carry the record id and the value.
    QTreeWidgetItem *tokyo = node(*m_list, QStringLiteral("Asia"))->child(1);
    // Leaf column 2 holds the record id as a decimal string, and column 3 holds the grouped value.
    QCOMPARE(tokyo->text(2), QString::number(fixture.db.doc.lines.at(0)->id));
    QCOMPARE(tokyo->text(3), QStringLiteral("Asia"));
    QCOMPARE(m_list->categoryButton()->text(), QStringLiteral("Region"));
    QCOMPARE(m_list->m_nCatIndex, 0);
    // Three entries, the same number as the value nodes.
    QCOMPARE(int(m_list->treeIds().size()), 3);
}

void TestCCategoryList::tagsCountAnItemOncePerTag()
{
    Db fixture({ { C::TypeString, QStringLiteral("title") },
                 { C::TypeTags,
                   QStringLiteral("colour"),
                   { QStringLiteral("red"), QStringLiteral("blue") } } });
    // Both is counted under each of its two tags, and Plain, which has none, falls under
    // Uncategorized.
    fixture.addTagged(QStringLiteral("Both"), QStringLiteral("colour"), { 0, 1 });
    fixture.addTagged(QStringLiteral("Plain"), QStringLiteral("colour"), {});
    m_list->updateMenu(&fixture.db);

    QCOMPARE(nodeLabels(*m_list),
             QStringList({ QStringLiteral("blue (1)"), QStringLiteral("red (1)"),
                           QStringLiteral("Uncategorized (1)") }));
    // The root shows 3 with only two items, so its count is the sum of the node counts, not the
    // number of items.
    QCOMPARE(m_list->tree()->topLevelItem(0)->text(0), QStringLiteral("All (3)"));
}

void TestCCategoryList::fixedCategoryLeavesOutValuesOutsideTheList()
{
    Db fixture({ { C::TypeString, QStringLiteral("title") },
                 { C::TypeFixedCategory,
                   QStringLiteral("grade"),
                   { QStringLiteral("Mint"), QStringLiteral("Used") } } });
    fixture.add(QStringLiteral("A"), QStringLiteral("grade"), QStringLiteral("Mint"));
    // Damaged is not in the fixed value list, so B gets no node and is not counted as
    // Uncategorized either; the root shows only A and C.
    fixture.add(QStringLiteral("B"), QStringLiteral("grade"), QStringLiteral("Damaged"));
    fixture.add(QStringLiteral("C"), QStringLiteral("grade"), QString());
    m_list->updateMenu(&fixture.db);

    QCOMPARE(nodeLabels(*m_list),
             QStringList({ QStringLiteral("Mint (1)"), QStringLiteral("Uncategorized (1)") }));
    QCOMPARE(m_list->tree()->topLevelItem(0)->text(0), QStringLiteral("All (2)"));
}

// A value list with a repeated value: a tag id names a position in the stored
// list, so the item tagged with the value after the repeat belongs under that
// value, not under whatever stands at that position once repeats are dropped.
void TestCCategoryList::tagAfterDuplicateValueFallsUnderItsOwnValue()
{
    Db fixture({ { C::TypeString, QStringLiteral("title") },
                 { C::TypeTags,
                   QStringLiteral("topic"),
                   { QStringLiteral("ships"), QStringLiteral("birds"), QStringLiteral("ships"),
                     QStringLiteral("trains") } } });
    fixture.addTagged(QStringLiteral("Steam"), QStringLiteral("topic"), { 3 });
    // Ferry's ids 0 and 2 both name "ships", and it is expected under that node once. Birds has no
    // item and gets no node.
    fixture.addTagged(QStringLiteral("Ferry"), QStringLiteral("topic"), { 0, 2 });
    m_list->updateMenu(&fixture.db);

    QCOMPARE(nodeLabels(*m_list),
             QStringList({ QStringLiteral("ships (1)"), QStringLiteral("trains (1)") }));
    QCOMPARE(leafLabels(node(*m_list, QStringLiteral("trains"))),
             QStringList({ QStringLiteral("Steam") }));
}

void TestCCategoryList::databaseWithoutCategoryFields()
{
    Db fixture(
        { { C::TypeString, QStringLiteral("title") }, { C::TypeNumber, QStringLiteral("price") } });
    fixture.add(QStringLiteral("A"), QStringLiteral("title"), QStringLiteral("A"));
    m_list->updateMenu(&fixture.db);

    // With no Category, Fixed Category or Tags field there is nothing to group by: no menu
    // entries, index -1, and a bare All root without a count.
    QVERIFY(m_list->categoryActions().isEmpty());
    QCOMPARE(m_list->m_nCatIndex, -1);
    QCOMPARE(m_list->tree()->topLevelItemCount(), 1);
    QCOMPARE(m_list->tree()->topLevelItem(0)->text(0), QStringLiteral("All"));
    QCOMPARE(m_list->tree()->topLevelItem(0)->childCount(), 0);

    // The group-by button does not open the popup when there are no entries.
    QTest::mouseClick(m_list->categoryButton(), Qt::LeftButton);
    QVERIFY(!m_list->popupMenu()->isVisible());
}

void TestCCategoryList::filterExcludingEveryItemLeavesAllZero()
{
    Regions fixture;
    // One condition on the title field, which no title meets; with this filter active, every item
    // is expected to be filtered out.
    C::FILTERS_OP nothing;
    nothing.op = 1;
    nothing.fieldIndex = fixture.index(QStringLiteral("title"));
    nothing.value = QStringLiteral("no such title");
    C::sFilter filter;
    filter.name = QStringLiteral("None");
    filter.ops << nothing;
    fixture.db.doc.filters << filter;
    fixture.db.activeFilter = 2;
    m_list->updateMenu(&fixture.db);

    // The root then reads All (0), and there are no value nodes or tree ids.
    QCOMPARE(m_list->tree()->topLevelItem(0)->text(0), QStringLiteral("All (0)"));
    QCOMPARE(m_list->tree()->topLevelItem(0)->childCount(), 0);
    QVERIFY(m_list->treeIds().empty());
}

void TestCCategoryList::nodesAndLeavesSortInLocaleOrder()
{
    Db fixture({ { C::TypeString, QStringLiteral("title") },
                 { C::TypeCategory, QStringLiteral("country") } });
    // A code-point order would put "Zambia" before "apple land", "Österreich"
    // last and "Émile" after "Eve".
    fixture.add(QStringLiteral("zeta"), QStringLiteral("country"), QStringLiteral("Zambia"));
    fixture.add(QStringLiteral("Beta"), QStringLiteral("country"), QStringLiteral("Österreich"));
    fixture.add(QStringLiteral("alpha"), QStringLiteral("country"), QStringLiteral("Oman"));
    fixture.add(QStringLiteral("Émile"), QStringLiteral("country"), QStringLiteral("apple land"));
    fixture.add(QStringLiteral("Eve"), QStringLiteral("country"), QStringLiteral("apple land"));
    fixture.add(QStringLiteral("eve"), QStringLiteral("country"), QStringLiteral("apple land"));
    m_list->updateMenu(&fixture.db);

    // The nodes sort with case folded, so "apple land" comes first, and with Ö placed next to O,
    // between Oman and Zambia.
    QCOMPARE(nodeLabels(*m_list),
             QStringList({ QStringLiteral("apple land (3)"), QStringLiteral("Oman (1)"),
                           QStringLiteral("Österreich (1)"), QStringLiteral("Zambia (1)") }));
    // Among the leaves, the accent on É is ignored at first, so Émile sorts before both Eves; the
    // two Eves tie apart from case, and the lower-case eve comes first.
    QCOMPARE(
        leafLabels(node(*m_list, QStringLiteral("apple"))),
        QStringList({ QStringLiteral("Émile"), QStringLiteral("eve"), QStringLiteral("Eve") }));
}

void TestCCategoryList::pickingRootNodeUncategorizedAndLeaf()
{
    Regions fixture;
    m_list->updateMenu(&fixture.db);
    // The first argument of itemSelected is the leaf's record id, or -1 for the root, a value node
    // or an empty pick.
    QSignalSpy picked(m_list, &CCategoryList::itemSelected);
    CTreeWidget *tree = m_list->tree();
    const int regionField = fixture.index(QStringLiteral("region"));

    click(tree, node(*m_list, QStringLiteral("Asia")));
    // A value node emits -1 but records the grouping field and its value.
    QCOMPARE(picked.takeLast().at(0).toInt(), -1);
    QCOMPARE(m_list->m_nSelField, regionField);
    QCOMPARE(m_list->m_selValue, QStringLiteral("Asia"));

    click(tree, node(*m_list, QStringLiteral("Uncategorized")));
    QCOMPARE(picked.takeLast().at(0).toInt(), -1);
    QCOMPARE(m_list->m_nSelField, regionField);
    // Uncategorized is recorded as an empty but non-null value. The root, below, gives a null
    // value and field -1, so the two picks stay distinct.
    QVERIFY(m_list->m_selValue.isEmpty());
    QVERIFY(!m_list->m_selValue.isNull());

    QTreeWidgetItem *africa = node(*m_list, QStringLiteral("Africa"));
    // Expanded first, because the leaf only exists once its node is opened.
    africa->setExpanded(true);
    click(tree, africa->child(0));
    // Cairo is doc.lines.at(1), so the leaf's pick reports that record's id.
    QCOMPARE(picked.takeLast().at(0).toInt(), fixture.db.doc.lines.at(1)->id);
    QCOMPARE(m_list->m_selValue, QStringLiteral("Africa"));

    click(tree, tree->topLevelItem(0));
    QCOMPARE(picked.takeLast().at(0).toInt(), -1);
    QCOMPARE(m_list->m_nSelField, -1);
    QVERIFY(m_list->m_selValue.isNull());

    // A rebuild keeps the pick; a null item clears it.
    click(tree, node(*m_list, QStringLiteral("Asia")));
    m_list->updateMenu(&fixture.db);
    QCOMPARE(m_list->m_selValue, QStringLiteral("Asia"));
    // Called directly with no item, as when the current item goes away.
    m_list->OnItemChanged(nullptr, 0);
    QCOMPARE(m_list->m_nSelField, -1);
    QCOMPARE(picked.takeLast().at(0).toInt(), -1);
}

void TestCCategoryList::doubleClickIsReported()
{
    Regions fixture;
    m_list->updateMenu(&fixture.db);
    QSignalSpy doubled(m_list, &CCategoryList::signalItemDoubleClicked);
    QTreeWidgetItem *asia = node(*m_list, QStringLiteral("Asia"));
    doubleClick(m_list->tree(), asia);
    // The sequence of press, release, double click and release is expected to report exactly one
    // double click.
    QCOMPARE(doubled.count(), 1);
}

void TestCCategoryList::expandStateSurvivesRebuild()
{
    Regions fixture;
    m_list->updateMenu(&fixture.db);
    CTreeWidget *tree = m_list->tree();
    tree->setCurrentItem(node(*m_list, QStringLiteral("Asia")));
    // With the node current, the Right key expands it, as a user would.
    QTest::keyClick(tree, Qt::Key_Right);
    QVERIFY(node(*m_list, QStringLiteral("Asia"))->isExpanded());

    // An edit adds an item to Asia; the rebuilt tree opens Asia again.
    fixture.add(QStringLiteral("Seoul"), QStringLiteral("region"), QStringLiteral("Asia"));
    m_list->updateMenu(&fixture.db);
    // The label now carries the new count, and Asia is reopened from the remembered state while
    // Africa stays closed.
    QVERIFY(node(*m_list, QStringLiteral("Asia (3)"))->isExpanded());
    QVERIFY(!node(*m_list, QStringLiteral("Africa"))->isExpanded());
    QVERIFY(tree->topLevelItem(0)->isExpanded());

    // Collapsing is remembered too.
    tree->setCurrentItem(node(*m_list, QStringLiteral("Asia")));
    QTest::keyClick(tree, Qt::Key_Left);
    m_list->updateMenu(&fixture.db);
    QVERIFY(!node(*m_list, QStringLiteral("Asia"))->isExpanded());
    // The state is kept under the bare value, without the count, and records a collapse as well as
    // an expand.
    QCOMPARE(m_list->expandState().value(QStringLiteral("Asia")), QStringLiteral("collapse"));
}

void TestCCategoryList::leavesAreMadeWhenANodeIsFirstOpened()
{
    Regions fixture;
    m_list->updateMenu(&fixture.db);
    CTreeWidget *tree = m_list->tree();
    QTreeWidgetItem *asia = node(*m_list, QStringLiteral("Asia (2)"));
    // Closed, the node shows its count and that it can be opened.
    QCOMPARE(asia->childCount(), 0);
    QCOMPARE(asia->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    QCOMPARE(m_list->treeIds().size(), size_t(3));

    // Opened with the keyboard: the leaves, in order, carrying ids and value.
    tree->setCurrentItem(asia);
    QTest::keyClick(tree, Qt::Key_Right);
    QCOMPARE(asia->childCount(), 2);
    QCOMPARE(asia->child(0)->text(0), QStringLiteral("Delhi"));
    QCOMPARE(asia->child(0)->text(1), QStringLiteral("Asia"));
    QCOMPARE(asia->child(0)->text(2), QString::number(fixture.db.doc.lines.at(3)->id));
    QCOMPARE(asia->child(0)->text(3), QStringLiteral("Asia"));
    QCOMPARE(asia->child(1)->text(0), QStringLiteral("Tokyo"));

    // Closed and opened again, by the mouse on its branch mark: made once.
    QTest::keyClick(tree, Qt::Key_Left);
    QVERIFY(!asia->isExpanded());
    const QRect rect = tree->visualItemRect(asia);
    // Half an indentation left of the item's rect lands on its branch mark, which toggles the
    // node.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(rect.left() - tree->indentation() / 2, rect.center().y()));
    QVERIFY(asia->isExpanded());
    // Still two leaves after the second opening, not four: the leaves are built only once per
    // node.
    QCOMPARE(leafLabels(asia), QStringList({ QStringLiteral("Delhi"), QStringLiteral("Tokyo") }));

    // A renamed item shows its new title in the rebuilt, reopened node; the
    // other nodes stay closed until Expand All opens them with their leaves.
    fixture.db.doc.lines.at(0)->setStringValue(0, QStringLiteral("Kyoto"), C::TypeString,
                                               QStringLiteral("title"));
    m_list->updateMenu(&fixture.db);
    QCOMPARE(leafLabels(node(*m_list, QStringLiteral("Asia"))),
             QStringList({ QStringLiteral("Delhi"), QStringLiteral("Kyoto") }));
    // Africa was never opened, so it still has no leaves.
    QCOMPARE(node(*m_list, QStringLiteral("Africa"))->childCount(), 0);
    QTest::mouseClick(m_list->expandButton(), Qt::LeftButton);
    QCOMPARE(node(*m_list, QStringLiteral("Africa"))->child(0)->text(0), QStringLiteral("Cairo"));
    QCOMPARE(node(*m_list, QStringLiteral("Uncategorized"))->child(0)->text(0),
             QStringLiteral("Nowhere"));
}

void TestCCategoryList::openingPopupForgetsExpandState()
{
    Regions fixture;
    m_list->updateMenu(&fixture.db);
    node(*m_list, QStringLiteral("Asia"))->setExpanded(true);
    // Even a programmatic expand is recorded in the expand state.
    QVERIFY(!m_list->expandState().isEmpty());

    QTest::mouseClick(m_list->categoryButton(), Qt::LeftButton);
    QVERIFY(m_list->popupMenu()->isVisible());
    // The popup is moved to 31 px below the button; the platform then adds
    // its window frame, as it does for the panel.
    const QPoint frame = m_list->geometry().topLeft() - m_list->pos();
    // The expected spot is the button's global point 31 px down, plus that frame offset.
    const QPoint expected = m_list->categoryButton()->mapToGlobal(QPoint(0, 31)) + frame;
    QCOMPARE(m_list->popupMenu()->geometry().topLeft(), expected);
    QVERIFY(m_list->expandState().isEmpty());

    // Choosing the same field again: every value node collapsed.
    AweasomeAction *entry = m_list->categoryActions().at(0);
    // A press on the entry's widget chooses it and closes the popup. With the state forgotten,
    // Asia comes back collapsed.
    QTest::mousePress(entry->getWidget(), Qt::LeftButton);
    QVERIFY(!m_list->popupMenu()->isVisible());
    QVERIFY(!node(*m_list, QStringLiteral("Asia"))->isExpanded());
}

void TestCCategoryList::expandAllAndCollapseAll()
{
    Regions fixture;
    m_list->updateMenu(&fixture.db);
    QTest::mouseClick(m_list->expandButton(), Qt::LeftButton);
    QTreeWidgetItem *root = m_list->tree()->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
        QVERIFY(root->child(i)->isExpanded());
    // One state entry per value node: Africa, Asia and Uncategorized.
    QCOMPARE(m_list->expandState().size(), 3);

    m_list->updateMenu(&fixture.db);
    root = m_list->tree()->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
        QVERIFY(root->child(i)->isExpanded());

    // Collapse All closes the value nodes but leaves the root open, and empties the stored state.
    QTest::mouseClick(m_list->collapseButton(), Qt::LeftButton);
    QVERIFY(root->isExpanded());
    for (int i = 0; i < root->childCount(); ++i)
        QVERIFY(!root->child(i)->isExpanded());
    QVERIFY(m_list->expandState().isEmpty());
}

void TestCCategoryList::checkedEntrySurvivesRebuildAtSamePlace()
{
    // Title is not a category field, so the menu holds country at index 0 and topic at index 1.
    Db fixture({ { C::TypeString, QStringLiteral("title") },
                 { C::TypeCategory, QStringLiteral("country") },
                 { C::TypeTags, QStringLiteral("topic"), { QStringLiteral("ships") } } });
    fixture.addTagged(QStringLiteral("Ferry"), QStringLiteral("topic"), { 0 });
    m_list->updateMenu(&fixture.db);
    m_list->categoryActions().at(1)->trigger();
    QCOMPARE(m_list->m_nCatIndex, 1);
    QCOMPARE(m_list->categoryFieldId(), QStringLiteral("topic"));

    // A rebuild with the same fields keeps entry 1 checked, and only that entry.
    m_list->updateMenu(&fixture.db);
    QCOMPARE(m_list->m_nCatIndex, 1);
    QVERIFY(m_list->categoryActions().at(1)->isChecked());
    QVERIFY(!m_list->categoryActions().at(0)->isChecked());
    QCOMPARE(nodeLabels(*m_list), QStringList({ QStringLiteral("ships (1)") }));
}

void TestCCategoryList::fieldInsertedBeforeCheckedOneChecksFirst()
{
    Db fixture({ { C::TypeString, QStringLiteral("title") },
                 { C::TypeCategory, QStringLiteral("country") },
                 { C::TypeTags, QStringLiteral("topic"), { QStringLiteral("ships") } } });
    m_list->updateMenu(&fixture.db);
    m_list->categoryActions().at(1)->trigger();
    QCOMPARE(m_list->categoryFieldId(), QStringLiteral("topic"));

    C::sdtype grade;
    grade.type = C::TypeFixedCategory;
    grade.id = QStringLiteral("grade");
    grade.title = QStringLiteral("Grade");
    // Grade goes in before country and topic, so every menu position shifts by one.
    fixture.db.doc.docHeader.insert(1, grade);
    m_list->updateMenu(&fixture.db);

    QCOMPARE(m_list->categoryNames(),
             QStringList(
                 { QStringLiteral("Grade"), QStringLiteral("Country"), QStringLiteral("Topic") }));
    // Neither the old index 1, now Country, nor the topic id is kept: the first entry, Grade, is
    // checked.
    QCOMPARE(m_list->m_nCatIndex, 0);
    QCOMPARE(m_list->categoryFieldId(), QStringLiteral("grade"));
    QCOMPARE(m_list->categoryButton()->text(), QStringLiteral("Grade"));
}

void TestCCategoryList::choosingAnotherEntryRegroups()
{
    Db fixture({ { C::TypeString, QStringLiteral("title") },
                 { C::TypeCategory, QStringLiteral("country") },
                 { C::TypeTags, QStringLiteral("topic"), { QStringLiteral("ships") } } });
    C::slinedata *ferry
        = fixture.addTagged(QStringLiteral("Ferry"), QStringLiteral("topic"), { 0 });
    // Ferry gets a country, so grouping by country and grouping by topic give different trees.
    fixture.setText(ferry, QStringLiteral("country"), QStringLiteral("Norway"));
    m_list->updateMenu(&fixture.db);
    QCOMPARE(nodeLabels(*m_list), QStringList({ QStringLiteral("Norway (1)") }));

    // Cleared here so that the check at the end shows that choosing an entry from the popup marks
    // the database modified.
    fixture.db.modified = false;
    QTest::mouseClick(m_list->categoryButton(), Qt::LeftButton);
    // Opens the popup, then presses the Topic entry's widget to regroup.
    QTest::mousePress(m_list->categoryActions().at(1)->getWidget(), Qt::LeftButton);
    QCOMPARE(nodeLabels(*m_list), QStringList({ QStringLiteral("ships (1)") }));
    QCOMPARE(m_list->categoryButton()->text(), QStringLiteral("Topic"));
    QVERIFY(m_list->categoryActions().at(1)->isChecked());
    QVERIFY(!m_list->categoryActions().at(0)->isChecked());
    QVERIFY(fixture.db.modified);
}

// An open picks the database's group-by entry with its popup: one tree,
// built for that entry, as triggering the entry after the popup would leave.
void TestCCategoryList::entryGivenWithTheDatabaseBuildsTheTreeOnce_data()
{
    // checkedBefore is the entry triggered before the call, group is the index passed to
    // updateMenu, picked is the entry expected afterwards, and firstNode is its first value label.
    // In the last row, group 7 is past both entries and the last one, index 1, is expected.
    QTest::addColumn<int>("checkedBefore");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("picked");
    QTest::addColumn<QString>("firstNode");
    QTest::newRow("another entry") << 0 << 1 << 1 << QStringLiteral("ships (1)");
    QTest::newRow("the entry checked before") << 1 << 1 << 1 << QStringLiteral("ships (1)");
    QTest::newRow("the first") << 1 << 0 << 0 << QStringLiteral("Norway (1)");
    QTest::newRow("beyond the last") << 0 << 7 << 1 << QStringLiteral("ships (1)");
}

void TestCCategoryList::entryGivenWithTheDatabaseBuildsTheTreeOnce()
{
    QFETCH(int, checkedBefore);
    QFETCH(int, group);
    QFETCH(int, picked);
    QFETCH(QString, firstNode);
    Db fixture({ { C::TypeString, QStringLiteral("title") },
                 { C::TypeCategory, QStringLiteral("country") },
                 { C::TypeTags, QStringLiteral("topic"), { QStringLiteral("ships") } } });
    C::slinedata *ferry
        = fixture.addTagged(QStringLiteral("Ferry"), QStringLiteral("topic"), { 0 });
    fixture.setText(ferry, QStringLiteral("country"), QStringLiteral("Norway"));
    m_list->updateMenu(&fixture.db);
    m_list->categoryActions().at(checkedBefore)->trigger();

    // Each build puts a new root at the top of the tree.
    QSignalSpy roots(m_list->tree()->model(), &QAbstractItemModel::rowsInserted);
    fixture.db.modified = false;
    // The group index passed here must take effect through a single build.
    m_list->updateMenu(&fixture.db, group);
    int builds = 0;
    for (const QList<QVariant> &inserted : roots)
        builds += !inserted.at(0).value<QModelIndex>().isValid();
    QCOMPARE(builds, 1);
    QCOMPARE(m_list->m_nCatIndex, picked);
    QCOMPARE(nodeLabels(*m_list).value(0), firstNode);
    for (int i = 0; i < m_list->categoryActions().size(); ++i)
        QCOMPARE(m_list->categoryActions().at(i)->isChecked(), i == picked);
    QCOMPARE(m_list->categoryButton()->text(),
             picked == 0 ? QStringLiteral("Country") : QStringLiteral("Topic"));
    // Applying the group from updateMenu also marks the database modified.
    QVERIFY(fixture.db.modified);
}

void TestCCategoryList::layoutAtTextScaleTwo()
{
    m_settings->textScale = 2.0;
    m_list->resize(300, 600);
    m_list->sizeUpdate();
    // Worked from 300 px wide at scale 2: the buttons are 44 px square at y 7 with 3 px gaps, so
    // the group button is 300 - 2*44 - 2*3 = 206 wide, Expand starts at 206 + 3 = 209 and Collapse
    // at 209 + 44 + 3 = 256. The tree starts at 7 + 44 + 6 = 57 and ends one pixel above the
    // bottom edge.
    QCOMPARE(m_list->tree()->geometry(), QRect(0, 57, 300, 542));
    QCOMPARE(m_list->categoryButton()->geometry(), QRect(0, 7, 206, 44));
    QCOMPARE(m_list->expandButton()->geometry(), QRect(209, 7, 44, 44));
    QCOMPARE(m_list->collapseButton()->geometry(), QRect(256, 7, 44, 44));
}

// Creates the application and runs every private slot in order, with init and cleanup around each
// test.
QTEST_MAIN(TestCCategoryList)
#include "tst_ccategorylist.moc"
