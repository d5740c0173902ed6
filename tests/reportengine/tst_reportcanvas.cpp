/*
 * Widget tests for the report canvas CReportPE: zoom and scroll geometry, grid and desk drawing,
 * pointer editing of items (moving, snapping, resizing, rotating, panning), hover cursors, tracker
 * fades, deleting with a question, stacking, drops, and items freed while the canvas still works
 * on them. Every test builds its own shown canvas through makeCanvas, adds holders with addItem
 * and drives it with synthetic mouse events. Those events are given in page coordinates and mapped
 * to view pixels through calcDocViewTransform. The ReportFixture is opened once in initTestCase
 * and supplies the database and settings to every canvas; cleanup destroys the canvas after each
 * test.
 */
#include "../widgets/modalhelpers.h"
#include "crepage.h"
#include "crepageitem.h"
#include "creportpe.h"
#include "reportfixtures.h"
#include "reportitems.h"

#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

QImage solid(int w, int h, QRgb colour)
{
    return ReportFixture::solid(w, h, colour);
}

// Counts paint events of a widget.
class PaintCounter : public QObject
{
public:
    // Counts only. Returning false lets every event, paints included, still reach the widget.
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class TestReportCanvas : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests; it is opened once in initTestCase and outlives every canvas made from
    // it.
    ReportFixture fx;
    // Recreated by makeCanvas and reset in cleanup, so no state passes between tests.
    std::unique_ptr<CReportPE> canvas;

