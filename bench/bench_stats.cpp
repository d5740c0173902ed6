// The statistics panel over the realistic collection (100,000 items by
// default) with the statistics benchmarks' setting, against references in
// the same run: the same rows in an in-memory SQLite table (and an item-tag
// table) queried with the aggregates that give the same figures, the
// database layer's own formula pass, and a plain C++ loop that builds the
// field totals a statistics script may read. Prints medians of alternating
// runs.
//
// Usage: bench_stats [item count] [runs]

#include "benchstats.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "csdlcontainer.h"
#include "csdlitem.h"
#include "cstats.h"
#include "cstatsdlg.h"
#include "realisticsqlite.h"
#include "statsbench.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <functional>

namespace {

using C = CDataFile;

double msOf(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

// Median milliseconds of ours and of the reference, run in alternation.
QPair<double, double> pairOf(int runs, const std::function<void()> &ours,
                             const std::function<void()> &reference)
{
    QVector<double> a;
    QVector<double> b;
    for (int i = 0; i < runs; ++i) {
        a << msOf(ours);
        b << msOf(reference);
    }
    return { median(a), median(b) };
}

void exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("sqlite: %s", error);
}

// Runs a query to its end; the first row's first value.
double query(sqlite3 *db, const char *sql, QVector<double> *firstRow = nullptr)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    double first = 0;
    bool isFirst = true;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        if (isFirst) {
            first = sqlite3_column_double(statement, 0);
            if (firstRow)
                for (int c = 0; c < sqlite3_column_count(statement); ++c)
                    firstRow->append(sqlite3_column_double(statement, c));
        }
        isFirst = false;
    }
    sqlite3_finalize(statement);
    return first;
}

const char kCounters[]
    = "SELECT COUNT(*),"
      " SUM(length(images) - length(replace(images, ',', '')) + (images <> '')),"
      " SUM(CASE WHEN stat LIKE 'On loan%' THEN quantity WHEN stat LIKE 'Wanted%'"
      "  OR stat LIKE 'Sold%' OR stat LIKE 'Missed%' THEN 0 ELSE quantity END),"
      " SUM(CASE WHEN stat LIKE 'On loan%' OR stat LIKE 'Wanted%' OR stat LIKE 'Sold%'"
      "  OR stat LIKE 'Missed%' THEN 0 ELSE quantity END),"
      " SUM(stat LIKE 'On loan%'), SUM(stat LIKE 'Wanted%'),"
      " SUM(quantity * price), SUM(quantity * value) FROM items";
const char kByGroup[] = "SELECT grp, COUNT(*) FROM items GROUP BY grp";
const char kByStatus[] = "SELECT stat, COUNT(*) FROM items GROUP BY stat";
const char kByTag[] = "SELECT tag, COUNT(*) FROM item_tags GROUP BY tag";

// The rows in memory: the realistic table with the extra columns, and the
// item-tag table.
sqlite3 *memoryTable(const QString &path, const QVector<RealisticCollection::Item> &items,
                     const QVector<StatsBench::Extra> &extras)
{
    RealisticCollection::sqliteWrite(path, items);
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    const QByteArray attach = "ATTACH DATABASE '" + QFile::encodeName(path) + "' AS disk";
    exec(db, attach.constData());
    exec(db, "CREATE TABLE items AS SELECT * FROM disk.items");
    exec(db, "DETACH DATABASE disk");
    exec(db, "ALTER TABLE items ADD COLUMN stat TEXT");
    exec(db, "ALTER TABLE items ADD COLUMN grp TEXT");
    exec(db, "CREATE TABLE item_tags (uid INTEGER, tag INTEGER)");
    exec(db, "BEGIN");
    sqlite3_stmt *update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE items SET stat = ?, grp = ? WHERE rowid = ?", -1, &update,
                       nullptr);
    sqlite3_stmt *tag = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO item_tags VALUES (?, ?)", -1, &tag, nullptr);
    for (int i = 0; i < extras.size(); ++i) {
        const StatsBench::Extra &e = extras.at(i);
        sqlite3_bind_text16(update, 1, e.status.utf16(), e.status.size() * 2, SQLITE_TRANSIENT);
        sqlite3_bind_text16(update, 2, e.category.utf16(), e.category.size() * 2, SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 3, i + 1);
        sqlite3_step(update);
        sqlite3_reset(update);
        for (const int t : e.tags) {
            sqlite3_bind_int64(tag, 1, i + 1);
            sqlite3_bind_int(tag, 2, t);
            sqlite3_step(tag);
            sqlite3_reset(tag);
        }
    }
    sqlite3_finalize(update);
    sqlite3_finalize(tag);
    exec(db, "COMMIT");
    return db;
}

