/*
 * Qt Test cases for popup menu rows (AweasomeAction and its row widget) and for the columnar,
 * single-column and plain CMenu menus. The helpers in the unnamed namespace fill a menu, set its
 * screen, row height and position, and then call preShow, which produces the geometry the layout
 * tests read. Tests that need a real window first show an anchor widget and parent the menu to it,
 * so the anchor's destruction also deletes the menu. Pixel checks use grabbed and countColor, and
 * restyle checks count QEvent::StyleChange, either through RowRestyleCounter or through the
 * helpers' StyleChangeCounter.
 */
#include "aweasomeaction.h"
#include "aweasomeactioncombobox.h"
#include "aweasomemenuactionwidget.h"
#include "aweasomepopupmenu.h"
#include "aweasomepopupmenucolumnar.h"
#include "cmenu.h"
#include "widgettesthelpers.h"

#include <QPointer>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

using namespace WidgetTest;

namespace {
// Every menu here is given this screen size, and layOutFor derives the menu's vertical position
// from the 900-pixel height.
const QSize kScreen(1440, 900);

// A columnar menu of the given rows (text widths vary with the index), laid
// out for a height limit of rowsPerColumn rows of 20 px.
void fill(AweasomePopupMenuColumnar &menu, int rows)
{
    // i % 7 + 1 gives one to seven 'w's, so text widths differ and repeat every seven rows: row 0
    // is "Row w", row 6 is "Row wwwwwww" and row 7 is "Row w" again.
    for (int i = 0; i < rows; ++i)
        menu.addAction(QStringLiteral("Row ") + QString(i % 7 + 1, QLatin1Char('w')));
}

// Call it after the rows are added, because preShow lays out the rows the menu has at that moment.
void layOutFor(AweasomePopupMenuColumnar &menu, int rowsPerColumn)
{
    menu.setScreenSize(kScreen);
    menu.setItemHeight(20);
    // space = 900 - y - 20; limit = whole rows in space - 50.
    const int space = rowsPerColumn * 20 + 50;
    // With rowsPerColumn 10, space is 10 × 20 + 50 = 250 and y is 900 - 20 - 250 = 630, which
    // leaves 250 - 50 = 200 pixels, exactly ten 20-pixel rows.
    menu.setGlobalPos(QPoint(0, kScreen.height() - 20 - space));
    // The screen size, row height and position must all be set before this call, because the
    // geometry the tests read is produced here.
    menu.preShow();
}

// A shown window that menus open from; a menu made on it is deleted with it.
bool showAnchor(QWidget &anchor)
{
    // The anchor spans 60 × 30 pixels from (200, 100), and the tests open menus against its bottom
    // edge.
    anchor.setGeometry(200, 100, 60, 30);
    anchor.show();
    return QTest::qWaitForWindowExposed(&anchor);
}

AweasomePopupMenuColumnar *menuOn(QWidget &anchor)
{
    // Parenting the menu to the anchor means no test has to delete the menu itself.
    auto *menu = new AweasomePopupMenuColumnar(&anchor);
    menu->setScreenSize(kScreen);
    return menu;
}

AweasomeMenuActionWidget *row(AweasomePopupMenuAbstract &menu, int index)
{
    // The index counts separators too, since they are entries in the same action list.
    return menu.getAweasomeActions().at(index)->getWidget();
}

void pressRow(AweasomePopupMenuAbstract &menu, int index)
{
    // The click at (5, 5) falls inside a 20-pixel row.
    QTest::mouseClick(row(menu, index), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

// The position move() gave a shown menu: the offscreen platform puts a
// 2-pixel frame around every window, popups included, and move() places
// the frame.
QPoint movedTo(QWidget *window)
{
    // A window without a native handle has no frame, so its margins count as zero.
    const QMargins margins
        = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    // For example, with 2-pixel margins a pos() of (102, 132) gives (100, 130).
    return window->pos() - QPoint(margins.left(), margins.top());
}

// Counts the restyles sent to the rows of menus and to their labels, from
// the moment it is made.
class RowRestyleCounter : public QObject
{
public:
    // The filter is installed on the application, so it also sees rows and labels created after
    // the counter exists; the destructor removes it so nothing reaches a dead filter.
    RowRestyleCounter() { qApp->installEventFilter(this); }
    ~RowRestyleCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An event counts if the object is a row itself or a direct child of a row; a parentless
        // object gives a null parent, which qobject_cast turns into a non-match.
        if (event->type() == QEvent::StyleChange
            && (qobject_cast<AweasomeMenuActionWidget *>(watched)
                || qobject_cast<AweasomeMenuActionWidget *>(watched->parent())))
            ++count;
        // The filter never consumes the event, so counting leaves delivery unchanged.
        return QObject::eventFilter(watched, event);
    }
};

// The result holds the indices of checked actions in menu order and is empty when none are
// checked.
QVector<int> checkedRows(AweasomePopupMenuAbstract &menu)
{
    QVector<int> checked;
    const auto &actions = menu.getAweasomeActions();
    for (int i = 0; i < int(actions.size()); ++i) {
        if (actions.at(i)->isChecked())
            checked << i;
    }
    return checked;
}
} // namespace

// Popup menus and their rows.
class TestAweasomePopupMenu : public QObject
{
    Q_OBJECT

private slots:
    // Rows.
    void rowTextLivesInTheRow();
    void glyphColumnWidths_data();
    void glyphColumnWidths();
    void checkingNeedsACheckableRow();
    void setCheckedCanEmitTriggered();
    void ownTriggerConnectedOnce();
    void checkMarkShowsOnlyWhenChecked();

