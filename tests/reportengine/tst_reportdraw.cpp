/*
 * Checks the report page renderer by drawing real pages and reading their pixels. Each slot builds
 * a CREPage over the shared fixture database and places items with ReportItems::add. It then fills
 * those items through prefillData or sets their fields directly, draws into a white ARGB image
 * with a chosen CDrawMode, and compares pixels, ink counts or colour counts with expected values.
 * initTestCase must run first, because it opens the fixture and copies its style that every page
 * draws with. Slots that change the fixture's document or filters set them back before returning.
 */
#include "barcodepicture.h"
#include "cdrawmode.h"
#include "crepage.h"
#include "crepageitem.h"
#include "cstyle.h"
#include "recordrichtext.h"
#include "reportfixtures.h"
#include "reportitems.h"

#include <QPainter>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Builds an opaque white ARGB32 canvas, so any pixel the renderer leaves alone compares equal to
// qRgb(255, 255, 255), alpha included.
QImage whiteImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

QImage solid(int w, int h, QRgb colour)
{
    return ReportFixture::solid(w, h, colour);
}

// Compares only red, green and blue, each within the tolerance, and ignores alpha. For example,
// qRgb(211, 51, 51) is near qRgb(215, 48, 55) at tolerance 6, because no channel differs by more
// than 4.
bool near(QRgb a, QRgb b, int tolerance = 40)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Pixels inside rect that are not (nearly) white.
int inkIn(const QImage &image, const QRect &rect)
{
    // Clipping the rect to the image first lets callers pass boxes that reach past its edges. A
    // pixel counts as ink when its gray level is under 200, so faint anti-aliasing close to white
    // is not counted.
    int count = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 200)
                ++count;
    return count;
}

int countColour(const QImage &image, QRgb colour, int tolerance = 12)
{
    // Scans the whole image and matches through near(), so the tolerance applies per channel and
    // still catches edge pixels blended slightly toward the colour.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixel(x, y), colour, tolerance))
                ++count;
    return count;
}

} // namespace

// Qt Test runs initTestCase, then each private slot in the order declared. Each *_data slot
// supplies rows to the slot of the same name, which then runs once per row.
class TestReportDraw : public QObject
{
    Q_OBJECT

private:
    // Shared fixture database and settings. Slots that change its card settings, quick filter or
    // active filter restore them, so later slots start from the same state.
    ReportFixture fx;
    // Style passed to every page and draw call; it is filled from the fixture's settings in
    // initTestCase.
    CStyle style;

    // A page of the fixture database with one item of contentType at r.
    std::unique_ptr<CREPage> pageWith(int contentType, const QRectF &r, double w = 400,
                                      double h = 300)
    {
        // The page size is set before the item is added. The caller owns the page, and the new
        // item is reached again through page->items.
        auto page = std::make_unique<CREPage>(&style, fx.db.get());
        page->width = w;
        page->height = h;
        ReportItems::add(*page, contentType, r);
        return page;
    }
    // Items are holders, and the fields the slots set (text, field id, image, alignment,
    // thumbnails) live on the holder's content.
    static CREPageItem *contentOf(CREPage &page, int i = 0) { return page.items.at(i)->content; }

    QImage drawInPlace(CREPage &page, CDrawMode &mode, int w, int h)
    {
        // Draws in place with no target rectangle, so one page unit lands on one image pixel; both
        // trailing flags are false here.
        QImage image = whiteImage(w, h);
        QPainter painter(&image);
        page.draw(&painter, &mode, &style, false, false);
        return image;
    }

private slots:
    void initTestCase()
    {
        // Qt's test mode points standard paths at test locations, so the run stays out of the
        // user's own settings and data.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(fx.open());
        style.copyFrom(fx.settings->style);
        // Canvas checks later compare against this placeholder, so a missing picture fails here
        // instead of in an unrelated slot.
        QVERIFY(!style.images[CStyle::RecordImage].isNull());
    }

    // --- filling ---

    void prefillSetsTexts_data()
    {
        // Each row gives an item type, the field id set on it and the text expected after filling
        // from record 0. Rows expecting "typed" are cases where filling must leave the typed text
        // alone.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("fieldId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("data field") << int(CREPageItem::TypeData) << "title"
                                    << "Denarius 1";
        // The expected text comes from the database's own formatting of record 0's number field,
        // so this row does not depend on how numbers are formatted.
        QTest::newRow("data field of a number")
            << int(CREPageItem::TypeData) << "num"
            << fx.db->fieldToText(fx.record(0), ReportFixture::Number, true, false);
        QTest::newRow("page number") << int(CREPageItem::TypeLabel) << "#pagenumber"
                                     << "3";
        QTest::newRow("date") << int(CREPageItem::TypeLabel) << "#date"
                              << QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        QTest::newRow("database name") << int(CREPageItem::TypeLabel) << "#dbname"
                                       << "Coins of Europe";
        QTest::newRow("label bound to a field") << int(CREPageItem::TypeLabel) << "notes"
                                                << "Notes";
        QTest::newRow("free text stays") << int(CREPageItem::TypeLabel) << "#text"
                                         << "typed";
        // Differs from "#pagenumber" only in letter case and must not be replaced.
        QTest::newRow("variables are case-sensitive")
            << int(CREPageItem::TypeLabel) << "#PageNumber"
            << "typed";
        QTest::newRow("barcode") << int(CREPageItem::TypeBarcode) << "code"
                                 << "4006381333930";
        QTest::newRow("unknown field stays") << int(CREPageItem::TypeData) << "nothing"
                                             << "typed";
    }
    void prefillSetsTexts()
    {
        QFETCH(int, type);
        QFETCH(QString, fieldId);
        QFETCH(QString, expected);
        auto page = pageWith(type, QRectF(0, 0, 50, 20));
        CREPageItem *c = contentOf(*page);
        c->fieldId = fieldId;
        c->text = QStringLiteral("typed");
        page->pageNumber = 3;
        // With no record selected (index -1), filling must leave the typed text unchanged for
        // every row.
        page->recordIndex = -1;
        page->prefillData();
        QCOMPARE(c->text, QStringLiteral("typed"));
        // The page number 3 set above is what "#pagenumber" should turn into.
        page->recordIndex = 0;
        page->prefillData();
        QCOMPARE(c->text, expected);
    }

