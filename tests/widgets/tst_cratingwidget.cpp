/*
 * Checks a star-rating widget through its hover-band function and through real shown widgets whose
 * pixels are grabbed and sampled. The helpers work together: starCentre gives a point inside star
 * i, pixel renders the widget and reads one colour, near compares colours loosely, and
 * hoverAndPress sends a move before the press and release so the click lands where the pointer
 * already is. The pixel checks depend on the cell layout given above starCentre, so a change to
 * cell size or margins breaks them before any rating logic does.
 */
#include "cratingwidget.h"
#include "testsupport.h"

#include <QImage>
#include <QtTest>

namespace {

const QColor kDefaultStar(144, 186, 36);
const QColor kDiamond(150, 50, 50);

// Centre of star i in a widget of the given height: the cells are s = h - 8
// pixels wide and start at (6, 4).
QPoint starCentre(int i, int height)
{
    // For height 30, s is 22, so star 0's centre is (17, 15) and star 2's is (61, 15).
    const int s = height - 8;
    return QPoint(6 + s * i + s / 2, 4 + s / 2);
}

QColor pixel(QWidget &widget, const QPoint &at)
{
    // grab renders the widget again on each call, so every sample shows the state after all events
    // sent so far.
    return widget.grab().toImage().pixelColor(at);
}

bool near(const QColor &a, const QColor &b)
{
    // Each channel may differ by up to 7, so small shading differences still count as the same
    // colour.
    return qAbs(a.red() - b.red()) < 8 && qAbs(a.green() - b.green()) < 8
        && qAbs(a.blue() - b.blue()) < 8;
}

// QTest::mouseMove sends nothing when the pointer is already at that screen
// position (each test row's widget lies where the previous one did).
void moveTo(QWidget &w, const QPoint &at)
{
    // The event goes straight to the widget with its local and global position, without moving the
    // real cursor.
    QMouseEvent move(QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
}

void hoverAndPress(CRatingWidget &w, int x, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // All three events use the vertical middle, 15 for height 30, so only x decides the star
    // count.
    moveTo(w, QPoint(x, w.height() / 2));
    QTest::mousePress(&w, Qt::LeftButton, mods, QPoint(x, w.height() / 2));
    QTest::mouseRelease(&w, Qt::LeftButton, mods, QPoint(x, w.height() / 2));
}

} // namespace

class TestCRatingWidget : public QObject
{
    Q_OBJECT

private slots:
    void hoverBands_data();
    void hoverBands();
    void clickSetsHoveredStars_data();
    void clickSetsHoveredStars();
    void hoverShowsDiamondsOnlyWhenEditable();
    void notEditableIgnoresClicks();
    void paintsFilledStarsInChosenColour();
    void massEditMarks_data();
    void massEditMarks();
    void styleSheetAppends();

private:
    TestSupport::KnHome m_home;
};

void TestCRatingWidget::hoverBands_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("stars");
    // Height 30: cells of 22 pixels, a quarter cell (5) before each counts.
    QTest::newRow("left edge") << 0 << 0;
    QTest::newRow("last pixel of none") << 16 << 0;
    // The count steps up at x = 17 + 22 * (n - 1), which are the star centres starCentre gives:
    // 17, 39, 61, 83 and 105.
    QTest::newRow("first pixel of one") << 17 << 1;
    QTest::newRow("last pixel of one") << 38 << 1;
    QTest::newRow("first pixel of two") << 39 << 2;
    QTest::newRow("last pixel of four") << 104 << 4;
    QTest::newRow("five") << 105 << 5;
    // Past the last threshold the count stays at five, however far right the pointer is.
    QTest::newRow("far right stays five") << 400 << 5;
}

void TestCRatingWidget::hoverBands()
{
    QFETCH(int, x);
    QFETCH(int, stars);
    QCOMPARE(CRatingWidget::hoverStarsAt(x, 30, 5), stars);
}

void TestCRatingWidget::clickSetsHoveredStars_data()
{
    hoverBands_data();
}

void TestCRatingWidget::clickSetsHoveredStars()
{
    QFETCH(int, x);
    QFETCH(int, stars);
    CRatingWidget w(nullptr, nullptr);
    // The widget is 420 pixels wide so that the shared row with x 400 still falls inside it.
    w.resize(420, 30);
    w.editable = true;
    w.show();
    hoverAndPress(w, x);
    QCOMPARE(w.rating, stars);
}

