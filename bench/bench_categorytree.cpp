// The category tree and the grid refill on a large collection.
//
// A collection of 100,000 items (by default) whose Category field takes
// 2,000 distinct values, with a Tags field, numbers, dates and texts. The
// benchmark prints the median of several runs of:
// - grouping the items by the category (one hashed pass), against the
//   grouping that tests every value against every item (the reference,
//   timed over 200 values and scaled to all);
// - building the whole category tree widget (grouping, sorting, items);
// - a grid refill from scratch (every cell object made);
// - a refill after a keystroke-sized change (a search that drops one item
//   and one edited item), which keeps the cell objects of the other rows,
//   against the refill from scratch.
//
// Usage: bench_categorytree [--items N] [--values N] [--runs N]

#include "cappsettings.h"
#include "categorygroups.h"
#include "ccategorylist.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "clistwidget.h"
#include "ctreewidget.h"
#include "testsupport.h"
#include "viewcommands.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

using C = CDataFile;

QTextStream out(stdout);

double medianMs(int runs, const std::function<void()> &before, const std::function<void()> &work)
{
    QVector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        QElapsedTimer timer;
        timer.start();
        work();
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

void addField(C &db, C::EntryTypes type, const QString &id, const QStringList &values = {})
{
    C::sdtype def;
    def.type = type;
    def.id = id;
    def.title = id;
    def.listed = 1;
    def.values = values.toVector();
    db.doc.docHeader.append(def);
}

void fill(C &db, int items, int values)
{
    QStringList topics;
    for (int t = 0; t < 50; ++t)
        topics << QStringLiteral("topic %1").arg(t);
    addField(db, C::TypeString, QStringLiteral("title"));
    addField(db, C::TypeCategory, QStringLiteral("country"));
    addField(db, C::TypeTags, QStringLiteral("topic"), topics);
    addField(db, C::TypeNumber, QStringLiteral("price"));
    addField(db, C::TypeDate, QStringLiteral("date"));
    addField(db, C::TypeString, QStringLiteral("series"));
    addField(db, C::TypeInteger, QStringLiteral("quantity"));
    addField(db, C::TypeText, QStringLiteral("notes"));
    db.doc.titleField = 0;
    db.doc.icon = QImage(16, 16, QImage::Format_RGB32);
    db.doc.icon.fill(Qt::darkCyan);
    db.setCFileName(QStringLiteral("bench.skn"));
    db.setCFilePath(QDir::tempPath());
    db.construcDataLine(db.doc.defLine);

    QRandomGenerator random(120);
    for (int i = 0; i < items; ++i) {
        auto *r = new C::slinedata;
        db.construcDataLine(r);
        r->setStringValue(0, QStringLiteral("Item %1 %2").arg(random.bounded(1000000)).arg(i),
                          C::TypeString, QStringLiteral("title"));
        if (i % 50 != 0) {
            r->setStringValue(1, QStringLiteral("Value %1").arg(random.bounded(values)),
                              C::TypeCategory, QStringLiteral("country"));
        }
        QList<int> tags;
        for (int t = random.bounded(3); t > 0; --t)
            tags << random.bounded(50);
        r->setListIntValue(2, tags, QStringLiteral("topic"));
        r->setDoubleValue(3, random.bounded(100000) / 100.0, QStringLiteral("price"));
        r->setIntValue(4, ((1900 + random.bounded(120)) << 16) | (1 << 8) | 1, C::TypeDate,
                       QStringLiteral("date"));
        r->setStringValue(5, QStringLiteral("Series %1").arg(random.bounded(300)), C::TypeString,
                          QStringLiteral("series"));
        r->setIntValue(6, random.bounded(20), C::TypeInteger, QStringLiteral("quantity"));
        if (!db.doc.lines.append(r))
            qFatal("the item list refused a change");
    }
    db.genLocalData();
}

// The grouping as a scan of every item per value, over the first `limit`
// values of the list; returns how many values it scanned.
int scanGrouping(C &db, int field, const QVector<bool> &passes, int limit, int *counted)
{
    const QVector<QString> values = CategoryGroups::valueList(db, field, passes);
    const QString id = db.doc.docHeader.at(field).id;
    const int scanned = std::min(limit, int(values.size()));
    *counted = 0;
    for (int v = 0; v < scanned; ++v) {
        const QString key = CategoryGroups::matchKey(values.at(v));
        for (int i = 0; i < db.doc.lines.size(); ++i) {
            if (passes.at(i)
                && db.doc.lines.at(i)->getStringValue(field, C::TypeCategory, id) == key)
                ++*counted;
        }
    }
    return scanned;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestSupport::KnHome home;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    int items = 100000;
    int values = 2000;
    int runs = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--items"))
            items = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--values"))
            values = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(i + 1).toInt());
    }

    CAppSettings settings;
    C db(nullptr, &settings, false);
    fill(db, items, values);
    out << "items " << items << ", category values " << values << ", runs " << runs << "\n";

    // Grouping.
    const QVector<bool> passes = CategoryGroups::filterResults(db);
    int groups = 0;
    const double hashed
        = medianMs(runs, nullptr, [&]() { groups = CategoryGroups::build(db, 1, passes).size(); });
    // The scan grows with values x items; it is timed over at most 200
    // values and scaled to all of them.
    int counted = 0;
    int scannedValues = 0;
    const double scanPart = medianMs(
        1, nullptr, [&]() { scannedValues = scanGrouping(db, 1, passes, 200, &counted); });
    const int allValues = CategoryGroups::valueList(db, 1, passes).size();
    const double scan = scanPart * allValues / std::max(1, scannedValues);
    out << "grouping, one hashed pass:        " << hashed << " ms (" << groups << " values)\n";
    out << "grouping, every value x every item (reference): " << scan << " ms (timed over "
        << scannedValues << " of " << allValues << " values and scaled)\n";
    out << "ratio reference / hashed:         " << scan / hashed << "\n";

    // The whole tree widget.
    CCategoryList tree(&settings, nullptr);
    tree.resize(300, 800);
    const double treeMs = medianMs(runs, nullptr, [&]() { tree.updateMenu(&db); });
    out << "category tree widget rebuild:     " << treeMs << " ms ("
        << tree.tree()->topLevelItem(0)->text(0) << ")\n";

    // Grid refills.
    C::FILTERS_OP search;
    CListWidget list(nullptr, &settings, &db, &search, nullptr);
    list.resize(1200, 800);
    ViewCommands commands(&settings, &db, &list, &tree, nullptr);
    const double fresh = medianMs(runs, nullptr, [&]() { commands.UpdateList(false, false, {}); });

    int round = 0;
    auto keystroke = [&]() {
        // Each run starts from a filled grid and changes a little: the
        // search drops a different item, and one item is edited.
        commands.UpdateList(true, false, {});
        C::FILTERS_OP condition;
        condition.op = 2;
        condition.fieldIndex = 0;
        condition.value = db.doc.lines.at(round * 7 % items)
                              ->getStringValue(0, C::TypeString, QStringLiteral("title"));
        db.quickFilter.ops = { condition };
        db.activeFilter = 1;
        db.doc.lines.at(round * 13 % items)
            ->setStringValue(5, QStringLiteral("edited %1").arg(round), C::TypeString,
                             QStringLiteral("series"));
        ++round;
    };
    const double kept = medianMs(runs, keystroke, [&]() { commands.UpdateList(true, false, {}); });
    out << "grid refill from scratch:         " << fresh << " ms\n";
    out << "grid refill after a keystroke:    " << kept << " ms (" << list.grid->rowCount()
        << " rows)\n";
    out << "ratio scratch / keystroke:        " << fresh / kept << "\n";
    return 0;
}
