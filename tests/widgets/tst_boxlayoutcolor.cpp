/*
 * Qt Test cases for BoxLayoutColor, its HBoxLayoutColor and VBoxLayoutColor forms, and EmptySpace.
 * The layout installs a QBoxLayout on its parent with no spacing or margins, a fixed size
 * constraint and left alignment. It copies its icon, text, active and disabled colours into each
 * AweasomePushButton at the moment addWidget takes the button. Colour changes made later do not
 * reach buttons already added, and null widgets add nothing. EmptySpace has a fixed size and, when
 * built with a colour, draws a bar.
 */
#include "aweasomepushbutton.h"
#include "boxlayoutcolor.h"
#include "emptyspace.h"
#include "testsupport.h"
#include "widgettesthelpers.h"

#include <QBoxLayout>
#include <QtTest>

using namespace WidgetTest;

namespace {
// The four colours are distinct, so a getter or pixel match shows which setting reached the
// button.
const QColor kIcon(200, 0, 0);
const QColor kHoverIcon(0, 160, 0);
const QColor kHoverText(0, 0, 170);
const QColor kHoverBackground(10, 120, 200);
} // namespace

class TestBoxLayoutColor : public QObject
{
    Q_OBJECT

private slots:
    void layoutIsFixedLeftAlignedWithoutSpacing_data();
    void layoutIsFixedLeftAlignedWithoutSpacing();
    void nullButtonIsIgnored();
    void onlyActiveColoursChangeOnlyHover();
    void iconColourAloneMakesHoverGlyphTheSame();
    void colourSetAfterAddingDoesNotReachTheButton();
    void disabledColoursReachTheButton();
    void emptySpaceIsFixed();
    void colouredEmptySpaceDrawsABar();

private:
    TestSupport::KnHome m_home;
};

void TestBoxLayoutColor::layoutIsFixedLeftAlignedWithoutSpacing_data()
{
    QTest::addColumn<bool>("horizontal");
    QTest::newRow("row") << true;
    QTest::newRow("column") << false;
}

void TestBoxLayoutColor::layoutIsFixedLeftAlignedWithoutSpacing()
{
    QFETCH(bool, horizontal);
    QWidget page;
    BoxLayoutColor layout(horizontal, &page);
    QBoxLayout *box = layout.layout();
    QVERIFY(box);
    QCOMPARE(page.layout(), box);
    QCOMPARE(bool(layout.hLayout()), horizontal);
    QCOMPARE(bool(layout.vLayout()), !horizontal);
    QCOMPARE(box->spacing(), 0);
    QCOMPARE(box->contentsMargins(), QMargins());
    // SetFixedSize makes the page take the layout's size, so the page is the sum of the buttons:
    // two 30×20 buttons give 60×20 in a row and 30×40 in a column.
    QCOMPARE(box->sizeConstraint(), QLayout::SetFixedSize);
    QCOMPARE(box->alignment(), Qt::Alignment(Qt::AlignLeft));

    auto *a = new AweasomePushButton(&page, fa::plus, kIcon, 0.5);
    auto *b = new AweasomePushButton(&page, fa::minus, kIcon, 0.5);
    a->resize(30, 20);
    b->resize(30, 20);
    layout.addWidget(a);
    layout.addWidget(b);
    // The page is shown and exposed so the layout has placed the buttons before their positions
    // are read.
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Buttons touch each other and the page fits them exactly.
    if (horizontal) {
        QCOMPARE(b->x(), a->x() + a->width());
        QCOMPARE(page.size(), QSize(60, 20));
    } else {
        QCOMPARE(b->y(), a->y() + a->height());
        QCOMPARE(page.size(), QSize(30, 40));
    }
}

void TestBoxLayoutColor::nullButtonIsIgnored()
{
    QWidget page;
    HBoxLayoutColor layout(&page);
    layout.setIconColor(kIcon);
    // The cast picks the AweasomePushButton overload, so both that overload and addWidget_ are
    // tried with null; a count of 0 means neither added an item.
    layout.addWidget(static_cast<AweasomePushButton *>(nullptr));
    layout.addWidget_(nullptr);
    QCOMPARE(layout.layout()->count(), 0);
}

void TestBoxLayoutColor::onlyActiveColoursChangeOnlyHover()
{
    QWidget page;
    HBoxLayoutColor layout(&page);
    layout.setActiveColors(kHoverIcon, kHoverText, kHoverBackground);
    // This constructor gives icon (1, 2, 3) and background (4, 5, 6). The layout's active colours
    // must fill only the three hover getters and leave these normal colours alone.
    auto *button = new AweasomePushButton(&page, fa::plus, QColor(1, 2, 3), QColor(4, 5, 6), 0.5);
    button->setTextColor(QColor(7, 8, 9));
    layout.addWidget(button);
    QCOMPARE(button->getIconColor(), QColor(1, 2, 3));
    QCOMPARE(button->getTextColor(), QColor(7, 8, 9));
    QCOMPARE(button->getBackgroundColor(), QColor(4, 5, 6));
    QCOMPARE(button->getIconColorActive(), kHoverIcon);
    QCOMPARE(button->getTextColorActive(), kHoverText);
    QCOMPARE(button->getBackgroundColorActive(), kHoverBackground);
    QCOMPARE(layout.layout()->count(), 1);
}

