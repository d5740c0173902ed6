/*
 * Checks the screen scale factors and the text shortener using Qt Test data tables. Most cases
 * call the pure functions with chosen sizes, resolutions and widths. One case goes through the
 * wrappers that read the primary screen and the stored start-up width, and it changes that stored
 * width as it runs. The shortener cases measure their results with QFontMetrics for the same
 * 12-point font that they pass to the shortener.
 */
#include "cuttolength.h"
#include "scalefactor.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

// Screen scale factors and the text shortening helper: pure functions of
// their arguments, plus the wrappers that read the primary screen.
class TestScaleFactor : public QObject
{
    Q_OBJECT

private slots:
    void scaleFactor2_data();
    void scaleFactor2();
    void scaleFactorForWidths_data();
    void scaleFactorForWidths();
    void wrappersReadThePrimaryScreen();

    void cutToLength_data();
    void cutToLength();
    void cutToLengthTakesLongestThatFits();
};

void TestScaleFactor::scaleFactor2_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("expected");
    // Aspect below 2.
    QTest::newRow("1920x1080 at 72 dpi") << QSize(1920, 1080) << 72.0 << 100;
    QTest::newRow("1920x1080 at 144 dpi (d 1.5)") << QSize(1920, 1080) << 144.0 << 200;
    // This row expects the same result as the landscape row, so neither d nor the aspect check may
    // depend on orientation.
    QTest::newRow("portrait is the same screen") << QSize(1080, 1920) << 144.0 << 200;
    QTest::newRow("d exactly 2.2") << QSize(2000, 1100) << 100.0 << 125;
    QTest::newRow("d exactly 2.0") << QSize(1800, 1000) << 100.0 << 150;
    // 851 / 500 = 1.702 gives 175, while 850 / 500 = 1.7 exactly gives 200, so 1.7 itself is not
    // in the 175 band.
    QTest::newRow("d just above 1.7") << QSize(1400, 851) << 100.0 << 175;
    QTest::newRow("d exactly 1.7 falls through") << QSize(1400, 850) << 100.0 << 200;
    // 1080 / (5 × 160) = 1.35 gives 225, and 1080 / (5 × 200) = 1.08 in the next row drops back to
    // 100, as d = 3 does at 72 dpi.
    QTest::newRow("d 1.35") << QSize(1920, 1080) << 160.0 << 225;
    QTest::newRow("d below 1.33") << QSize(1920, 1080) << 200.0 << 100;
    // Aspect 2 or more.
    QTest::newRow("wide at 72 dpi") << QSize(2560, 1080) << 72.0 << 100;
    QTest::newRow("wide, d 1.8") << QSize(2560, 1080) << 120.0 << 125;
    QTest::newRow("wide, d exactly 1.7 falls through") << QSize(1700, 850) << 100.0 << 150;
    QTest::newRow("wide, d 1.5") << QSize(2560, 1080) << 144.0 << 150;
    QTest::newRow("wide, d 1.2") << QSize(1200, 600) << 100.0 << 175;
    QTest::newRow("wide, d 1.0") << QSize(1000, 500) << 100.0 << 200;
    // No resolution reported.
    QTest::newRow("dpi 0") << QSize(1920, 1080) << 0.0 << 100;
    QTest::newRow("empty screen") << QSize(0, 0) << 72.0 << 100;
}

void TestScaleFactor::scaleFactor2()
{
    QFETCH(QSize, screen);
    QFETCH(double, dpi);
    QFETCH(int, expected);
    QCOMPARE(scaleFactor2For(screen, dpi), expected);
}

void TestScaleFactor::scaleFactorForWidths_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("startup");
    QTest::addColumn<int>("expected");
    QTest::newRow("unchanged") << 1920 << 1920 << 100;
    QTest::newRow("half as wide") << 960 << 1920 << 50;
    // 2560 / 1920 = 1.333, reported as 133, so the factor is the width ratio in whole percent.
    QTest::newRow("wider") << 2560 << 1920 << 133;
    // A start-up width never recorded must not divide by zero.
    QTest::newRow("start-up width not recorded") << 1920 << 0 << 100;
}

