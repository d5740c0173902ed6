/*
 * Tests the stacked double button, AweasomeDoubleButtonVertical, which holds two
 * AweasomePushButtons one above the other. The tests cover how the two buttons split the height,
 * how hover and the upper button's checked state reach the lower one, and the scale-dependent
 * padding rule. A popup variant, whose lower part opens an AweasomePopupMenuColumnar, is tested
 * for opening and closing that menu. Helpers build buttons, read back where move() placed a framed
 * window, and press and release the lower button. The timing test checks a pause after a press on
 * the lower button using single-shot timers instead of sleeps.
 */
#include "aweasomedoublebuttonvertical.h"
#include "aweasomedoublebuttonvertical_popupmenu.h"
#include "aweasomepopupmenucolumnar.h"
#include "aweasomepushbutton.h"
#include "boxlayoutcolor.h"
#include "sanitizerslowdown.h"
#include "testsupport.h"
#include "widgettesthelpers.h"

#include <QElapsedTimer>
#include <QWindow>
#include <QtTest>

namespace {
AweasomePushButton *makeButton(QWidget *parent, fa::icon icon = fa::cog)
{
    // Every test builds both halves with a dark grey icon colour. The icon defaults to fa::cog.
    return new AweasomePushButton(parent, icon, QColor(Qt::darkGray), 0.5);
}

// The position move() gave a shown window (the offscreen platform frames
// every window with 2 pixels, and move() places the frame).
QPoint movedTo(QWidget *window)
{
    // A window that has not been created yet has no handle. Then no margins are subtracted and
    // pos() is returned as it is.
    const QMargins margins
        = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    // Example: with 2-pixel margins, a pos() of (102,82) gives (100,80).
    return window->pos() - QPoint(margins.left(), margins.top());
}

void pressLower(AweasomeDoubleButtonVertical &control)
{
    // The point (5,3) stays inside even a short lower button. Sending the release as well
    // completes a full click.
    QTest::mousePress(control.getButtonTwo(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 3));
    QTest::mouseRelease(control.getButtonTwo(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 3));
}
} // namespace

// The stacked double button: sizes, shared hover, checked state, caret menu.
class TestAweasomeDoubleButton : public QObject
{
    Q_OBJECT

private slots:
    void resizeSplitsTheHeight();
    void upperCheckedStateReachesLower();
    void hoverLightsBoth();
    void pressOnLowerUncouplesHoverFor200ms();
    void paddingStyleForScale_data();
    void paddingStyleForScale();
    void caretOpensAndClosesTheMenu();
    void colouredLayoutDarkensTheLowerHover_data();
    void colouredLayoutDarkensTheLowerHover();
};

void TestAweasomeDoubleButton::resizeSplitsTheHeight()
{
    QWidget page;
    AweasomeDoubleButtonVertical control(makeButton(&page), makeButton(&page), &page);
    control.resize(100, 60);
    // The height splits 80/20: a height of 60 gives the upper button 48 and the lower 12, both at
    // the full width of 100.
    QCOMPARE(control.getButtonOne()->size(), QSize(100, 48));
    QCOMPARE(control.getButtonTwo()->size(), QSize(100, 12));
    QCOMPARE(control.size(), QSize(100, 60));
}

void TestAweasomeDoubleButton::upperCheckedStateReachesLower()
{
    QWidget page;
    AweasomeDoubleButtonVertical control(makeButton(&page), makeButton(&page), &page);
    // Coupling runs one way only. Checking the upper button checks the lower one, but checking the
    // lower one leaves the upper unchecked.
    control.getButtonOne()->setChecked(true);
    QVERIFY(control.getButtonTwo()->getChecked());
    control.getButtonOne()->setChecked(false);
    QVERIFY(!control.getButtonTwo()->getChecked());
    control.getButtonTwo()->setChecked(true);
    QVERIFY(!control.getButtonOne()->getChecked());
}

void TestAweasomeDoubleButton::hoverLightsBoth()
{
    QWidget page;
    AweasomeDoubleButtonVertical control(makeButton(&page), makeButton(&page), &page);
    page.show();
    // Hovering the lower button lights the upper one and the control as well.
    WidgetTest::hover(control.getButtonTwo());
    QVERIFY(control.getButtonOne()->getMouseEntered());
    QVERIFY(control.getButtonTwo()->getMouseEntered());
    QVERIFY(control.getMouseEntered());

    // From the upper button into the lower one: both stay lit.
    WidgetTest::unhover(control.getButtonTwo());
    // Leaving the lower button unlights the upper one too.
    QVERIFY(!control.getButtonOne()->getMouseEntered());
    WidgetTest::hover(control.getButtonOne());
    WidgetTest::unhover(control.getButtonOne());
    WidgetTest::hover(control.getButtonTwo());
    QVERIFY(control.getButtonOne()->getMouseEntered());
    QVERIFY(control.getButtonTwo()->getMouseEntered());

    // leaveEvent, called here with no argument, clears the control's own hover flag.
    control.leaveEvent();
    QVERIFY(!control.getMouseEntered());
}

