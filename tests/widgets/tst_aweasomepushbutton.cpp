/*
 * Qt Test cases for AweasomePushButton: the glyph colour for each state (normal, hover, checked,
 * disabled), checked and hover backgrounds, icon size derived from height, the pressed colour
 * derived from the hover colour, stylesheet growth, text width, signal order, copying a template
 * button, glyph position and size, and theme backgrounds, plus the free helpers colorRgbStr and
 * scaleFontPixelSizeToMaxTextWidth. Most checks grab the button and count exact pixels of each
 * state colour, so every colour constant is distinct and a nonzero count shows which state was
 * drawn. circleButton builds the usual test button, and the m_home member lives for the whole
 * suite.
 */
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "iconengine.h"
#include "testsupport.h"
#include "widgettesthelpers.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

using namespace WidgetTest;

namespace {

// These colours are all distinct, and none is white, so a pixel count of one colour shows which
// state painted the glyph or background.
const QColor kIcon(200, 0, 0);
const QColor kIconActive(0, 160, 0);
const QColor kChecked(0, 0, 210);
const QColor kDisabled(120, 0, 120);
const QColor kBackground(250, 250, 250);

// A 40 × 40 button with the filled circle glyph, large enough that the
// glyph has solid pixels of its colour.
AweasomePushButton *circleButton(QWidget *parent)
{
    // The button is 40 × 40 with icon scale 0.8, which gives more than 20 glyph pixels in every
    // state colour.
    auto *button = new AweasomePushButton(parent, fa::circle, kIcon, kBackground, 0.8);
    button->resize(40, 40);
    // As the program's own sheets do: without a border rule the native style
    // shades the background.
    button->addStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    // The active glyph colour is kIconActive, the checked background is grey 230 and the checked
    // glyph is kChecked.
    button->setIconColor(kIcon, kIconActive);
    button->setCheckedColor(QColor(230, 230, 230), kChecked, Qt::black);
    return button;
}

} // namespace

class TestAweasomePushButton : public QObject
{
    Q_OBJECT

private slots:
    void newButtonHasWhiteBackgroundAndMatchingCheckedLook();
    void glyphColourPerState_data();
    void glyphColourPerState();
    void sameGlyphColoursAgainKeepTheIcon();
    void sameTextColourAgainFollowsTheEnabledState();
    void checkedBackgroundWinsOverHoverUnlessHoverIsImportant_data();
    void checkedBackgroundWinsOverHoverUnlessHoverIsImportant();
    void iconSizeFollowsHeight_data();
    void iconSizeFollowsHeight();
    void pressedColourIsDerivedFromHoverBackground_data();
    void pressedColourIsDerivedFromHoverBackground();
    void twoColourBackgroundOnCheckedButtonWritesNoRule();
    void thousandHoversKeepTheStyleSheetSize();
    void disabledButtonGetsNoHoverRule();
    void textWidensButNeverNarrows();
    void pressWithClickSignalEmitsInOrder();
    void templateCopyTakesTheLook();
    void setCheckedEmitsAndRestores();
    void glyphAtTheRightEdge();
    void iconCirclePaintsBehindTheGlyph();
    void glyphSizeFollowsIconScale_data();
    void glyphSizeFollowsIconScale();
    void themeBackgroundsFromTheStyle();
    void colorRgbStr();
    void scaleFontToWidth_data();
    void scaleFontToWidth();

private:
    TestSupport::KnHome m_home;
};

// Without a background argument, both the normal and the checked background are white and the
// checked glyph keeps the normal glyph colour; the sheet also carries a tooltip rule.
void TestAweasomePushButton::newButtonHasWhiteBackgroundAndMatchingCheckedLook()
{
    QWidget parent;
    AweasomePushButton button(&parent, fa::circle, kIcon, 0.8);
    button.resize(40, 40);
    button.addStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    QCOMPARE(button.getBackgroundColor(), QColor(Qt::white));
    QCOMPARE(button.getCheckedBackgroundColor(), QColor(Qt::white));
    QCOMPARE(button.getCheckedIconColor(), kIcon);
    QCOMPARE(button.property("AweasomePushButton_22").toBool(), true);
    QVERIFY(button.styleSheet().contains(QStringLiteral("QToolTip { color: #000;")));
    const QImage image = grabbed(button);
    QCOMPARE(QColor(image.pixel(1, 1)), QColor(Qt::white));
    QVERIFY(countColor(image, kIcon) > 20);
}