void TestBoxLayoutColor::iconColourAloneMakesHoverGlyphTheSame()
{
    QWidget page;
    VBoxLayoutColor layout(&page);
    layout.setIconColor(kIcon);
    auto *button = new AweasomePushButton(&page, fa::circle, QColor(1, 2, 3), 0.8);
    button->setActiveColors(kHoverIcon, kHoverText);
    // Adding copies the layout's lone icon colour into both the normal and the hover icon,
    // replacing the hover colours just set on the button.
    layout.addWidget(button);
    QCOMPARE(button->getIconColor(), kIcon);
    QCOMPARE(button->getIconColorActive(), kIcon);
    // The button's normal background is the layout's business no more than before.
    QCOMPARE(button->getBackgroundColor(), QColor(Qt::white));
    button->resize(40, 40);
    // Hovered at 40×40, the glyph must show more than 20 kIcon pixels, so hover paints with the
    // layout's icon colour rather than kHoverIcon.
    hover(button);
    QVERIFY(countColor(grabbed(*button), kIcon) > 20);
}

void TestBoxLayoutColor::colourSetAfterAddingDoesNotReachTheButton()
{
    QWidget page;
    HBoxLayoutColor layout(&page);
    auto *button = new AweasomePushButton(&page, fa::plus, QColor(1, 2, 3), 0.5);
    // Colours are copied only when the button is added. Setting them afterwards leaves the
    // button's own (1, 2, 3) as both its normal and hover icon.
    layout.addWidget(button);
    layout.setIconColor(kIcon);
    layout.setActiveColors(kHoverIcon, kHoverText, kHoverBackground);
    QCOMPARE(button->getIconColor(), QColor(1, 2, 3));
    QCOMPARE(button->getIconColorActive(), QColor(1, 2, 3));
}

void TestBoxLayoutColor::disabledColoursReachTheButton()
{
    QWidget page;
    HBoxLayoutColor layout(&page);
    layout.setDisabledIconColor(QColor(9, 9, 9));
    layout.setTextColorDisabled(QColor(8, 8, 8));
    // One text colour on the layout becomes both the normal and the hover text colour of the
    // button, as the last check shows.
    layout.setTextColor(QColor(7, 7, 7));
    QCOMPARE(layout.getDisabledIconColor(), QColor(9, 9, 9));
    QCOMPARE(layout.getTextColorDisabled(), QColor(8, 8, 8));
    auto *button = new AweasomePushButton(&page, fa::plus, kIcon, 0.5);
    layout.addWidget(button);
    QCOMPARE(button->getDisabledIconColor(), QColor(9, 9, 9));
    QCOMPARE(button->getTextColorDisabled(), QColor(8, 8, 8));
    QCOMPARE(button->getTextColor(), QColor(7, 7, 7));
    QCOMPARE(button->getTextColorActive(), QColor(7, 7, 7));
}

void TestBoxLayoutColor::emptySpaceIsFixed()
{
    QWidget page;
    EmptySpace space(QSize(12, 30), &page);
    QCOMPARE(space.size(), QSize(12, 30));
    QCOMPARE(space.minimumSize(), QSize(12, 30));
    QCOMPARE(space.maximumSize(), QSize(12, 30));
    space.setHeight(50);
    QCOMPARE(space.size(), QSize(12, 50));
    QCOMPARE(space.maximumHeight(), 50);
}

void TestBoxLayoutColor::colouredEmptySpaceDrawsABar()
{
    QWidget page;
    const QColor bar(0, 128, 255);
    EmptySpace space(bar, 6, 20, &page);
    space.setAutoFillBackground(true);
    QPalette palette = space.palette();
    palette.setColor(QPalette::Window, Qt::white);
    space.setPalette(palette);
    const QImage image = grabbed(space);
    // A pen 4 pixels wide along x = 1 covers columns 0 to 2.
    for (int x = 0; x <= 2; ++x)
        QCOMPARE(QColor(image.pixel(x, 10)), bar);
    // Columns 4 and 5, clear of the bar, must show the white background.
    QCOMPARE(QColor(image.pixel(4, 10)), QColor(Qt::white));
    QCOMPARE(QColor(image.pixel(5, 10)), QColor(Qt::white));
}

QTEST_MAIN(TestBoxLayoutColor)
#include "tst_boxlayoutcolor.moc"