    // Columnar menu.
    void tenRowsAndSeparatorInOneColumn();
    void twentyFiveRowsInThreeColumns();
    void separatorAfterTenthRowStartsColumnTwo();
    void emptyMenuIsASmallFrame();
    void clampedAtTheRightScreenEdge();
    void leftAlignedWhenNotCentred();
    void exclusiveGroupKeepsTriggeredRowChecked();
    void withoutGroupARowToggles();
    void clearActionsKeepsRowsClearDeletesThem();
    void lastBorderColourWins();
    void sameBorderColourAgainRestylesNothing();
    void rowBackgroundFollowsItsColour();
    void rowPlacedInAMenuIsStyledOnce_data();
    void rowPlacedInAMenuIsStyledOnce();

    // Single-column menu and the plain menu.
    void singleColumnWidensAndNeverNarrows();
    void cmenuSignals();
};

// The row shows text() while the base QAction text stays empty, so code that reads QAction::text
// gets nothing.
void TestAweasomePopupMenu::rowTextLivesInTheRow()
{
    AweasomeAction action(fa::check, QStringLiteral("Country"), QFont());
    QCOMPARE(action.text(), QStringLiteral("Country"));
    QCOMPARE(action.QAction::text(), QString());
    QVERIFY(action.isInited());
    QVERIFY(action.getWidget()->isInited());
    QVERIFY(action.getTextPixelSize() > 0);
}

// The widths are not exact multiples of the scale (1.5 gives 74, not 75), so the table pins each
// one. Disabling icons shrinks the column to 10 pixels.
void TestAweasomePopupMenu::glyphColumnWidths_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<int>("width");
    QTest::newRow("scale 1") << 1.0 << false << 50;
    QTest::newRow("scale 1.5") << 1.5 << false << 74;
    QTest::newRow("scale 0.5") << 0.5 << false << 24;
    QTest::newRow("icons disabled") << 1.0 << true << 10;
}

void TestAweasomePopupMenu::glyphColumnWidths()
{
    QFETCH(double, scale);
    QFETCH(bool, disabled);
    QFETCH(int, width);
    AweasomeAction action(scale, fa::none, QStringLiteral("Year"), QFont());
    if (disabled)
        action.setDisableIcon(true);
    QCOMPARE(action.getIconSize(), width);
}

// A row that is not checkable ignores setChecked, and making it non-checkable clears a mark it
// already had.
void TestAweasomePopupMenu::checkingNeedsACheckableRow()
{
    AweasomeAction action(fa::check, QStringLiteral("Country"), QFont());
    action.setChecked(true);
    QVERIFY(!action.getWidget()->getChecked());
    action.setCheckable(true);
    action.setChecked(true);
    QVERIFY(action.isChecked());
    action.setCheckable(false);
    QVERIFY(!action.getWidget()->getChecked());
}

// triggered is emitted only when the second argument is true and the row becomes checked;
// unchecking with the flag set emits nothing.
void TestAweasomePopupMenu::setCheckedCanEmitTriggered()
{
    AweasomeAction action(fa::check, QStringLiteral("Country"), QFont());
    action.setCheckable(true);
    QSignalSpy triggered(&action, &QAction::triggered);
    action.setChecked(false, true);
    QCOMPARE(triggered.count(), 0);
    action.setChecked(true, false);
    QCOMPARE(triggered.count(), 0);
    action.setChecked(true, true);
    QCOMPARE(triggered.count(), 1);
}