// Checked beats hover for the glyph even when hover is marked important, since that flag only
// affects the background (see the background test below). A disabled button without its own colour
// keeps kIcon, and with one it shows kDisabled even while hovered.
void TestAweasomePushButton::glyphColourPerState_data()
{
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<bool>("disabledColour");
    QTest::addColumn<bool>("hoverImportant");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("normal") << false << false << false << false << false << kIcon;
    QTest::newRow("hover") << true << false << false << false << false << kIconActive;
    QTest::newRow("checked") << false << true << false << false << false << kChecked;
    QTest::newRow("checked wins over hover") << true << true << false << false << false << kChecked;
    QTest::newRow("checked glyph even with hover important")
        << true << true << false << false << true << kChecked;
    QTest::newRow("disabled without own colour")
        << false << false << true << false << false << kIcon;
    QTest::newRow("disabled with own colour")
        << false << false << true << true << false << kDisabled;
    QTest::newRow("disabled wins over hover")
        << true << false << true << true << false << kDisabled;
}

void TestAweasomePushButton::glyphColourPerState()
{
    QFETCH(bool, hovered);
    QFETCH(bool, checked);
    QFETCH(bool, disabled);
    QFETCH(bool, disabledColour);
    QFETCH(bool, hoverImportant);
    QFETCH(QColor, expected);

    QWidget parent;
    AweasomePushButton *button = circleButton(&parent);
    button->setHoverColorImportantThanChecked(hoverImportant);
    if (disabledColour)
        button->setDisabledIconColor(kDisabled);
    if (checked) {
        button->setCheckable(true);
        button->setChecked(true);
    }
    if (disabled)
        button->setEnabled(false);
    if (hovered)
        hover(button);

    // The expected colour must cover more than 20 pixels and every other state colour none, and
    // getCurrentIconColor must agree with what was painted.
    const QImage image = grabbed(*button);
    QVERIFY2(countColor(image, expected) > 20, qPrintable(expected.name()));
    for (const QColor &other : { kIcon, kIconActive, kChecked, kDisabled }) {
        if (other != expected)
            QCOMPARE(countColor(image, other), 0);
    }
    QCOMPARE(button->getCurrentIconColor(), expected);
}

// A theme applied again gives every ribbon button the colours it has: its
// icon stays as it is; other colours, or the same after a checked state,
// still show.
void TestAweasomePushButton::sameGlyphColoursAgainKeepTheIcon()
{
    QWidget parent;
    AweasomePushButton *button = circleButton(&parent);
    // The icon's cache key changes when the icon is replaced, so an equal key after repeating the
    // same colours shows the icon was kept.
    const qint64 icon = button->icon().cacheKey();
    const QImage before = grabbed(*button);
    QVERIFY(countColor(before, kIcon) > 20);

    button->setIconColor(kIcon, kIconActive);
    QCOMPARE(button->icon().cacheKey(), icon);
    QCOMPARE(grabbed(*button), before);

    button->setIconColor(kChecked, kIconActive);
    QVERIFY(countColor(grabbed(*button), kChecked) > 20);
    QCOMPARE(countColor(grabbed(*button), kIcon), 0);
    button->setIconColor(kIcon, kIconActive);
    QCOMPARE(grabbed(*button), before);

    // A colour for the disabled state still reaches the icon.
    button->setDisabledIconColor(kDisabled);
    button->setEnabled(false);
    QVERIFY(countColor(grabbed(*button), kDisabled) > 20);
    button->setEnabled(true);
    QCOMPARE(grabbed(*button), before);

    // Checked and unchecked: the normal glyph is shown again.
    button->setCheckable(true);
    button->setChecked(true);
    QVERIFY(countColor(grabbed(*button), kChecked) > 20);
    button->setChecked(false);
    button->setIconColor(kIcon, kIconActive);
    QCOMPARE(grabbed(*button), before);
}