void TestScaleFactor::scaleFactorForWidths()
{
    QFETCH(int, current);
    QFETCH(int, startup);
    QFETCH(int, expected);
    QCOMPARE(::scaleFactorForWidths(current, startup), expected);
}

void TestScaleFactor::wrappersReadThePrimaryScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    const int width = screen->geometry().width();
    QVERIFY(width > 0);

    // With the start-up width at zero, the wrapper must report 100, the same guard as the
    // unrecorded row above. The stored width is shared state and stays changed after this case.
    setStartupScreenWidth(0);
    QCOMPARE(getScaleFactor(), 100);
    recordStartupScreenWidth();
    QCOMPARE(startupScreenWidth(), width);
    QCOMPARE(getScaleFactor(), 100);
    // With a start-up width twice the current one, the factor halves, so getScaleFactor divides
    // the primary screen's current width by the stored width.
    setStartupScreenWidth(2 * width);
    QCOMPARE(getScaleFactor(), 50);

    // getScaleFactor2 must agree with the pure function when that function is given the primary
    // screen's size and logical dpi.
    QCOMPARE(getScaleFactor2(),
             scaleFactor2For(screen->geometry().size(), screen->logicalDotsPerInch()));
}

void TestScaleFactor::cutToLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<bool>("unchanged");
    // A null string must come back unchanged and not as a bare ellipsis.
    QTest::newRow("empty") << QString() << 100 << true;
    QTest::newRow("fits") << QStringLiteral("Country") << 500 << true;
    QTest::newRow("too wide") << QStringLiteral("A rather long catalogue title") << 80 << false;
    // At one pixel nothing fits. The checks below then accept an empty kept part, since every
    // string starts with the empty one.
    QTest::newRow("one character") << QStringLiteral("W") << 1 << false;
}

void TestScaleFactor::cutToLength()
{
    QFETCH(QString, text);
    QFETCH(int, maxWidth);
    QFETCH(bool, unchanged);
    const QFont font(QStringLiteral("DejaVu Sans"), 12);
    const QString result = ::cutToLength(text, maxWidth, font);
    if (unchanged) {
        QCOMPARE(result, text);
        return;
    }
    // A shortened result is a strict prefix of the text followed by three dots; the 3 on the next
    // line is the length of that suffix.
    QVERIFY(result.endsWith(QLatin1String("...")));
    const QString kept = result.left(result.size() - 3);
    QVERIFY(text.startsWith(kept));
    QVERIFY(kept.size() < text.size());
}

// The shortened form must be the longest that fits: one more character
// would pass the limit, one fewer would waste room.
void TestScaleFactor::cutToLengthTakesLongestThatFits()
{
    const QFont font(QStringLiteral("DejaVu Sans"), 12);
    const QFontMetrics metrics(font);
    const QString text = QStringLiteral("Stamps of the German States 1849-1867, mint");
    // The widths run from narrow to most of the text's width, and each must keep at least one
    // character.
    for (int maxWidth : { 40, 90, 150, 200, 260 }) {
        const QString result = ::cutToLength(text, maxWidth, font);
        QVERIFY2(metrics.horizontalAdvance(result) <= maxWidth, qPrintable(result));
        const int kept = result.size() - 3;
        QVERIFY(kept >= 1);
        // One more kept character plus the dots must overflow the limit, so the cut is never
        // shorter than it needs to be.
        const QString longer = text.left(kept + 1) + QStringLiteral("...");
        QVERIFY2(metrics.horizontalAdvance(longer) > maxWidth, qPrintable(longer));
    }
    // Not even the ellipsis with one character fits.
    QCOMPARE(::cutToLength(text, 2, font), QStringLiteral("..."));
}

QTEST_MAIN(TestScaleFactor)
#include "tst_scalefactor.moc"