// Enabling the own trigger twice still gives one signal per trigger, so the connection is not
// doubled; disabling it stops the signal completely.
void TestAweasomePopupMenu::ownTriggerConnectedOnce()
{
    AweasomeActionComboBox item(QStringLiteral("Year"), QFont());
    QSignalSpy own(&item, &AweasomeActionComboBox::signalTriggered_);
    item.setEmitOwnTrigger(true);
    item.setEmitOwnTrigger(true);
    item.trigger();
    QCOMPARE(own.count(), 1);
    item.setEmitOwnTrigger(false);
    item.trigger();
    QCOMPARE(own.count(), 1);
}

// The grey mark is looked for only in the left 50 pixels, the glyph column width for scale 1 in
// glyphColumnWidths.
void TestAweasomePopupMenu::checkMarkShowsOnlyWhenChecked()
{
    AweasomeAction action(fa::check, QStringLiteral("Country"), QFont());
    action.setCheckable(true);
    AweasomeMenuActionWidget *rowWidget = action.getWidget();
    rowWidget->resize(200, 40);
    const QColor mark(171, 171, 171);
    const QRect glyphArea(0, 0, 50, 40);

    action.setChecked(false);
    QCOMPARE(countColor(grabbed(*rowWidget), mark, glyphArea), 0);
    action.setChecked(true);
    QVERIFY(countColor(grabbed(*rowWidget), mark, glyphArea) > 0);
    // Hovered: white on the grey hover background.
    hover(rowWidget);
    QVERIFY(countColor(grabbed(*rowWidget), Qt::white, glyphArea) > 0);
    QCOMPARE(countColor(grabbed(*rowWidget), mark, glyphArea), 0);
}

// The separator is entry 5. Height is 10 rows × 20 + 1 for the separator + 2 for the frame = 203;
// row 6 starts at 1 + 100 + 1 = 102 and row 10 at 1 + 180 + 1 = 182.
void TestAweasomePopupMenu::tenRowsAndSeparatorInOneColumn()
{
    AweasomePopupMenuColumnar menu;
    fill(menu, 5);
    menu.addSeparator();
    fill(menu, 5);
    layOutFor(menu, 10);
    QCOMPARE(menu.getColumnsWidth().size(), size_t(1));
    QCOMPARE(menu.height(), 10 * 20 + 1 + 2);
    QCOMPARE(row(menu, 5)->geometry(), QRect(1, 1 + 5 * 20, menu.getColumnsWidth().at(0), 1));
    QCOMPARE(row(menu, 6)->pos(), QPoint(1, 1 + 5 * 20 + 1));
    QCOMPARE(row(menu, 10)->pos(), QPoint(1, 1 + 9 * 20 + 1));
}

// With ten rows per column, 25 rows split 10/10/5. The height is still ten rows (200 + 2), and the
// width is the sum of the three columns plus the 2-pixel frame.
void TestAweasomePopupMenu::twentyFiveRowsInThreeColumns()
{
    AweasomePopupMenuColumnar menu;
    fill(menu, 25);
    layOutFor(menu, 10);
    const std::vector<int> widths = menu.getColumnsWidth();
    QCOMPARE(widths.size(), size_t(3));
    QCOMPARE(menu.size(), QSize(widths[0] + widths[1] + widths[2] + 2, 200 + 2));
    const int x[3] = { 1, 1 + widths[0], 1 + widths[0] + widths[1] };
    for (int i = 0; i < 25; ++i) {
        QCOMPARE(row(menu, i)->pos(), QPoint(x[i / 10], 1 + (i % 10) * 20));
        QCOMPARE(row(menu, i)->width(), widths[i / 10]);
    }
    // Each column is as wide as its own widest text.
    for (int column = 0; column < 3; ++column) {
        int widest = 0;
        for (int i = column * 10; i < qMin(25, column * 10 + 10); ++i)
            widest = qMax(widest, menu.getAweasomeActions().at(i)->getTextPixelSize());
        const int glyph = menu.getAweasomeActions().front()->getIconSize();
        // The column width is truncated by int(): for example, a widest text of 81 with a 50-pixel
        // glyph gives 81 + 60 = 141.
        QCOMPARE(widths[column], int(widest + 1.2 * glyph));
    }
}

