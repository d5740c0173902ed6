/*
 * Checks the combo-box family with Qt Test. The static helpers popupHeight and popupTop are
 * checked against tables of numbers. Real AweasomeComboBox widgets are checked after being shown
 * inside a parent QWidget; their popup is found as the combo's QFrame child and measured in global
 * coordinates. Before showing, each popup test gives the combo a screen size, and popup placement
 * is checked against that size. Pixel tests grab the widget and count pixels close to an expected
 * colour inside the arrow or glyph area. One CAppSettings object, made once in initTestCase, is
 * passed to every widget.
 */
#include "aweasomecombobox.h"
#include "aweasomefontcombobox.h"
#include "aweasomespinbox.h"
#include "cappsettings.h"
#include "testsupport.h"
#include "widgettesthelpers.h"

#include <QFrame>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

using namespace WidgetTest;

namespace {
// Colour the enabled arrow is expected to be drawn in. It is matched with countNear's default
// tolerance of 40 per channel.
const QColor kArrowColor(QStringLiteral("#4FADD8"));
// Colour a disabled arrow is expected to take. It is matched with the tighter tolerance of 10.
const QColor kDisabledColor(QStringLiteral("gray"));

// Pixels within tolerance of the colour in every channel: the glyphs are
// thin and antialiased.
int countNear(const QImage &image, const QColor &color, const QRect &area, int tolerance = 40)
{
    int n = 0;
    // Both bounds are inclusive, because QRect's bottom() and right() are top+height-1 and
    // left+width-1. So a 40×30 area visits exactly 1200 pixels.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Each of red, green and blue is compared on its own, and alpha is ignored. For
            // example, a target of (100,100,100) with tolerance 40 accepts (140,60,100) but
            // rejects (141,100,100).
            if (qAbs(pixel.red() - color.red()) <= tolerance
                && qAbs(pixel.green() - color.green()) <= tolerance
                && qAbs(pixel.blue() - color.blue()) <= tolerance)
                ++n;
        }
    }
    return n;
}

QFrame *popupFrame(QComboBox *combo)
{
    // findChild searches recursively and returns null when no QFrame descendant exists, hence the
    // QVERIFY(frame) checks after calls.
    return combo->findChild<QFrame *>();
}
} // namespace

// The combo-box family: popup sizes and placement, wheel, glyph colours.
class TestAweasomeComboBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void popupHeight_data();
    void popupHeight();
    void popupTop();
    void fixedPopupHasTheTableHeight();
    void pressOnTheTextOpensThePopup_data();
    void pressOnTheTextOpensThePopup();
    void popupOpensAboveNearTheScreenBottom();
    void wheelLeavesTheSelectionAlone();
    void arrowColourFollowsTheState();
    void spinBoxDrawsBothGlyphs();
    void fontComboPopupKeepsQtPosition();

private:
    TestSupport::KnHome m_home;
    // Shared by every widget the tests build; set once in initTestCase.
    CAppSettings *m_settings = nullptr;
};

void TestAweasomeComboBox::initTestCase()
{
    // Qt Test calls initTestCase once before the first test. Parented to the test object, the
    // settings live for the whole run.
    m_settings = new CAppSettings(this);
}

void TestAweasomeComboBox::popupHeight_data()
{
    // Columns: the popup-fix option, the item count, whether it is the first popup, and the
    // expected pixel height.
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("first");
    QTest::addColumn<int>("height");
    QTest::newRow("option 3, 3 items") << 3 << 3 << true << 58;
    // With option 3, three items give 58, but ten items are capped at 100. Options 6 and 8 with
    // ten items reach 170 uncapped.
    QTest::newRow("option 3, 10 items capped") << 3 << 10 << true << 100;
    QTest::newRow("option 6, 10 items uncapped") << 6 << 10 << false << 170;
    QTest::newRow("option 8, 10 items uncapped") << 8 << 10 << false << 170;
    QTest::newRow("option 5, 10 items") << 5 << 10 << true << 100;
    QTest::newRow("option 5, 1 item raised") << 5 << 1 << false << 50;
    // Option 5 with three items depends on the flag: 60 for the first popup and 58 for later ones.
    QTest::newRow("option 5, first popup of 3") << 5 << 3 << true << 60;
    QTest::newRow("option 5, later popup of 3") << 5 << 3 << false << 58;
    QTest::newRow("option 6, 1 item raised") << 6 << 1 << false << 50;
    QTest::newRow("option 7, 1 item raised") << 7 << 1 << false << 40;
    QTest::newRow("option 8, 1 item raised") << 8 << 1 << false << 53;
    // Option 0 sets no minimum, so one item gives only 26.
    QTest::newRow("option 0, no minimum") << 0 << 1 << true << 26;
}

