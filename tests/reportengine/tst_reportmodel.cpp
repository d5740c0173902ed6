/*
 * Tests the report editor's document model with Qt Test. It covers the default and reset state of
 * a report document, page resizing, item sizing, rotation and fitting, hit testing and selection,
 * and the free geometry and style helpers. Qt runs each private slot as a test, and each slot
 * ending in _data feeds rows to the slot of the same name without that suffix. One ReportFixture,
 * opened in initTestCase, supplies the database and settings that documents and items are built
 * on, so a test that changes its properties has to restore them. Items come from the ReportItems
 * helpers, and the tests check both the returned holder and its content item.
 */
#include "crepage.h"
#include "crepageitem.h"
#include "creportpe.h"
#include "cstyle.h"
#include "imagehelpers.h"
#include "reportfixtures.h"
#include "reportgeometry.h"
#include "reportitems.h"

#include <QtTest>

using ReportItems::holder;

class TestReportModel : public QObject
{
    Q_OBJECT

private:
    // Shared by every test. It is opened once before the first test runs, so changes made to its
    // database stay visible to the tests that follow.
    ReportFixture fx;

private slots:
    void initTestCase()
    {
        // Sends QStandardPaths lookups to test locations, so anything the fixture or the documents
        // write stays out of the user's real settings.
        QStandardPaths::setTestModeEnabled(true);
        // Every later test dereferences fx.db and fx.settings, so the run stops here if the
        // fixture cannot open.
        QVERIFY(fx.open());
    }

    void newDocumentHasOneUntitledA4Page()
    {
        CReportPE doc(fx.db.get(), fx.settings.get());
        QCOMPARE(doc.pageGroups.size(), 1);
        QCOMPARE(doc.pageGroups.first()->size(), 1);
        CREPage *page = doc.pageGroups.first()->first();
        QCOMPARE(doc.currentPage, page);
        QCOMPARE(page->name, QStringLiteral("Untitled"));
        QCOMPARE(page->width, 840.0);
        QCOMPARE(page->height, 1188.0);
        QCOMPARE(page->recordsPerPage, 0);
        // A background mode of -1 and a record index of -1 are the defaults a fresh page is
        // expected to carry.
        QCOMPARE(int(page->bgMode), -1);
        QCOMPARE(page->recordIndex, -1);
        QCOMPARE(page->pageNumber, 1);
        QVERIFY(doc.blocks.isEmpty());
        QCOMPARE(doc.reportName, QStringLiteral("New report"));
        QCOMPARE(doc.fileName, QStringLiteral("untitled.knr"));
        QCOMPARE(doc.gridStepX, 10.0);
        QCOMPARE(doc.gridStepY, 10.0);
        QCOMPARE(doc.showGrid, 1);
        QCOMPARE(doc.snap, 1);
        QVERIFY(doc.drawMode.boundaries);
        QCOMPARE(doc.zoom, 0.75);
        // The style copies the application's pictures.
        QVERIFY(!doc.drawStyle.images[CStyle::DataFieldIcon].isNull());
        QCOMPARE(doc.drawStyle.color, QColor(180, 180, 180));
        // A page starts with "noimage.png" as its placeholder picture.
        QCOMPARE(page->placeholderImages.size(), 1);
        QVERIFY(!page->placeholderImages.first().isNull());
    }

    void newReportReplacesEverything()
    {
        // The document is first dirtied with an extra block, an extra page group, and changed grid
        // and zoom values. This shows that newReport resets all of them rather than only the
        // pages.
        CReportPE doc(fx.db.get(), fx.settings.get());
        doc.blocks.append(new CREPage(&doc.drawStyle, fx.db.get()));
        doc.pageGroups.append(new QList<CREPage *> { new CREPage(&doc.drawStyle, nullptr) });
        doc.showGrid = 0;
        doc.zoom = 1.5;
        doc.newReport();
        QCOMPARE(doc.pageGroups.size(), 1);
        QVERIFY(doc.blocks.isEmpty());
        QCOMPARE(doc.showGrid, 1);
        QCOMPARE(doc.zoom, 0.75);
        // clear goes further than newReport: it leaves no page group and no current page at all.
        doc.clear();
        QVERIFY(doc.pageGroups.isEmpty());
        QVERIFY(!doc.currentPage);
    }

