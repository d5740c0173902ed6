// The item commands on the realistic collection (realisticcollection.h: a
// field of every type with a Formula, 1.5 picture references per item) in a
// shown workspace with the record views, the preview pane and the entry
// form. The benchmark prints the median of several runs of:
// - deleting half of the items, selected in blocks of ten rows, through the
//   Delete command (one pass over the record list and the thumbnail tables,
//   the formulas of the remaining items, the views refilled), against one
//   recalculation of the remaining items' formulas in the same run; target:
//   at most 3x;
// - one move to the next item in fast edit (the form written back, the next
//   item loaded into it, its row and thumbnails), at 1,000 items and at the
//   full size; target: the same within 1.5x. The items hold what the form
//   writes back (formulas calculated, tags in the form's order), so a move
//   writes no change; a changed item also recounts the category tree.
//
// The entry form holds a web view: run it with a display, for example
// QTWEBENGINE_DISABLE_SANDBOX=1 xvfb-run -a bench_itemcommands.
//
// Usage: bench_itemcommands [--items N] [--runs N] [--moves N] [--moves-only]

#include "benchstats.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "centrydlg.h"
#include "citempreview.h"
#include "clistwidget.h"
#include "cstorage.h"
#include "cvirerezuz.h"
#include "databasecommands.h"
#include "formgrid.h"
#include "itemcommands.h"
#include "kn.h"
#include "previewwiring.h"
#include "realisticcollection.h"
#include "templatecommands.h"
#include "testsupport.h"
#include "viewcommands.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QItemSelection>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using C = CDataFile;

double elapsedMs(const std::function<void()> &job)
{
    QElapsedTimer timer;
    timer.start();
    job();
    return timer.nsecsElapsed() / 1e6;
}