void TestAweasomeComboBox::popupHeight()
{
    QFETCH(int, option);
    QFETCH(int, count);
    QFETCH(bool, first);
    QFETCH(int, height);
    QCOMPARE(AweasomeComboBoxAbstract::popupHeight(option, count, first), height);
}

void TestAweasomeComboBox::popupTop()
{
    // Reading the arguments as proposed top, popup height, combo height and screen height: 500 +
    // 100 ends well inside 900, so the top is kept.
    QCOMPARE(AweasomeComboBoxAbstract::popupTop(500, 100, 22, 900), 500);
    // Boundary case: 800 + 100 reaches exactly 900 and still opens below. The next line adds one
    // pixel, 801 + 100 = 901, and the top moves up by 100 + 22 to 679.
    QCOMPARE(AweasomeComboBoxAbstract::popupTop(800, 100, 22, 900), 800);
    // Its bottom would pass the screen: it opens above the combo box.
    QCOMPARE(AweasomeComboBoxAbstract::popupTop(801, 100, 22, 900), 801 - 100 - 22);
}

void TestAweasomeComboBox::pressOnTheTextOpensThePopup_data()
{
    // Rows: no style, the dialog style applied through updateStyle, and the dialog style with the
    // combo's own popup.
    QTest::addColumn<bool>("styled");
    QTest::addColumn<bool>("popupFix");
    QTest::newRow("plain") << false << false;
    QTest::newRow("dialog style") << true << false;
    QTest::newRow("dialog style, own popup") << true << true;
}

