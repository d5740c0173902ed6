// The database manager's start page paints one shadowed tile per database.
// Paints a page of 40 tiles through MaterializeItemDelegate, whose blurred
// shadow is made once per tile size, and a reference page that blurs the
// shadow again for every tile. Prints the medians of several runs and the
// ratio.

#include "materializeitemdelegate.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QStandardItemModel>
#include <QTextStream>
#include <algorithm>

namespace {

// Forty tiles are laid out five to a row at a 260 by 180 pitch, which gives eight rows; the last
// row's tiles reach x 1250 and y 1410, inside the 1400 by 1500 page.
constexpr int kTiles = 40;
constexpr int kRuns = 7;
const QSize kTile(200, 120);

// Takes its argument by value, so sorting does not reorder the caller's times; it needs at least
// one value, and with kRuns of 7 it returns index 3, the true middle.
double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QStyleOptionViewItem optionFor(int i)
{
    QStyleOptionViewItem option;
    // Tile i sits in column i % 5 and row i / 5; for example, tile 12 is at (550, 390).
    option.rect = QRect(QPoint(30 + (i % 5) * 260, 30 + (i / 5) * 180), kTile);
    option.state = QStyle::State_Enabled;
    option.fontMetrics = QFontMetrics(option.font);
    return option;
}

double paintPage(const MaterializeItemDelegate &delegate, const QStandardItemModel &model,
                 bool blurEveryTile)
{
    QImage page(1400, 1500, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QPainter painter(&page);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kTiles; ++i) {
        const QStyleOptionViewItem option = optionFor(i);
        if (blurEveryTile) {
            const QRect r = option.rect;
            // Only the reference draws this extra shadow, recomputing it with shadowImage for
            // every tile and then letting the delegate paint as usual, so the difference from the
            // cached page is the per-tile shadow work; the 200 by 120 tile gets a 240 by 150
            // shadow, 20 wider on each side, 5 above and 25 below.
            painter.drawImage(QRect(r.x() - 20, r.y() - 5, r.width() + 40, r.height() + 30),
                              MaterializeItemDelegate::shadowImage(r.width(), r.height(),
                                                                   option.fontMetrics.height()));
        }
        delegate.paint(&painter, option, model.index(i, 0));
    }
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // Defaults to the offscreen platform only when the caller has not chosen one, so no display is
    // needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestSupport::KnHome home;
    QApplication app(argc, argv);
    QTextStream out(stdout);

    QStandardItemModel model;
    QImage preview(300, 200, QImage::Format_RGB32);
    preview.fill(Qt::darkCyan);
    for (int i = 0; i < kTiles; ++i) {
        auto *item = new QStandardItem;
        item->setData(QStringLiteral("Collection %1").arg(i),
                      MaterializeItemDelegate::TileTitleRole);
        item->setData(preview, MaterializeItemDelegate::TilePreviewRole);
        model.appendRow(item);
    }

    MaterializeItemDelegate delegate;
    // The untimed first page fills the delegate's shadow cache, so the cached runs measure only
    // reuse.
    paintPage(delegate, model, false); // warm-up, fills the cache
    QVector<double> cached, reference;
    for (int run = 0; run < kRuns; ++run) {
        cached << paintPage(delegate, model, false);
        reference << paintPage(delegate, model, true);
    }
    const double c = median(cached);
    const double r = median(reference);
    out << kTiles << " tiles of " << kTile.width() << " x " << kTile.height()
        << ", shadow blurred once per size: median " << QString::number(c, 'f', 2) << " ms over "
        << kRuns << " runs\n";
    out << "reference, shadow blurred for every tile: median " << QString::number(r, 'f', 2)
        << " ms\n";
    // Guards against dividing by zero when the cached page takes no measurable time.
    out << "ratio: " << QString::number(c > 0 ? r / c : 0.0, 'f', 2) << "\n";
    return 0;
}
