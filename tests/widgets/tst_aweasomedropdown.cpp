/*
 * Tests AweasomeDropDownList, a title button that opens a menu below it, and
 * AweasomeDropDownComboBox, which lists its items in that menu and shows the current one as its
 * title. The helpers choose an item by clicking its row widget, collect the indexes of checked
 * items, and read back where a framed menu was moved. Others measure text in the title font, fill
 * a sort-style list either as rows or as entries, and read the menu rows as text with check marks.
 * The tests cover width taken from the title and the current index with its signal and checks.
 * They also cover out-of-range indexes, shortened titles, item data, and opening and closing by
 * press. Entries, whose rows are made only when the menu first opens, must look and behave like
 * ordinary rows.
 */
#include "aweasomeactioncombobox.h"
#include "aweasomedropdowncombobox.h"
#include "aweasomedropdownlist.h"
#include "aweasomemenuactionwidget.h"
#include "aweasomepopupmenucolumnar.h"
#include "aweasomepushbutton.h"
#include "cuttolength.h"

#include <QFontMetrics>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

namespace {
// A press on an item's row in the menu, as the user chooses it.
void choose(AweasomeDropDownComboBox &combo, int index)
{
    // Clicks at (5,5) inside the item's row widget. getItem returns null for an out-of-range
    // index, so callers pass valid indexes.
    QTest::mouseClick(combo.getItem(index)->getWidget(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(5, 5));
}

QVector<int> checkedItems(const AweasomeDropDownComboBox &combo)
{
    // Indexes of items whose isChecked() is true, in ascending order. The tests expect exactly
    // one.
    QVector<int> checked;
    for (int i = 0; i < combo.count(); ++i) {
        if (combo.getItem(i)->isChecked())
            checked << i;
    }
    return checked;
}

// The position move() gave a shown window (the offscreen platform frames
// every window with 2 pixels, and move() places the frame).
QPoint movedTo(QWidget *window)
{
    // A window that has not been created yet has no handle. Then pos() is returned unchanged.
    const QMargins margins
        = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    return window->pos() - QPoint(margins.left(), margins.top());
}

int titleWidth(const AweasomeDropDownList &list, const QString &text)
{
    // Text width in the title button's current font, which is what the combo's width is checked
    // against.
    return QFontMetrics(list.getTitleBtn()->font()).horizontalAdvance(text);
}

// A sort drop-down's entries: a first entry, then each column ascending and
// descending, one of them with a title beginning too wide to show whole.
void fillSortEntries(AweasomeDropDownComboBox &combo, bool rowsLater)
{
    const QStringList columns
        = { QStringLiteral("Country"), QStringLiteral("Year"),
            QStringLiteral("Stamps of the German States and the Empire 1849-1945"),
            QStringLiteral("Value") };
    // rowsLater picks addEntry, whose rows are made when the menu opens, over addAction, which
    // makes the row at once.
    if (rowsLater)
        combo.addEntry(QStringLiteral("sub sorting"), 0);
    else
        combo.addAction(QStringLiteral("sub sorting"), 0);
    for (int k = 0; k < columns.size(); ++k) {
        const QString begin = columns.at(k) + QLatin1Char(' ');
        // Column k gives data k+1 for A-Z and -(k+1) for Z-A. With the first entry at index 0
        // there are 9 items: 3 is Year A-Z and 6 is the long title Z-A.
        for (const int data : { k + 1, -(k + 1) }) {
            const QString end = data > 0 ? QStringLiteral("(A-Z)") : QStringLiteral("(Z-A)");
            if (rowsLater)
                combo.addEntry(begin, end, data);
            else
                combo.addAction(begin, end, data);
        }
    }
}

// What a user sees of a combo's menu rows: text and check mark, in order.
QStringList menuRows(const AweasomeDropDownComboBox &combo)
{
    QStringList rows;
    // getAweasomeActions yields the menu's rows in display order. Each checked row gains " [x]".
    for (AweasomeAction *row : combo.getAlignMenu()->getAweasomeActions())
        rows << row->text() + (row->isChecked() ? QStringLiteral(" [x]") : QString());
    return rows;
}
} // namespace

// The drop-down list and the drop-down combo.
class TestAweasomeDropDown : public QObject
{
    Q_OBJECT

private slots:
    void newListIsFiftySquare();
    void titleWidensTheComboOnly();
    void setWidthNeverBelowTheTitle();
    void choosingAnItem();
    void rechoosingCurrentItemKeepsItChecked();
    void clearResetsCurrentIndex();
    void outOfRangeIndexesAreStored_data();
    void outOfRangeIndexesAreStored();
    void longTitleBeginIsShortened();
    void itemData();
    void pressOpensAndClosesTheMenu();
    void entriesShowAsRowsWhenTheMenuOpens_data();
    void entriesShowAsRowsWhenTheMenuOpens();
    void rowAddedAfterEntriesKeepsTheOrder();
    void disabledListDoesNotHighlight();
};

void TestAweasomeDropDown::newListIsFiftySquare()
{
    AweasomeDropDownList list;
    // A list built with no arguments is 50×50, its title button is the same size, and it has a
    // fixed object name.
    QCOMPARE(list.size(), QSize(50, 50));
    QCOMPARE(list.getTitleBtn()->size(), QSize(50, 50));
    QCOMPARE(list.objectName(), QStringLiteral("widgets/aweasome/DropDownList"));
}

void TestAweasomeDropDown::titleWidensTheComboOnly()
{
    AweasomeDropDownComboBox combo;
    // Turned on so that sizeChanged reaches the spy below.
    combo.setNeedEmitSizeChanged(true);
    QSignalSpy sizes(&combo, &AweasomeDropDownList::sizeChanged);
    const QString wide = QStringLiteral("Catalogue number and issue date");
    combo.setTitle(wide);
    // The title is stored with two leading spaces. The combo's width is that text's width plus 35,
    // and the last sizeChanged reports the same width.
    const int expected = titleWidth(combo, QStringLiteral("  ") + wide) + 35;
    QCOMPARE(combo.width(), expected);
    QVERIFY(!sizes.isEmpty());
    QCOMPARE(sizes.last().first().toSize().width(), expected);

    // A narrower title does not shrink the combo, and it still gets its two leading spaces.
    combo.setTitle(QStringLiteral("Year"));
    QCOMPARE(combo.width(), expected);
    QCOMPARE(combo.getTitle(), QStringLiteral("  Year"));
}

void TestAweasomeDropDown::setWidthNeverBelowTheTitle()
{
    AweasomeDropDownComboBox combo;
    combo.setTitle(QStringLiteral("Catalogue number"));
    // A width below the title's text width is raised to getTextWidth(). A larger width is kept as
    // given.
    combo.setWidth(5);
    QCOMPARE(combo.width(), combo.getTextWidth());
    combo.setWidth(400);
    QCOMPARE(combo.width(), 400);
}

void TestAweasomeDropDown::choosingAnItem()
{
    AweasomeDropDownComboBox combo;
    for (const char *name : { "Country", "Year", "Value" })
        combo.addAction(QString::fromLatin1(name));
    QSignalSpy changed(&combo, &AweasomeDropDownComboBox::currentIndexChanged);

    choose(combo, 1);
    // Each choice emits currentIndexChanged once with the new index. It checks only that item and
    // sets the title to two spaces plus the item's text.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().first().toInt(), 1);
    QCOMPARE(combo.getCurrentIndex(), 1);
    QCOMPARE(checkedItems(combo), QVector<int> { 1 });
    QCOMPARE(combo.getTitle(), QStringLiteral("  Year"));

    choose(combo, 2);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(checkedItems(combo), QVector<int> { 2 });
    QCOMPARE(combo.getTitle(), QStringLiteral("  Value"));

    // Set from code: the item shows as chosen too.
    combo.setCurrentIndex(0);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(checkedItems(combo), QVector<int> { 0 });
}

// Choosing the current item again used to leave no item checked.
void TestAweasomeDropDown::rechoosingCurrentItemKeepsItChecked()
{
    AweasomeDropDownComboBox combo;
    combo.addAction(QStringLiteral("Country"));
    combo.addAction(QStringLiteral("Year"));
    choose(combo, 1);
    QSignalSpy changed(&combo, &AweasomeDropDownComboBox::currentIndexChanged);
    choose(combo, 1);
    // Choosing the current item again emits nothing. The index, the check and the title all stay
    // as they were.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(combo.getCurrentIndex(), 1);
    QCOMPARE(checkedItems(combo), QVector<int> { 1 });
    QCOMPARE(combo.getTitle(), QStringLiteral("  Year"));
}

// After clear() a choice at the old index used to emit no change.
void TestAweasomeDropDown::clearResetsCurrentIndex()
{
    AweasomeDropDownComboBox combo;
    combo.addAction(QStringLiteral("Country"));
    combo.addAction(QStringLiteral("Year"));
    combo.setCurrentIndex(1);
    combo.clear();
    // clear() removes every item and resets the index to -1. A later choice at index 1 therefore
    // counts as a change.
    QCOMPARE(combo.getCurrentIndex(), -1);
    QCOMPARE(combo.count(), 0);

    combo.addAction(QStringLiteral("Name"));
    combo.addAction(QStringLiteral("Price"));
    QSignalSpy changed(&combo, &AweasomeDropDownComboBox::currentIndexChanged);
    choose(combo, 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(combo.getCurrentIndex(), 1);
}

void TestAweasomeDropDown::outOfRangeIndexesAreStored_data()
{
    QTest::addColumn<int>("index");
    // -1, the count itself (2), and an index far past the end.
    QTest::newRow("-1") << -1;
    QTest::newRow("count") << 2;
    QTest::newRow("far") << 17;
}

void TestAweasomeDropDown::outOfRangeIndexesAreStored()
{
    QFETCH(int, index);
    AweasomeDropDownComboBox combo;
    combo.addAction(QStringLiteral("Country"));
    combo.addAction(QStringLiteral("Year"));
    combo.setCurrentIndex(0);
    QSignalSpy changed(&combo, &AweasomeDropDownComboBox::currentIndexChanged);
    combo.setCurrentIndex(index);
    // The index is stored as given, with no signal. The title still shows the earlier choice, and
    // getItem returns null.
    QCOMPARE(combo.getCurrentIndex(), index);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(combo.getTitle(), QStringLiteral("  Country"));
    QCOMPARE(combo.getItem(index), nullptr);

    // A later choice still works and reports the change.
    choose(combo, 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(combo.getCurrentIndex(), 1);
    QCOMPARE(checkedItems(combo), QVector<int> { 1 });
}

void TestAweasomeDropDown::longTitleBeginIsShortened()
{
    AweasomeDropDownComboBox combo;
    const QString longBegin
        = QStringLiteral("Stamps of the German States and the Empire 1849-1945");
    const QString end = QStringLiteral(" [12]");
    combo.addAction(longBegin, end, QVariant(1));
    combo.addAction(QStringLiteral("Coins"), end, QVariant(2));
    const QFont font = combo.getTitleBtn()->font();
    // The begin is wider than 200 pixels, the width the title's begin is cut to.
    QVERIFY(QFontMetrics(font).horizontalAdvance(longBegin) > 200);

    combo.setCurrentIndex(0);
    // cutToLength cuts the begin to 200 pixels in the title font and ends it with "...". The end
    // text is appended after it uncut.
    const QString shortened = cutToLength(longBegin, 200, font);
    QVERIFY(shortened.endsWith(QLatin1String("...")));
    QCOMPARE(combo.getTitle(), QStringLiteral("  ") + shortened + end);

    combo.setCurrentIndex(1);
    // A short begin is shown whole, followed by the same end.
    QCOMPARE(combo.getTitle(), QStringLiteral("  Coins") + end);
}

void TestAweasomeDropDown::itemData()
{
    AweasomeDropDownComboBox combo;
    combo.addAction(QStringLiteral("Country"), QVariant(QStringLiteral("f_3")));
    QCOMPARE(combo.itemData(0).toString(), QStringLiteral("f_3"));
    // Indexes outside the items give an invalid QVariant, on both sides.
    QVERIFY(!combo.itemData(1).isValid());
    QVERIFY(!combo.itemData(-1).isValid());
}

void TestAweasomeDropDown::pressOpensAndClosesTheMenu()
{
    QWidget ribbon;
    ribbon.resize(400, 120);
    auto *list = new AweasomeDropDownList(QStringLiteral("Layout"), &ribbon);
    list->move(20, 10);
    // One action has an icon and one has none.
    list->addAction(fa::check, QStringLiteral("Grid"));
    list->addAction(QStringLiteral("Cards"));
    list->getAlignMenu()->setScreenSize(QSize(1440, 900));
    ribbon.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ribbon));

    QTest::mousePress(list->getTitleBtn(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The menu opens on the press itself, not on the release.
    QVERIFY(list->getAlignMenu()->isVisible());
    // The menu's top sits at the list's bottom edge, in global coordinates.
    QCOMPARE(movedTo(list->getAlignMenu()).y(), list->mapToGlobal(QPoint(0, list->height())).y());
    QTest::mouseRelease(list->getTitleBtn(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mousePress(list->getTitleBtn(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // A press while the menu is open closes it, and the next press opens it again.
    QVERIFY(!list->getAlignMenu()->isVisible());
    QTest::mouseRelease(list->getTitleBtn(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mousePress(list->getTitleBtn(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(list->getAlignMenu()->isVisible());
    list->getAlignMenu()->close();
}

// Entries whose rows are made when the menu first opens: before that the
// combo reads as one filled with rows (width, title, count, data), and
// however the menu is opened it shows the same rows, checks and pixels.
void TestAweasomeDropDown::entriesShowAsRowsWhenTheMenuOpens_data()
{
    QTest::addColumn<QString>("how");
    // Columns: how the menu is opened, and whether the active row colour is changed after filling
    // and before opening.
    QTest::addColumn<bool>("recolouredBefore");
    QTest::newRow("press on the title") << QStringLiteral("press") << false;
    QTest::newRow("shown directly, laid out") << QStringLiteral("show") << false;
    QTest::newRow("shown directly, not laid out") << QStringLiteral("showOnly") << false;
    QTest::newRow("an item asked for, then shown") << QStringLiteral("item") << false;
    QTest::newRow("recoloured, then pressed") << QStringLiteral("press") << true;
    QTest::newRow("recoloured, then shown directly") << QStringLiteral("showOnly") << true;
}

void TestAweasomeDropDown::entriesShowAsRowsWhenTheMenuOpens()
{
    QFETCH(QString, how);
    QFETCH(bool, recolouredBefore);

    QWidget ribbon;
    ribbon.resize(700, 120);
    // rows is filled with addAction and entries with addEntry. Both get the same screen size, font
    // size and active colour, so the two can be compared.
    auto *rows = new AweasomeDropDownComboBox(&ribbon);
    auto *entries = new AweasomeDropDownComboBox(&ribbon);
    entries->move(0, 60);
    QSignalSpy rowSizes(rows, &AweasomeDropDownList::sizeChanged);
    QSignalSpy entrySizes(entries, &AweasomeDropDownList::sizeChanged);
    for (AweasomeDropDownComboBox *combo : { rows, entries }) {
        combo->setNeedEmitSizeChanged(true);
        combo->getAlignMenu()->setScreenSize(QSize(1440, 900));
        combo->getAlignMenu()->setFontItemSize(13);
        combo->setMenuItemBackgroundColorActive(QColor(QStringLiteral("#AAAAAA")));
    }
    // Filled on a shown window, as an open fills the ribbon's.
    ribbon.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ribbon));
    for (AweasomeDropDownComboBox *combo : { rows, entries }) {
        fillSortEntries(*combo, combo == entries);
        combo->setCurrentIndex(1);
        // Index 1 and then 6, so both combos hold a changed choice. Index 6 is the long title's
        // Z-A item, whose begin gets cut.
        combo->setCurrentIndex(6);
        if (recolouredBefore)
            combo->setMenuItemBackgroundColorActive(QColor(QStringLiteral("#336699")));
    }

    // Before the menu opens: no row is made, and the combo reads the same.
    QCOMPARE(entries->getAlignMenu()->getActionsCount(), 0);
    QCOMPARE(entries->count(), rows->count());
    for (int i = -1; i <= rows->count(); ++i)
        QCOMPARE(entries->itemData(i), rows->itemData(i));
    QCOMPARE(entries->getCurrentIndex(), 6);
    QCOMPARE(entries->getTitle(), rows->getTitle());
    // The title is the cut begin followed by "(Z-A)".
    QVERIFY(entries->getTitle().endsWith(QLatin1String("...(Z-A)")));
    QCOMPARE(entries->size(), rows->size());
    QCOMPARE(entrySizes.count(), rowSizes.count());

    const auto open = [&how](AweasomeDropDownComboBox *combo) {
        AweasomePopupMenuColumnar *menu = combo->getAlignMenu();
        if (how == QLatin1String("press")) {
            QTest::mousePress(combo->getTitleBtn(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            QTest::mouseRelease(combo->getTitleBtn(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        } else if (how == QLatin1String("show")) {
            menu->show(true);
        } else if (how == QLatin1String("showOnly")) {
            menu->show(false);
        } else {
            // Asking for an item before the menu opens gives its full, uncut text and its checked
            // state.
            QCOMPARE(combo->getItem(6)->text(),
                     QStringLiteral("Stamps of the German States and "
                                    "the Empire 1849-1945 (Z-A)"));
            QVERIFY(combo->getItem(6)->isChecked());
            menu->show(true);
        }
        QVERIFY(menu->isVisible());
    };
    open(rows);
    const QStringList rowTexts = menuRows(*rows);
    // The rows combo's menu pixels, which the entries combo's menu must match exactly.
    const QImage rowPicture = rows->getAlignMenu()->grab().toImage();
    rows->getAlignMenu()->close();
    open(entries);
    QCOMPARE(menuRows(*entries), rowTexts);
    QCOMPARE(rowTexts.size(), 9);
    QCOMPARE(rowTexts.filter(QStringLiteral("[x]")).size(), 1);
    QCOMPARE(entries->getAlignMenu()->size(), rows->getAlignMenu()->size());
    // Pixel-identical, so a colour set before the rows existed must reach them once they are made.
    QCOMPARE(entries->getAlignMenu()->grab().toImage(), rowPicture);
    entries->getAlignMenu()->close();
    // The title buttons must match pixel for pixel as well.
    QCOMPARE(entries->getTitleBtn()->grab().toImage(), rows->getTitleBtn()->grab().toImage());

    // Chosen in the menu, an entry's row behaves as any row.
    QSignalSpy changed(entries, &AweasomeDropDownComboBox::currentIndexChanged);
    // Index 3 is Year A-Z. Its row, made from an entry, emits, checks and retitles like any other
    // row.
    choose(*entries, 3);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(checkedItems(*entries), QVector<int> { 3 });
    QCOMPARE(entries->getTitle(), QStringLiteral("  Year (A-Z)"));
}

void TestAweasomeDropDown::rowAddedAfterEntriesKeepsTheOrder()
{
    AweasomeDropDownComboBox combo;
    combo.addEntry(QStringLiteral("Country"), 1);
    combo.setCurrentIndex(0);
    combo.addAction(QStringLiteral("Year"), 2);
    // Entry, action, entry: items keep the order they were added in, whatever their kind.
    combo.addEntry(QStringLiteral("Value"), 3);
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.getItem(0)->text(), QStringLiteral("Country"));
    QCOMPARE(combo.getItem(1)->text(), QStringLiteral("Year"));
    QCOMPARE(combo.getItem(2)->text(), QStringLiteral("Value"));
    QCOMPARE(combo.itemData(2).toInt(), 3);
    // Index 0 was set before the other two were added, and it is still the only checked item.
    QCOMPARE(checkedItems(combo), QVector<int> { 0 });
    combo.clear();
    QCOMPARE(combo.count(), 0);
    // clear() removes entries too; getItem returns null afterwards.
    QCOMPARE(combo.getItem(0), nullptr);
}

void TestAweasomeDropDown::disabledListDoesNotHighlight()
{
    AweasomeDropDownList list(QStringLiteral("Layout"));
    list.setEnabled(false);
    // Disabling the list disables its title button.
    QVERIFY(!list.getTitleBtn()->isEnabled());
    const QString before = list.getTitleBtn()->styleSheet();
    list.enterMouse();
    // While disabled, enterMouse leaves the title's style sheet unchanged.
    QCOMPARE(list.getTitleBtn()->styleSheet(), before);
    list.setEnabled(true);
    list.enterMouse();
    // Once enabled, enterMouse adds a rule containing #f2f2f2.
    QVERIFY(list.getTitleBtn()->styleSheet().contains(QStringLiteral("#f2f2f2")));
}

// QTEST_MAIN runs each private slot. The .moc include is needed because the Q_OBJECT class lives
// in this .cpp file.
QTEST_MAIN(TestAweasomeDropDown)
#include "tst_aweasomedropdown.moc"
