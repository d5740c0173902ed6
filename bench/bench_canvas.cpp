// The editing canvas: a page of 300 items of every kind in a 1440 x 900
// viewport at zoom 0.75 and 2.0 with one item selected.
// - a full repaint against CREPage::draw of the same page into an image of
//   the viewport's size (target at most 1.3x);
// - one drag step (a move with snap, then the repaint): under 16 ms;
// - hit testing at 10,000 points.
//
// Usage: bench_canvas [--runs N]

#include "reportbench.h"

#include "cdrawmode.h"
#include "testsupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTextStream>

using namespace ReportBench;

namespace {

void buildPage(CReportPE &doc)
{
    CREPage *page = doc.currentPage;
    CREPage *block = doc.addBlock(QSizeF(400, 100), QStringLiteral("Block"));
    addItem(block, CREPageItem::TypeData, QStringLiteral("title"), QRectF(0, 0, 390, 90));
    // One photograph is decoded once and shared by all 50 image items.
    const QImage photo = TestSupport::noisyPhotograph(3, 1024, 768);
    // The 300 items form 15 columns 54 apart and 20 rows 58 apart, cycling through six kinds, 50
    // of each. The last item, i = 299, sits at x 10 + 14 * 54 = 766 and y 10 + 19 * 58 = 1112.
    for (int i = 0; i < 300; ++i) {
        const QRectF r(10 + (i % 15) * 54, 10 + (i / 15) * 58, 50, 50);
        CREPageItem *c = nullptr;
        switch (i % 6) {
        case 0:
            c = addItem(page, CREPageItem::TypeData, QStringLiteral("title"), r);
            c->setText(QStringLiteral("TITLE"));
            break;
        case 1:
            c = addItem(page, CREPageItem::TypeLabel, QStringLiteral("notes"), r);
            c->setText(QStringLiteral("NOTES"));
            break;
        case 2:
            c = addItem(page, CREPageItem::TypeImage, QString(), r);
            c->image = photo;
            break;
        case 3:
            addItem(page, CREPageItem::TypeRecordImage, QStringLiteral("images"), r);
            break;
        case 4:
            c = addItem(page, CREPageItem::TypeBarcode, QStringLiteral("id"), r);
            c->setText(QStringLiteral("4006381333931"));
            c->barcodeKind = 5;
            break;
        default:
            c = addItem(page, CREPageItem::TypeBlock, QString(), r);
            // Every block item refers to the one block built above, which holds a single data
            // item.
            c->block = block;
            break;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    TestSupport::KnHome home;
    QApplication app(argc, argv);
    const int runs = ReportBench::runsOption(app.arguments(), 20);
    QTextStream out(stdout);
    Collection col;
    col.build(home.filePath(QStringLiteral("Bench/")), 10, 2);
    CReportPE canvas(col.db.get(), col.settings.get());
    canvas.setFrameShape(QFrame::NoFrame);
    canvas.resize(1440, 900);
    buildPage(canvas);
    // The first item (i = 0, a data item at 10, 10) is the one selected and dragged.
    CREPageItem *selected = canvas.currentPage->items.at(0);
    selected->selected = true;
    canvas.show();
    // Events are processed once before timing, so showing the canvas is not counted in the first
    // repaint.
    QCoreApplication::processEvents();

    for (double zoom : { 0.75, 2.0 }) {
        canvas.zoom = zoom;
        canvas.updateView();
        QImage target(canvas.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        const Paired t = pairedTimes(
            runs, [&] { canvas.viewport()->repaint(); },
            [&] {
                target.fill(Qt::white);
                QPainter p(&target);
                // The reference draws with the same document-to-view transform as the canvas, so
                // both jobs paint the page at the current zoom.
                p.setTransform(canvas.calcDocViewTransform());
                canvas.currentPage->draw(&p, &canvas.drawMode, &canvas.drawStyle, true, true);
            });
        const QVector<double> &repaint = t.job;
        const QVector<double> &draw = t.reference;
        out << "zoom " << zoom << ": repaint median " << median(repaint) << " ms (95th "
            << percentile(repaint, 0.95) << "), page draw " << median(draw) << " ms, ratio "
            << median(repaint) / median(draw) << " (target at most 1.3)\n";

        // Drag steps: press on the selected item, then moves with snap on.
        const QTransform view = canvas.calcDocViewTransform();
        // The drag starts at the centre of the selected item in page coordinates, and every event
        // position is mapped through the view transform to viewport pixels.
        const QPointF start = selected->getShapeBoundRect().center();
        QMouseEvent press(QEvent::MouseButtonPress, view.map(start), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(canvas.viewport(), &press);
        int step = 0;
        const QVector<double> drag = times(runs, [&] {
            ++step;
            // Offsets cycle within 40 by 30 page units, so the item stays near its start across
            // all runs; for example, step 41 moves to (1, 11).
            QMouseEvent move(QEvent::MouseMove, view.map(start + QPointF(step % 40, step % 30)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(canvas.viewport(), &move);
            canvas.viewport()->repaint();
        });
        // Releasing the button ends the drag before the next zoom level sets up its own press.
        QMouseEvent release(QEvent::MouseButtonRelease, view.map(start), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas.viewport(), &release);
        out << "  drag step: median " << median(drag) << " ms, 95th " << percentile(drag, 0.95)
            << " ms (target under 16 ms)\n";
    }

    QList<CREPageItem *> hits;
    QElapsedTimer timer;
    timer.start();
    int found = 0;
    for (int i = 0; i < 10000; ++i) {
        // The points spread over 840 by 1188 page units with strides 37 and 53, and found counts
        // those landing on an item. For example, i = 1 gives (37, 53), inside the first item's 10
        // to 60 square.
        if (canvas.currentPage->getObjectsList(QPointF((i * 37) % 840, (i * 53) % 1188), hits))
            ++found;
    }
    // The total milliseconds are multiplied by 1000 and divided by the 10000 points, which gives
    // microseconds per point.
    out << "hit testing: " << ms(timer) * 1000 / 10000 << " us per point (" << found
        << " of 10000 on an item)\n";
    return 0;
}