    void prefillFindsRecordImages_data()
    {
        // index picks which of the record's pictures the item wants; picture is the expected
        // position in the fixture's pictureIds, or -1 for none.
        QTest::addColumn<QString>("fieldId");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("picture"); // position in pictureIds, -1 none
        QTest::newRow("first") << "images" << 0 << 0;
        QTest::newRow("second") << "images" << 1 << 1;
        QTest::newRow("past the record's pictures") << "images" << 5 << -1;
        QTest::newRow("not an image list field") << "title" << 0 << -1;
        QTest::newRow("missing field") << "gone" << 0 << -1;
    }
    void prefillFindsRecordImages()
    {
        QFETCH(QString, fieldId);
        QFETCH(int, index);
        QFETCH(int, picture);
        auto page = pageWith(CREPageItem::TypeRecordImage, QRectF(0, 0, 50, 20));
        CREPageItem *c = contentOf(*page);
        c->fieldId = fieldId;
        c->index = index;
        // 99 is a marker value, so a -1 result proves that filling cleared the id rather than
        // leaving it untouched.
        c->imageId = 99;
        page->recordIndex = 0;
        page->prefillData();
        QCOMPARE(c->imageId, picture < 0 ? -1 : fx.pictureIds[picture]);
    }

    void prefillGivesAllImagesTheThumbnails()
    {
        auto page = pageWith(CREPageItem::TypeAllImages, QRectF(0, 0, 50, 20));
        CREPageItem *c = contentOf(*page);
        c->fieldId = QStringLiteral("icon");
        page->recordIndex = 1;
        page->prefillData();
        // An image list field hands the page's record index to the item. With no thumbnails given
        // yet, the item points at the page's placeholder list.
        QCOMPARE(c->recordIndex, 1);
        QCOMPARE(c->thumbList, &page->placeholderImages);
        QImage thumb = solid(4, 4, qRgb(1, 2, 3));
        // Once thumbnails are set, the same field points the item at the page's thumbImages list
        // instead.
        page->setThumbImg({ &thumb });
        page->prefillData();
        QCOMPARE(c->thumbList, &page->thumbImages);
        // A field that is not an image list clears the item's record index to -1.
        c->fieldId = QStringLiteral("title");
        page->prefillData();
        QCOMPARE(c->recordIndex, -1);
    }

    // Reports and stored cards show each data item's own field; only the
    // card view's default card shows the title field.
    void titleFieldOnlyOnTheDefaultCard()
    {
        // Set only for this slot and cleared at its end, so later slots fill data items from their
        // own field.
        fx.db->doc.cardSettings = QStringList { QStringLiteral("-1") };
        auto page = pageWith(CREPageItem::TypeData, QRectF(0, 0, 50, 20));
        CREPageItem *c = contentOf(*page);
        c->fieldId = QStringLiteral("notes");
        page->recordIndex = 0;
        page->prefillData();
        QCOMPARE(c->text, QStringLiteral("A bird on the reverse"));
        // Same record and field; with the flag set, the item shows record 0's title instead of its
        // notes.
        page->titleOnDefaultCard = true;
        page->prefillData();
        QCOMPARE(c->text, QStringLiteral("Denarius 1"));
        fx.db->doc.cardSettings.clear();
    }

    // --- pages ---

    void pageIntoRectIsFittedAndCentred()
    {
        CREPage page(&style, fx.db.get());
        page.width = 400;
        page.height = 300;
        // Mode 3 fills the page with bgColor (the "colour" row in backgroundModes), which makes
        // the fitted page stand out against the white image.
        page.bgMode = 3;
        page.bgColor = QColor(200, 0, 0);
        QImage image = whiteImage(200, 200);
        QPainter painter(&image);
        CDrawMode mode;
        // Worked numbers: 400 x 300 fitted into 200 x 200 scales by min(200/400, 200/300) = 0.5,
        // giving 200 x 150. Centring leaves (200 - 150) / 2 = 25 rows above and below, so red
        // spans rows 25 to 174, and the checks sit a few pixels to either side of both edges.
        page.draw(&painter, QRectF(0, 0, 200, 200), &mode, &style, false, false);
        painter.end();
        QCOMPARE(image.pixel(100, 23), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(100, 27), qRgb(200, 0, 0));
        QCOMPARE(image.pixel(1, 100), qRgb(200, 0, 0));
        QCOMPARE(image.pixel(100, 172), qRgb(200, 0, 0));
        QCOMPARE(image.pixel(100, 177), qRgb(255, 255, 255));
    }