void TestCRatingWidget::hoverShowsDiamondsOnlyWhenEditable()
{
    CRatingWidget w(nullptr, nullptr);
    w.resize(200, 30);
    w.rating = 5;
    w.editable = true;
    w.show();
    // 50 lies between 39 and 61, so the first two stars show diamonds while the third, filled by
    // the rating of 5, keeps the default colour.
    moveTo(w, QPoint(50, 15)); // two stars
    QVERIFY(near(pixel(w, starCentre(0, 30)), kDiamond));
    QVERIFY(near(pixel(w, starCentre(1, 30)), kDiamond));
    QVERIFY(near(pixel(w, starCentre(2, 30)), kDefaultStar));

    // Leaving the widget takes the marks away.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&w, &leave);
    QVERIFY(near(pixel(w, starCentre(0, 30)), kDefaultStar));

    // With editable cleared, x 60 would still select two stars, yet star 0 keeps the default
    // colour.
    w.editable = false;
    moveTo(w, QPoint(60, 15));
    QVERIFY(near(pixel(w, starCentre(0, 30)), kDefaultStar));
}

void TestCRatingWidget::notEditableIgnoresClicks()
{
    CRatingWidget w(nullptr, nullptr);
    w.resize(200, 30);
    w.show();
    // A new widget starts with a rating of 3, so stars 0 to 2 are filled and star 3 is not.
    QCOMPARE(w.rating, 3);
    hoverAndPress(w, 0);
    QCOMPARE(w.rating, 3);
    // The stars still paint.
    QVERIFY(near(pixel(w, starCentre(2, 30)), kDefaultStar));
    QVERIFY(!near(pixel(w, starCentre(3, 30)), kDefaultStar));
}

void TestCRatingWidget::paintsFilledStarsInChosenColour()
{
    CRatingWidget w(nullptr, nullptr);
    w.resize(200, 40);
    w.rating = 2;
    // The custom colour is checked only with useDefaultColor cleared; at height 40 the cells are
    // 32 wide and star 1's centre is (54, 20).
    w.useDefaultColor = false;
    w.starColor = QColor(20, 40, 200);
    w.show();
    QVERIFY(near(pixel(w, starCentre(1, 40)), w.starColor));
    QVERIFY(!near(pixel(w, starCentre(2, 40)), w.starColor));
}

void TestCRatingWidget::massEditMarks_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("control");
    QTest::addColumn<QString>("after");
    QTest::newRow("plain click edits") << "true" << false << "true|edited";
    QTest::newRow("control click takes back") << "true|edited" << true << "true";
    QTest::newRow("edited stays edited") << "true|edited" << false << "true|edited";
    QTest::newRow("outside mass edit") << "false" << false << "false";
}

void TestCRatingWidget::massEditMarks()
{
    QFETCH(QString, before);
    QFETCH(bool, control);
    QFETCH(QString, after);
    // The control state reaches the widget through this pointer, not through key modifiers, which
    // hoverAndPress leaves empty here.
    bool controlHeld = control;
    CRatingWidget w(&controlHeld, nullptr);
    w.resize(200, 30);
    w.editable = true;
    // The property holds text: a plain click adds "|edited", a control click strips it, and
    // "false" is left unchanged.
    w.setProperty("isMassEdit", before);
    w.show();
    hoverAndPress(w, 50);
    QCOMPARE(w.property("isMassEdit").toString(), after);
    // x 50 gives two stars in every row, whatever happens to the property.
    QCOMPARE(w.rating, 2);
}

void TestCRatingWidget::styleSheetAppends()
{
    CRatingWidget w(nullptr, nullptr);
    QVERIFY(w.styleSheet().isEmpty());
    QVERIFY(w.getDefaultStyle().startsWith(QLatin1String("CRatingWidget[CRatingWidget_=true]")));
    QVERIFY(w.getDefaultStyle().endsWith(QLatin1Char(' ')));
    // Each setStyleSheet call adds to the existing sheet instead of replacing it, and the trailing
    // space keeps the two copies apart.
    w.setStyleSheet(w.getDefaultStyle());
    w.setStyleSheet(w.getDefaultStyle());
    QCOMPARE(w.styleSheet(), w.getDefaultStyle() + w.getDefaultStyle());
    // The widget sets the CRatingWidget_ property that the default style's selector matches on.
    QCOMPARE(w.property("CRatingWidget_").toBool(), true);
}

QTEST_MAIN(TestCRatingWidget)
#include "tst_cratingwidget.moc"