    void setPageSizeMovesItemsBack_data()
    {
        QTest::addColumn<QRectF>("item");
        QTest::addColumn<double>("pageWidth");
        QTest::addColumn<double>("left");
        // Worked case: the item spans 0 to 100 on a page 80 wide. Its right edge overhangs by 20,
        // so the item shifts left by 20 and keeps its width.
        QTest::newRow("left edge on the page, narrower page")
            << QRectF(0, 0, 100, 50) << 80.0 << -20.0;
        // An item wider than the page on both sides cannot be brought inside by moving it, so it
        // keeps its left edge of -10.
        QTest::newRow("sticking out on both sides keeps its place")
            << QRectF(-10, 0, 120, 50) << 100.0 << -10.0;
        QTest::newRow("inside stays") << QRectF(5, 5, 10, 10) << 100.0 << 5.0;
        // An item wholly left of the page, from -30 to -20, is moved so its left edge lands on 0.
        QTest::newRow("outside on the left") << QRectF(-30, 0, 10, 10) << 100.0 << 0.0;
    }
    void setPageSizeMovesItemsBack()
    {
        QFETCH(QRectF, item);
        QFETCH(double, pageWidth);
        QFETCH(double, left);
        CREPage page(nullptr, nullptr);
        CREPageItem *h = ReportItems::add(page, CREPageItem::TypeImage, item);
        page.setPageSize(QSizeF(pageWidth, 300));
        QCOMPARE(page.width, pageWidth);
        QCOMPARE(h->getBoundRect().left(), left);
        // Only the position changes; in every row the item keeps its width.
        QCOMPARE(h->getBoundRect().width(), item.width());
    }

    void setBoundSizeFillsAZeroSide_data()
    {
        QTest::addColumn<QSizeF>("given");
        QTest::addColumn<QSizeF>("stored");
        // A zero side is filled from the other side: 0 x 30 becomes 30 x 30. When both sides are
        // zero, nothing is filled.
        QTest::newRow("0 x 30") << QSizeF(0, 30) << QSizeF(30, 30);
        QTest::newRow("40 x 0") << QSizeF(40, 0) << QSizeF(40, 40);
        QTest::newRow("0 x 0") << QSizeF(0, 0) << QSizeF(0, 0);
        QTest::newRow("12 x 7") << QSizeF(12, 7) << QSizeF(12, 7);
    }
    void setBoundSizeFillsAZeroSide()
    {
        QFETCH(QSizeF, given);
        QFETCH(QSizeF, stored);
        CREPageItem item(nullptr);
        item.setBoundSize(given);
        QCOMPARE(item.boundSize, stored);
        // Writes the raw size directly, then checks that getBoundSize applies the same fill and
        // also stores the filled size back in the field.
        item.boundSize = given;
        QCOMPARE(item.getBoundSize(), stored);
        QCOMPARE(item.boundSize, stored);
    }