    void gridLinesEverySpacing_data()
    {
        // A spacing of 0 or 1 must draw no grid at all.
        QTest::addColumn<double>("spacing");
        QTest::newRow("20") << 20.0;
        QTest::newRow("none at 0") << 0.0;
        QTest::newRow("none at 1") << 1.0;
    }
    void gridLinesEverySpacing()
    {
        QFETCH(double, spacing);
        CREPage page(&style, fx.db.get());
        page.width = 100;
        page.height = 100;
        CDrawMode mode;
        mode.gridX = spacing;
        mode.gridY = spacing;
        const QImage image = drawInPlace(page, mode, 100, 100);
        const QRgb grid = qRgb(222, 222, 222);
        // Grid pixels are this light grey, counted with a tolerance of 2.
        const int lines = countColour(image, grid, 2);
        if (spacing <= 1) {
            QCOMPARE(lines, 0);
            return;
        }
        // Four lines each way, none on the page's own edges.
        const auto isGridRow = [&](int y) { return image.pixel(50, y) == grid; };
        // At spacing 20 on a page of 100, lines fall at 20, 40, 60 and 80. Accepting y or y - 1
        // allows the line to land on either pixel row.
        QVERIFY(isGridRow(19) || isGridRow(20));
        QVERIFY(isGridRow(79) || isGridRow(80));
        QVERIFY(!isGridRow(0) && !isGridRow(50));
        QVERIFY(image.pixel(39, 50) == grid || image.pixel(40, 50) == grid);
        // Four lines of 100 pixels each way make 800 pixels, less the 16 crossings counted twice,
        // giving 784; the bounds leave room for rounding.
        QVERIFY(lines > 700 && lines < 900);
    }