    // A shown canvas whose viewport is 600 x 400 with a 400 x 300 page at zoom 1.
    void makeCanvas(double zoom = 1.0)
    {
        canvas = std::make_unique<CReportPE>(fx.db.get(), fx.settings.get());
        // With no frame and no scroll bars the viewport is the whole 600 x 400 widget, which the
        // geometry tests rely on.
        canvas->setFrameShape(QFrame::NoFrame);
        canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        canvas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        canvas->resize(600, 400);
        canvas->currentPage->setPageSize(QSizeF(400, 300));
        // The zoom is set directly before showing. updateView runs only after the window is
        // exposed, so the scroll ranges are worked out for the real viewport size.
        canvas->zoom = zoom;
        canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(canvas.get()));
        canvas->updateView();
    }

    CREPageItem *addItem(int contentType, const QRectF &r, bool fixedContent = true,
                         QRgb colour = qRgb(40, 120, 200))
    {
        // Image holders get an 8 x 8 solid picture so that what they draw has a known colour, as
        // the stacking test needs.
        CREPageItem *h = ReportItems::holder(fx.db.get(), contentType, r, fixedContent);
        if (h->content && contentType == CREPageItem::TypeImage)
            h->content->image = solid(8, 8, colour);
        // Appending puts the new item last; the stacking test shows that the last item in the list
        // is drawn on top.
        canvas->currentPage->items.append(h);
        return h;
    }

    QPoint view(const QPointF &pagePoint) const
    {
        // toPoint rounds to whole view pixels, as a real pointer position would be.
        return canvas->calcDocViewTransform().map(pagePoint).toPoint();
    }

    void send(QEvent::Type type, const QPointF &pagePoint, Qt::MouseButton button,
              Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, QPointF(view(pagePoint)), button, buttons, Qt::NoModifier);
        // Mouse input of a scroll area goes to its viewport, so events are sent there rather than
        // to the canvas widget.
        QApplication::sendEvent(canvas->viewport(), &e);
    }
    void press(const QPointF &p, Qt::MouseButton button = Qt::LeftButton)
    {
        send(QEvent::MouseButtonPress, p, button, button);
    }
    // moveHeld reports the left button as held, as during a drag; hover reports no buttons.
    void moveHeld(const QPointF &p) { send(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
    void hover(const QPointF &p) { send(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
    void release(const QPointF &p, Qt::MouseButton button = Qt::LeftButton)
    {
        // On release the button that changed is given, but no buttons remain held.
        send(QEvent::MouseButtonRelease, p, button, Qt::NoButton);
    }
    void click(const QPointF &p)
    {
        press(p);
        release(p);
    }
    // A single move between press and release, so the canvas sees exactly one drag step.
    void drag(const QPointF &from, const QPointF &to)
    {
        press(from);
        moveHeld(to);
        release(to);
    }

    // The tests treat the returned rects as page coordinates and pass them through view() or the
    // page-point helpers. The indices used below include 0 and 3 for corners, 5 for a side, 8 for
    // the rotate grip and 9 for a panning grip.
    STracker trackers(CREPageItem *item)
    {
        STracker t;
        item->genTrackers(&t, item->getShapeBoundRect(), canvas->calcDocViewTransform(),
                          &canvas->drawStyle);
        return t;
    }

    // Lets the fades run out.
    void settle()
    {
        // In trackersFadeOutAndIn both fades end within five paints, so eight repaints leave no
        // fade running.
        for (int i = 0; i < 8; ++i)
            canvas->viewport()->repaint();
    }

private slots:
    void initTestCase()
    {
        // Standard paths go to their test locations, so nothing the fixture writes reaches the
        // user's own files.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(fx.open());
    }
    void cleanup() { canvas.reset(); }

    // --- view ---

    void zoomSteps()
    {
        // 0.75 × 1.1^10 ≈ 1.9453. The eleventh step would give about 2.14, which the test expects
        // to be capped at 2.0; a further step stays there.
        makeCanvas(0.75);
        canvas->zoom = 0.75;
        for (int i = 0; i < 10; ++i)
            canvas->OnZoomIn();
        QVERIFY(qAbs(canvas->zoom - 0.75 * std::pow(1.1, 10)) < 1e-12);
        QVERIFY(qAbs(canvas->zoom - 1.9453) < 1e-4);
        canvas->OnZoomIn();
        QCOMPARE(canvas->zoom, 2.0);
        canvas->OnZoomIn();
        QCOMPARE(canvas->zoom, 2.0);
        // OnZoomNormal is expected to return to 0.75 here, not to 1.
        canvas->OnZoomNormal();
        QCOMPARE(canvas->zoom, 0.75);
        // If each step divides by 1.1, thirteen steps from 0.75 give about 0.217, still above 0.2.
        // The fourteenth would give about 0.197, which the test expects to be held at the floor of
        // 0.2.
        for (int i = 0; i < 13; ++i)
            canvas->OnZoomOut();
        QVERIFY(canvas->zoom > 0.2);
        canvas->OnZoomOut();
        QCOMPARE(canvas->zoom, 0.2);
        canvas->OnZoomOut();
        QCOMPARE(canvas->zoom, 0.2);
    }

    void smallPageIsCentred()
    {
        makeCanvas(0.75);
        QCOMPARE(canvas->viewport()->size(), QSize(600, 400));
        // At zoom 0.75 the page is 300 x 225. It is centred: (600 − 300) / 2 = 150 and (400 − 225)
        // / 2 = 87.5, expected as 87.
        QCOMPARE(canvas->calcDocViewTranslate(), QPointF(150, 87));
        // The page fits the viewport, so neither scroll bar has any range.
        QCOMPARE(canvas->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(canvas->verticalScrollBar()->maximum(), 0);
        const QTransform t = canvas->calcDocViewTransform();
        // The far corner (400, 300) lands at the offset plus the page's scaled size, 300 x 225.
        QCOMPARE(t.map(QPointF(400, 300)), QPointF(150 + 300, 87 + 225));
    }

    void largePageStartsOneMarginInAndScrolls()
    {
        makeCanvas(0.75);
        canvas->currentPage->setPageSize(QSizeF(840, 1188));
        canvas->updateView();
        // At 0.75 the page is 630 x 891, too large to centre, so it starts 10 px in on each axis.
        QCOMPARE(canvas->calcDocViewTranslate(), QPointF(10, 10));
        // Content size is the scaled page plus 10 px on both sides: 630 + 20 = 650 and 891 + 20 =
        // 911, minus the viewport size.
        QCOMPARE(canvas->horizontalScrollBar()->maximum(), 650 - 600);
        QCOMPARE(canvas->verticalScrollBar()->maximum(), 911 - 400);
        // 200 is half the 400 px viewport height.
        QCOMPARE(canvas->verticalScrollBar()->pageStep(), 200);
        canvas->verticalScrollBar()->setValue(100);
        // Scrolling by 100 moves the page up by 100: 10 − 100 = −90.
        QCOMPARE(canvas->calcDocViewTranslate(), QPointF(10, -90));
    }

    void gridIsDrawnTwiceTheSnapStep()
    {
        makeCanvas(1.0);
        const QPointF o = canvas->calcDocViewTranslate();
        const QRgb grid = qRgb(222, 222, 222);
        // Counts grid-coloured pixels along one view row inside the page, leaving 5 px out at each
        // end, so 390 pixels are looked at.
        const auto gridRow = [&](const QImage &image, int y) {
            int n = 0;
            for (int x = int(o.x()) + 5; x < int(o.x()) + 395; ++x)
                if (image.pixel(x, y) == grid)
                    ++n;
            return n;
        };
        const auto lineNear = [&](const QImage &image, double pageY) {
            const int y = int(o.y() + pageY);
            // The row and the one above are both tried in case the line rounds onto the pixel
            // above. More than 300 of 390 grid pixels counts as a line.
            return qMax(gridRow(image, y), gridRow(image, y - 1)) > 300;
        };
        QImage image = canvas->viewport()->grab().toImage();
        // Lines are expected at every 20 page units and not at the 10-unit steps between them.
        QVERIFY(lineNear(image, 20));
        QVERIFY(lineNear(image, 40));
        QVERIFY(!lineNear(image, 10));
        QVERIFY(!lineNear(image, 30));
        // OnGrid turns the grid off here, leaving gridX at zero and no lines drawn.
        canvas->OnGrid();
        image = canvas->viewport()->grab().toImage();
        QVERIFY(!lineNear(image, 20));
        QCOMPARE(canvas->drawMode.gridX, 0.0);
    }

    // The desk around the page is composed once and copied while nothing it
    // depends on changes: after a zoom step, a scroll and a resize the canvas
    // shows what a canvas made in that state shows, desk and page alike.
    void deskFollowsZoomScrollAndSize()
    {
        makeCanvas(0.75);
        canvas->viewport()->repaint(); // the desk of the first state is kept
        // Builds a second canvas with the same size, page, zoom and scroll as the first, then
        // compares the two renders.
        const auto sameAsFresh = [this](const char *what) {
            CReportPE fresh(fx.db.get(), fx.settings.get());
            fresh.setFrameShape(QFrame::NoFrame);
            fresh.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            fresh.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            fresh.resize(canvas->size());
            fresh.currentPage->setPageSize(
                QSizeF(canvas->currentPage->width, canvas->currentPage->height));
            fresh.zoom = canvas->zoom;
            fresh.show();
            QVERIFY(QTest::qWaitForWindowExposed(&fresh));
            fresh.updateView();
            fresh.verticalScrollBar()->setValue(canvas->verticalScrollBar()->value());
            // The offsets must match before pixels are compared, or the comparison would fail for
            // the wrong reason.
            QCOMPARE(fresh.calcDocViewTranslate(), canvas->calcDocViewTranslate());
            // Rendered over one colour, so that pixels nobody paints compare
            // equal too.
            const auto rendered = [](QWidget *viewport) {
                QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::magenta);
                viewport->render(&image);
                return image;
            };
            QVERIFY2(rendered(canvas->viewport()) == rendered(fresh.viewport()), what);
        };
        canvas->OnZoomIn();
        sameAsFresh("after a zoom step");
        canvas->resize(520, 360);
        // Lets the resize events be delivered before the canvases are compared.
        QCoreApplication::processEvents();
        sameAsFresh("after a resize");
        // At the current zoom of 0.825 a 900-unit page is about 742 px tall, more than the 360 px
        // viewport, so the vertical scroll to 40 takes effect.
        canvas->currentPage->setPageSize(QSizeF(400, 900));
        canvas->updateView();
        canvas->verticalScrollBar()->setValue(40);
        sameAsFresh("after a scroll");
    }

    // --- pointer ---

    void moveSnapsToTheGrid_data()
    {
        QTest::addColumn<double>("left");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("snapFlag");
        QTest::addColumn<double>("result");
        // The item is grabbed at its centre and moved by dx. 0.9 + 14 = 14.9 snaps down to 10, and
        // 0 + 15 = 15 snaps up to 20. With snapping off, 14.9 stays as it is.
        QTest::newRow("14.9 snaps to 10") << 0.9 << 14 << 1 << 10.0;
        QTest::newRow("15 snaps to 20") << 0.0 << 15 << 1 << 20.0;
        QTest::newRow("without snap 14.9 stays") << 0.9 << 14 << 0 << 14.9;
    }
    void moveSnapsToTheGrid()
    {
        QFETCH(double, left);
        QFETCH(int, dx);
        QFETCH(int, snapFlag);
        QFETCH(double, result);
        makeCanvas(1.0);
        canvas->snap = snapFlag;
        CREPageItem *item = addItem(CREPageItem::TypeImage, QRectF(left, 50, 40, 20));
        const QPointF grip(left + 20, 60);
        drag(grip, grip + QPointF(dx, 0));
        QVERIFY(qAbs(item->getShapeBoundRect().left() - result) < 1e-9);
        // A drag mode of zero after release shows the drag has ended.
        QCOMPARE(canvas->dragMode(), 0);
    }

    void moveStopsAtThePageEdge()
    {
        makeCanvas(1.0);
        canvas->snap = 0;
        CREPageItem *item = addItem(CREPageItem::TypeImage, QRectF(300, 100, 50, 20));
        // A move of (79, 189) would put the item at (379, 289). It is held inside the 400 x 300
        // page at (350, 280), with its right and bottom edges on the page edges.
        drag(QPointF(320, 110), QPointF(399, 299));
        QCOMPARE(item->getShapeBoundRect(), QRectF(350, 280, 50, 20));
        // A move of (−369, −289) would give (−19, −9); it is held at the top-left corner.
        drag(QPointF(370, 290), QPointF(1, 1));
        QCOMPARE(item->getShapeBoundRect(), QRectF(0, 0, 50, 20));
    }

    void cornerResizeKeepsProportionsOrSkipsTheStep()
    {
        makeCanvas(1.0);
        canvas->snap = 0;
        CREPageItem *item = addItem(CREPageItem::TypeImage, QRectF(300, 100, 60, 15));
        // A click selects the item so that its corner grips can be grabbed.
        click(QPointF(330, 107));
        QVERIFY(item->selected);
        // Outwards past the right edge: kept inside with its proportions.
        drag(QPointF(360, 115), QPointF(399, 200));
        QRectF r = item->getShapeBoundRect();
        QVERIFY(r.right() <= 400 + 1e-9);
        QVERIFY(qAbs(r.width() / r.height() - 4.0) < 1e-6);
        // Inwards until the height would go below 15: the step that would
        // distort it is skipped.
        const QRectF before = item->getShapeBoundRect();
        // After the first drag the width is at most 100, so the height is at most 25. Taking 45
        // off the width at 4 : 1 takes 11.25 off the height, leaving less than 15, so the whole
        // step is refused.
        drag(before.bottomRight(), before.bottomRight() - QPointF(45, 0));
        QCOMPARE(item->getShapeBoundRect(), before);
    }

    // The proportions are those of the item itself, however thin: a picture
    // 100 x 5 keeps 20 : 1, and a drag too short to reach the least height
    // at that ratio changes nothing. Raising the start size to the least
    // size first gave 120 x 18 for the short drag.
    void thinItemCornerDragKeepsItsOwnProportions_data()
    {
        QTest::addColumn<QRectF>("start");
        QTest::addColumn<int>("handle");
        QTest::addColumn<double>("dx");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("bottom-right, short of the least height")
            << QRectF(50, 100, 100, 5) << 3 << 20.0 << QRectF(50, 100, 100, 5);
        QTest::newRow("bottom-right, to the least height")
            << QRectF(50, 100, 100, 5) << 3 << 200.0 << QRectF(50, 100, 300, 15);
        QTest::newRow("top-left, to the least height")
            << QRectF(250, 100, 100, 5) << 0 << -200.0 << QRectF(50, 90, 300, 15);
    }
    void thinItemCornerDragKeepsItsOwnProportions()
    {
        QFETCH(QRectF, start);
        QFETCH(int, handle);
        QFETCH(double, dx);
        QFETCH(QRectF, expected);
        makeCanvas(1.0);
        canvas->snap = 0;
        CREPageItem *item = addItem(CREPageItem::TypeImage, start);
        // Selected directly, without a click, so the grips are in place without a press on the
        // item.
        item->selected = true;
        // The outer corner of the grip: on a thin item the grips of the
        // other edge overlap the inner half.
        const QRectF grip = trackers(item).rects[handle];
        const QPointF from
            = handle == 0 ? grip.topLeft() + QPointF(1, 1) : grip.bottomRight() - QPointF(1, 1);
        hover(from);
        // The diagonal cursor shows the pointer is over the corner grip and not over an
        // overlapping side grip.
        QCOMPARE(canvas->viewport()->cursor().shape(), Qt::SizeFDiagCursor);
        drag(from, from + QPointF(dx, 0));
        QCOMPARE(item->getShapeBoundRect(), expected);
    }

    void nothingGetsSmallerThanFifteen()
    {
        makeCanvas(1.0);
        canvas->snap = 0;
        CREPageItem *item = addItem(CREPageItem::TypeData, QRectF(100, 100, 60, 40));
        // The click selects the item; the drag then pulls its bottom-right corner past its
        // top-left corner.
        click(QPointF(130, 120));
        drag(QPointF(160, 140), QPointF(90, 90));
        QRectF r = item->getShapeBoundRect();
        QVERIFY(r.width() >= 15 - 1e-9 && r.height() >= 15 - 1e-9);
        // The left side is dragged 200 past the right side; the width must still end at least 15.
        drag(QPointF(100, 120), QPointF(300, 120)); // left side past the right side
        r = item->getShapeBoundRect();
        QVERIFY(r.width() >= 15 - 1e-9);
    }

    void sideHandleStretchesImagesAndReframesData()
    {
        makeCanvas(1.0);
        canvas->snap = 0;
        CREPageItem *image = addItem(CREPageItem::TypeImage, QRectF(20, 20, 60, 30));
        click(QPointF(50, 35));
        drag(QPointF(80, 35), QPointF(140, 35));
        QCOMPARE(image->getShapeBoundRect(), QRectF(20, 20, 120, 30));
        // An image stretched by a side grip keeps its bound size and is scaled instead: 60 → 120
        // gives m11 = 2.
        QCOMPARE(image->transform.m11(), 2.0);
        QCOMPARE(image->boundSize, QSizeF(60, 30));

        CREPageItem *data = addItem(CREPageItem::TypeData, QRectF(20, 150, 60, 30));
        data->content->setText(QStringLiteral("Ab"));
        // Clicking the data item selects it and deselects the image.
        click(QPointF(50, 165));
        QVERIFY(data->selected && !image->selected);
        // Fades are allowed to end so the grab shows the final state.
        settle();
        // Grabbed without the tracker, which moves with the frame.
        data->selected = false;
        const QImage small = canvas->viewport()->grab().toImage();
        data->selected = true;
        drag(QPointF(80, 165), QPointF(140, 165));
        data->selected = false;
        QCOMPARE(data->getShapeBoundRect(), QRectF(20, 150, 120, 30));
        QCOMPARE(data->transform.m11(), 1.0);
        // A data item is re-framed instead: its bound size, and that of its content, grows to 120
        // x 30, and its transform stays unscaled.
        QCOMPARE(data->boundSize, QSizeF(120, 30));
        QCOMPARE(data->content->boundSize, QSizeF(120, 30));
        // The text keeps its size: the left part of the frame looks the same.
        const QImage large = canvas->viewport()->grab().toImage();
        // The compared area lies inside the original 60-wide frame, so it would differ if the text
        // had been stretched with the frame.
        const QRect textArea(view(QPointF(38, 152)), view(QPointF(78, 178)));
        QCOMPARE(large.copy(textArea), small.copy(textArea));
    }

    void rotateByAQuarterTurn()
    {
        makeCanvas(1.0);
        CREPageItem *item = addItem(CREPageItem::TypeImage, QRectF(150, 100, 80, 40));
        click(QPointF(190, 120));
        const QPointF centre = item->getShapeBoundRect().center();
        // The handle's centre on a whole view pixel, as the pointer gives it.
        const QPointF handle = canvas->calcDocViewTransform().inverted().map(
            QPointF(view(trackers(item).rects[8].center())));
        // A quarter turn about the centre.
        const QPointF v = handle - centre;
        // Rotating the vector (x, y) to (−y, x) is a quarter turn about the centre.
        const QPointF turned = centre + QPointF(-v.y(), v.x());
        press(handle);
        QCOMPARE(canvas->dragMode(), int(CReportPE::DragRotate));
        moveHeld(turned);
        // The rotation is not applied while the pointer moves; it takes effect on release.
        QCOMPARE(item->rotation, 0.0);
        release(turned);
        // Either quarter turn is accepted, since the direction depends on the axis orientation.
        QVERIFY2(item->rotation == 90.0 || item->rotation == 270.0,
                 qPrintable(QString::number(item->rotation)));
        const QRectF r = item->getShapeBoundRect();
        QVERIFY(qAbs(r.center().x() - centre.x()) < 1.0);
        QVERIFY(qAbs(r.center().y() - centre.y()) < 1.0);
        // The 80 x 40 box becomes 40 x 80 about the same centre, within a pixel.
        QVERIFY(qAbs(r.width() - 40) < 1.0 && qAbs(r.height() - 80) < 1.0);
    }

    void pressInsideMovesOrPans()
    {
        makeCanvas(1.0);
        canvas->snap = 0;
        CREPageItem *panned = addItem(CREPageItem::TypeImage, QRectF(20, 20, 100, 60), false);
        // With fixedContent false, a drag inside the item pans the content by (10, 5) and leaves
        // the frame where it is.
        drag(QPointF(40, 30), QPointF(50, 35));
        QCOMPARE(panned->getShapeBoundRect(), QRectF(20, 20, 100, 60));
        QCOMPARE(panned->content->transform.map(QPointF(0, 0)), QPointF(10, 5));
        // The grips act as a press on the body.
        const QPointF grip = trackers(panned).rects[9].center();
        QVERIFY(!trackers(panned).rects[9].isEmpty());
        drag(grip, grip + QPointF(5, 0));
        QCOMPARE(panned->getShapeBoundRect(), QRectF(20, 20, 100, 60));
        QCOMPARE(panned->content->transform.map(QPointF(0, 0)), QPointF(15, 5));

        // With fixedContent true, the same kind of drag moves the frame by (10, 5), and the
        // content transform stays the identity.
        CREPageItem *moved = addItem(CREPageItem::TypeImage, QRectF(200, 20, 50, 50), true);
        drag(QPointF(220, 40), QPointF(230, 45));
        QCOMPARE(moved->getShapeBoundRect(), QRectF(210, 25, 50, 50));
        QCOMPARE(moved->content->transform, QTransform());
    }

    void rightClickAndEmptyPaper()
    {
        makeCanvas(1.0);
        CREPageItem *item = addItem(CREPageItem::TypeImage, QRectF(20, 20, 50, 50));
        QSignalSpy spy(canvas.get(), &CReportPE::selectionChanged);
        // The right button neither selects the item nor emits selectionChanged.
        press(QPointF(40, 40), Qt::RightButton);
        release(QPointF(40, 40), Qt::RightButton);
        QVERIFY(!item->selected);
        QCOMPARE(spy.count(), 0);
        click(QPointF(40, 40));
        QVERIFY(item->selected);
        // A second click on a selected item keeps it selected.
        click(QPointF(40, 40));
        QVERIFY(item->selected);
        const QRectF before = item->getShapeBoundRect();
        // A right press on a selected item neither moves nor deselects it.
        press(QPointF(40, 40), Qt::RightButton);
        QCOMPARE(item->getShapeBoundRect(), before);
        QVERIFY(item->selected);
        // A click on empty paper deselects the item.
        click(QPointF(300, 200));
        QVERIFY(!item->selected);
    }

    void hoverCursors()
    {
        makeCanvas(1.0);
        CREPageItem *item = addItem(CREPageItem::TypeData, QRectF(100, 80, 200, 120), false);
        click(QPointF(200, 140));
        QVERIFY(item->selected);
        const STracker t = trackers(item);
        // The expected cursor for each grip, in the order of STracker's rects; 0 and 3 share one
        // diagonal and 1 and 2 the other.
        const Qt::CursorShape expected[STracker::Count]
            = { Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor,
                Qt::SizeHorCursor,   Qt::SizeHorCursor,   Qt::SizeVerCursor,   Qt::SizeAllCursor,
                Qt::OpenHandCursor,  Qt::OpenHandCursor,  Qt::OpenHandCursor };
        for (int k = 0; k < STracker::Count; ++k) {
            QVERIFY(!t.rects[k].isEmpty());
            hover(t.rects[k].center());
            QCOMPARE(canvas->viewport()->cursor().shape(), expected[k]);
        }
        // A point outside the item shows the plain arrow.
        hover(QPointF(380, 280));
        QCOMPARE(canvas->viewport()->cursor().shape(), Qt::ArrowCursor);
    }

    // --- fades ---

    void trackersFadeOutAndIn()
    {
        makeCanvas(1.0);
        canvas->OnBoundaries(); // only trackers are drawn in the style colour
        addItem(CREPageItem::TypeImage, QRectF(20, 100, 60, 60));
        addItem(CREPageItem::TypeImage, QRectF(200, 100, 60, 60));
        click(QPointF(50, 130));
        settle();
        // After settling, neither tracker is fading.
        QCOMPARE(canvas->fadeCount(), 0);
        // A's tracker frame sits two pixels outside its left edge.
        const QPoint frame = view(QPointF(20, 130)) - QPoint(2, 0);
        const auto grey = [&] { return qGray(canvas->viewport()->grab().toImage().pixel(frame)); };
        QVERIFY(grey() < 200);
        click(QPointF(230, 130));
        // Selecting B starts two fades: A's tracker fading out and B's fading in.
        QCOMPARE(canvas->fadeCount(), 2);
        // Each grab repaints, and each repaint advances the fades, so successive greys at A's
        // frame rise until it is white.
        const int first = grey();
        QVERIFY2(first > 185 && first < 240, qPrintable(QString::number(first)));
        const int second = grey();
        QVERIFY(second > first);
        QCOMPARE(grey(), 255);
        // A's fade-out ends on the third paint; B's fade-in ends two paints later.
        QCOMPARE(canvas->fadeCount(), 1);
        grey();
        grey();
        QCOMPARE(canvas->fadeCount(), 0);

        // Once the fades have ended, the canvas stays idle.
        PaintCounter counter;
        // After waiting for any pending repaint and a further 50 ms, a full second must pass with
        // no paint at all.
        QTRY_VERIFY(!canvas->repaintPending());
        QTest::qWait(50);
        canvas->viewport()->installEventFilter(&counter);
        QTest::qWait(1000);
        canvas->viewport()->removeEventFilter(&counter);
        QCOMPARE(counter.paints, 0);
    }

    // --- keys and deleting ---

    void deleteAsksAndRemoves()
    {
        makeCanvas(1.0);
        QList<CREPageItem *> blocks;
        for (int i = 0; i < 3; ++i) {
            // Three blocks, numbered 0, 1 and 2, placed 100 units apart.
            CREPageItem *h = addItem(CREPageItem::TypeBlock, QRectF(20 + 100 * i, 20, 60, 60));
            h->content->blockNumber = i;
            blocks.append(h);
        }
        CREPageItem *third = blocks.at(2);
        QSignalSpy spy(canvas.get(), &CReportPE::selectionChanged);
        // Nothing selected: no question (a question would never be answered).
        QTest::keyClick(canvas.get(), Qt::Key_Delete);
        QCOMPARE(canvas->currentPage->items.size(), 3);

        // Selects the middle block, number 1.
        click(QPointF(150, 50));
        QVERIFY(blocks.at(1)->selected);
        // During a drag, Delete does nothing.
        press(QPointF(150, 50));
        QVERIFY(canvas->dragMode() != 0);
        QTest::keyClick(canvas.get(), Qt::Key_Delete);
        QCOMPARE(canvas->currentPage->items.size(), 3);
        // The release ends the drag, so the next Delete is handled.
        release(QPointF(150, 50));

        // The question is answered "No", so the item count stays at 3.
        ModalTest::whenModal(
            [](QWidget *dialog) { ModalTest::click(dialog, QStringLiteral("No")); });
        QTest::keyClick(canvas.get(), Qt::Key_Delete);
        QCOMPARE(canvas->currentPage->items.size(), 3);

        spy.clear();
        ModalTest::whenModal(
            [](QWidget *dialog) { ModalTest::click(dialog, QStringLiteral("Yes")); });
        // Backspace deletes too. The empty missingButtons list shows the dialog had a "Yes" button
        // to click.
        QTest::keyClick(canvas.get(), Qt::Key_Backspace);
        QVERIFY(ModalTest::missingButtons().isEmpty());
        QCOMPARE(canvas->currentPage->items.size(), 2);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(canvas->currentPage->items.at(0)->content->blockNumber, 0);
        QCOMPARE(canvas->currentPage->items.at(1), third);
        // The remaining blocks are renumbered in order, so the former block 2 becomes 1.
        QCOMPARE(third->content->blockNumber, 1);
    }

    // --- stacking ---

    void stackingChangesWhatShows()
    {
        makeCanvas(1.0);
        canvas->OnBoundaries();
        const QRgb red = qRgb(200, 0, 0);
        const QRgb blue = qRgb(0, 0, 200);
        CREPageItem *lower = addItem(CREPageItem::TypeImage, QRectF(20, 20, 80, 80), true, red);
        addItem(CREPageItem::TypeImage, QRectF(60, 60, 80, 80), true, blue);
        lower->selected = true;
        QSignalSpy spy(canvas.get(), &CReportPE::selectionChanged);
        // (80, 80) lies inside both squares.
        const QPoint overlap = view(QPointF(80, 80));
        // Blue was added later and so is drawn over red.
        QCOMPARE(canvas->viewport()->grab().toImage().pixel(overlap), blue);
        canvas->moveToFrontSelItems();
        QCOMPARE(canvas->currentPage->items.last(), lower);
        QCOMPARE(canvas->viewport()->grab().toImage().pixel(overlap), red);
        canvas->moveToBackSelItems();
        QCOMPARE(canvas->currentPage->items.first(), lower);
        QCOMPARE(canvas->viewport()->grab().toImage().pixel(overlap), blue);
        // Changing the stacking order does not change the selection and emits nothing.
        QCOMPARE(spy.count(), 0);
    }

    // --- drops ---

    void dropsOfTheFieldTreeOnly_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("accepted");
        // Only the item-model format of the field tree is accepted; plain text and URLs are
        // refused.
        QTest::newRow("field tree") << "application/x-qabstractitemmodeldatalist" << true;
        QTest::newRow("text") << "text/plain" << false;
        QTest::newRow("urls") << "text/uri-list" << false;
    }
    void dropsOfTheFieldTreeOnly()
    {
        QFETCH(QString, format);
        QFETCH(bool, accepted);
        makeCanvas(1.0);
        QSignalSpy spy(canvas.get(), &CReportPE::itemDropped);
        QMimeData data;
        data.setData(format, QByteArray("x"));
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(canvas->viewport(), &enter);
        QCOMPARE(enter.isAccepted(), accepted);
        QDropEvent drop(QPointF(120.4, 80.6), Qt::CopyAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(canvas->viewport(), &drop);
        QCOMPARE(spy.count(), accepted ? 1 : 0);
        // The emitted position is the drop point rounded: 120.4 → 120 and 80.6 → 81.
        if (accepted)
            QCOMPARE(spy.first().first().toPoint(), QPoint(120, 81));
    }

    // --- freed items ---

    void freedItemsAreNeverReached()
    {
        makeCanvas(1.0);
        addItem(CREPageItem::TypeImage, QRectF(20, 20, 60, 60));
        click(QPointF(50, 50));
        // Selecting the item starts its tracker fade-in.
        QCOMPARE(canvas->fadeCount(), 1);
        // Deleted during its fade-in.
        ModalTest::whenModal(
            [](QWidget *dialog) { ModalTest::click(dialog, QStringLiteral("Yes")); });
        // Deleting the item must also drop its fade. The repaint afterwards draws with the item
        // gone.
        canvas->deleteSelectedItems();
        QCOMPARE(canvas->fadeCount(), 0);
        canvas->viewport()->repaint();

        addItem(CREPageItem::TypeImage, QRectF(20, 20, 60, 60));
        click(QPointF(50, 50));
        QVERIFY(canvas->fadeCount() > 0);
        // newReport drops any running fade as well.
        canvas->newReport();
        QCOMPARE(canvas->fadeCount(), 0);
        canvas->viewport()->repaint();
        QTest::qWait(100);

        // The page size and view are set up again on the new report before the next item is added.
        canvas->currentPage->setPageSize(QSizeF(400, 300));
        canvas->updateView();
        addItem(CREPageItem::TypeImage, QRectF(20, 20, 60, 60));
        press(QPointF(50, 50));
        QVERIFY(canvas->dragMode() != 0);
        // clear ends the drag in progress and leaves no active item.
        canvas->clear();
        QCOMPARE(canvas->dragMode(), 0);
        QVERIFY(!canvas->activeItem());
        canvas->newReport();
        // The move and release of the interrupted drag arrive after the item is gone and must be
        // handled without it.
        moveHeld(QPointF(60, 60));
        release(QPointF(60, 60));
        canvas->viewport()->repaint();
    }

    // A holder of no size (a file may hold one) resized by a corner or a side
    // ends at least 15 x 15 with a transform that is a number.
    void zeroSizeItemResizes_data()
    {
        QTest::addColumn<int>("contentType");
        QTest::addColumn<int>("handle");
        QTest::newRow("image, corner") << int(CREPageItem::TypeImage) << 3;
        QTest::newRow("image, side") << int(CREPageItem::TypeImage) << 5;
        QTest::newRow("data, corner") << int(CREPageItem::TypeData) << 3;
        QTest::newRow("data, side") << int(CREPageItem::TypeData) << 5;
    }
    void zeroSizeItemResizes()
    {
        QFETCH(int, contentType);
        QFETCH(int, handle);
        makeCanvas(1.0);
        CREPageItem *item = addItem(contentType, QRectF(100, 100, 0, 0));
        // The shape is also set to a zero-size path, so that the holder really has no size.
        item->shape = ReportItems::rectPath(0, 0);
        item->selected = true;
        const QPointF grip = trackers(item).rects[handle].center();
        drag(grip, grip + QPointF(8, 8));
        const QRectF r = item->getShapeBoundRect();
        const QTransform &t = item->transform;
        // With no size to scale from, a resize could divide by zero; every entry of the transform
        // must be finite.
        for (double v : { t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy() })
            QVERIFY(std::isfinite(v));
        QVERIFY2(r.width() >= 15 - 1e-9 && r.height() >= 15 - 1e-9,
                 qPrintable(QStringLiteral("%1 x %2").arg(r.width()).arg(r.height())));
    }
};

QTEST_MAIN(TestReportCanvas)
#include "tst_reportcanvas.moc"