// The text colour a button shows given again restyles nothing; a button
// enabled or disabled since its last restyle (its sheet's rule for the
// disabled state matches only when restyled) is restyled to show it.
void TestAweasomePushButton::sameTextColourAgainFollowsTheEnabledState()
{
    // The greyed colour is distinct from the text colour, so the two counts show which rule is in
    // effect.
    const QColor text(10, 10, 10);
    const QColor greyed(200, 0, 200);
    QWidget parent;
    auto *button = new AweasomePushButton(&parent, fa::none, kIcon, kBackground, 0.8);
    button->resize(160, 40);
    button->setText(QStringLiteral("WWWWWWWW"));
    // Large bold text gives enough text pixels for the counts.
    button->setFont(QFont(QStringLiteral("DejaVu Sans"), 16, QFont::Bold));
    button->addStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    button->setTextColorDisabled(greyed);
    button->setTextColor(text);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QVERIFY(countColor(grabbed(*button), text) > 20);

    StyleChangeCounter restyles(button);
    button->setTextColor(text);
    QCOMPARE(restyles.count, 0);

    // Disabled as any widget is, without the button's own restyle.
    static_cast<QWidget *>(button)->setEnabled(false);
    button->setTextColor(text);
    QVERIFY(restyles.count > 0);
    QVERIFY(countColor(grabbed(*button), greyed) > 20);
    QCOMPARE(countColor(grabbed(*button), text), 0);

    static_cast<QWidget *>(button)->setEnabled(true);
    button->setTextColor(text);
    QVERIFY(countColor(grabbed(*button), text) > 20);
    QCOMPARE(countColor(grabbed(*button), greyed), 0);

    // A rule for a property the button was given since shows too.
    button->addStyleSheet(QStringLiteral("QToolButton[marked=\"true\"] { color: ")
                          + AweasomePushButton::colorRgbStr(kChecked) + QStringLiteral("; }"));
    button->setTextColor(text);
    QCOMPARE(countColor(grabbed(*button), kChecked), 0);
    button->setProperty("marked", true);
    button->setTextColor(text);
    QVERIFY(countColor(grabbed(*button), kChecked) > 20);
}

void TestAweasomePushButton::checkedBackgroundWinsOverHoverUnlessHoverIsImportant_data()
{
    QTest::addColumn<bool>("hoverImportant");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("checked look stays") << false << QColor(230, 230, 230);
    QTest::newRow("hover look shows") << true << QColor(10, 120, 200);
}

void TestAweasomePushButton::checkedBackgroundWinsOverHoverUnlessHoverIsImportant()
{
    QFETCH(bool, hoverImportant);
    QFETCH(QColor, expected);
    QWidget parent;
    AweasomePushButton *button = circleButton(&parent);
    button->setActiveColors(kIconActive, Qt::white, QColor(10, 120, 200));
    button->setHoverColorImportantThanChecked(hoverImportant);
    button->setCheckable(true);
    button->setChecked(true);
    hover(button);
    QVERIFY(button->getMouseEntered());
    // Pixel (2, 37) is the bottom-left corner of the 40 × 40 button, outside the glyph, so it
    // shows the background.
    QCOMPARE(QColor(grabbed(*button).pixel(2, 37)), expected);
    unhover(button);
    QCOMPARE(QColor(grabbed(*button).pixel(2, 37)), QColor(230, 230, 230));
}

