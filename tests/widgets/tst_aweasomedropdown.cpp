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
    QTest::mouseClick(combo.getItem(index)->getWidget(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(5, 5));
}

QVector<int> checkedItems(const AweasomeDropDownComboBox &combo)
{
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
    const QMargins margins
        = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    return window->pos() - QPoint(margins.left(), margins.top());
}

int titleWidth(const AweasomeDropDownList &list, const QString &text)
{
    return QFontMetrics(list.getTitleBtn()->font()).horizontalAdvance(text);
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
    void disabledListDoesNotHighlight();
};

void TestAweasomeDropDown::newListIsFiftySquare()
{
    AweasomeDropDownList list;
    QCOMPARE(list.size(), QSize(50, 50));
    QCOMPARE(list.getTitleBtn()->size(), QSize(50, 50));
    QCOMPARE(list.objectName(), QStringLiteral("widgets/aweasome/DropDownList"));
}

void TestAweasomeDropDown::titleWidensTheComboOnly()
{
    AweasomeDropDownComboBox combo;
    combo.setNeedEmitSizeChanged(true);
    QSignalSpy sizes(&combo, &AweasomeDropDownList::sizeChanged);
    const QString wide = QStringLiteral("Catalogue number and issue date");
    combo.setTitle(wide);
    const int expected = titleWidth(combo, QStringLiteral("  ") + wide) + 35;
    QCOMPARE(combo.width(), expected);
    QVERIFY(!sizes.isEmpty());
    QCOMPARE(sizes.last().first().toSize().width(), expected);

    combo.setTitle(QStringLiteral("Year"));
    QCOMPARE(combo.width(), expected);
    QCOMPARE(combo.getTitle(), QStringLiteral("  Year"));
}

void TestAweasomeDropDown::setWidthNeverBelowTheTitle()
{
    AweasomeDropDownComboBox combo;
    combo.setTitle(QStringLiteral("Catalogue number"));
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
    QVERIFY(QFontMetrics(font).horizontalAdvance(longBegin) > 200);

    combo.setCurrentIndex(0);
    const QString shortened = cutToLength(longBegin, 200, font);
    QVERIFY(shortened.endsWith(QLatin1String("...")));
    QCOMPARE(combo.getTitle(), QStringLiteral("  ") + shortened + end);

    combo.setCurrentIndex(1);
    QCOMPARE(combo.getTitle(), QStringLiteral("  Coins") + end);
}

void TestAweasomeDropDown::itemData()
{
    AweasomeDropDownComboBox combo;
    combo.addAction(QStringLiteral("Country"), QVariant(QStringLiteral("f_3")));
    QCOMPARE(combo.itemData(0).toString(), QStringLiteral("f_3"));
    QVERIFY(!combo.itemData(1).isValid());
    QVERIFY(!combo.itemData(-1).isValid());
}

void TestAweasomeDropDown::pressOpensAndClosesTheMenu()
{
    QWidget ribbon;
    ribbon.resize(400, 120);
    auto *list = new AweasomeDropDownList(QStringLiteral("Layout"), &ribbon);
    list->move(20, 10);
    list->addAction(fa::check, QStringLiteral("Grid"));
    list->addAction(QStringLiteral("Cards"));
    list->getAlignMenu()->setScreenSize(QSize(1440, 900));
    ribbon.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ribbon));

    QTest::mousePress(list->getTitleBtn(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(list->getAlignMenu()->isVisible());
    QCOMPARE(movedTo(list->getAlignMenu()).y(), list->mapToGlobal(QPoint(0, list->height())).y());
    QTest::mouseRelease(list->getTitleBtn(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mousePress(list->getTitleBtn(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(!list->getAlignMenu()->isVisible());
    QTest::mouseRelease(list->getTitleBtn(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mousePress(list->getTitleBtn(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(list->getAlignMenu()->isVisible());
    list->getAlignMenu()->close();
}

void TestAweasomeDropDown::disabledListDoesNotHighlight()
{
    AweasomeDropDownList list(QStringLiteral("Layout"));
    list.setEnabled(false);
    QVERIFY(!list.getTitleBtn()->isEnabled());
    const QString before = list.getTitleBtn()->styleSheet();
    list.enterMouse();
    QCOMPARE(list.getTitleBtn()->styleSheet(), before);
    list.setEnabled(true);
    list.enterMouse();
    QVERIFY(list.getTitleBtn()->styleSheet().contains(QStringLiteral("#f2f2f2")));
}

QTEST_MAIN(TestAweasomeDropDown)
#include "tst_aweasomedropdown.moc"
