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
// Usage: bench_cardlist [--records N] [--runs N]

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
