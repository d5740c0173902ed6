/*
 * Checks the window-placement helpers. ASBoundedPosition clamps a window's top-left so the window
 * lies inside an available rectangle. ASCheckScreenBoundary does the same for a live widget on the
 * primary screen. ASCreateRoundedRectRegion builds a clipping region with rounded corners. The
 * other hooks must leave a widget untouched. The boundedPosition rows feed one comparison through
 * QFETCH, and the other slots build their inputs inline.
 */
#include "appwindowhooks.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>

class TestAppWindowHooks : public QObject
{
    Q_OBJECT

private slots:
    void boundedPosition_data();
    void boundedPosition();
    void checkScreenBoundaryMovesWindowInside();
    void checkScreenBoundaryIgnoresNull();
    void roundedRectRegionEqualRadii();
    void roundedRectRegionTopRadiusDiffers();
    void hooksDoNothing();
};

// The right and bottom limits are the area's left+width and top+height minus the window's size. On
// laptop the bottom is 25+743 = 768, so a 300-high window at y 500 moves to 768-300 = 468. On
// second the right is 1440+1440 = 2880, so x 2800 with width 200 becomes 2680.
void TestAppWindowHooks::boundedPosition_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");
    const QRect wide(0, 0, 1920, 1080);
    const QRect laptop(0, 25, 1366, 743); // a menu bar at the top
    const QRect second(1440, 0, 1440, 900);
    QTest::newRow("past the right edge")
        << wide << QPoint(1500, 10) << QSize(800, 600) << QPoint(1120, 10);
    QTest::newRow("left of the left edge")
        << wide << QPoint(-30, 10) << QSize(800, 600) << QPoint(0, 10);
    QTest::newRow("inside stays") << wide << QPoint(100, 100) << QSize(800, 600)
                                  << QPoint(100, 100);
    QTest::newRow("ends exactly at the edge")
        << wide << QPoint(1120, 480) << QSize(800, 600) << QPoint(1120, 480);
    QTest::newRow("below the bottom")
        << laptop << QPoint(10, 500) << QSize(400, 300) << QPoint(10, 468);
    QTest::newRow("under the menu bar")
        << laptop << QPoint(10, 0) << QSize(400, 300) << QPoint(10, 25);
    // Clamping a 1500x900 window to the far edges would push it past the near ones (1366-1500 <
    // 0), so the left and top limits win and it lands at (0,25).
    QTest::newRow("larger than the area ends at left and top")
        << laptop << QPoint(50, 50) << QSize(1500, 900) << QPoint(0, 25);
    QTest::newRow("second screen")
        << second << QPoint(2800, 850) << QSize(200, 100) << QPoint(2680, 800);
    // A screen that does not start at 0 clamps to its own left edge, 1440, not to 0.
    QTest::newRow("left of the second screen")
        << second << QPoint(1000, 0) << QSize(200, 100) << QPoint(1440, 0);
}

void TestAppWindowHooks::boundedPosition()
{
    QFETCH(QRect, available);
    QFETCH(QPoint, pos);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);
    QCOMPARE(ASBoundedPosition(pos, size, available), expected);
}

// QRect::right() and bottom() are the last pixels inside, one less than left+width. So a 200x100
// window ending flush sits at right()-199, bottom()-99. The second move shows that a window
// already inside stays put.
void TestAppWindowHooks::checkScreenBoundaryMovesWindowInside()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    const QRect available = screen->availableGeometry();

    QWidget window;
    window.resize(200, 100);
    window.move(available.right() + 50, available.bottom() + 50);
    ASCheckScreenBoundary(&window);
    QCOMPARE(window.pos(), QPoint(available.right() - 199, available.bottom() - 99));

    window.move(available.left() + 5, available.top() + 5);
    ASCheckScreenBoundary(&window);
    QCOMPARE(window.pos(), QPoint(available.left() + 5, available.top() + 5));
}

void TestAppWindowHooks::checkScreenBoundaryIgnoresNull()
{
    // Passes if the call returns with no crash; there is nothing to compare.
    ASCheckScreenBoundary(nullptr);
}

void TestAppWindowHooks::roundedRectRegionEqualRadii()
{
    const QRegion region = ASCreateRoundedRectRegion(QRect(0, 0, 100, 60), 10, 10);
    QCOMPARE(region.boundingRect(), QRect(0, 0, 100, 60));
    // Edge midpoints and points just past the radius, such as (10,0), are inside. (4,4) is about
    // 8.5 from the corner centre (10,10), within radius 10.
    for (const QPoint &inside : { QPoint(50, 30), QPoint(50, 0), QPoint(0, 30), QPoint(99, 30),
                                  QPoint(50, 59), QPoint(10, 0), QPoint(4, 4), QPoint(95, 55) })
        QVERIFY2(region.contains(inside),
                 qPrintable(QStringLiteral("%1,%2").arg(inside.x()).arg(inside.y())));
    // (1,1) is about 12.7 from the centre (10,10), beyond the radius, as are the extreme corner
    // pixels.
    for (const QPoint &corner : { QPoint(0, 0), QPoint(99, 0), QPoint(0, 59), QPoint(99, 59),
                                  QPoint(1, 1), QPoint(98, 58) })
        QVERIFY2(!region.contains(corner),
                 qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
}

void TestAppWindowHooks::roundedRectRegionTopRadiusDiffers()
{
    // Top corners follow the second radius; the straight edges and the
    // bottom corners follow the first.
    const QRegion region = ASCreateRoundedRectRegion(QRect(0, 0, 100, 80), 20, 4);
    QVERIFY(region.contains(QPoint(3, 3))); // small top-left rounding
    QVERIFY(region.contains(QPoint(96, 3))); // small top-right rounding
    QVERIFY(!region.contains(QPoint(0, 0)));
    QVERIFY(!region.contains(QPoint(10, 10))); // between the rounding and the edges
    QVERIFY(region.contains(QPoint(20, 0))); // the top edge starts at the first radius
    QVERIFY(region.contains(QPoint(0, 20))); // and so does the left edge
    QVERIFY(!region.contains(QPoint(3, 76))); // large bottom-left rounding
    QVERIFY(!region.contains(QPoint(96, 76)));
    // (10,70) lies about 14 from the bottom-left centre (20,60), inside radius 20. (3,76) lies
    // about 23 from it, so it is outside.
    QVERIFY(region.contains(QPoint(10, 70)));
    QVERIFY(region.contains(QPoint(89, 70)));
}

// Each hook, also with null arguments, must return without changing the window's size, position or
// style sheet.
void TestAppWindowHooks::hooksDoNothing()
{
    QWidget window;
    window.resize(300, 200);
    window.move(40, 50);
    const QString sheet = window.styleSheet();
    ASCreateWindow(&window);
    QResizeEvent event(QSize(310, 210), QSize(300, 200));
    ASProcessResizeEvent(&window, &event);
    ASProcessResizeEventMW(&window, &event);
    ASCreateWindow(nullptr);
    ASProcessResizeEvent(nullptr, nullptr);
    QCOMPARE(window.size(), QSize(300, 200));
    QCOMPARE(window.pos(), QPoint(40, 50));
    QCOMPARE(window.styleSheet(), sheet);
}

QTEST_MAIN(TestAppWindowHooks)
#include "tst_appwindowhooks.moc"