// The separator at index 10 does not fit in the first column, so it opens the second at y 1 with
// height 1; row 11 follows at y 2 and row 20 at 2 + 9 × 20 = 182.
void TestAweasomePopupMenu::separatorAfterTenthRowStartsColumnTwo()
{
    AweasomePopupMenuColumnar menu;
    fill(menu, 10);
    menu.addSeparator();
    fill(menu, 10);
    layOutFor(menu, 10);
    QCOMPARE(menu.getColumnsWidth().size(), size_t(2));
    const int secondX = 1 + menu.getColumnsWidth().at(0);
    QCOMPARE(row(menu, 10)->pos(), QPoint(secondX, 1));
    QCOMPARE(row(menu, 10)->height(), 1);
    QCOMPARE(row(menu, 11)->pos(), QPoint(secondX, 2));
    QCOMPARE(row(menu, 20)->pos(), QPoint(secondX, 2 + 9 * 20));
}

// The size is 100 pixels of content plus the 2-pixel frame, with no rows.
void TestAweasomePopupMenu::emptyMenuIsASmallFrame()
{
    AweasomePopupMenuColumnar menu;
    layOutFor(menu, 10);
    QCOMPARE(menu.size(), QSize(102, 2));
}

// The anchor covers x 1380 to 1440, so a centred menu wider than 60 would pass the screen edge; it
// is shifted left until its right edge is at 1440, still directly below the anchor.
void TestAweasomePopupMenu::clampedAtTheRightScreenEdge()
{
    QWidget anchor;
    anchor.setGeometry(kScreen.width() - 60, 100, 60, 30);
    anchor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&anchor));
    auto *menu = new AweasomePopupMenuColumnar(&anchor);
    menu->setScreenSize(kScreen);
    fill(*menu, 4);
    menu->show();
    QVERIFY(menu->isVisible());
    QVERIFY(menu->width() > 60);
    QCOMPARE(movedTo(menu).x() + menu->width(), kScreen.width());
    QCOMPARE(movedTo(menu).y(), anchor.mapToGlobal(QPoint(0, 30)).y());
    menu->close();

    // Room enough: centred under the anchor.
    QWidget roomy;
    // A 60-pixel anchor at x 600 has room, so the menu's centre sits under the anchor's centre: if
    // that centre maps to 630, a 120-pixel menu starts at 570.
    roomy.setGeometry(600, 100, 60, 30);
    roomy.show();
    QVERIFY(QTest::qWaitForWindowExposed(&roomy));
    auto *centred = new AweasomePopupMenuColumnar(&roomy);
    centred->setScreenSize(kScreen);
    fill(*centred, 4);
    centred->show();
    QCOMPARE(movedTo(centred).x(), roomy.mapToGlobal(QPoint(30, 0)).x() - centred->width() / 2);
    centred->close();
}

// With centring off, the menu's top-left corner is the anchor's bottom-left corner.
void TestAweasomePopupMenu::leftAlignedWhenNotCentred()
{
    QWidget anchor;
    anchor.setGeometry(300, 100, 60, 30);
    anchor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&anchor));
    auto *menu = new AweasomePopupMenuColumnar(&anchor);
    menu->setScreenSize(kScreen);
    menu->setShowInCenter(false);
    fill(*menu, 3);
    menu->show();
    QCOMPARE(movedTo(menu), anchor.mapToGlobal(QPoint(0, 30)));
    menu->close();
}

// By default checkable rows act as an exclusive group, so pressing another row moves the check.
void TestAweasomePopupMenu::exclusiveGroupKeepsTriggeredRowChecked()
{
    AweasomePopupMenuColumnar menu;
    for (int i = 0; i < 3; ++i) {
        // addAction with text only is treated as returning an AweasomeAction, so the test can make
        // the row checkable.
        auto *action = static_cast<AweasomeAction *>(menu.addAction(QStringLiteral("Sort")));
        action->setCheckable(true);
    }
    pressRow(menu, 1);
    QCOMPARE(checkedRows(menu), QVector<int> { 1 });
    pressRow(menu, 2);
    QCOMPARE(checkedRows(menu), QVector<int> { 2 });
    // The checked row triggered again stays checked.
    pressRow(menu, 2);
    QCOMPARE(checkedRows(menu), QVector<int> { 2 });
}

