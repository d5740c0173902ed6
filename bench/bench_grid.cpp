// The record grid of the realistic collection: start, memory, sorting, the
// category tree and painting.
//
// The collection (realisticcollection.h: items with a field of every type, a
// Formula and an Icon field, 1.5 picture references per item) is written as a
// database file and as an SQLite table. The benchmark prints the median of
// several runs of:
// - start to a filled grid: a fresh process that opens the file, fills the
//   record list's grid and the category tree and paints the first screen,
//   against a fresh process that reads the same rows with SQLite's C API and
//   paints a QTableView of the same size over a model that makes each text
//   when asked; the ratio, the peak memory of both processes and the heap
//   that the grid, the tree and the views hold beyond the loaded collection;
// - a sort by each column and its reverse, and the same sort after a refill
//   of the same rows (the kept keys checked against the records);
// - the category tree's rebuild;
// - one screenful painted at 40 scroll positions (median and 95th
//   percentile).
// Each figure is printed with its target at 100,000 items.
//
// Usage: bench_grid [--items N] [--runs N]

#include "benchstats.h"
#include "cappsettings.h"
#include "ccategorylist.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "clistwidget.h"
#include "ctreewidget.h"
#include "realisticcollection.h"
#include "realisticrowsmodel.h"
#include "realisticsqlite.h"
#include "recordgridmodel.h"
#include "testsupport.h"
#include "viewcommands.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>
#include <QTextStream>

#include <malloc.h>

#include <algorithm>
#include <functional>

namespace {

using C = CDataFile;
using RealisticCollection::Item;
using RealisticCollection::RowsModel;

QElapsedTimer processTimer; // started first thing in main

double percentile95(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.isEmpty())
        return 0;
    return values.at(std::min(values.size() - 1, int(values.size() * 0.95)));
}

double elapsedMs(const std::function<void()> &job)
{
    QElapsedTimer timer;
    timer.start();
    job();
    return timer.nsecsElapsed() / 1e6;
}

qint64 heapBytes()
{
    return qint64(mallinfo2().uordblks);
}

// The record list, its commands and the category tree over an open database,
// as the workspace holds them.
struct Views
{
    explicit Views(CAppSettings *settings, C *db)
        : list(nullptr, settings, db, &search, nullptr)
        , tree(settings, nullptr)
        , commands(settings, db, &list, &tree, nullptr)
    {
        list.resize(1400, 900);
        tree.resize(300, 900);
    }

    C::FILTERS_OP search;
    CListWidget list;
    CCategoryList tree;
    ViewCommands commands;
};

void openFile(C &db, const QString &path, int items)
{
    if (db.loadFromFile(path) != 0 || db.doc.lines.size() != items)
        qFatal("cannot open %s", qPrintable(path));
    if (db.columns.isEmpty())
        db.genLocalData();
}

// ---- Start in a fresh process ----------------------------------------------

// Child: opens the file, fills the grid and the tree, paints the first
// screen. Prints "<ms from process start> <peak kB> <heap kB held by the views>".
int startChild(const QString &path, int items)
{
    CAppSettings settings;
    C db(nullptr, &settings, false);
    openFile(db, path, items);
    const qint64 heapBefore = heapBytes();
    Views views(&settings, &db);
    views.commands.UpdateList(false, false, {});
    views.tree.updateMenu(&db);
    views.list.show();
    views.list.grid->viewport()->grab();
    const double ms = processTimer.nsecsElapsed() / 1e6;
    QTextStream(stdout) << ms << ' ' << statusKb("VmHWM:") << ' '
                        << (heapBytes() - heapBefore) / 1024 << '\n';
    return 0;
}

// Child: the reference start. Same output as startChild, without the heap.
int referenceChild(const QString &sqlPath, int items)
{
    const QVector<Item> rows = RealisticCollection::sqliteReadItems(sqlPath);
    if (rows.size() != items)
        qFatal("sqlite: %d rows", rows.size());
    RowsModel model(rows);
    QTableView view;
    view.setModel(&model);
    view.resize(1400, 900);
    view.show();
    view.viewport()->grab();
    const double ms = processTimer.nsecsElapsed() / 1e6;
    QTextStream(stdout) << ms << ' ' << statusKb("VmHWM:") << " 0\n";
    return 0;
}

struct ChildFigures
{
    double ms = 0;
    double peakMb = 0;
    double heldMb = 0;
};

ChildFigures runChild(const QString &mode, const QString &path, int items, int runs)
{
    QVector<double> ms, peak, held;
    for (int r = 0; r < runs; ++r) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    { mode, path, QString::number(items) });
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            qFatal("child %s failed", qPrintable(mode));
        const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
        ms << parts.value(0).toDouble();
        peak << parts.value(1).toDouble() / 1024;
        held << parts.value(2).toDouble() / 1024;
    }
    return { median(ms), median(peak), median(held) };
}

// ---- In this process ---------------------------------------------------------