// Every field's total as the script interface used to make them before each
// run: numbers summed, texts joined, other types named.
double fieldTotals(const C &db)
{
    double check = 0;
    for (int i = 0; i < db.doc.docHeader.size(); ++i) {
        const C::sdtype &def = db.doc.docHeader.at(i);
        const auto type = C::EntryTypes(def.type);
        double sum = 0;
        QString joined;
        switch (type) {
        case C::TypeNumber:
            for (const C::slinedata *ld : db.doc.lines)
                sum += ld->getDoubleValue(i, type, def.id);
            break;
        case C::TypeInteger:
        case C::TypeRating:
        case C::TypeDate:
            for (const C::slinedata *ld : db.doc.lines)
                sum += ld->getIntValue(i, type, def.id);
            break;
        case C::TypeString:
        case C::TypeText:
        case C::TypeCategory:
            for (const C::slinedata *ld : db.doc.lines)
                joined += ld->getStringValue(i, type, def.id);
            break;
        default:
            break;
        }
        check += sum + joined.size();
    }
    // The script's own loop.
    double result = 0;
    for (int i = 0; i < db.doc.lines.size(); ++i)
        result += i;
    return check + result;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? qMax(1, args.at(1).toInt()) : 100000;
    const int runs = args.size() > 2 ? qMax(1, args.at(2).toInt()) : 5;
    TestSupport::KnHome home;
    QTemporaryDir folder;
    QTextStream out(stdout);

    CAppSettings settings;
    C db(nullptr, &settings, false);
    QVector<RealisticCollection::Item> items;
    QVector<StatsBench::Extra> extras;
    StatsBench::build(db, count, &items, &extras);
    sqlite3 *sql = memoryTable(folder.filePath(QStringLiteral("items.sqlite")), items, extras);

    CStats stats(&db, &settings);
    stats.resize(1920, 400);
    stats.show();
    stats.model().settings() = { statSetting { StatsBench::countersAndCharts(), "Bench" } };
    stats.saveItemsDiagram();

    out << "bench_stats: " << count << " items, median of " << runs << " runs; load "
        << benchLoadAverages() << "\n";

    // The figures agree with the reference's.
    stats.clearCache(true);
    stats.updateStat();
    QVector<double> row;
    query(sql, kCounters, &row);
    const int order[] = { 0, 1, 2, 3, 4, 5, 6, 7 };
    const int sqlColumn[] = { 0, 1, 2, 3, 4, 5, 6, 7 };
    bool agree = true;
    for (const int k : order)
        agree = agree
            && std::abs(stats.model().counter(k) - row.value(sqlColumn[k]))
                < 1e-6 * (1 + std::abs(row.value(sqlColumn[k])));
    out << "  counters agree with the SQLite aggregates: " << (agree ? "yes" : "NO") << "\n";

    const auto fromEmpty = pairOf(
        runs,
        [&] {
            stats.clearCache(true);
            stats.updateStat();
        },
        [&] {
            query(sql, kCounters);
            query(sql, kByGroup);
            query(sql, kByStatus);
            query(sql, kByTag);
        });
    out << "  counters and three groupings, empty cache: " << fromEmpty.first << " ms; SQLite "
        << fromEmpty.second << " ms; ratio " << fromEmpty.first / fromEmpty.second
        << " (target <= 0.5)\n";

    // The whole setting, warm; then an item edit as the workspace follows it.
    stats.model().settings() = { statSetting { StatsBench::setting(), "Bench" } };
    stats.saveItemsDiagram();
    stats.clearCache(true);
    stats.updateStat();
    C::slinedata *edited = db.doc.lines.at(count / 2);
    const int priceField = db.indexByFieldID(QStringLiteral("price"));
    int edits = 0;
    const auto afterEdit = pairOf(
        runs,
        [&] {
            edited->setDoubleValue(priceField, 10 + (++edits), QStringLiteral("price"));
            stats.loadItemsDiagram();
            stats.clearCache(false);
            stats.updateStat();
        },
        [&] { query(sql, kCounters); });
    out << "  update after an item edit: " << afterEdit.first << " ms; SQLite counters "
        << afterEdit.second << " ms; ratio " << afterEdit.first / afterEdit.second
        << " (target <= 0.5)\n";

    // The Formula data set against the database's own pass with the formula.
    itemStats formula = StatsBench::setting().at(13);
    const auto formulaPair = pairOf(
        runs,
        [&] {
            CStats::listValDiag result;
            stats.clearCache(true);
            stats.calcCache(&formula, &result, true);
        },
        [&] { db.calcFormulaAll(); });
    out << "  Formula data set: " << formulaPair.first << " ms; formula pass " << formulaPair.second
        << " ms; ratio " << formulaPair.first / formulaPair.second << " (target <= 1.2)\n";

    // The Script data set against a plain loop over the totals it may read.
    itemStats script = StatsBench::setting().at(14);
    volatile double sink = 0;
    const auto scriptPair = pairOf(
        runs,
        [&] {
            CStats::listValDiag result;
            stats.clearCache(true);
            stats.calcCache(&script, &result, true);
        },
        [&] { sink = sink + fieldTotals(db); });
    out << "  Script data set: " << scriptPair.first << " ms; C++ totals loop " << scriptPair.second
        << " ms; ratio " << scriptPair.first / scriptPair.second << " (target <= 1.5)\n";

    // One keystroke in the Statistic Manager's Name: the setting rebuilt
    // from the chips, the panel cleared, recomputed with a warm cache and
    // repainted.
    {
        stats.model().settings() = { statSetting { StatsBench::setting(), "Bench" } };
        stats.saveItemsDiagram();
        CStatsDlgWin window(&db, &settings, &stats, nullptr);
        CStatsDlg *dlg = window.mainWidget;
        stats.clearCache(true);
        stats.updateStat();
        CSDLItem *chip = dlg->containers.first()->widget()->items.at(8);
        dlg->OnItemSelected(chip);
        int keys = 0;
        const auto keystroke = pairOf(
            runs,
            [&] {
                dlg->slotEnterTxt(QStringLiteral("Pie %1").arg(++keys));
                stats.repaint();
            },
            [&] { query(sql, kCounters); });
        out << "  one keystroke in Name: " << keystroke.first << " ms; SQLite counters "
            << keystroke.second << " ms; ratio " << keystroke.first / keystroke.second
            << " (target <= 1)\n";
    }

    out << "  load at the end: " << benchLoadAverages() << "\n";
    sqlite3_close(sql);
    return 0;
}