// Without the group, each checkable row toggles on its own: after pressing 0 and 1 both are
// checked, and pressing 1 again unchecks it.
void TestAweasomePopupMenu::withoutGroupARowToggles()
{
    AweasomePopupMenuColumnar menu;
    menu.setAtLeastOneActionGroup(false);
    for (int i = 0; i < 2; ++i) {
        auto *action = static_cast<AweasomeAction *>(menu.addAction(QStringLiteral("Column")));
        action->setCheckable(true);
    }
    pressRow(menu, 0);
    pressRow(menu, 1);
    QCOMPARE(checkedRows(menu), (QVector<int> { 0, 1 }));
    pressRow(menu, 1);
    QCOMPARE(checkedRows(menu), QVector<int> { 0 });
}

// clearActions empties the menu but keeps the actions alive (the QPointers stay set) and hides
// their rows, so they can be added again; clear deletes them, which nulls both QPointers.
void TestAweasomePopupMenu::clearActionsKeepsRowsClearDeletesThem()
{
    AweasomePopupMenuColumnar menu;
    QPointer<QAction> first = menu.addAction(fa::check, QStringLiteral("One"));
    QPointer<QAction> second = menu.addAction(QStringLiteral("Two"));
    menu.clearActions();
    QCOMPARE(menu.getActionsCount(), 0);
    QVERIFY(first && second);
    QVERIFY(!static_cast<AweasomeAction *>(first.data())->getWidget()->isVisibleTo(&menu));

    menu.addAction(static_cast<AweasomeAction *>(first.data()));
    menu.addAction(static_cast<AweasomeAction *>(second.data()));
    QCOMPARE(menu.getActionsCount(), 2);
    menu.clear();
    QCOMPARE(menu.getActionsCount(), 0);
    QVERIFY(!first);
    QVERIFY(!second);
}

// Two calls leave two border rules in the sheet, and the left edge at mid-height shows blue, so
// the later rule is the one in effect.
void TestAweasomePopupMenu::lastBorderColourWins()
{
    QWidget anchor;
    QVERIFY(showAnchor(anchor));
    auto *menu = menuOn(anchor);
    fill(*menu, 3);
    menu->setBorderColor(Qt::red);
    menu->setBorderColor(Qt::blue);
    QCOMPARE(menu->styleSheet().count(QStringLiteral("border: 1px solid")), 2);
    menu->show();
    const QImage image = grabbed(*menu);
    QCOMPARE(QColor(image.pixel(0, image.height() / 2)), QColor(Qt::blue));
    menu->close();
}

// A theme applied again gives every menu the border colour it has: the menu
// and its rows are left as they are (no restyle, the same sheet); another
// colour, or the first one back after it, still shows.
void TestAweasomePopupMenu::sameBorderColourAgainRestylesNothing()
{
    QWidget anchor;
    QVERIFY(showAnchor(anchor));
    auto *menu = menuOn(anchor);
    fill(*menu, 3);
    menu->setBorderColor(Qt::red);
    // As a user sees it: the menu opened again.
    const auto borderShown = [menu] {
        menu->close();
        menu->show();
        const QImage image = grabbed(*menu);
        return QColor(image.pixel(0, image.height() / 2));
    };
    // The sheet is saved here to prove that repeating the same colour leaves it byte-for-byte
    // unchanged.
    QCOMPARE(borderShown(), QColor(Qt::red));
    const QString sheet = menu->styleSheet();

    WidgetTest::StyleChangeCounter menuRestyles(menu);
    WidgetTest::StyleChangeCounter rowRestyles(row(*menu, 1));
    menu->setBorderColor(Qt::red);
    QCOMPARE(menuRestyles.count, 0);
    QCOMPARE(rowRestyles.count, 0);
    QCOMPARE(menu->styleSheet(), sheet);
    QCOMPARE(menu->getBorderColor(), QColor(Qt::red));
    QCOMPARE(borderShown(), QColor(Qt::red));

    // Blue differs from red and then red differs from blue, so each change must restyle the menu
    // and show on screen.
    for (const QColor &colour : { QColor(Qt::blue), QColor(Qt::red) }) {
        menuRestyles.count = 0;
        menu->setBorderColor(colour);
        QVERIFY(menuRestyles.count > 0);
        QCOMPARE(borderShown(), colour);
    }
    menu->close();
}