// In each row the width is the side plus 4 unless the correction is 0: 30 × 0.5 = 15 gives (19,
// 15), and 25 × 0.5 = 12.5 rounds to 13, giving (17, 13). setIconSize keeps only the given height
// (24 gives 28 × 24), a maximum of 20 clamps 40, and a minimum of 12 overrides both a maximum of
// 10 and 30 × 0.2 = 6. A value of -1 means the setter is not called.
void TestAweasomePushButton::iconSizeFollowsHeight_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("minWidth");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<int>("correction");
    QTest::addColumn<QSize>("setIconSize");
    QTest::addColumn<QSize>("expected");

    const QSize none;
    QTest::newRow("height 30 scale 0.5") << 30 << 0.5 << -1 << -1 << -1 << none << QSize(19, 15);
    QTest::newRow("rounded side") << 25 << 0.5 << -1 << -1 << -1 << none << QSize(17, 13);
    QTest::newRow("setIconSize uses the height")
        << 30 << 0.5 << -1 << -1 << -1 << QSize(40, 24) << QSize(28, 24);
    QTest::newRow("max icon width clamps") << 40 << 1.0 << -1 << 20 << -1 << none << QSize(24, 20);
    QTest::newRow("min wins over max") << 30 << 0.5 << 12 << 10 << -1 << none << QSize(16, 12);
    QTest::newRow("min icon width") << 30 << 0.2 << 12 << -1 << -1 << none << QSize(16, 12);
    QTest::newRow("no correction") << 30 << 0.5 << -1 << -1 << 0 << none << QSize(15, 15);
}

void TestAweasomePushButton::iconSizeFollowsHeight()
{
    QFETCH(int, height);
    QFETCH(double, scale);
    QFETCH(int, minWidth);
    QFETCH(int, maxWidth);
    QFETCH(int, correction);
    QFETCH(QSize, setIconSize);
    QFETCH(QSize, expected);

    QWidget parent;
    AweasomePushButton button(&parent, fa::plus, kIcon, scale);
    if (correction >= 0)
        button.setIconWidthCorrection(correction);
    if (maxWidth >= 0)
        button.setMaxIconWidth(maxWidth);
    if (minWidth >= 0)
        button.setMinIconWidth(minWidth);
    button.resize(60, height);
    if (setIconSize.isValid())
        button.setIconSize(setIconSize);
    QCOMPARE(button.iconSize(), expected);
    if (setIconSize.isValid()) {
        // The two-int overload must give the same result as the QSize one.
        button.setIconSize(setIconSize.width(), setIconSize.height());
        QCOMPARE(button.iconSize(), expected);
    }
}

// The pressed colour keeps the hover colour's hue with saturation 20 and value equal to the light
// value: red gives HSV (0, 20, 200), and white, which has no hue, gives plain grey at the light
// value.
void TestAweasomePushButton::pressedColourIsDerivedFromHoverBackground_data()
{
    QTest::addColumn<QColor>("hoverBackground");
    QTest::addColumn<int>("light");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("white gives grey 200") << QColor(Qt::white) << 200 << QColor(200, 200, 200);
    QTest::newRow("red keeps its hue") << QColor(Qt::red) << 200 << QColor::fromHsv(0, 20, 200);
    QTest::newRow("light value changed") << QColor(Qt::white) << 150 << QColor(150, 150, 150);
}

void TestAweasomePushButton::pressedColourIsDerivedFromHoverBackground()
{
    QFETCH(QColor, hoverBackground);
    QFETCH(int, light);
    QFETCH(QColor, expected);
    QWidget parent;
    AweasomePushButton button(&parent, fa::plus, kIcon, 0.5);
    button.setBackgroundColorActive(hoverBackground);
    button.setBackgroundColorLightKoeficient(light);
    // The colours are compared through rgb() so that a different colour spec cannot cause a
    // mismatch.
    QCOMPARE(button.getBackgroundColorPressed().rgb(), expected.rgb());
    QVERIFY(button.styleSheet().contains(QStringLiteral("QToolButton:pressed { background-color: ")
                                         + AweasomePushButton::colorRgbStr(expected)));
}