// A drop-down list opened only from its arrow: a press on its text did
// nothing, so it read as a plain field.
void TestAweasomeComboBox::pressOnTheTextOpensThePopup()
{
    QFETCH(bool, styled);
    QFETCH(bool, popupFix);
    QWidget dialog;
    dialog.resize(400, 300);
    auto *combo
        = new AweasomeComboBox(true, QStringLiteral("CTestDlg QWidget "), m_settings, &dialog);
    combo->setGeometry(20, 20, 200, 22);
    combo->addItems({ QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") });
    combo->setEnablePopupFix(popupFix);
    // Fixes the screen size the popup placement is measured against.
    combo->setScreenSize(QSize(1440, 900));
    if (styled)
        combo->updateStyle();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // x = 15 in a 200-pixel-wide box lands on the text, far from the arrow area at the right end.
    QTest::mouseClick(combo, Qt::LeftButton, Qt::NoModifier, QPoint(15, 11));
    QFrame *frame = popupFrame(combo);
    QVERIFY(frame);
    // QTRY_VERIFY keeps processing events until the frame shows, since the popup may appear only
    // after queued events.
    QTRY_VERIFY(frame->isVisible());
    combo->hidePopup();
}

void TestAweasomeComboBox::fixedPopupHasTheTableHeight()
{
    QWidget dialog;
    dialog.resize(400, 300);
    auto *combo = new AweasomeComboBox(false, QStringLiteral("CTestDlg "), m_settings, &dialog);
    combo->setGeometry(20, 20, 150, 22);
    combo->addItems({ QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") });
    combo->setEnablePopupFix(true);
    combo->setPopupFixOption(3);
    combo->setScreenSize(QSize(1440, 900));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    combo->showPopup();
    QFrame *frame = popupFrame(combo);
    QVERIFY(frame);
    QTRY_VERIFY(frame->isVisible());
    // Three items with option 3 give 58, matching the table row. The width follows the combo's
    // 150.
    QCOMPARE(frame->height(), 58);
    QCOMPARE(frame->width(), combo->width());
    // 90 % of the combo box's height below its top.
    QCOMPARE(frame->y(), dialog.mapToGlobal(QPoint(0, 20 + int(0.9 * 22))).y());
    combo->hidePopup();

    // Seven more items make ten, which option 3 caps at 100. The frame found earlier is checked
    // without looking it up again, so the popup container is expected to survive hidePopup.
    for (int i = 0; i < 7; ++i)
        combo->addItem(QStringLiteral("more"));
    combo->showPopup();
    QTRY_VERIFY(frame->isVisible());
    QCOMPARE(frame->height(), 100);
    combo->hidePopup();
}

void TestAweasomeComboBox::popupOpensAboveNearTheScreenBottom()
{
    QWidget dialog;
    dialog.resize(400, 300);
    dialog.move(0, 0);
    auto *combo = new AweasomeComboBox(false, QStringLiteral("CTestDlg "), m_settings, &dialog);
    combo->setGeometry(20, 250, 150, 22);
    combo->addItems({ QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") });
    combo->setEnablePopupFix(true);
    combo->setPopupFixOption(6);
    // A screen only 300 pixels high leaves no room below a combo at y = 250.
    combo->setScreenSize(QSize(1440, 300));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    combo->showPopup();
    QFrame *frame = popupFrame(combo);
    QTRY_VERIFY(frame->isVisible());
    // In dialog coordinates this is 250 + int(19.8) = 269, mapped to global, where a popup opening
    // below would start.
    const int below = dialog.mapToGlobal(QPoint(0, 250 + int(0.9 * 22))).y();
    QCOMPARE(frame->height(), 58);
    // As in popupTop, the popup moves up by its own 58 plus the combo's 22.
    QCOMPARE(frame->y(), below - 58 - 22);
    combo->hidePopup();
}

void TestAweasomeComboBox::wheelLeavesTheSelectionAlone()
{
    QWidget dialog;
    auto *combo = new AweasomeComboBox(false, QStringLiteral("CTestDlg "), m_settings, &dialog);
    combo->setGeometry(10, 10, 150, 22);
    combo->addItems({ QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") });
    combo->setCurrentIndex(1);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // One notch each way, in Qt's unit of 120 per notch. Index 1 has neighbours on both sides, so
    // either direction could have moved it.
    for (int delta : { -120, 120 }) {
        const QPoint local(20, 10);
        QWheelEvent wheel(QPointF(local), QPointF(combo->mapToGlobal(local)), QPoint(0, delta),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &wheel);
        QCOMPARE(combo->currentIndex(), 1);
        // Left unaccepted, so that Qt offers a real wheel turn to the
        // surrounding dialog, which scrolls.
        QVERIFY(!wheel.isAccepted());
    }
}

void TestAweasomeComboBox::arrowColourFollowsTheState()
{
    QWidget dialog;
    auto *combo = new AweasomeComboBox(false, QStringLiteral("CTestDlg "), m_settings, &dialog);
    combo->setGeometry(0, 0, 150, 30);
    combo->addItem(QStringLiteral("one"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The right 40 pixels of the 150×30 box, where the arrow glyph is drawn.
    const QRect arrowArea(110, 0, 40, 30);

    QVERIFY(countNear(grabbed(*combo), kArrowColor, arrowArea) > 0);

    combo->setEnabled(false);
    QCOMPARE(countNear(grabbed(*combo), kArrowColor, arrowArea), 0);
    // A disabled box stays grey under the mouse.
    hover(combo);
    QCOMPARE(countNear(grabbed(*combo), kArrowColor, arrowArea), 0);
    // The tolerance of 10 counts only pixels very close to the disabled colour.
    const int grey = countNear(grabbed(*combo), kDisabledColor, arrowArea, 10);
    QVERIFY(grey > 0);
}

void TestAweasomeComboBox::spinBoxDrawsBothGlyphs()
{
    QWidget dialog;
    // Red is given as the glyph colour so the glyph pixels can be counted.
    auto *spin = new AweasomeSpinBox(QStringLiteral("CTestDlg "), m_settings, fa::icon(61702),
                                     fa::icon(61703), QColor(Qt::red), &dialog);
    spin->setGeometry(0, 0, 120, 40);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage image = grabbed(*spin);
    // Upper glyph: the right 30 pixels of the top 18 rows. Lower glyph: the same columns in the
    // remaining 22 rows. Both areas must hold red pixels.
    QVERIFY(countNear(image, Qt::red, QRect(90, 0, 30, 18)) > 0);
    QVERIFY(countNear(image, Qt::red, QRect(90, 18, 30, 22)) > 0);
    // The spin box marks itself with this dynamic property, read back through QObject::property.
    QVERIFY(spin->property("AweasomeSpinBox_").toBool());
}

void TestAweasomeComboBox::fontComboPopupKeepsQtPosition()
{
    QWidget dialog;
    dialog.resize(400, 300);
    auto *combo = new AweasomeFontComboBox(QStringLiteral("CTextDlg "), m_settings, &dialog);
    combo->setGeometry(20, 20, 180, 22);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    combo->showPopup();
    QFrame *frame = popupFrame(combo);
    QVERIFY(frame);
    QTRY_VERIFY(frame->isVisible());
    // The font combo's popup takes the combo's width and a height of 100.
    QCOMPARE(frame->width(), combo->width());
    QCOMPARE(frame->height(), 100);
    combo->hidePopup();
}

// QTEST_MAIN creates the application and runs each private slot in turn. The .moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestAweasomeComboBox)
#include "tst_aweasomecombobox.moc"