int argument(const QStringList &args, const QString &name, int fallback)
{
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

// A shown workspace on the realistic collection of the given size, with every
// field placed on one page of the entry form.
struct Workspace
{
    Workspace(const QString &folder, int items)
    {
        window = std::make_unique<KN>();
        ws = window->workspace();
        db = ws->dataFile();
        TemplateCommands::install(*ws);
        preview = new CItemPreview(db, ws->settings());
        ws->setItemPreview(preview);
        PreviewWiring::install(preview, ws->viewCommands(), ws->databaseCommands()->hooks());
        commands = dynamic_cast<ItemCommands *>(ws->itemCommands());
        commands->context().ask = [](const QString &, const QString &, bool *) { return 0; };

        RealisticCollection::fillDatabase(*db, RealisticCollection::generate(items, 3000), true);
        // The items as the program keeps them: formulas calculated (as an
        // open does) and tags in the order the entry form writes them, so
        // that a move that changes nothing writes no change.
        for (C::slinedata *record : db->doc.lines) {
            QList<int> tags = record->getListIntValue(9, C::TypeTags, QStringLiteral("topics"));
            std::sort(tags.begin(), tags.end());
            tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
            record->setListIntValue(9, tags, QStringLiteral("topics"));
        }
        db->calcFormulaAll();
        db->doc.forms.append(qMakePair(QStringLiteral("Main"), QIcon()));
        for (int f = 0; f < db->doc.docHeader.size(); ++f) {
            C::sdtype &def = db->doc.docHeader[f];
            def.page = 1;
            def.itemPos[0] = FormGrid::packPoint(QPoint(0, 24 * f));
            def.itemPos[1] = FormGrid::packPoint(QPoint(88, 24 * f));
            def.itemSize[0] = FormGrid::packSize(QSize(80, 16));
            def.itemSize[1] = FormGrid::packSize(QSize(160, 16));
        }
        QDir().mkpath(folder + QStringLiteral("/items"));
        QDir().mkpath(folder + QStringLiteral("/cache"));
        db->setCFilePath(folder);
        db->setCFileName(QStringLiteral("bench.skn"));
        ws->storage()->getSettings()->setDocFolder(folder + QStringLiteral("/items/"));
        ws->storage()->getSettings()->setCacheFolder(folder + QStringLiteral("/cache/"));
        db->genLocalData();
        ws->rebuildEntryDialog();
        ws->setContentWidget(ws->outerSplitter());
        ws->viewCommands()->UpdateList(false, false, QString());
        window->resize(1400, 900);
        window->show();
        QApplication::processEvents();
    }

    CDataGrid *grid() const { return ws->listWidget()->grid; }

    std::unique_ptr<KN> window;
    CVirerezuz *ws = nullptr;
    C *db = nullptr;
    CItemPreview *preview = nullptr;
    ItemCommands *commands = nullptr;
};

// Deleting half of the items against one recalculation of what remains.
void benchDelete(const QString &folder, int items, int runs, QTextStream &out)
{
    QVector<double> deletes;
    QVector<double> recalcs;
    for (int run = 0; run < runs; ++run) {
        Workspace w(folder, items);
        QItemSelection selection;
        for (int row = 0; row + 9 < w.grid()->rowCount(); row += 20)
            selection.select(w.grid()->model()->index(row, 0),
                             w.grid()->model()->index(row + 9, w.grid()->columnCount() - 1));
        w.grid()->selectionModel()->select(selection, QItemSelectionModel::Select);
        deletes << elapsedMs([&] { w.ws->OnDelItem(); });
        recalcs << elapsedMs([&] {
            C::FormulaPass pass(w.db);
            for (int p = 0; p < w.db->doc.lines.size(); ++p)
                w.db->calcFormula(w.db->doc.lines.at(p), p);
        });
        out << "  run " << run + 1 << ": delete " << deletes.last() << " ms, recalculation "
            << recalcs.last() << " ms, " << w.db->doc.lines.size() << " items left\n";
        out.flush();
    }
    const double d = median(deletes);
    const double r = median(recalcs);
    out << "delete of half of " << items << " items: median " << d << " ms\n"
        << "one recalculation of the remaining formulas: median " << r << " ms\n"
        << "ratio " << (r > 0 ? d / r : 0) << " (target at most 3)\n";
}

// The median cost of one move to the next item in fast edit.
double moveMs(const QString &folder, int items, int moves)
{
    Workspace w(folder, items);
    w.grid()->setCurrentCell(0, 0);
    emit w.grid()->itemClicked(w.grid()->cell(0, 0));
    w.ws->OnFastEdit();
    if (!w.preview->isFastEditActive())
        qFatal("fast edit did not start");
    QVector<double> times;
    for (int k = 0; k < moves; ++k)
        times << elapsedMs([&] { w.ws->OnMoveLeft(true); });
    return median(times);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int items = argument(args, QStringLiteral("--items"), 100000);
    const int runs = argument(args, QStringLiteral("--runs"), 3);
    const int moves = argument(args, QStringLiteral("--moves"), 40);
    TestSupport::KnHome home;
    CAppSettings settings;
    settings.saveSettings();
    CEntryDlg::setScreenSize(QSize(1440, 900));
    const QString folder = home.filePath(QStringLiteral("db"));
    QTextStream out(stdout);

    out << "Item commands on the realistic collection, " << items << " items, " << runs
        << " runs\n";
    if (!args.contains(QStringLiteral("--moves-only")))
        benchDelete(folder, items, runs, out);

    QVector<double> small;
    QVector<double> large;
    for (int run = 0; run < runs; ++run) {
        small << moveMs(folder, 1000, moves);
        large << moveMs(folder, items, moves);
        out << "  run " << run + 1 << ": one move at 1000 items " << small.last() << " ms, at "
            << items << " items " << large.last() << " ms\n";
        out.flush();
    }
    const double s = median(small);
    const double l = median(large);
    out << "fast edit, one move to the next item: median " << s << " ms at 1000 items, " << l
        << " ms at " << items << " items\n"
        << "ratio " << (s > 0 ? l / s : 0) << " (target at most 1.5)\n";
    return 0;
}