// On a checked button the two-colour call adds no normal-background rule. The pressed colour
// equals the red row of the table above, so it is derived from the second colour.
void TestAweasomePushButton::twoColourBackgroundOnCheckedButtonWritesNoRule()
{
    QWidget parent;
    AweasomePushButton button(&parent, fa::plus, kIcon, 0.5);
    button.setCheckable(true);
    button.setChecked(true);
    button.setBackgroundColor(QColor(1, 2, 3), QColor(255, 0, 0));
    QVERIFY(!button.styleSheet().contains(QStringLiteral("rgb(1, 2, 3)")));
    QCOMPARE(button.getBackgroundColorPressed().rgb(), QColor::fromHsv(0, 20, 200).rgb());
}

// Each hover and unhover must replace the previous rule rather than append one, so the sheet
// length after one cycle equals the length after 1001.
void TestAweasomePushButton::thousandHoversKeepTheStyleSheetSize()
{
    QWidget parent;
    AweasomePushButton *button = circleButton(&parent);
    button->setActiveColors(kIconActive, Qt::white, QColor(10, 120, 200));
    hover(button);
    unhover(button);
    const int size = button->styleSheet().size();
    for (int i = 0; i < 1000; ++i) {
        hover(button);
        unhover(button);
    }
    QCOMPARE(button->styleSheet().size(), size);
    // The look is still right after all that.
    hover(button);
    QCOMPARE(QColor(grabbed(*button).pixel(2, 37)), QColor(10, 120, 200));
}

// A disabled button still records the mouse entering but gets no hover background rule, so its
// corner keeps kBackground.
void TestAweasomePushButton::disabledButtonGetsNoHoverRule()
{
    QWidget parent;
    AweasomePushButton *button = circleButton(&parent);
    button->setActiveColors(kIconActive, Qt::white, QColor(10, 120, 200));
    button->setEnabled(false);
    hover(button);
    QVERIFY(button->getMouseEntered());
    QVERIFY(!button->styleSheet().contains(QStringLiteral("rgb(10, 120, 200) }")));
    QCOMPARE(QColor(grabbed(*button).pixel(2, 37)), kBackground);
}

// The width becomes the text advance plus 15 and also caps the maximum width. A shorter text does
// not shrink the button, and setText with false does not widen it.
void TestAweasomePushButton::textWidensButNeverNarrows()
{
    QWidget parent;
    AweasomePushButton button(&parent, fa::plus, kIcon, 0.5);
    button.resize(30, 24);
    const QString text = QStringLiteral("A rather long caption");
    button.setText(text);
    const int expected = QFontMetrics(button.font()).horizontalAdvance(text) + 15;
    QCOMPARE(button.width(), expected);
    QCOMPARE(button.maximumWidth(), expected);
    button.setText(QStringLiteral("x"));
    QCOMPARE(button.width(), expected);
    button.setText(text + text, false);
    QCOMPARE(button.width(), expected);
}

// A press emits the button's own press signal, then QAbstractButton::pressed, then clickSignal
// carrying the button itself; clicked only follows on release.
void TestAweasomePushButton::pressWithClickSignalEmitsInOrder()
{
    QWidget parent;
    AweasomePushButton *button = circleButton(&parent);
    button->setMustEmitClickSignal(true);
    QStringList order;
    connect(button, &AweasomePushButton::mousePressEventSignal, [&] { order << "press"; });
    connect(button, &QAbstractButton::pressed, [&] { order << "pressed"; });
    connect(button, &AweasomePushButton::clickSignal,
            [&](AweasomePushButton *b) { order << (b == button ? "click" : "wrong button"); });
    connect(button, &QAbstractButton::clicked, [&] { order << "clicked"; });
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(order, QStringList({ "press", "pressed", "click" }));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(order.last(), QStringLiteral("clicked"));
}

