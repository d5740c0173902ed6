// The record list's card view over the realistic collection, at 1,000 items
// and at --records items:
//
// - one paint of the cards in view (the view's viewport grabbed), against
//   the same cards' pages bound and drawn straight into an image in the same
//   run: the paint draws only the cards in view, so it costs the same at
//   both sizes;
// - the refill of every card (updateThumbs), which the Part makes once per
//   item.
//
// - a 1920 x 1080 card view over --records items with a warm thumbnail
//   cache, the default card and a stored design (a record image, four data
//   fields and a block), at 100 % and 150 % zoom, scrolled from top to
//   bottom one viewport at a time, and a selection change on a screen of
//   cards: median ms per frame against the same visible cards drawn
//   straight (target at most 2x and under 16 ms), and the peak memory at
//   the start and the end of the scroll (target: less than 50 MB growth).
//
// Usage: bench_cardlist [--records N] [--runs N] [--scroll-only]

#include "reportbench.h"

#include "benchstats.h"
#include "cardlistrendering.h"
#include "cdatagrid.h"
#include "cdrawmode.h"
#include "clistview.h"
#include "clistwidget.h"
#include "crepage.h"
#include "creportcreator.h"
#include "creportpe.h"
#include "recordgridmodel.h"
#include "viewlistitemwidget.h"
#include "viewlistmodel.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>

using namespace ReportBench;