    void backgroundModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("withPicture");
        QTest::addColumn<QRgb>("topLeft");
        QTest::addColumn<QRgb>("farCorner");
        const QRgb white = qRgb(255, 255, 255);
        const QRgb colour = qRgb(0, 150, 0);
        const QRgb picture = qRgb(0, 0, 200);
        // The two colours are expected at (5, 5), inside a 20 x 20 picture drawn at natural size,
        // and at (90, 90), outside it. The picture modes without a picture fall back to the page
        // colour.
        QTest::newRow("none") << -1 << true << white << white;
        QTest::newRow("colour") << 3 << true << colour << colour;
        QTest::newRow("picture at natural size") << 1 << true << picture << white;
        QTest::newRow("picture stretched") << 2 << true << picture << picture;
        QTest::newRow("natural size without picture") << 1 << false << colour << colour;
        QTest::newRow("stretched without picture") << 2 << false << colour << colour;
        QTest::newRow("none without picture") << -1 << false << white << white;
    }
    void backgroundModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, withPicture);
        QFETCH(QRgb, topLeft);
        QFETCH(QRgb, farCorner);
        CREPage page(&style, fx.db.get());
        page.width = 100;
        page.height = 100;
        page.bgMode = qint8(mode);
        page.bgColor = QColor(0, 150, 0);
        if (withPicture)
            page.bgImage = solid(20, 20, qRgb(0, 0, 200));
        QImage image = whiteImage(100, 100);
        QPainter painter(&image);
        CDrawMode drawMode;
        // A 100 x 100 page drawn in place, so a picture at natural size covers only pixels 0 to 19
        // each way.
        page.draw(&painter, &drawMode, &style, true, false);
        painter.end();
        QCOMPARE(image.pixel(5, 5), topLeft);
        QCOMPARE(image.pixel(90, 90), farCorner);
    }

    void itemsAreClippedToThePage()
    {
        // The 100 x 100 item starts at the centre of a 100 x 100 page, so it reaches 50 units past
        // the page's right and bottom edges.
        auto page = pageWith(CREPageItem::TypeImage, QRectF(50, 50, 100, 100), 100, 100);
        contentOf(*page)->image = solid(10, 10, qRgb(200, 0, 0));
        CDrawMode mode;
        mode.data = true;
        const QImage image = drawInPlace(*page, mode, 200, 200);
        // (75, 75) lies inside both the item and the page. (120, 120) lies inside the item but off
        // the page, so it must stay white.
        QCOMPARE(image.pixel(75, 75), qRgb(200, 0, 0));
        QCOMPARE(image.pixel(120, 120), qRgb(255, 255, 255));
    }

    void pageOfNoSizeDrawsNothing_data()
    {
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        // Widths of zero, under one unit, NaN or infinity, each paired with an ordinary height.
        QTest::newRow("0 x 0") << 0.0 << 0.0;
        QTest::newRow("below one unit") << 0.5 << 100.0;
        QTest::newRow("not a number") << std::nan("") << 100.0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 100.0;
    }
    void pageOfNoSizeDrawsNothing()
    {
        QFETCH(double, w);
        QFETCH(double, h);
        CREPage page(&style, fx.db.get());
        page.width = w;
        page.height = h;
        page.bgMode = 3;
        page.bgColor = Qt::red;
        // A page of this size must not produce a usable thumbnail: either none is made or it is
        // null.
        page.generateThumbnail(true);
        QVERIFY(!page.thumbnail || page.thumbnail->isNull());
        QImage image = whiteImage(50, 50);
        QPainter painter(&image);
        CDrawMode mode;
        page.draw(&painter, QRectF(0, 0, 50, 50), &mode, &style, true, false);
        // In place too (an endless page would never finish its grid).
        mode.gridX = 20;
        mode.gridY = 20;
        page.draw(&painter, &mode, &style, true, false);
        painter.end();
        // Red anywhere would mean the background was painted by one of the two draws.
        QCOMPARE(countColour(image, qRgb(255, 0, 0)), 0);
    }

    void thumbnailSizes_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QSize>("thumb");
        QTest::newRow("square") << QSizeF(210, 210) << QSize(256, 256);
        // For A4, 256 x 840 / 1188 = 181.0, giving 181 x 256; landscape swaps the two.
        QTest::newRow("A4") << QSizeF(840, 1188) << QSize(181, 256);
        QTest::newRow("landscape") << QSizeF(1188, 840) << QSize(256, 181);
    }
    void thumbnailSizes()
    {
        QFETCH(QSizeF, page);
        QFETCH(QSize, thumb);
        CREPage p(&style, fx.db.get());
        p.width = page.width();
        p.height = page.height();
        p.generateThumbnail(true);
        QVERIFY(p.thumbnail);
        QCOMPARE(p.thumbnail->size(), thumb);
        QCOMPARE(p.thumbnail->format(), QImage::Format_ARGB32);
        const QImage &t = *p.thumbnail;
        // With the frame flag set, the outermost pixels are a black frame and the centre is white
        // paper.
        QCOMPARE(t.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(t.pixel(thumb.width() - 1, thumb.height() / 2), qRgb(0, 0, 0));
        QCOMPARE(t.pixel(thumb.width() / 2, thumb.height() - 1), qRgb(0, 0, 0));
        QCOMPARE(t.pixel(thumb.width() / 2, thumb.height() / 2), qRgb(255, 255, 255));
        // The same image is kept while the size stays; without the frame the
        // edge is paper.
        const QImage *before = p.thumbnail;
        p.generateThumbnail(false);
        // The page keeps the same image object when regenerated at an unchanged size.
        QCOMPARE(p.thumbnail, before);
        QCOMPARE(p.thumbnail->pixel(0, thumb.height() / 2), qRgb(255, 255, 255));
    }

    // --- items ---

    void dataItemOnTheCanvasShowsIconAndText()
    {
        auto page = pageWith(CREPageItem::TypeData, QRectF(0, 0, 200, 40));
        CREPageItem *c = contentOf(*page);
        c->setText(QStringLiteral("Title"));
        // A default CDrawMode leaves data off, so the item draws as it appears on the editing
        // canvas.
        CDrawMode mode;
        const QImage image = drawInPlace(*page, mode, 200, 40);
        const QImage &icon = style.images[CStyle::DataFieldIcon];
        int same = 0;
        // Compares the top-left corner with the data field icon at its own size. Icon pixels that
        // are nearly transparent count as matching whatever lies under them.
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                if (near(image.pixel(x, y), icon.pixel(x, y), 30) || qAlpha(icon.pixel(x, y)) < 40)
                    ++same;
        // At least nine tenths must match, and the text must leave ink to the right of x = 20,
        // beside the icon.
        QVERIFY(same > icon.width() * icon.height() * 9 / 10);
        QVERIFY(inkIn(image, QRect(20, 0, 180, 40)) > 20);
    }

    void dataItemLaysOutPrintedTextAtSixTimesItsBox()
    {
        auto page = pageWith(CREPageItem::TypeData, QRectF(0, 0, 200, 40));
        CREPageItem *c = contentOf(*page);
        c->setText(QStringLiteral("Denarius"));
        CDrawMode mode;
        mode.data = true;
        const QImage image = drawInPlace(*page, mode, 200, 40);
        // In data mode the item's textScale becomes 6, yet the text still lands inside the 200 x
        // 40 image.
        QCOMPARE(c->textScale, 6.0);
        QVERIFY(inkIn(image, QRect(0, 0, 200, 40)) > 20);
        // Nothing of the canvas icon.
        QVERIFY(inkIn(image, QRect(0, 30, 200, 10)) == 0);
    }

    // A preview cuts the text to what the box can hold plus 200 characters:
    // a mark after a long run of spaces (which rich text folds into one)
    // shows when printed and is cut in a card preview.
    void cardPreviewCutsTheText()
    {
        auto page = pageWith(CREPageItem::TypeData, QRectF(0, 0, 200, 40));
        CREPageItem *c = contentOf(*page);
        // The 2000 spaces fold into one, so in print the red mark sits just after "A", while in
        // the source text it comes about 2000 characters in.
        c->setText(QStringLiteral("A") + QString(2000, QLatin1Char(' '))
                   + QStringLiteral("<font color=\"#ff0000\">MMMMMM</font>"));
        CDrawMode printing;
        printing.data = true;
        QVERIFY(countColour(drawInPlace(*page, printing, 200, 40), qRgb(255, 0, 0), 60) > 10);
        CDrawMode card;
        card.preview = true;
        card.data = true;
        // The kept length is what the 200 x 40 box holds plus 200, which stays below the 2001
        // characters before the mark, so the cut drops it.
        page->textScale = 1.0;
        QCOMPARE(countColour(drawInPlace(*page, card, 200, 40), qRgb(255, 0, 0), 60), 0);
    }

    // Text without markup goes into the item's document directly, text with
    // markup is read; a text and the same text with one letter written as a
    // character reference must draw alike, in a card and in print, where the
    // text runs past its box.
    void plainTextDrawsAsItsMarkup_data()
    {
        // Rows vary card or print, bold or not, and the horizontal alignment.
        QTest::addColumn<bool>("card");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("alignment");
        QTest::newRow("card") << true << false << int(Qt::AlignLeft);
        QTest::newRow("card, bold, centred") << true << true << int(Qt::AlignHCenter);
        QTest::newRow("printed") << false << false << int(Qt::AlignLeft);
        QTest::newRow("printed, bold, right") << false << true << int(Qt::AlignRight);
    }
    void plainTextDrawsAsItsMarkup()
    {
        QFETCH(bool, card);
        QFETCH(bool, bold);
        QFETCH(int, alignment);
        auto page = pageWith(CREPageItem::TypeData, QRectF(5, 5, 140, 40), 150, 150);
        CREPageItem *c = contentOf(*page);
        c->font.setBold(bold);
        c->alignment = alignment;
        c->color = QColor(120, 20, 60);
        CDrawMode mode;
        mode.data = true;
        mode.preview = card;
        // Six copies of a line with a newline, trimmed, with no markup characters, so needsMarkup
        // is false and the text takes the direct path.
        const QString text
            = QStringLiteral("Denarius of Augustus\nsilver, Lugdunum mint; ").repeated(6).trimmed();
        QVERIFY(!RecordRichText::needsMarkup(text));
        // Each call sets the text anew and fits the 150 x 150 page into a fresh 200 x 200 image.
        const auto draw = [&](const QString &shown) {
            c->setText(shown);
            QImage image = whiteImage(200, 200);
            QPainter painter(&image);
            page->draw(&painter, QRectF(0, 0, 200, 200), &mode, &style, true, false);
            return image;
        };
        const QImage direct = draw(text);
        // text.mid(4) drops "Dena", so "Den&#97;" restores the same letters with the 'a' written
        // as a numeric character reference. This sends identical visible text through the markup
        // path.
        const QImage read = draw(QStringLiteral("Den&#97;") + text.mid(4));
        QVERIFY(inkIn(direct, QRect(0, 0, 200, 80)) > 200);
        // Requires pixel-for-pixel equality, after first checking that the direct draw produced
        // real text.
        QVERIFY(direct == read);
    }

    // The cut keeps (box height / line spacing + 1) x (box width / width of
    // a full stop) + 200 characters, measured in the font the card draws
    // with: the character at the last kept place shows, the next one not.
    void cardPreviewCutsAtTheComputedLength_data()
    {
        // shift places the mark either on the last kept character or on the first cut one.
        QTest::addColumn<int>("shift");
        QTest::addColumn<bool>("shown");
        QTest::newRow("mark at the last kept place") << -1 << true;
        QTest::newRow("mark at the first cut place") << 0 << false;
    }
    void cardPreviewCutsAtTheComputedLength()
    {
        QFETCH(int, shift);
        QFETCH(bool, shown);
        const QSizeF box(200, 40);
        auto page = pageWith(CREPageItem::TypeData, QRectF(QPointF(0, 0), box));
        CREPageItem *c = contentOf(*page);
        QFont g = c->font;
        // Rebuilds the font the card draws with: its pixel size is 1.3 times the item's point
        // size, truncated.
        g.setPixelSize(int(1.3 * g.pointSize()));
        const QFontMetricsF metrics(g);
        // Worked example: with a line spacing of 20 and a full stop 4 pixels wide, (40 / 20 + 1) x
        // (200 / 4) + 200 = 3 x 50 + 200 = 350 characters are kept.
        const int kept = int((box.height() / metrics.lineSpacing() + 1)
                             * (box.width() / metrics.horizontalAdvance(QLatin1Char('.'))))
            + 200;
        // "A", spaces the document folds into one, then the mark "M".
        c->setText(QStringLiteral("A") + QString(kept + shift - 1, QLatin1Char(' '))
                   + QStringLiteral("MMMM"));
        // The text is "A" followed by kept + shift - 1 spaces, so the first M sits at index kept +
        // shift. That is kept - 1, the last kept place, for shift -1, and kept, the first cut
        // place, for shift 0.
        CDrawMode card;
        card.preview = true;
        card.data = true;
        page->textScale = 1.0;
        const QImage image = drawInPlace(*page, card, 200, 40);
        // Because the spaces fold into one, the mark starts one "A " advance from the left. Ink
        // before that point is the "A"; ink from it on is the mark.
        const int markAt = int(metrics.horizontalAdvance(QStringLiteral("A ")));
        QVERIFY(inkIn(image, QRect(0, 0, markAt - 1, 40)) > 5);
        QCOMPARE(inkIn(image, QRect(markAt, 0, 40, 40)) > 5, shown);
    }

    void quickSearchHighlightsMatches()
    {
        auto page = pageWith(CREPageItem::TypeData, QRectF(0, 0, 300, 40));
        CREPageItem *c = contentOf(*page);
        c->fieldId = QStringLiteral("notes");
        page->recordIndex = 0;
        page->prefillData();
        CDataFile::FILTERS_OP op;
        // The filter searches the notes field for "bird", which record 0's notes contain.
        op.op = 1;
        op.fieldIndex = ReportFixture::Notes;
        op.value = QStringLiteral("bird");
        op.searchValue = QStringLiteral("bird");
        fx.db->quickFilter.ops = { op };
        fx.db->activeFilter = 1;
        CDrawMode mode;
        mode.data = true;
        const QRgb highlight = qRgb(0xF6, 0xCA, 0x29);
        page->selMode = true;
        // The highlight needs both selMode and a nonzero activeFilter. The three draws turn on
        // both, then each one off in turn.
        QVERIFY(countColour(drawInPlace(*page, mode, 300, 40), highlight, 4) > 30);
        page->selMode = false;
        QCOMPARE(countColour(drawInPlace(*page, mode, 300, 40), highlight, 4), 0);
        fx.db->activeFilter = 0;
        page->selMode = true;
        QCOMPARE(countColour(drawInPlace(*page, mode, 300, 40), highlight, 4), 0);
        // Clearing the ops and the active filter returns the fixture to its starting state.
        fx.db->quickFilter.ops.clear();
    }

    // Record text is escaped and only the allowed formatting survives:
    // bold stays bold, a local picture is not loaded, a script shows as text.
    void recordTextIsSanitized()
    {
        const QString picturePath = fx.home->filePath(QStringLiteral("outside.png"));
        // A green picture on disk, so any green pixel later would show it had been loaded.
        QVERIFY(solid(30, 30, qRgb(0, 200, 0)).save(picturePath));
        auto page = pageWith(CREPageItem::TypeData, QRectF(0, 0, 300, 60));
        CREPageItem *c = contentOf(*page);
        CDrawMode mode;
        mode.data = true;
        const auto ink = [&](const QString &text) {
            c->setText(text);
            return inkIn(drawInPlace(*page, mode, 300, 60), QRect(0, 0, 300, 60));
        };
        // Bold markup must leave more ink than the same word in plain text.
        QVERIFY(ink(QStringLiteral("<b>bold</b>")) > ink(QStringLiteral("bold")));
        c->setText(QStringLiteral("<img src=\"file://") + picturePath + QStringLiteral("\">"));
        QCOMPARE(countColour(drawInPlace(*page, mode, 300, 60), qRgb(0, 200, 0)), 0);
        // Script tags must show up as visible text rather than vanish.
        QVERIFY(ink(QStringLiteral("<script></script>")) > 20);
    }

    void allImagesPictureSideBySide()
    {
        auto page = pageWith(CREPageItem::TypeAllImages, QRectF(0, 0, 100, 100));
        CREPageItem *c = contentOf(*page);
        // A 40 x 30 green picture and a 20 x 10 blue one, handed straight to the item instead of
        // through prefillData.
        QList<QImage> thumbs { solid(40, 30, qRgb(0, 200, 0)), solid(20, 10, qRgb(0, 0, 200)) };
        c->thumbList = &thumbs;
        c->recordIndex = 0;
        c->fitMode = 0;
        CDrawMode mode;
        mode.data = true;
        QImage image = drawInPlace(*page, mode, 100, 100);
        // 64 x 32 on a transparent picture: one pixel of margin at the left,
        // one between, two at the right; the second centred at (42, 11).
        QCOMPARE(image.pixel(0, 10), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(1, 1), qRgb(0, 200, 0));
        QCOMPARE(image.pixel(40, 30), qRgb(0, 200, 0));
        QCOMPARE(image.pixel(41, 11), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(42, 11), qRgb(0, 0, 200));
        QCOMPARE(image.pixel(61, 20), qRgb(0, 0, 200));
        QCOMPARE(image.pixel(42, 10), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(62, 11), qRgb(255, 255, 255));
        // Image number 3 of two shows the second.
        c->imageNumber = 3;
        image = drawInPlace(*page, mode, 100, 100);
        // Drawn alone, the 20 x 10 picture starts at the corner with no margin and ends after
        // column 19.
        QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 200));
        QCOMPARE(image.pixel(19, 9), qRgb(0, 0, 200));
        QCOMPARE(image.pixel(20, 9), qRgb(255, 255, 255));
    }

    void picturesAreAlignedAtTheTop_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("left");
        QTest::addColumn<bool>("middle");
        QTest::addColumn<bool>("right");
        // Values 1, 2 and 4 are the left, right and centre rows. The booleans say whether red is
        // expected at x = 5, 50 and 95 at mid height; the last row expects none.
        QTest::newRow("left") << 1 << true << true << false;
        QTest::newRow("right") << 2 << false << true << true;
        QTest::newRow("centre") << 4 << false << true << false;
        QTest::newRow("other") << int(Qt::AlignLeft | Qt::AlignTop) << false << false << false;
    }
    void picturesAreAlignedAtTheTop()
    {
        QFETCH(int, alignment);
        QFETCH(bool, left);
        QFETCH(bool, middle);
        QFETCH(bool, right);
        auto page = pageWith(CREPageItem::TypeAllImages, QRectF(0, 0, 100, 40));
        CREPageItem *c = contentOf(*page);
        QList<QImage> thumbs { solid(40, 20, qRgb(200, 0, 0)) };
        c->thumbList = &thumbs;
        c->recordIndex = 0;
        c->imageNumber = 1;
        c->alignment = alignment;
        CDrawMode mode;
        mode.data = true;
        // Worked: the 40 x 20 picture fitted to the 40-pixel height becomes 80 x 40. Left covers x
        // 0 to 79 (points 5 and 50), right covers 20 to 99 (50 and 95), and centre covers 10 to 89
        // (only 50).
        const QImage image = drawInPlace(*page, mode, 100, 40);
        const QRgb red = qRgb(200, 0, 0);
        QCOMPARE(image.pixel(5, 20) == red, left);
        QCOMPARE(image.pixel(50, 20) == red, middle);
        QCOMPARE(image.pixel(95, 20) == red, right);
    }

    void recordImageOnTheCanvasShowsPlaceholderAndNumber()
    {
        auto page = pageWith(CREPageItem::TypeRecordImage, QRectF(0, 0, 200, 200));
        CREPageItem *c = contentOf(*page);
        CDrawMode mode;
        // Canvas mode with no record, so the item falls back to the style's placeholder.
        const QImage image = drawInPlace(*page, mode, 200, 200);
        // The placeholder fitted to the box, as it looks on white paper (its
        // lower right part is clear of the number).
        const QImage &placeholder = style.images[CStyle::RecordImage];
        QImage expected = whiteImage(200, 200);
        QPainter(&expected).drawImage(QRectF(0, 0, 200, 200), placeholder);
        int same = 0;
        // The lower-right quarter is compared because the number is drawn elsewhere and would
        // spoil a full match.
        const QRect corner(100, 100, 100, 100);
        for (int y = corner.top(); y <= corner.bottom(); ++y)
            for (int x = corner.left(); x <= corner.right(); ++x)
                if (near(image.pixel(x, y), expected.pixel(x, y), 8))
                    ++same;
        QVERIFY(same > corner.width() * corner.height() * 9 / 10);
        // Guards the comparison, since a blank placeholder would make the match against white
        // paper meaningless.
        QVERIFY(inkIn(expected, expected.rect()) > 0);
        // Without a picture (another fit mode) the number alone: "1".
        c->fitMode = 5;
        // The number alone must leave ink in the top-left 40 x 60 area.
        QVERIFY(inkIn(drawInPlace(*page, mode, 200, 200), QRect(0, 0, 40, 60)) > 10);
    }

    void recordImageInDataModeShowsTheStoredPicture()
    {
        auto page = pageWith(CREPageItem::TypeRecordImage, QRectF(0, 0, 100, 50));
        CREPageItem *c = contentOf(*page);
        c->fieldId = QStringLiteral("images");
        page->recordIndex = 0;
        page->prefillData();
        CDrawMode mode;
        mode.data = true;
        // Giving the mode the database lets the item load the picture that filling chose for
        // record 0.
        mode.dataFile = fx.db.get();
        QImage image = drawInPlace(*page, mode, 100, 50);
        QVERIFY(near(image.pixel(50, 25), qRgb(220, 20, 20)));
        // A record without pictures shows nothing.
        page->recordIndex = 1;
        page->prefillData();
        image = drawInPlace(*page, mode, 100, 50);
        QCOMPARE(inkIn(image, image.rect()), 0);
    }

    void blockItemWithoutBlockShowsItsThumbnailAndNumber()
    {
        auto page = pageWith(CREPageItem::TypeBlock, QRectF(0, 0, 200, 100));
        CREPageItem *c = contentOf(*page);
        QImage thumb = solid(10, 10, qRgb(200, 0, 0));
        // A thumbnail is set but no block, so the canvas view draws the thumbnail.
        c->blockThumb = &thumb;
        c->frameStyle = 1;
        CDrawMode mode;
        const QImage image = drawInPlace(*page, mode, 200, 100);
        // 80 % of red over white.
        QVERIFY(near(image.pixel(150, 80), qRgb(211, 51, 51), 6));
        // "#1" in the top-left corner.
        int dark = 0;
        // The tint's red channel is 211 and white's is 255, so only the dark label text falls
        // below 120.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                if (qRed(image.pixel(x, y)) < 120)
                    ++dark;
        QVERIFY(dark > 10);
    }

    void blockItemInDataModeShowsItsBlockFilled()
    {
        CREPage block(&style, fx.db.get());
        block.width = 200;
        block.height = 40;
        // The inner data item of the block is bound to the title field.
        CREPageItem *inner = ReportItems::add(block, CREPageItem::TypeData, QRectF(0, 0, 200, 40));
        inner->content->fieldId = QStringLiteral("title");
        auto page = pageWith(CREPageItem::TypeBlock, QRectF(0, 0, 200, 40));
        CREPageItem *c = contentOf(*page);
        c->block = &block;
        c->index = 0;
        c->recordIndex = 1;
        c->pageNumber = 2;
        CDrawMode mode;
        mode.data = true;
        // Drawing fills the block from record index 1, so the inner item gets "Denarius 2", and
        // the block takes the item's page number.
        const QImage image = drawInPlace(*page, mode, 200, 40);
        QCOMPARE(inner->content->text, QStringLiteral("Denarius 2"));
        QCOMPARE(block.pageNumber, 2);
        QVERIFY(inkIn(image, image.rect()) > 20);
        // An index of -1 (the report manager leaving it out) draws nothing.
        c->index = -1;
        const QImage none = drawInPlace(*page, mode, 200, 40);
        QCOMPARE(inkIn(none, none.rect()), 0);
    }

    // A block that shows itself (only a damaged file holds one) is drawn a
    // few levels deep and then stops.
    void blockShowingItselfEnds()
    {
        CREPage block(&style, fx.db.get());
        block.width = 100;
        block.height = 100;
        // The block holds an item whose content points back at the same block.
        CREPageItem *self = ReportItems::add(block, CREPageItem::TypeBlock, QRectF(0, 0, 100, 100));
        self->content->block = &block;
        CDrawMode mode;
        mode.data = true;
        // There are no checks: the slot passes when both the data draw and the canvas draw return.
        drawInPlace(block, mode, 100, 100);
        CDrawMode canvas;
        drawInPlace(block, canvas, 100, 100);
    }

    // A barcode item shows the barcode library's picture of its text, fitted
    // into the item; a text the encoder refuses or an unknown kind shows
    // nothing.
    void barcodeItemShowsItsSymbolFitted_data()
    {
        // Rows give a barcode kind, the text to encode and whether a symbol is expected.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("EAN-13") << 5 << QStringLiteral("4006381333931") << true;
        QTest::newRow("Code 39") << 3 << QStringLiteral("STAMP 12") << true;
        QTest::newRow("QR code") << 0 << QStringLiteral("Penny Black") << true;
        QTest::newRow("EAN-13 refuses letters") << 5 << QStringLiteral("stamp") << false;
        QTest::newRow("no text") << 5 << QString() << false;
        QTest::newRow("unknown kind") << 11 << QStringLiteral("4006381333931") << false;
        QTest::newRow("negative kind") << -1 << QStringLiteral("4006381333931") << false;
    }

    void barcodeItemShowsItsSymbolFitted()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, drawn);
        auto page = pageWith(CREPageItem::TypeBarcode, QRectF(0, 0, 100, 50));
        CREPageItem *c = contentOf(*page);
        c->barcodeKind = kind;
        c->setText(text);
        c->color = QColor(0, 0, 0);
        c->alignment = 1;
        CDrawMode mode;
        mode.data = true;
        const QImage image = drawInPlace(*page, mode, 100, 50);
        // Kind 0 goes through the QR function and every other kind through barcodePicture. A null
        // picture means the encoder refused, and then the item must leave the box blank.
        const QImage picture = kind == 0 ? qrCodePicture(text, Qt::black)
                                         : barcodePicture(text, kind, Qt::black);
        QCOMPARE(!picture.isNull(), drawn);
        const int ink = inkIn(image, image.rect());
        if (!drawn) {
            QCOMPARE(ink, 0);
            return;
        }
        // Neither blank nor a solid block: bars and gaps of the symbol.
        QVERIFY2(ink > 500 && ink < 4500, qPrintable(QString::number(ink)));
    }

    void boundariesOutlineHoldersOnTheCanvasOnly()
    {
        auto page = pageWith(CREPageItem::TypeImage, QRectF(10, 10, 50, 50), 100, 100);
        // A holder of type 0 with no content, placed clear of the image item.
        ReportItems::add(*page, 0, QRectF(70, 70, 20, 20)); // a holder without content
        CDrawMode mode;
        mode.boundaries = true;
        QImage image = drawInPlace(*page, mode, 100, 100);
        int outline = 0;
        // The image item's left edge is at x = 10; columns 8 to 11 at y = 30 catch the outline on
        // either side of it.
        for (int x = 8; x <= 11; ++x)
            if (qGray(image.pixel(x, 30)) < 250)
                ++outline;
        QVERIFY(outline > 0);
        mode.data = true;
        // With data on as well, there is neither an outline nor content, since the image item was
        // given no picture.
        image = drawInPlace(*page, mode, 100, 100);
        QCOMPARE(inkIn(image, image.rect()), 0);
    }

    void trackerIsDrawnInViewPixels()
    {
        auto page = pageWith(CREPageItem::TypeData, QRectF(20, 20, 100, 60), 200, 200);
        QImage image = whiteImage(400, 400);
        QPainter painter(&image);
        painter.scale(2, 2);
        QList<CREPageItem *> list { page->items.first() };
        // Passes no draw mode, with the painter already scaled by 2 as a zoomed view would be.
        page->drawTrackers(&painter, nullptr, &style, list);
        painter.end();
        // The frame two pixels outside the item at twice its size.
        QVERIFY(near(image.pixel(38, 100), style.color.rgb(), 10)
                || near(image.pixel(37, 100), style.color.rgb(), 10));
        // Frame only needs the boundaries flag.
        QImage none = whiteImage(400, 400);
        QPainter p2(&none);
        p2.scale(2, 2);
        CDrawMode mode;
        // With a default mode, the single tracker must leave no ink.
        page->items.first()->drawTracker(&p2, &mode, &style, true);
        p2.end();
        QCOMPARE(inkIn(none, none.rect()), 0);
    }
};

// Creates the application object and runs every slot of TestReportDraw.
QTEST_MAIN(TestReportDraw)
#include "tst_reportdraw.moc"