// A row shows the background colour it is given; given the colour it has
// already, it is left as it is instead of being restyled again.
void TestAweasomePopupMenu::rowBackgroundFollowsItsColour()
{
    QWidget anchor;
    QVERIFY(showAnchor(anchor));
    auto *menu = menuOn(anchor);
    fill(*menu, 2);
    AweasomeMenuActionWidget *first = row(*menu, 0);
    first->setBackgroundColor(QColor(250, 240, 10));
    menu->show();
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    // The sample point is 3 pixels in from the row's right edge at mid-height, mapped into menu
    // coordinates so it can be read from the menu's grab.
    const QPoint inRow = first->mapTo(menu, QPoint(first->width() - 3, first->height() / 2));
    QCOMPARE(QColor(grabbed(*menu).pixel(inRow)), QColor(250, 240, 10));

    WidgetTest::StyleChangeCounter restyles(first);
    first->setBackgroundColor(QColor(250, 240, 10));
    QCOMPARE(restyles.count, 0);
    first->setBackgroundColor(QColor(20, 200, 40));
    QVERIFY(restyles.count > 0);
    QCOMPARE(QColor(grabbed(*menu).pixel(inRow)), QColor(20, 200, 40));
    menu->close();
}

// A row gets its sheets when it is placed in its menu, not first on the
// parentless row and then again with every move (9 restyles of the row and
// its labels before, 4 now); it shows its colours there. A row polished
// before it has a parent still gets its sheets.
void TestAweasomePopupMenu::rowPlacedInAMenuIsStyledOnce_data()
{
    QTest::addColumn<bool>("inMenu");
    QTest::newRow("placed in a menu") << true;
    QTest::newRow("polished on its own") << false;
}

// The counter is created before the action, so it sees every restyle of the new row and its
// labels.
void TestAweasomePopupMenu::rowPlacedInAMenuIsStyledOnce()
{
    QFETCH(bool, inMenu);
    QWidget anchor;
    QVERIFY(showAnchor(anchor));
    auto *menu = menuOn(anchor);

    RowRestyleCounter restyles;
    auto *action = new AweasomeAction(QStringLiteral("Country"), QFont(), menu);
    AweasomeMenuActionWidget *shown = action->getWidget();
    const auto *title = shown->findChild<QLabel *>();
    // A row polished with no parent must still give its label a colour sheet; this case stops
    // here.
    if (!inMenu) {
        shown->ensurePolished();
        QVERIFY(title->styleSheet().startsWith(QStringLiteral("color: ")));
        return;
    }
    menu->addAction(action);
    // The failure message prints the actual count.
    QVERIFY2(restyles.count <= 4, qPrintable(QString::number(restyles.count)));
    QVERIFY(title->styleSheet().startsWith(QStringLiteral("color: ")));
    shown->setBackgroundColor(QColor(250, 240, 10));
    menu->show();
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    const QPoint inRow = shown->mapTo(menu, QPoint(shown->width() - 3, shown->height() / 2));
    QCOMPARE(QColor(grabbed(*menu).pixel(inRow)), QColor(250, 240, 10));
    menu->close();
}

// The single-column menu's minimum width grows for a longer text and stays put for a shorter one,
// and its left padding drops from 40 to 15 pixels when icons are disabled.
void TestAweasomePopupMenu::singleColumnWidensAndNeverNarrows()
{
    AweasomePopupMenu menu;
    menu.addAction(fa::check, QStringLiteral("Short"));
    const int first = menu.minimumWidth();
    QVERIFY(first > 0);
    menu.addAction(fa::check, QStringLiteral("A considerably longer layout name"));
    const int widened = menu.minimumWidth();
    QVERIFY(widened > first);
    menu.addAction(fa::check, QStringLiteral("S"));
    QCOMPARE(menu.minimumWidth(), widened);
    QCOMPARE(menu.getAweasomeActions().size(), size_t(3));
    QVERIFY(menu.styleSheet().contains(QStringLiteral("padding-left: 40px")));
    menu.setDisableIcon(true);
    QVERIFY(menu.styleSheet().contains(QStringLiteral("padding-left: 15px")));
}

// CMenu emits mousePressSignal on a press and hideEventSignal on hide; QTRY_VERIFY polls because
// the popup may not be visible right after popup() returns.
void TestAweasomePopupMenu::cmenuSignals()
{
    CMenu menu;
    QSignalSpy pressed(&menu, &CMenu::mousePressSignal);
    QSignalSpy hidden(&menu, &CMenu::hideEventSignal);
    menu.addAction(QStringLiteral("Scale"));
    menu.popup(QPoint(100, 100));
    QTRY_VERIFY(menu.isVisible());
    QTest::mousePress(&menu, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(pressed.count(), 1);
    menu.hide();
    QCOMPARE(hidden.count(), 1);
}

// The .moc include is needed because the Q_OBJECT test class is declared in this .cpp file.
QTEST_MAIN(TestAweasomePopupMenu)
#include "tst_aweasomepopupmenu.moc"