namespace {

struct Figures
{
    double paint = 0; // median ms of one paint of the cards in view
    double reference = 0; // median ms of the same cards drawn straight
    double refill = 0; // median ms of updateThumbs
    int cards = 0; // cards in view
};

Figures measure(const QString &folder, int count, int runs)
{
    Collection col;
    col.build(folder, count, 20);
    CDataFile *db = col.db.get();
    db->setCFilePath(folder);
    db->setCFileName(QStringLiteral("Bench.skn"));
    for (int i = 0; i < db->doc.lines.size(); ++i)
        db->doc.lines.at(i)->id = i + 1;
    db->doc.lines.reindex();
    db->genLocalData();

    C::FILTERS_OP search;
    QWidget workspace;
    auto *holder = new QWidget(&workspace);
    auto *list = new CListWidget(col.storage.get(), col.settings.get(), db, &search, holder);
    list->resize(900, 700);
    CardListRendering::install(list, col.storage.get());
    RecordGridModel *model = list->grid->gridModel();
    model->setDataFile(db);
    model->setColumns(db->columns);
    QVector<int> rows(count);
    for (int row = 0; row < count; ++row)
        rows[row] = row;
    model->setRows(rows);
    list->grid->hide();
    list->cardView->show();
    workspace.resize(900, 700);
    workspace.show();

    Figures f;
    f.refill = median(times(qMax(3, runs / 2), [&] {
        list->updateThumbs(db);
        list->cardView->doItemsLayout();
    }));
    // Half way down the list.
    list->cardView->scrollTo(list->cardModel->index(count / 2, 0));
    QApplication::processEvents();
    QWidget *viewport = list->cardView->viewport();
    QVector<QModelIndex> shown;
    for (int row = 0; row < count; ++row) {
        const QModelIndex index = list->cardModel->index(row, 0);
        if (viewport->rect().intersects(list->cardView->visualRect(index)))
            shown << index;
        else if (!shown.isEmpty())
            break;
    }
    f.cards = shown.size();

    CReportPE *doc = list->cardWindow()->content()->m_pReportPE;
    CREPage *page = doc->currentPage;
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    const auto reference = [&] {
        image.fill(Qt::white);
        QPainter painter(&image);
        CDrawMode mode;
        mode.preview = true;
        mode.data = true;
        mode.boundaries = true;
        mode.dataFile = db;
        for (const QModelIndex &index : qAsConst(shown)) {
            const QRect r = list->cardView->visualRect(index);
            page->recordIndex = list->cardItems().at(index.row()).recordIndex;
            page->prefillData();
            page->draw(&painter, QRectF(r), &mode, &doc->drawStyle, true, false);
        }
    };
    const Paired t = pairedTimes(runs, [&] { viewport->grab(); }, reference);
    f.paint = median(t.job);
    f.reference = median(t.reference);
    return f;
}

// A stored design: a record image, four data fields and a block holding
// the title.
QByteArray scrollDesign(CDataFile *db)
{
    CReportPE doc(db, nullptr);
    doc.reportName = QStringLiteral("Bench card");
    CREPage *page = doc.currentPage;
    page->setPageSize(QSizeF(220, 260));
    addItem(page, CREPageItem::TypeRecordImage, QStringLiteral("images"), QRectF(5, 5, 210, 120));
    const char *fields[] = { "title", "country", "date", "price" };
    for (int f = 0; f < 4; ++f)
        addItem(page, CREPageItem::TypeData, QString::fromLatin1(fields[f]),
                QRectF(5, 130 + f * 25, 210, 22));
    CREPage *block = doc.addBlock(QSizeF(100, 20), QStringLiteral("Block"));
    addItem(block, CREPageItem::TypeData, QStringLiteral("id"), QRectF(0, 0, 100, 20));
    CREPageItem *c
        = addItem(page, CREPageItem::TypeBlock, block->referenceKey(), QRectF(5, 232, 100, 20));
    c->block = block;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    doc.save(out);
    return bytes;
}

struct ScrollFigures
{
    double frame = 0; // median ms per frame
    double reference = 0; // median ms of the same cards drawn straight
    double selection = 0; // median ms of a selection change on a screen
    int frames = 0;
    qint64 startKb = 0;
    qint64 endKb = 0;
};

ScrollFigures measureScroll(Collection &col, int count, bool stored, double zoom)
{
    CDataFile *db = col.db.get();
    db->doc.cardSettings = QStringList { stored ? QStringLiteral("0") : QStringLiteral("-1") };
    C::FILTERS_OP search;
    QWidget workspace;
    auto *holder = new QWidget(&workspace);
    auto *list = new CListWidget(col.storage.get(), col.settings.get(), db, &search, holder);
    CardListRendering::install(list, col.storage.get());
    RecordGridModel *model = list->grid->gridModel();
    model->setDataFile(db);
    model->setColumns(db->columns);
    QVector<int> rows(count);
    for (int row = 0; row < count; ++row)
        rows[row] = row;
    model->setRows(rows);
    list->grid->hide();
    workspace.resize(1920, 1080);
    holder->resize(1920, 1080);
    list->resize(1920, 1080);
    list->cardView->resize(1920, 1080);
    list->cardView->show();
    workspace.show();
    list->updateThumbs(db);
    if (list->zoomFactor)
        *list->zoomFactor = zoom;
    list->cardView->reset();
    list->cardView->doItemsLayout();
    QApplication::processEvents();

    QWidget *viewport = list->cardView->viewport();
    CReportCreatorWin *window = list->cardWindow();
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    viewListItemWidget surface(col.storage.get());
    const auto visible = [&] {
        QVector<QModelIndex> shown;
        const QModelIndex first = list->cardView->indexAt(QPoint(4, 4));
        for (int row = qMax(0, first.isValid() ? first.row() : 0); row < count; ++row) {
            const QModelIndex index = list->cardModel->index(row, 0);
            const QRect r = list->cardView->visualRect(index);
            if (r.top() > viewport->height())
                break;
            if (viewport->rect().intersects(r))
                shown << index;
        }
        return shown;
    };
    const auto reference = [&] {
        image.fill(Qt::white);
        QPainter painter(&image);
        for (const QModelIndex &index : visible()) {
            const QRect r = list->cardView->visualRect(index);
            painter.save();
            painter.translate(r.topLeft());
            painter.scale(0.5, 0.5);
            surface.drawThumbImage(&painter, list->cardItems().at(index.row()).recordIndex, db,
                                   window, zoom, false, &search);
            painter.restore();
        }
    };

    ScrollFigures f;
    f.startKb = statusKb("VmHWM:");
    QScrollBar *bar = list->cardView->verticalScrollBar();
    QVector<double> frames;
    QVector<double> references;
    for (int top = 0;; top += viewport->height()) {
        bar->setValue(top);
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        viewport->grab();
        frames << ms(timer);
        timer.restart();
        reference();
        references << ms(timer);
        if (bar->value() >= bar->maximum())
            break;
    }
    f.frames = frames.size();
    f.frame = median(frames);
    f.reference = median(references);
    f.endKb = statusKb("VmHWM:");
    bar->setValue(0);
    QApplication::processEvents();
    QVector<double> selections;
    for (int k = 0; k < 10; ++k) {
        list->cardView->setCurrentIndex(list->cardModel->index(k % 20, 0));
        QElapsedTimer timer;
        timer.start();
        viewport->grab();
        selections << ms(timer);
    }
    f.selection = median(selections);
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--records"));
    const int records = at > 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : 100000;
    const int runs = runsOption(args, 15);
    QTextStream out(stdout);
    QTemporaryDir dir;
    {
        Collection col;
        const QString folder = dir.filePath(QStringLiteral("scroll/"));
        col.build(folder, records, 200);
        CDataFile *db = col.db.get();
        db->setCFilePath(folder);
        db->setCFileName(QStringLiteral("Bench.skn"));
        for (int i = 0; i < db->doc.lines.size(); ++i)
            db->doc.lines.at(i)->id = i + 1;
        db->doc.lines.reindex();
        db->genLocalData();
        db->doc.cards = { scrollDesign(db) };
        // A warm thumbnail cache: every record's thumbnails made once.
        for (int i = 0; i < records; ++i)
            col.storage->getThumbImage(i);
        for (const bool stored : { false, true }) {
            for (const double zoom : { 1.0, 1.5 }) {
                const ScrollFigures f = measureScroll(col, records, stored, zoom);
                out << records << " items, " << (stored ? "stored design" : "default card")
                    << " at " << int(zoom * 100) << " %, 1920 x 1080: " << f.frames
                    << " frames, median " << f.frame << " ms per frame, the same cards drawn "
                    << "straight " << f.reference << " ms, ratio " << f.frame / f.reference
                    << " (targets: at most 2, under 16 ms); selection change " << f.selection
                    << " ms; peak memory " << f.startKb / 1024 << " MB at the start, "
                    << f.endKb / 1024 << " MB at the end (growth "
                    << (f.endKb - f.startKb) / 1024 << " MB, target under 50)\n";
                out.flush();
            }
        }
    }
    if (args.contains(QStringLiteral("--scroll-only")))
        return 0;
    const Figures small = measure(dir.filePath(QStringLiteral("small/")), 1000, runs);
    const Figures large = measure(dir.filePath(QStringLiteral("large/")), records, runs);
    for (const auto &row : { std::make_pair(1000, small), std::make_pair(records, large) }) {
        out << row.first << " items: paint of " << row.second.cards << " cards in view, median "
            << row.second.paint << " ms, the same cards drawn straight " << row.second.reference
            << " ms, ratio " << row.second.paint / row.second.reference
            << "; refill of every card " << row.second.refill << " ms\n";
    }
    out << "paint at " << records << " items against 1,000: " << large.paint / small.paint
        << " (the same cards in view; target at most 1.2)\n";
    return 0;
}
