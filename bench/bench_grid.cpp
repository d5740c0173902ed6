// Filling, sorting and scrolling the record grid of a large collection.
//
// The collection (made with the database layer) has fifteen grid columns of
// every kind of value. For each size the benchmark prints the median of
// several runs of:
// - filling the record list's grid (one MyTableWidgetItem per cell, texts,
//   alignment, sort keys, field identifiers and record ids, sorted once at the
//   end), against a reference run that only computes the same cell texts and
//   sort keys without making any item;
// - sorting the filled grid by a number column and by a text column;
// - painting the visible rows at ten scroll positions from top to bottom;
// and, in a fresh process each, the peak memory a filled grid adds to the
// loaded collection, the heap it holds once filled, and the time of that
// first fill split into the cells and the closing sort. As a measure of what a grid without
// per-cell items would need, the same is printed for a table view over a model that computes each
// cell's text when it is shown.
//
// Usage: bench_grid [--runs N] [--sizes 10000,100000]

#include "cappsettings.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "clistwidget.h"
#include "gridfixture.h"
#include "testsupport.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>
#include <QTextStream>

#include <malloc.h>

#include <algorithm>
#include <functional>

namespace {

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    if (n == 0)
        return 0;
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

double timed(int runs, const std::function<void()> &job,
             const std::function<void()> &prepare = nullptr)
{
    QVector<double> times;
    for (int r = 0; r < runs; ++r) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        job();
        times << timer.nsecsElapsed() / 1e9;
    }
    return median(times);
}

qint64 statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The reference of the fill: every cell's text and sort key, kept nowhere.
qint64 computeCellTexts(CDataFile &db)
{
    qint64 characters = 0;
    for (CDataFile::slinedata *r : db.doc.lines) {
        for (const CDataFile::snames &column : db.columns) {
            QString text;
            QVariant key;
            GridFixture::cellValue(db, r, column, text, key);
            characters += text.size();
        }
    }
    return characters;
}

// A model that keeps only the order of the rows and makes a cell's text
// when the view asks for it: the measure of a grid without per-cell items.
class LazyRecordModel : public QAbstractTableModel
{
public:
    explicit LazyRecordModel(CDataFile *db)
        : m_db(db)
    {
    }
    void fill()
    {
        beginResetModel();
        m_rows.resize(m_db->doc.lines.size());
        for (int i = 0; i < m_rows.size(); ++i)
            m_rows[i] = i;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : m_rows.size();
    }
    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : m_db->columns.size();
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        QString text;
        QVariant key;
        GridFixture::cellValue(*m_db, m_db->doc.lines.at(m_rows.at(index.row())),
                               m_db->columns.at(index.column()), text, key);
        return text;
    }

private:
    CDataFile *m_db;
    QVector<int> m_rows;
};

void paintScrolled(QAbstractItemView &view)
{
    QScrollBar *bar = view.verticalScrollBar();
    for (int step = 0; step <= 9; ++step) {
        bar->setValue(bar->maximum() * step / 9);
        view.viewport()->grab();
    }
}

// Child mode: makes the collection, then a filled grid (or the lazy model's
// view); prints "<RSS with the collection> <peak RSS> <heap growth>" in kB; the
// heap growth (bytes in use, not counting what was freed again) is what the
// filled grid holds.
int peakChild(int count, bool lazy)
{
    CAppSettings settings;
    CDataFile db(nullptr, &settings, false);
    GridFixture::makeCollection(db, count);
    const qint64 before = statusKb("VmRSS:");
    const qint64 heapBefore = qint64(mallinfo2().uordblks);
    const auto heldKb = [heapBefore] { return (qint64(mallinfo2().uordblks) - heapBefore) / 1024; };
    if (lazy) {
        QTableView view;
        LazyRecordModel model(&db);
        view.setModel(&model);
        model.fill();
        view.resize(1400, 900);
        paintScrolled(view);
        QTextStream(stdout) << before << ' ' << statusKb("VmHWM:") << ' ' << heldKb() << '\n';
        return 0;
    }
    CDataFile::FILTERS_OP search;
    CListWidget list(nullptr, &settings, &db, &search, nullptr);
    list.resize(1400, 900);
    QElapsedTimer timer;
    timer.start();
    GridFixture::fillGrid(*list.grid, db, 22, false);
    const qint64 cellsMs = timer.elapsed();
    list.grid->setSortingEnabled(true);
    const qint64 sortMs = timer.elapsed() - cellsMs;
    paintScrolled(*list.grid);
    QTextStream(stdout) << before << ' ' << statusKb("VmHWM:") << ' ' << heldKb() << ' ' << cellsMs
                        << ' ' << sortMs << '\n';
    return 0;
}

