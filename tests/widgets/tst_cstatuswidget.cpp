/*
 * Tests an overlay that lists status messages newest first, lifts and fades each one as it ages,
 * and drops it after two seconds. The Overlay helper stops the widget's own 40 ms timer and calls
 * OnPTmr directly, so each tick adds exactly 40 ms and the tests count time in ticks. Positions
 * and fading are read back from grabbed images on a white background: inkRows finds the rows
 * holding any non-white pixel, and darkest gives the lowest grey level.
 */
#include "cstatuswidget.h"

#include <QTimer>
#include <QtTest>

namespace {

// The overlay on a white background; its own timer is stopped so that only
// the test's ticks age the lines.
struct Overlay
{
    CStatusWidget widget;
    Overlay()
    {
        widget.timer()->stop();
        widget.setStyleSheet(QStringLiteral("CStatusWidget { background: white; }"));
        widget.resize(200, 60);
    }
    void tick(int count)
    {
        for (int i = 0; i < count; ++i)
            widget.OnPTmr();
    }
    // Rows holding any non-white pixel: first and last, -1 when none.
    QPair<int, int> inkRows()
    {
        // Converting to RGB32 makes pixel() return 0xffRRGGBB, and the mask drops the alpha byte
        // before the comparison with white.
        const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int first = -1, last = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xffffff) != 0xffffff) {
                    if (first < 0)
                        first = y;
                    last = y;
                    // One inked pixel is enough to mark a row, so the scan moves on to the next
                    // row.
                    break;
                }
        return { first, last };
    }
    int darkest()
    {
        const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The search starts at white, so an all-white image returns 255.
        int best = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                best = qMin(best, qGray(image.pixel(x, y)));
        return best;
    }
    QStringList texts() const
    {
        QStringList list;
        // statusLines lists the newest line first, and texts keeps that order.
        for (const auto &line : widget.statusLines())
            list << line.text;
        return list;
    }
};

} // namespace

class TestCStatusWidget : public QObject
{
    Q_OBJECT

private slots:
    void timerRunsFromConstruction();
    void lineIsRemovedAtTheFirstTickPastTwoSeconds();
    void updateLastStatus_data();
    void updateLastStatus();
    void linesStackNewestLowest();
    void lineRisesAndFades();
};

void TestCStatusWidget::timerRunsFromConstruction()
{
    CStatusWidget widget;
    QVERIFY(widget.timer()->isActive());
    QCOMPARE(widget.timer()->interval(), 40);
    QVERIFY(!widget.timer()->isSingleShot());
    QCOMPARE(widget.m_nLineHeight, 11);
}

void TestCStatusWidget::lineIsRemovedAtTheFirstTickPastTwoSeconds()
{
    Overlay overlay;
    overlay.widget.addStatus(QStringLiteral("Saving database..."));
    // 50 ticks of 40 ms bring the age to exactly 2000, which still keeps the line; the 51st tick,
    // at 2040, removes it.
    overlay.tick(50);
    QCOMPARE(overlay.widget.statusLines().size(), 1);
    QCOMPARE(overlay.widget.statusLines().first().age, 2000);
    overlay.tick(1);
    QVERIFY(overlay.widget.statusLines().isEmpty());
}

void TestCStatusWidget::updateLastStatus_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QStringList>("expected");
    // -1 adds no line at all. A line younger than 1000 ms is replaced by updateLastStatus, while
    // at 25 ticks, exactly 1000 ms, a new line goes on top instead.
    QTest::newRow("no line yet") << -1 << QStringList({ "new" });
    QTest::newRow("after 480 ms replaces") << 12 << QStringList({ "new" });
    QTest::newRow("after 960 ms replaces") << 24 << QStringList({ "new" });
    QTest::newRow("after 1000 ms adds") << 25 << QStringList({ "new", "old" });
}

void TestCStatusWidget::updateLastStatus()
{
    QFETCH(int, ticks);
    QFETCH(QStringList, expected);
    Overlay overlay;
    if (ticks >= 0) {
        overlay.widget.addStatus(QStringLiteral("old"));
        overlay.tick(ticks);
    }
    overlay.widget.updateLastStatus(QStringLiteral("new"));
    QCOMPARE(overlay.texts(), expected);
    // The newest line starts its life again.
    QCOMPARE(overlay.widget.statusLines().first().age, 0);
}

void TestCStatusWidget::linesStackNewestLowest()
{
    Overlay one;
    one.widget.addStatus(QStringLiteral("First message"));
    const auto single = one.inkRows();
    // With a height of 60, a single line's ink lies within the bottom 14 rows, 46 to 59.
    QVERIFY(single.first >= 60 - 14);
    QVERIFY(single.second <= 59);

    Overlay three;
    three.widget.addStatus(QStringLiteral("First message"));
    three.widget.addStatus(QStringLiteral("Second message"));
    three.widget.addStatus(QStringLiteral("Third message"));
    QCOMPARE(three.texts(), QStringList({ "Third message", "Second message", "First message" }));
    const auto stacked = three.inkRows();
    // Two more lines, 11 pixels each, above the bottom one.
    QCOMPARE(stacked.first, single.first - 22);
}

void TestCStatusWidget::lineRisesAndFades()
{
    Overlay overlay;
    overlay.widget.addStatus(QStringLiteral("Document created"));
    const auto start = overlay.inkRows();
    const int solid = overlay.darkest();
    // A fresh line is drawn dark, below grey level 80, so the later fading shows as a higher
    // value.
    QVERIFY(solid < 80);
    overlay.tick(25); // 1000 ms: still where it was
    QCOMPARE(overlay.inkRows(), start);
    overlay.tick(5); // 1200 ms: 20 px up, paler
    QCOMPARE(overlay.inkRows().first, start.first - 20);
    QVERIFY(overlay.darkest() > solid);
    overlay.tick(6); // 1440 ms: invisible though still listed
    // At 1440 ms the line is still listed, because removal waits until the age passes 2000; only
    // its drawing is gone.
    QCOMPARE(overlay.widget.statusLines().size(), 1);
    QCOMPARE(overlay.inkRows().first, -1);
}

QTEST_MAIN(TestCStatusWidget)
#include "tst_cstatuswidget.moc"