// The copy takes the size, text style, glyph, scale, colours and icon size from the template,
// while the text comes from the constructor.
void TestAweasomePushButton::templateCopyTakesTheLook()
{
    QWidget parent;
    AweasomePushButton templ(&parent, fa::circle, kIcon, kBackground, 0.8);
    templ.resize(44, 40);
    templ.setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    templ.setIconColor(kIcon, kIconActive);
    templ.setTextColor(Qt::black, Qt::white);
    templ.setBackgroundColor(QColor(240, 240, 240), QColor(10, 120, 200));
    templ.setDisabledIconColor(kDisabled);
    templ.setMinIconWidth(30);

    AweasomePushButton copy(&templ, QStringLiteral("Go"), &parent);
    QCOMPARE(copy.size(), templ.size());
    QCOMPARE(copy.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QCOMPARE(copy.getFaIcon(), fa::circle);
    QCOMPARE(copy.getIconScale(), 0.8);
    QCOMPARE(copy.getIconColorActive(), kIconActive);
    QCOMPARE(copy.getTextColorActive(), QColor(Qt::white));
    QCOMPARE(copy.getBackgroundColor(), QColor(240, 240, 240));
    QCOMPARE(copy.getBackgroundColorActive(), QColor(10, 120, 200));
    QCOMPARE(copy.getDisabledIconColor(), kDisabled);
    QCOMPARE(copy.iconSize(), templ.iconSize());
    QCOMPARE(copy.text(), QStringLiteral("Go"));
    // Checked colours come from the template's glyph colour, not its checked look.
    QCOMPARE(copy.getCheckedIconColor(), kIcon);

    AweasomePushButton other(&templ, QStringLiteral("Add"), fa::plus, &parent);
    QCOMPARE(other.getFaIcon(), fa::plus);
    QCOMPARE(other.getIconColorActive(), kIconActive);

    // A missing template gives a plain button instead of a crash.
    AweasomePushButton orphan(nullptr, QStringLiteral("x"), &parent);
    QCOMPARE(orphan.getFaIcon(), fa::none);
}

// setChecked works on a button that was never made checkable and emits checkedChangedSignal on
// each change; after unchecking, the normal glyph and background return.
void TestAweasomePushButton::setCheckedEmitsAndRestores()
{
    QWidget parent;
    AweasomePushButton *button = circleButton(&parent);
    QSignalSpy spy(button, &AweasomePushButton::checkedChangedSignal);
    button->setChecked(true);
    QVERIFY(button->getChecked());
    QCOMPARE(countColor(grabbed(*button), kChecked) > 20, true);
    button->setChecked(false);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
    QVERIFY(countColor(grabbed(*button), kIcon) > 20);
    QCOMPARE(QColor(grabbed(*button).pixel(2, 37)), kBackground);
}

// With the glyph on the right, its rightmost pixel column in the 80-pixel button is at least 72.
void TestAweasomePushButton::glyphAtTheRightEdge()
{
    QWidget parent;
    AweasomePushButton button(&parent, fa::circle, kIcon, kBackground, 0.5);
    button.resize(80, 30);
    button.setIconPos(AweasomePushButton::IconRight);
    const QImage image = grabbed(button);
    const int right = rightmostColumn(image, kIcon);
    QVERIFY2(right >= 72, qPrintable(QString::number(right)));
    // Padding on the right widens the glyph's rectangle past the button, so
    // part of the glyph falls outside.
    button.setPaddingIconRight(10);
    QVERIFY(countColor(grabbed(button), kIcon) < countColor(image, kIcon) / 2);
}

// The circle behind a plus glyph must cover more pixels than the glyph, and hovering switches the
// circle to its second colour.
void TestAweasomePushButton::iconCirclePaintsBehindTheGlyph()
{
    QWidget parent;
    AweasomePushButton *button = circleButton(&parent);
    button->setFaIcon(fa::plus);
    const QColor circle(255, 200, 0);
    button->setIconCircleBackground(true, circle, QColor(255, 100, 0));
    button->setIconAlignVertical(true);
    QVERIFY(button->isIconCircleBackground());
    const QImage image = grabbed(*button);
    QVERIFY(countColor(image, circle) > 50);
    QVERIFY(countColor(image, kIcon) > 5);
    hover(button);
    QVERIFY(countColor(grabbed(*button), QColor(255, 100, 0)) > 50);
}

namespace {
// This counts the pixel rows from the first to the last that contain the colour, or returns 0 if
// none do; ink on rows 10 to 26 gives 17.
int inkHeight(const QImage &image, const QColor &color)
{
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        if (countColor(image, color, QRect(0, y, image.width(), 1)) > 0) {
            if (first < 0)
                first = y;
            last = y;
        }
    return first < 0 ? 0 : last - first + 1;
}
} // namespace

void TestAweasomePushButton::glyphSizeFollowsIconScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("scale 0.5 gives 17 px") << 0.5 << 17;
    QTest::newRow("scale 1.0 gives 34 px") << 1.0 << 34;
}