void benchSorting(QTextStream &out, C &db, Views &views, int runs)
{
    CDataGrid &grid = *views.list.grid;
    RecordGridModel *model = grid.gridModel();
    const QVector<int> rows = model->rows();
    out << "sort by a column (target 150 ms), its reverse (target 50 ms), the same sort "
           "after a refill of the same rows:\n";
    double worst = 0;
    double worstReverse = 0;
    double worstRefill = 0;
    for (int column = 0; column < model->columnCount(); ++column) {
        const C::snames &entry = db.columns.at(column);
        if (entry.type == C::TypeImageList)
            continue;
        QVector<double> sorts, reverses, refills;
        for (int r = 0; r < runs; ++r) {
            // Fresh rows and records changed: the keys are made again.
            model->setRows(rows);
            model->recordsChanged();
            sorts << elapsedMs([&] { grid.sortByColumn(column, Qt::AscendingOrder); });
            reverses << elapsedMs([&] { grid.sortByColumn(column, Qt::DescendingOrder); });
            // A refill (a search, a filter): the kept keys are checked
            // against the records and reused.
            model->setRows(rows);
            refills << elapsedMs([&] { grid.sortByColumn(column, Qt::AscendingOrder); });
        }
        const double sort = median(sorts);
        const double reverse = median(reverses);
        const double refill = median(refills);
        worst = std::max(worst, sort);
        worstReverse = std::max(worstReverse, reverse);
        worstRefill = std::max(worstRefill, refill);
        out << QStringLiteral("  %1 (%2): %3 ms, reverse %4 ms, after a refill %5 ms\n")
                   .arg(entry.title, -10)
                   .arg(C::dtypeName(C::EntryTypes(entry.type)), -15)
                   .arg(sort, 7, 'f', 1)
                   .arg(reverse, 6, 'f', 1)
                   .arg(refill, 6, 'f', 1);
        out.flush();
    }
    out << QStringLiteral("  slowest: %1 ms, reverse %2 ms, after a refill %3 ms\n")
               .arg(worst, 0, 'f', 1)
               .arg(worstReverse, 0, 'f', 1)
               .arg(worstRefill, 0, 'f', 1);
    model->setRows(rows);
}

void benchTree(QTextStream &out, C &db, Views &views, int runs)
{
    QVector<double> times;
    for (int r = 0; r < runs; ++r)
        times << elapsedMs([&] { views.tree.updateMenu(&db); });
    out << QStringLiteral("category tree rebuild (target 60 ms): %1 ms (%2, %3 values)\n")
               .arg(median(times), 0, 'f', 1)
               .arg(views.tree.tree()->topLevelItem(0)->text(0))
               .arg(views.tree.treeIds().size());
    // Opening the largest node makes its leaves.
    QTreeWidgetItem *root = views.tree.tree()->topLevelItem(0);
    QTreeWidgetItem *largest = nullptr;
    for (int i = 0; i < root->childCount(); ++i) {
        const auto size = views.tree.treeIds().at(size_t(i)).size();
        if (!largest || size > views.tree.treeIds().at(size_t(root->indexOfChild(largest))).size())
            largest = root->child(i);
    }
    if (largest) {
        const double open = elapsedMs([&] { largest->setExpanded(true); });
        out << QStringLiteral("  opening the largest node (%1): %2 ms\n")
                   .arg(largest->text(0))
                   .arg(open, 0, 'f', 1);
    }
}

void benchPaint(QTextStream &out, Views &views)
{
    CDataGrid &grid = *views.list.grid;
    views.list.show();
    grid.viewport()->grab();
    QScrollBar *bar = grid.verticalScrollBar();
    QVector<double> times;
    for (int step = 0; step < 40; ++step) {
        times << elapsedMs([&] {
            bar->setValue(int(qint64(bar->maximum()) * step / 39));
            grid.viewport()->grab();
        });
    }
    out << QStringLiteral("one screenful painted while scrolling (target 16 ms at p95): median "
                          "%1 ms, p95 %2 ms\n")
               .arg(median(times), 0, 'f', 2)
               .arg(percentile95(times), 0, 'f', 2);
}

} // namespace

int main(int argc, char **argv)
{
    processTimer.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestSupport::KnHome home;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--start"))
        return startChild(args.value(2), args.value(3).toInt());
    if (args.value(1) == QLatin1String("--reference"))
        return referenceChild(args.value(2), args.value(3).toInt());

    int runs = 5;
    int items = 100000;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs"))
            runs = qMax(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--items"))
            items = qMax(1, args.at(i + 1).toInt());
    }
    QTextStream out(stdout);
    out << "Record grid, realistic collection of " << items << " items, median of " << runs
        << " runs\n";

    const QString path = home.filePath(QStringLiteral("Grid.skn"));
    const QString sqlPath = home.filePath(QStringLiteral("grid.sqlite"));
    {
        const QVector<Item> generated = RealisticCollection::generate(items, 500);
        CAppSettings settings;
        C made(nullptr, &settings, false);
        RealisticCollection::fillDatabase(made, generated, true);
        if (!made.saveToFile(path))
            qFatal("cannot save %s", qPrintable(path));
        RealisticCollection::sqliteWrite(sqlPath, generated);
    }
    out << "database file " << QFileInfo(path).size() / 1048576.0 << " MB\n";
    out.flush();

    const ChildFigures start = runChild(QStringLiteral("--start"), path, items, runs);
    const ChildFigures reference = runChild(QStringLiteral("--reference"), sqlPath, items, runs);
    out << QStringLiteral("start to a filled grid, fresh process (target at most 2x the "
                          "reference): %1 ms; SQLite read and a plain table view %2 ms; ratio "
                          "%3\n")
               .arg(start.ms, 0, 'f', 0)
               .arg(reference.ms, 0, 'f', 0)
               .arg(start.ms / reference.ms, 0, 'f', 2);
    out << QStringLiteral("peak memory (target 300 MB): %1 MB; reference %2 MB\n")
               .arg(start.peakMb, 0, 'f', 0)
               .arg(reference.peakMb, 0, 'f', 0);
    out << QStringLiteral("heap held by the grid, tree and views beyond the collection (target "
                          "20 MB): %1 MB\n")
               .arg(start.heldMb, 0, 'f', 1);
    out.flush();

    CAppSettings settings;
    C db(nullptr, &settings, false);
    openFile(db, path, items);
    Views views(&settings, &db);
    views.commands.UpdateList(false, false, {});
    benchSorting(out, db, views, runs);
    out.flush();
    benchTree(out, db, views, runs);
    out.flush();
    benchPaint(out, views);
    return 0;
}