// Bytes above the collection: at the peak and, in *held, once filled; for the
// grid, the milliseconds of its first fill (cells, then the closing sort).
qint64 peakBytes(int count, bool lazy, qint64 *held, qint64 *cellsMs = nullptr,
                 qint64 *sortMs = nullptr)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--peak"), QString::number(count),
                  lazy ? QStringLiteral("lazy") : QStringLiteral("grid") });
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return -1;
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    *held = parts.value(2).toLongLong() * 1024;
    if (cellsMs)
        *cellsMs = parts.value(3).toLongLong();
    if (sortMs)
        *sortMs = parts.value(4).toLongLong();
    return (parts.value(1).toLongLong() - parts.value(0).toLongLong()) * 1024;
}

void benchSize(QTextStream &out, int count, int runs)
{
    CAppSettings settings;
    CDataFile db(nullptr, &settings, false);
    GridFixture::makeCollection(db, count);
    CDataFile::FILTERS_OP search;
    CListWidget list(nullptr, &settings, &db, &search, nullptr);
    list.resize(1400, 900);
    CDataGrid &grid = *list.grid;

    out << "\n" << count << " items, " << db.columns.size() << " visible columns\n";
    const double reference = timed(runs, [&db] { computeCellTexts(db); });
    const double fill = timed(
        runs, [&] { GridFixture::fillGrid(grid, db); },
        [&grid] { grid.gridModel()->setRows({}); });
    out << QStringLiteral("  fill grid:              %1 s (texts alone %2 s, ratio %3)\n")
               .arg(fill, 0, 'f', 3)
               .arg(reference, 0, 'f', 3)
               .arg(fill / reference, 0, 'f', 1);
    out.flush();

    const double sortNumber = timed(runs, [&grid] {
        grid.sortByColumn(2, Qt::AscendingOrder);
        grid.sortByColumn(2, Qt::DescendingOrder);
    });
    const double sortText = timed(runs, [&grid] {
        grid.sortByColumn(0, Qt::AscendingOrder);
        grid.sortByColumn(0, Qt::DescendingOrder);
    });
    out << QStringLiteral("  sort number column:     %1 s per sort\n")
               .arg(sortNumber / 2, 0, 'f', 3);
    out << QStringLiteral("  sort text column:       %1 s per sort\n").arg(sortText / 2, 0, 'f', 3);
    const double scroll = timed(runs, [&grid] { paintScrolled(grid); });
    out << QStringLiteral("  paint 10 scrolled pages: %1 s (%2 ms a page)\n")
               .arg(scroll, 0, 'f', 3)
               .arg(scroll * 100, 0, 'f', 1);
    out.flush();

    QTableView view;
    LazyRecordModel model(&db);
    view.setModel(&model);
    view.resize(1400, 900);
    const double lazyFill = timed(runs, [&model] { model.fill(); });
    out << QStringLiteral("  lazy model fill:        %1 s\n").arg(lazyFill, 0, 'f', 4);

    qint64 gridHeld = 0;
    qint64 lazyHeld = 0;
    qint64 cellsMs = 0;
    qint64 sortMs = 0;
    const qint64 gridBytes = peakBytes(count, false, &gridHeld, &cellsMs, &sortMs);
    const qint64 lazyBytes = peakBytes(count, true, &lazyHeld);
    out << QStringLiteral("  memory above the collection, peak (held once filled): grid %1 MB "
                          "(%2 MB), lazy model %3 MB (%4 MB)\n")
               .arg(gridBytes / 1048576.0, 0, 'f', 1)
               .arg(gridHeld / 1048576.0, 0, 'f', 1)
               .arg(lazyBytes / 1048576.0, 0, 'f', 1)
               .arg(lazyHeld / 1048576.0, 0, 'f', 1);
    out << QStringLiteral("  first fill in a fresh process: cells %1 s, closing sort %2 s\n")
               .arg(cellsMs / 1000.0, 0, 'f', 3)
               .arg(sortMs / 1000.0, 0, 'f', 3);
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TestSupport::KnHome home;
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--peak"))
        return peakChild(args.value(2).toInt(), args.value(3) == QLatin1String("lazy"));

    int runs = 5;
    QVector<int> sizes { 10000, 100000 };
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs"))
            runs = qMax(1, args.value(++i).toInt());
        else if (args.at(i) == QLatin1String("--sizes")) {
            sizes.clear();
            for (const QString &size : args.value(++i).split(QLatin1Char(',')))
                sizes << size.toInt();
        }
    }
    QTextStream out(stdout);
    out << "Record grid: median of " << runs << " runs\n";
    for (int count : sizes)
        benchSize(out, count, runs);
    return 0;
}