void TestAweasomePushButton::glyphSizeFollowsIconScale()
{
    // The glyph takes its size from the icon scale (× 34 px), not from the
    // button height: compare with the glyph drawn at that size by hand.
    QFETCH(double, scale);
    QFETCH(int, pixelSize);
    QWidget parent;
    AweasomePushButton button(&parent, fa::circle, kIcon, kBackground, scale);
    button.resize(60, 80);
    const int painted = inkHeight(grabbed(button), kIcon);

    // The reference glyph is drawn with the icon font at the expected pixel size, and only ink
    // heights are compared, because its position inside the button is not the same.
    QImage reference(80, 80, QImage::Format_RGB32);
    reference.fill(Qt::white);
    QPainter painter(&reference);
    QFont font = IconEngine::getFont(false);
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(kIcon);
    painter.drawText(reference.rect(), Qt::AlignCenter, IconEngine::text(IconEngine::IconCircle));
    painter.end();
    QVERIFY(painted > 0);
    QCOMPARE(painted, inkHeight(reference, kIcon));
}

// With global style 1, the normal and active backgrounds come from generateStyleColor applied to
// the two base colours. A null style leaves the active colour as it was.
void TestAweasomePushButton::themeBackgroundsFromTheStyle()
{
    CAppSettings settings;
    settings.style->setGlobalStyle(1);
    QWidget parent;
    AweasomePushButton button(&parent, fa::plus, kIcon, 0.5);
    button.updateBackgroundColorStyle(settings.style);
    QCOMPARE(button.getBackgroundColor(),
             settings.style->generateStyleColor(QStringLiteral("AAAAAA"), 0));
    QCOMPARE(button.getBackgroundColorActive(),
             settings.style->generateStyleColor(QStringLiteral("888888"), 0));
    button.updateBackgroundColorStyle(nullptr);
    QCOMPARE(button.getBackgroundColorActive(),
             settings.style->generateStyleColor(QStringLiteral("888888"), 0));
}

// The format "rgb(r, g, b)", with a space after each comma, is the form the sheet searches in the
// tests above build their strings with.
void TestAweasomePushButton::colorRgbStr()
{
    QCOMPARE(AweasomePushButton::colorRgbStr(QColor(1, 22, 255)),
             QStringLiteral("rgb(1, 22, 255)"));
}

// Empty text, zero width and text that already fits leave the 50-pixel size untouched; only text
// that does not fit makes the font shrink.
void TestAweasomePushButton::scaleFontToWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<bool>("unchanged");
    QTest::newRow("empty text") << QString() << 5 << true;
    QTest::newRow("zero width") << QStringLiteral("Wide text") << 0 << true;
    QTest::newRow("already fits") << QStringLiteral("i") << 500 << true;
    QTest::newRow("shrinks to fit") << QStringLiteral("Wide text here") << 40 << false;
}

void TestAweasomePushButton::scaleFontToWidth()
{
    QFETCH(QString, text);
    QFETCH(int, maxWidth);
    QFETCH(bool, unchanged);
    QFont font;
    font.setPixelSize(50);
    scaleFontPixelSizeToMaxTextWidth(&font, text, maxWidth, true);
    if (unchanged) {
        QCOMPARE(font.pixelSize(), 50);
    } else {
        QVERIFY(font.pixelSize() < 50);
        // A size of 1 is accepted as the lowest the font can go, even if the text still does not
        // fit.
        QVERIFY(font.pixelSize() == 1 || QFontMetrics(font).horizontalAdvance(text) <= maxWidth);
    }
}

QTEST_MAIN(TestAweasomePushButton)
#include "tst_aweasomepushbutton.moc"