void TestAweasomeDoubleButton::pressOnLowerUncouplesHoverFor200ms()
{
    QWidget page;
    AweasomeDoubleButtonVertical control(makeButton(&page), makeButton(&page), &page);
    page.show();
    QElapsedTimer clock;
    clock.start();
    pressLower(control);
    // Right after a press on the lower button, the upper one is not lit.
    QVERIFY(!control.getButtonOne()->getMouseEntered());
    WidgetTest::hover(control.getButtonTwo());
    // This is checked only while less than 150 ms have passed, inside the pause, so a slow run
    // cannot fail it on timing.
    if (clock.elapsed() < 150)
        QVERIFY(!control.getButtonOne()->getMouseEntered());
    WidgetTest::unhover(control.getButtonTwo());

    // By now the first press's pause has run for at least 100 ms.
    QTest::qWait(100);
    pressLower(control); // a second press does not extend the pause
    // Looked at 150 ms after the second press: past the end of the first
    // press's pause (at least 100 ms before it), before the end of a pause
    // the second one would have started. Timers fire in the order they are
    // due however late the machine runs them, so this holds under any load.
    bool looked = false;
    bool coupled = false;
    // The timer is parented to page, so it is dropped along with page. The lambda writes to the
    // locals that the wait below reads.
    QTimer::singleShot(150, &page, [&] {
        WidgetTest::hover(control.getButtonTwo());
        coupled = control.getButtonOne()->getMouseEntered();
        looked = true;
    });
    // QTRY_VERIFY_WITH_TIMEOUT processes events while it polls, which lets the single-shot timer
    // fire.
    QTRY_VERIFY_WITH_TIMEOUT(looked, TestSupport::eventWait(1000));
    // Coupled again: the first press's pause has ended, and the second press did not restart it.
    QVERIFY(coupled);
}

void TestAweasomeDoubleButton::paddingStyleForScale_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("rule");
    // Scale 75 and 125 give a -1% rule and 100 gives -2%. Scale 150 gives an empty string, meaning
    // no rule.
    QTest::newRow("75") << 75 << QStringLiteral("AweasomePushButton { padding-bottom: -1%; }");
    QTest::newRow("100") << 100 << QStringLiteral("AweasomePushButton { padding-bottom: -2%; }");
    QTest::newRow("125") << 125 << QStringLiteral("AweasomePushButton { padding-bottom: -1%; }");
    QTest::newRow("150") << 150 << QString();
}

void TestAweasomeDoubleButton::paddingStyleForScale()
{
    QFETCH(int, scale);
    QFETCH(QString, rule);
    QCOMPARE(AweasomeDoubleButtonVertical::paddingStyleForScale(scale), rule);
}

void TestAweasomeDoubleButton::caretOpensAndClosesTheMenu()
{
    QWidget page;
    page.resize(400, 300);
    // The popup variant takes only the upper button; the lower part belongs to the control.
    auto *control = new AweasomeDoubleButtonVertical_PopupMenu(makeButton(&page), &page);
    control->move(100, 20);
    control->resize(80, 60);
    AweasomePopupMenuColumnar *menu = control->getMenu();
    QVERIFY(menu);
    QCOMPARE(menu->getDistantParent(), true);
    menu->addAction(QStringLiteral("Details"));
    menu->addAction(QStringLiteral("Statistic"));
    page.show();

    pressLower(*control);
    QTRY_VERIFY(menu->isVisible());
    // Centred under the whole control.
    const QPoint controlCentre = control->mapToGlobal(QPoint(control->width() / 2, 0));
    // Centred on the control: the menu's x is the control's global centre x minus half the menu's
    // width. For example, a centre at 140 with an 80-wide menu gives 100.
    QCOMPARE(movedTo(menu).x(), controlCentre.x() - menu->width() / 2);
    // The menu's top sits at the control's bottom edge, in global coordinates.
    QCOMPARE(movedTo(menu).y(), control->mapToGlobal(QPoint(0, control->height())).y());

    // Past the pause after the press that opened it.
    QVERIFY(TestSupport::waitPastTimersDueWithin(250));
    pressLower(*control);
    // A second press closes the open menu and leaves the lower button unlit.
    QVERIFY(!menu->isVisible());
    QVERIFY(!control->getButtonTwo()->getMouseEntered());
}

void TestAweasomeDoubleButton::colouredLayoutDarkensTheLowerHover_data()
{
    QTest::addColumn<QColor>("hover");
    QTest::addColumn<QColor>("lowerHover");
    // The lower button's hover colour is the hover colour with its HSV value lowered by 50,
    // keeping hue and saturation. Here 230 becomes 180.
    QTest::newRow("light blue") << QColor::fromHsv(200, 120, 230) << QColor::fromHsv(200, 120, 180);
    // Too dark to lose 50: it ends at value 0.
    QTest::newRow("near black") << QColor::fromHsv(10, 40, 30) << QColor::fromHsv(10, 40, 0);
}

void TestAweasomeDoubleButton::colouredLayoutDarkensTheLowerHover()
{
    QFETCH(QColor, hover);
    QFETCH(QColor, lowerHover);
    QWidget page;
    HBoxLayoutColor layout(&page);
    layout.setIconColor(QColor(Qt::red));
    // The third colour is what the upper button takes as its active background; the test sets the
    // other two to white.
    layout.setActiveColors(QColor(Qt::white), QColor(Qt::white), hover);
    auto *control = new AweasomeDoubleButtonVertical(makeButton(&page), makeButton(&page), &page);
    // The control added to the layout takes its icon colour and hover colours, and keeps page as
    // its parent.
    layout.addWidget(control);
    QCOMPARE(control->getButtonOne()->getIconColor(), QColor(Qt::red));
    QCOMPARE(control->getButtonTwo()->getIconColor(), QColor(Qt::red));
    QCOMPARE(control->getButtonOne()->getBackgroundColorActive(), hover);
    QCOMPARE(control->getButtonTwo()->getBackgroundColorActive(), lowerHover);
    QCOMPARE(control->parentWidget(), &page);
}

QTEST_MAIN(TestAweasomeDoubleButton)
#include "tst_aweasomedoublebutton.moc"
