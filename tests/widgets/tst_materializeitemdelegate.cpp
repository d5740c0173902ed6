/*
 * Tests how MaterializeItemDelegate paints one tile: the preview at the top right, the title
 * colour when unselected and selected, the tinted drop shadow, the shadow image's size and colour,
 * and repeat paints. Tile builds a one-row model titled "Stamps" with a 16-pixel font and an
 * optional preview. Its paint draws that item at (40, 40), 200 x 120, on a fresh white 320 x 240
 * canvas. hasColour reports whether any pixel in an area exactly matches a colour.
 */
#include "materializeitemdelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStandardItemModel>
#include <QtTest>

namespace {

struct Tile
{
    Tile(const QImage &preview)
    {
        auto *item = new QStandardItem;
        item->setData(QStringLiteral("Stamps"), MaterializeItemDelegate::TileTitleRole);
        // A null preview leaves the role unset, so the delegate's no-preview path is tested.
        if (!preview.isNull())
            item->setData(preview, MaterializeItemDelegate::TilePreviewRole);
        QFont font;
        font.setPixelSize(16);
        item->setData(font, MaterializeItemDelegate::TileFontRole);
        // appendRow hands the item to the model, which deletes it.
        model.appendRow(item);
    }

    // The tile painted at (40, 40), 200 x 120, on a white canvas.
    QImage paint(bool selected)
    {
        QImage canvas(320, 240, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        QStyleOptionViewItem option;
        option.rect = QRect(40, 40, 200, 120);
        option.state
            = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
        // The metrics come from the option's default font, not from the item's font role.
        option.fontMetrics = QFontMetrics(option.font);
        delegate.paint(&painter, option, model.index(0, 0));
        return canvas;
    }

    QStandardItemModel model;
    MaterializeItemDelegate delegate;
};

// Returns on the first exact match; the equality includes alpha.
bool hasColour(const QImage &image, const QRect &area, const QColor &colour)
{
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

} // namespace

class TestMaterializeItemDelegate : public QObject
{
    Q_OBJECT

private slots:
    void previewAtTopRight();
    void noPreviewStillShadowAndTitle();
    void selectedTitleColour();
    void shadowIsBlurredAndTinted();
    void repeatedPaintIsIdentical();
};

void TestMaterializeItemDelegate::previewAtTopRight()
{
    QImage preview(10, 30, QImage::Format_RGB32);
    preview.fill(QColor(0, 0, 255));
    Tile tile(preview);
    const QImage canvas = tile.paint(false);
    // 55 x 55 from (x + W - 60, y + 5), the aspect ratio ignored.
    QCOMPARE(canvas.pixelColor(40 + 200 - 60, 45), QColor(0, 0, 255));
    // The preview's last pixel sits at 180 + 54 = 234 and 45 + 54 = 99, so the 10 x 30 preview
    // fills a full 55 x 55 square.
    QCOMPARE(canvas.pixelColor(40 + 200 - 60 + 54, 45 + 54), QColor(0, 0, 255));
    // Column 235, just past the square, must not be preview blue.
    QVERIFY(canvas.pixelColor(40 + 200 - 60 + 55, 45 + 20) != QColor(0, 0, 255));
    // Column 179, just before the square, must not be preview blue either.
    QVERIFY(canvas.pixelColor(40 + 200 - 61, 45 + 20) != QColor(0, 0, 255));
}

void TestMaterializeItemDelegate::noPreviewStillShadowAndTitle()
{
    Tile tile { QImage() };
    const QImage canvas = tile.paint(false);
    // The title colour must appear in the title area even without a preview.
    QVERIFY(hasColour(canvas, QRect(60, 44, 80, 20), QColor(QStringLiteral("#6281AB"))));
    // The shadow darkens the area left of the tile.
    const QColor shadow = canvas.pixelColor(32, 100);
    QVERIFY(shadow != QColor(Qt::white));
    // The shadow is tinted towards blue, not plain grey.
    QVERIFY(shadow.blue() > shadow.red());
}

void TestMaterializeItemDelegate::selectedTitleColour()
{
    Tile tile { QImage() };
    const QImage canvas = tile.paint(true);
    QVERIFY(hasColour(canvas, QRect(60, 44, 80, 20), QColor(QStringLiteral("#c7ddfa"))));
    // The selected title uses its own colour, and the normal title colour is gone.
    QVERIFY(!hasColour(canvas, QRect(60, 44, 80, 20), QColor(QStringLiteral("#6281AB"))));
}

void TestMaterializeItemDelegate::shadowIsBlurredAndTinted()
{
    const QImage shadow = MaterializeItemDelegate::shadowImage(200, 120, 16);
    // A 200 x 120 card gives a 240 x 176 image.
    QCOMPARE(shadow.size(), QSize(240, 176));
    // Opaque inside the card, fading towards the border, clear at the corner.
    const int inside = qAlpha(shadow.pixel(120, 90));
    // Column 17 lies near the left edge, where the blur fades out.
    const int edge = qAlpha(shadow.pixel(17, 90));
    QVERIFY(inside > 200);
    QVERIFY(edge > 0 && edge < inside);
    QCOMPARE(qAlpha(shadow.pixel(0, 0)), 0);
    const QColor colour = QColor::fromRgba(shadow.pixel(120, 90));
    // Each channel is scaled by 255 / alpha, and the tint must come out at about (171, 173, 191),
    // within 2 per channel.
    QVERIFY(qAbs(colour.red() * 255 / inside - 171) <= 2);
    QVERIFY(qAbs(colour.green() * 255 / inside - 173) <= 2);
    QVERIFY(qAbs(colour.blue() * 255 / inside - 191) <= 2);
}

void TestMaterializeItemDelegate::repeatedPaintIsIdentical()
{
    Tile tile { QImage() };
    const QImage first = tile.paint(false);
    // A second paint of the same tile gives an identical canvas, so painting keeps no state that
    // changes the output.
    QCOMPARE(tile.paint(false), first);
}

QTEST_MAIN(TestMaterializeItemDelegate)
#include "tst_materializeitemdelegate.moc"