    void rotateAddsWithinAFullTurn_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("stored");
        // The angle is added and wrapped into one turn: 350 + 30 = 380 becomes 20, and 10 - 30 =
        // -20 becomes 340.
        QTest::newRow("350 + 30") << 350.0 << 30.0 << 20.0;
        QTest::newRow("10 - 30") << 10.0 << -30.0 << 340.0;
        // A sum of exactly 360 is kept as 360, not wrapped to 0.
        QTest::newRow("350 + 10 stays 360") << 350.0 << 10.0 << 360.0;
    }
    void rotateAddsWithinAFullTurn()
    {
        QFETCH(double, start);
        QFETCH(double, angle);
        QFETCH(double, stored);
        std::unique_ptr<CREPageItem> h(
            holder(nullptr, CREPageItem::TypeImage, QRectF(0, 0, 40, 20)));
        h->rotation = start;
        h->rotate(angle, true);
        QCOMPARE(h->rotation, stored);
        // The content item takes the same stored rotation as its holder.
        QCOMPARE(h->content->rotation, stored);
        // Without add only the shape turns.
        h->rotate(90, false);
        QCOMPARE(h->rotation, stored);
    }

    void rotateTurnsTheShapeAboutItsCentre()
    {
        std::unique_ptr<CREPageItem> h(
            holder(nullptr, CREPageItem::TypeImage, QRectF(0, 0, 40, 20)));
        h->rotate(90, true);
        const QRectF b = h->shape.boundingRect();
        // A 40 x 20 box turned 90 degrees about its centre (20, 10) keeps that centre and becomes
        // 20 wide and 40 tall. The tolerance absorbs rounding in the sine and cosine.
        QCOMPARE(b.center(), QPointF(20, 10));
        QVERIFY(qAbs(b.width() - 20) < 1e-9);
        QVERIFY(qAbs(b.height() - 40) < 1e-9);
    }

    void fitToRectReshapeSnapsTheRotation_data()
    {
        QTest::addColumn<double>("rotation");
        QTest::addColumn<double>("snapped");
        QTest::addColumn<bool>("swapped");
        // The rotation snaps to the nearest quarter turn. For 90 and 270 the stored size swaps
        // sides, so the turned shape still fills the 100 x 50 target: 100 gives 90 and a size of
        // 50 x 100.
        QTest::newRow("100 -> 90") << 100.0 << 90.0 << true;
        QTest::newRow("300 -> 270") << 300.0 << 270.0 << true;
        // 320 is closer to 360 than to 270, so it snaps to 0, and the size is not swapped.
        QTest::newRow("320 -> 0") << 320.0 << 0.0 << false;
        QTest::newRow("170 -> 180") << 170.0 << 180.0 << false;
        QTest::newRow("30 -> 0") << 30.0 << 0.0 << false;
    }
    void fitToRectReshapeSnapsTheRotation()
    {
        QFETCH(double, rotation);
        QFETCH(double, snapped);
        QFETCH(bool, swapped);
        std::unique_ptr<CREPageItem> h(
            holder(nullptr, CREPageItem::TypeData, QRectF(0, 0, 30, 30)));
        h->rotation = rotation;
        const QRectF r(10, 20, 100, 50);
        h->fitToRect(r, true);
        const QSizeF size = swapped ? QSizeF(50, 100) : QSizeF(100, 50);
        QCOMPARE(h->rotation, snapped);
        QCOMPARE(h->boundSize, size);
        // Only the target's top-left corner, (10, 20), goes into the transform; the turn is
        // carried by the shape and the content.
        QCOMPARE(h->transform, QTransform::fromTranslate(10, 20));
        // The shape is the rectangle of that size turned about its centre.
        const QPointF c(size.width() / 2, size.height() / 2);
        QTransform turn;
        turn.translate(c.x(), c.y());
        turn.rotate(snapped);
        turn.translate(-c.x(), -c.y());
        const QRectF expected = turn.mapRect(QRectF(QPointF(0, 0), size));
        const QRectF b = h->shape.boundingRect();
        // Only x and width are compared, with a tolerance, because the rotated corners carry
        // floating-point error.
        QVERIFY2(qAbs(b.x() - expected.x()) < 1e-9 && qAbs(b.width() - expected.width()) < 1e-9,
                 qPrintable(QStringLiteral("%1 %2").arg(b.x()).arg(b.width())));
        // The content turns about the same centre and takes size and rotation.
        QCOMPARE(h->content->transform, turn);
        QCOMPARE(h->content->boundSize, size);
        QCOMPARE(h->content->rotation, snapped);
    }

    void fitToRectStretchesAndLeavesContentAlone()
    {
        std::unique_ptr<CREPageItem> h(
            holder(nullptr, CREPageItem::TypeImage, QRectF(0, 0, 40, 20)));
        // Without reshaping, the shape is stretched to fill the target exactly, while the stored
        // bound size stays 40 x 20.
        h->fitToRect(QRectF(5, 6, 80, 60), false);
        QCOMPARE(h->getShapeBoundRect(), QRectF(5, 6, 80, 60));
        QCOMPARE(h->boundSize, QSizeF(40, 20));
        // Content items are not fitted.
        const QTransform before = h->content->transform;
        // Calling fitToRect on a content item leaves its transform untouched.
        h->content->fitToRect(QRectF(0, 0, 1, 1), false);
        QCOMPARE(h->content->transform, before);
    }

    void fitToPageR_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<int>("handle");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QRectF>("result");
        // Page is 400 x 300. Dragging the left side with ratio 2 trims the 10 overhang to a width
        // of 90 and a height of 90 / 2 = 45, keeping the top at 0.
        QTest::newRow("left overhang, left side")
            << QRectF(-10, 0, 100, 50) << 4 << 2.0 << QRectF(0, 0, 90, 45);
        // Dragging the top-left corner gives the same 90 x 45, but the bottom edge stays at 50, so
        // the top moves down to 50 - 45 = 5.
        QTest::newRow("left overhang, top-left corner")
            << QRectF(-10, 0, 100, 50) << 0 << 2.0 << QRectF(0, 5, 90, 45);
        // With ratio 0 no proportion is kept. A 5 x 5 rectangle grows to 15 x 15, away from the
        // dragged corner: at the bottom-right its top-left stays at (10, 10).
        QTest::newRow("too small, bottom-right")
            << QRectF(10, 10, 5, 5) << 3 << 0.0 << QRectF(10, 10, 15, 15);
        // From the top-left corner the bottom-right stays at (15, 15), so growing to 15 x 15 puts
        // the top-left at (0, 0).
        QTest::newRow("too small, top-left")
            << QRectF(10, 10, 5, 5) << 0 << 0.0 << QRectF(0, 0, 15, 15);
        // The bottom at 350 overhangs the 300 page by 50, so the height drops to 50, and ratio 1
        // makes the width 50 too.
        QTest::newRow("bottom overhang, bottom-right")
            << QRectF(300, 250, 100, 100) << 3 << 1.0 << QRectF(300, 250, 50, 50);
        QTest::newRow("inside unchanged")
            << QRectF(10, 10, 50, 20) << 5 << 0.0 << QRectF(10, 10, 50, 20);
    }
    void fitToPageR()
    {
        QFETCH(QRectF, rect);
        QFETCH(int, handle);
        QFETCH(double, ratio);
        QFETCH(QRectF, result);
        QCOMPARE(CREPageItem::fitToPageR(rect, QSizeF(400, 300), handle, ratio), result);
    }

    void fitToPageP()
    {
        // Unlike fitToPageR, the size is kept and the rectangle is only moved: x = -5 goes to 0,
        // and the bottom at 310 is pulled back to 300, giving y = 280.
        QCOMPARE(CREPageItem::fitToPageP(QRectF(-5, 290, 20, 20), QSizeF(400, 300)),
                 QRectF(0, 280, 20, 20));
        QCOMPARE(CREPageItem::fitToPageP(QRectF(390, -3, 20, 20), QSizeF(400, 300)),
                 QRectF(380, 0, 20, 20));
    }

    void moveOfATurnedContentFollowsThePage()
    {
        std::unique_ptr<CREPageItem> h(
            holder(nullptr, CREPageItem::TypeData, QRectF(0, 0, 40, 20)));
        // Moving the holder by (7, 3) shifts its bound rectangle from the origin to (7, 3).
        h->move(7, 3);
        QCOMPARE(h->getBoundRect().topLeft(), QPointF(7, 3));
        CREPageItem *c = h->content;
        c->rotation = 90;
        c->transform.rotate(90);
        const QPointF before = c->transform.map(QPointF(0, 0));
        // The content is turned 90 degrees, yet move(5, 0) shifts its origin 5 along page x and
        // not along its own rotated axis.
        c->move(5, 0);
        const QPointF after = c->transform.map(QPointF(0, 0));
        QVERIFY(qAbs(after.x() - before.x() - 5) < 1e-9);
        QVERIFY(qAbs(after.y() - before.y()) < 1e-9);
    }

    void getObjectsListPutsTheTopmostFirst()
    {
        CREPage page(nullptr, nullptr);
        // Added second, upper sits above lower, and the two overlap over 25..50 on both axes.
        CREPageItem *lower = ReportItems::add(page, CREPageItem::TypeImage, QRectF(0, 0, 50, 50));
        CREPageItem *upper = ReportItems::add(page, CREPageItem::TypeImage, QRectF(25, 25, 50, 50));
        QList<CREPageItem *> hits;
        // The point (30, 30) lies in both items, and the topmost comes first in the list.
        QVERIFY(page.getObjectsList(QPointF(30, 30), hits));
        QCOMPARE(hits, (QList<CREPageItem *> { upper, lower }));
        QVERIFY(page.getObjectsList(10, 10, hits));
        QCOMPARE(hits, QList<CREPageItem *> { lower });
        // A miss returns false and empties the list, because each call replaces its previous
        // content.
        QVERIFY(!page.getObjectsList(QPointF(90, 90), hits));
        QVERIFY(hits.isEmpty());
    }

    void getSelectedListsHoldersOnly()
    {
        CREPage page(nullptr, nullptr);
        CREPageItem *a = ReportItems::add(page, CREPageItem::TypeImage, QRectF(0, 0, 5, 5));
        CREPageItem *b = ReportItems::add(page, CREPageItem::TypeLabel, QRectF(0, 0, 5, 5));
        b->selected = true;
        b->content->selected = true;
        // The list starts out holding a. The call with false replaces that with the selected
        // holders only. b's content is selected as well, yet it is not listed separately.
        QList<CREPageItem *> list { a };
        page.getSelected(list, false);
        QCOMPARE(list, QList<CREPageItem *> { b });
        // With true, a comes back too although it was never selected. b is not listed twice.
        page.getSelected(list, true);
        QCOMPARE(list, (QList<CREPageItem *> { a, b }));
        // unselectAll also clears the content item's selection, not just the holders'.
        page.unselectAll();
        page.getSelected(list, false);
        QVERIFY(list.isEmpty());
        QVERIFY(!b->content->selected);
    }

    void setTextFoldsOnlyWhileIgnoringDiaeresis()
    {
        CREPageItem item(fx.db.get());
        // Removing the property makes the test independent of the shared database's earlier state.
        // The last line removes it again for the tests that follow.
        fx.db->doc.props.remove(QStringLiteral("Ignore diaeresis"));
        item.searchText = QStringLiteral("kept");
        item.setText(QStringLiteral("Café"));
        QCOMPARE(item.text, QStringLiteral("Café"));
        QCOMPARE(item.searchText, QStringLiteral("kept"));
        // An empty property value counts as not set: searchText keeps its old value.
        fx.db->doc.props.insert(QStringLiteral("Ignore diaeresis"), QString());
        item.setText(QStringLiteral("Naïve"));
        QCOMPARE(item.searchText, QStringLiteral("kept"));
        fx.db->doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
        item.setText(QStringLiteral("Café"));
        // With the property set to 1, setText also stores an accented-letter-folded copy as the
        // search text.
        QCOMPARE(item.searchText, QStringLiteral("Cafe"));
        fx.db->doc.props.remove(QStringLiteral("Ignore diaeresis"));
    }

    void setThumbImgCopies()
    {
        CREPage page(nullptr, nullptr);
        QImage a(3, 3, QImage::Format_RGB32);
        a.fill(Qt::red);
        // The nullptr entry adds no image, so exactly one thumbnail is stored.
        page.setThumbImg({ &a, nullptr });
        QCOMPARE(page.thumbImages.size(), 1);
        // Repainting the source after the call does not reach the stored thumbnail, which shows
        // the page keeps its own copy of the image.
        a.fill(Qt::blue);
        QCOMPARE(page.thumbImages.first().pixelColor(0, 0), QColor(Qt::red));
        page.clearThumbImg();
        QVERIFY(page.thumbImages.isEmpty());
    }

    // --- geometry helpers ---

    void calcFitScale_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPoint>("offset");
        // Scale is the smaller of 50 / 200 and 50 / 100, which is 0.25. The picture becomes 50 x
        // 25 and is centred: (50 - 25) / 2 = 12.5, truncated to 12.
        QTest::newRow("200 x 100 into 50 x 50")
            << QSize(200, 100) << QSize(50, 50) << 0.25 << QPoint(0, 12);
        // min(100 / 10, 50 / 10) = 5 gives 50 x 50, centred across 100 at x = 25.
        QTest::newRow("10 x 10 into 100 x 50")
            << QSize(10, 10) << QSize(100, 50) << 5.0 << QPoint(25, 0);
        // An empty picture scales by 0 and shrinks to a point at the box's centre, (50, 25).
        QTest::newRow("no picture") << QSize(0, 0) << QSize(100, 50) << 0.0 << QPoint(50, 25);
    }
    void calcFitScale()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, box);
        QFETCH(double, scale);
        QFETCH(QPoint, offset);
        // Both offsets start at -1, so the test fails if calcFitScale does not write them.
        int ox = -1;
        int oy = -1;
        QCOMPARE(
            ::calcFitScale(picture.width(), picture.height(), box.width(), box.height(), ox, oy),
            scale);
        QCOMPARE(QPoint(ox, oy), offset);
    }

    void cround_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("result");
        QTest::newRow("five decimals") << 2.345678 << 5 << 2.34568;
        // A negative digit count rounds left of the decimal point: 1234.5 to hundreds is 1200.
        QTest::newRow("hundreds") << 1234.5 << -2 << 1200.0;
        // -0.5 at zero decimals gives 0, not -1.
        QTest::newRow("minus a half") << -0.5 << 0 << 0.0;
    }
    void cround()
    {
        QFETCH(double, x);
        QFETCH(int, n);
        QFETCH(double, result);
        QCOMPARE(::cround(x, n), result);
    }

    void findAngleBetweenVectors_data()
    {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<double>("angle");
        // Both vectors start at the origin. Turning from (0, 10) to (10, 0) is 90 degrees, and the
        // reverse turn is reported as 270, so results run the full turn instead of being folded
        // into 0..180.
        QTest::newRow("down to right") << QPointF(0, 10) << QPointF(10, 0) << 90.0;
        QTest::newRow("right to down") << QPointF(10, 0) << QPointF(0, 10) << 270.0;
        // A zero-length vector gives an angle of 0.
        QTest::newRow("from the centre") << QPointF(0, 0) << QPointF(0, 10) << 0.0;
        QTest::newRow("same direction") << QPointF(3, 3) << QPointF(6, 6) << 0.0;
    }
    void findAngleBetweenVectors()
    {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(double, angle);
        const QPointF centre(0, 0);
        QCOMPARE(::findAngleBetweenVectors(&centre, &from, &to), angle);
    }

    void genTrackersKeepTheirSizeInViewPixels()
    {
        CStyle style;
        style.copyFrom(fx.settings->style);
        std::unique_ptr<CREPageItem> h(
            holder(nullptr, CREPageItem::TypeData, QRectF(100, 100, 200, 100), false));
        STracker small;
        STracker large;
        const QRectF b = h->getShapeBoundRect();
        // The same item is drawn at half and at double zoom. Multiplying each grip size by its
        // scale gives equal view sizes, which shows the grips keep a fixed size on screen.
        h->genTrackers(&small, b, QTransform::fromScale(0.5, 0.5), &style);
        h->genTrackers(&large, b, QTransform::fromScale(2.0, 2.0), &style);
        // Each of the STracker::Count grips must be non-empty at half zoom; the failure message
        // names the grip index.
        for (int k = 0; k < STracker::Count; ++k) {
            QVERIFY2(!small.rects[k].isEmpty(), qPrintable(QString::number(k)));
            QCOMPARE(small.rects[k].height() * 0.5, large.rects[k].height() * 2.0);
            // The top band spans the item; everything else is a fixed size.
            if (k != 7)
                QCOMPARE(small.rects[k].width() * 0.5, large.rects[k].width() * 2.0);
        }
        // The corners sit on the frame around the item.
        QVERIFY(large.rects[0].contains(b.topLeft()));
        QVERIFY(large.rects[3].contains(b.bottomRight()));
        // Grip 8 sits to the right of the item, past its right edge.
        QVERIFY(large.rects[8].left() > b.right());
        // A fixed-content item has no content grips.
        h->fixedContent = true;
        h->genTrackers(&large, b, QTransform::fromScale(2.0, 2.0), &style);
        // Grips 9 and 10 are set to an empty zero rectangle once content is fixed.
        QCOMPARE(large.rects[9], QRectF(0, 0, 0, 0));
        QCOMPARE(large.rects[10], QRectF(0, 0, 0, 0));
    }

    void fontToStylesheetDescribesTheFont()
    {
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(12);
        f.setBold(true);
        f.setItalic(true);
        f.setUnderline(true);
        f.setCapitalization(QFont::AllUppercase);
        // The comparison is exact text, so both the order of the properties and their separators
        // matter.
        QCOMPARE(fontToStylesheet(f),
                 QStringLiteral("font-family: Arial;font-style: italic;"
                                "text-decoration: underline;font-size: 12pt; font-size: 12pt; "
                                "font-weight: bold;text-transform: uppercase;"));
        // Only the sign is checked, since the conversion depends on the screen's resolution.
        QVERIFY(pxToPt(96) > 0);
    }
};

QTEST_MAIN(TestReportModel)
#include "tst_reportmodel.moc"
