#include "cappsettings.h"
#include "cinterfacescriptdb.h"
#include "hangguard.h"
#include "hostileendings.h"
#include "scripthost.h"
#include "scriptwatchdog.h"
#include "statsfixture.h"
#include "statsmodel.h"

#include <QtTest>

#include <cmath>

#include <csignal>
#include <unistd.h>

// The statistics update, computed by the model without a panel: counters
// and their texts, grouped values of charts, sums, averages, formulas and
// scripts, the cache and the item subset.

using DF = CDataFile;

namespace {

itemStats dataSet(int kind, const QString &group = QString(), const QString &quantity = QString(),
                  const QString &source = QString())
{
    itemStats s = StatSettings::templateDataSets().at(kind);
    s.groupField = group;
    s.quantityField = quantity;
    s.sourceField = source;
    return s;
}

// The statistics of a fixture database with one setting, without a panel.
struct Computed
{
    explicit Computed(StatsDb &fixture, const QList<itemStats> &items = {})
        : model(&fixture.db, &fixture.settings)
    {
        model.settings() = { statSetting { items, QStringLiteral("Test") } };
    }

    const StatsModel::listValDiag &update()
    {
        model.update({});
        return model.results().first();
    }

    StatsModel model;
};

// A Script data set running text.
itemStats scriptDataSet(const QString &text)
{
    itemStats s = dataSet(itemStats::Script);
    s.script = text;
    return s;
}

// A case whose script grows without end, or in one step beyond any bound,
// when the memory bound fails runs in a child bounded in time and address
// space: the machine's memory is not the test's.
TestSupport::ChildLimits memoryCaseLimits()
{
    TestSupport::ChildLimits limits;
    limits.addressSpaceBytes = qint64(2) << 30;
    return limits;
}

// The peak resident memory of this process since the last call, in bytes
// (0 when it cannot be read).
qint64 peakSinceLastCall()
{
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    // Starts the next peak from the memory held now.
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5");
    return peak;
}

QStringList groupTexts(const QList<itemSet> &items)
{
    QStringList texts;
    for (const itemSet &s : items)
        texts.append(s.label + QLatin1Char('=') + QString::number(s.value));
    return texts;
}

// The child of this process that runs scripts with memory bound bytes (a
// bound no other host of the test uses); 0 when there is none.
qint64 helperWithBound(qint64 bytes)
{
    const QByteArray wanted = QByteArray("--memory") + '\0' + QByteArray::number(bytes) + '\0';
    for (const qint64 pid : TestSupport::childProcesses()) {
        const QByteArray line = TestSupport::readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (line.contains(wanted))
            return pid;
    }
    return 0;
}

// How the main thread of process pid stands: its state letter and the
// processor time it has used, in clock ticks.
struct ThreadState
{
    char state = 0; // 0: gone
    qint64 cpuTicks = 0;
};

ThreadState mainThreadState(qint64 pid)
{
    ThreadState s;
    const QByteArray stat = TestSupport::readFile(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return s;
    // After the name: state, then utime and stime as the 12th and 13th.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return s;
    s.state = fields.at(0).at(0);
    s.cpuTicks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    return s;
}

} // namespace

class tst_StatsValues : public QObject
{
    Q_OBJECT

private slots:
    void counters_data();
    void counters();
    void counterTexts();
    void barLengths_data();
    void barLengths();
    void valueTexts_data();
    void valueTexts();

    void groupFieldIsRepairedAndStored();
    void groupings_data();
    void groupings();
    void pieGathersSmallGroups_data();
    void pieGathersSmallGroups();
    void chartsShareOneGrouping();
    void sumsAndAverages_data();
    void sumsAndAverages();
    void formulaAndScriptValues();
    void largeDatabaseKeepsCostlyValues();
    void textsAreBounded_data();
    void textsAreBounded();
    void scriptsShareTheUpdateBudget();
    void deferredScriptsWaitForTheirTurn();
    void scriptDataSetHoldsTheDatabase();
    void valuesOutsideAnUpdateCoverTheRecordsOfTheirCall();
    void hostileResultsEndAtTheWatchdog_data();
    void hostileResultsEndAtTheWatchdog();
    void scriptMemoryIsBoundedPerUpdate();
    void hostileScriptsEndOnlyTheirRun_data();
    void hostileScriptsEndOnlyTheirRun();
    void formulaDataSetRunsNothingAfterItsError_data();
    void formulaDataSetRunsNothingAfterItsError();
    void keptMemoryCountsAcrossUpdates_data();
    void keptMemoryCountsAcrossUpdates();
    void valueLostWithItsHelperGivesTheError_data();
    void valueLostWithItsHelperGivesTheError();
};

void tst_StatsValues::counters_data()
{
    QTest::addColumn<bool>("withStatus");
    QTest::addColumn<int>("quantityType");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QList<int>>("quantities");
    QTest::addColumn<QList<double>>("expected"); // counters 0 to 7

    QTest::newRow("no status field")
        << false << int(DF::TypeInteger) << QStringList { "", "", "" } << QList<int> { 1, 3, 2 }
        << QList<double> { 3, 4, 6, 3, 0, 0, 15, 6 };
    QTest::newRow("status words") << true << int(DF::TypeInteger)
                                  << QStringList { "On loan since May", "wanted",        "Sold",
                                                   "missed it",         "In collection", "" }
                                  << QList<int> { 2, 1, 3, 1, 2, 1 }
                                  << QList<double> { 6, 12, 5, 3, 1, 1, 25, 10 };
    QTest::newRow("number quantity is ignored")
        << true << int(DF::TypeNumber) << QStringList { "", "Sold" } << QList<int> { 5, 5 }
        << QList<double> { 2, 4, 1, 1, 0, 0, 5, 2 };
}

void tst_StatsValues::counters()
{
    QFETCH(bool, withStatus);
    QFETCH(int, quantityType);
    QFETCH(QStringList, statuses);
    QFETCH(QList<int>, quantities);
    QFETCH(QList<double>, expected);
    StatsDb fixture;
    if (withStatus)
        fixture.addField(DF::TypeFixedCategory, QStringLiteral("stat"));
    fixture.addField(quantityType, QStringLiteral("quantity"));
    fixture.addField(DF::TypeNumber, QStringLiteral("price"));
    fixture.addField(DF::TypeNumber, QStringLiteral("value"));
    fixture.addField(DF::TypeImageList, QStringLiteral("images"));
    for (int i = 0; i < statuses.size(); ++i) {
        DF::slinedata *item = fixture.addItem({ { "quantity", QString::number(quantities.at(i)) },
                                                { "price", "2.5" },
                                                { "value", "1" } });
        if (withStatus)
            fixture.set(item, QStringLiteral("stat"), statuses.at(i));
        QList<idNameImg> images;
        for (int k = 0; k <= i % 2; ++k)
            images.append(idNameImg(k + 1, QStringLiteral("p")));
        item->setListIdNameImg(fixture.index("images"), images, QStringLiteral("images"));
    }
    // Pictures: one for even items, two for odd ones.
    int pictures = 0;
    for (int i = 0; i < statuses.size(); ++i)
        pictures += 1 + i % 2;
    expected[1] = pictures;
    Computed values(fixture, StatSettings::defaultSetting().items);
    values.update();
    QList<double> counted;
    for (int kind = 0; kind < 8; ++kind)
        counted.append(values.model.counter(kind));
    QCOMPARE(counted, expected);
    QCOMPARE(values.model.results().size(), 8);
    QCOMPARE(values.model.results().at(6).text, QString::number(expected.at(6), 'g', 6));
}

void tst_StatsValues::counterTexts()
{
    StatsDb fixture;
    fixture.addField(DF::TypeNumber, QStringLiteral("price")).flags = 1;
    fixture.addField(DF::TypeNumber, QStringLiteral("value"));
    fixture.addItem({ { "price", "1234.5" }, { "value", "1234.5" } });
    fixture.db.doc.curSymbol = QStringLiteral("$");
    fixture.db.doc.curPosition = 1;
    fixture.db.doc.numFormat = 1;
    Computed values(fixture, StatSettings::defaultSetting().items);
    values.update();
    QCOMPARE(values.model.results().at(6).text, QStringLiteral("$1234.50"));
    QCOMPARE(values.model.results().at(7).text, QStringLiteral("1234.5"));
    QCOMPARE(values.model.results().at(0).text, QStringLiteral("1"));
    QCOMPARE(values.model.results().at(0).value, 0.0);
}

void tst_StatsValues::barLengths_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("length");
    QTest::newRow("0") << 0.0 << 0.0;
    QTest::newRow("1") << 1.0 << 0.0;
    QTest::newRow("10") << 10.0 << 15.0;
    QTest::newRow("1000") << 1000.0 << 45.0;
    QTest::newRow("10^12") << 1e12 << 150.0;
    QTest::newRow("negative") << -5.0 << 0.0;
    QTest::newRow("not a number") << std::nan("") << 0.0;
}

void tst_StatsValues::barLengths()
{
    QFETCH(double, value);
    QFETCH(double, length);
    QVERIFY2(std::fabs(StatsModel::barLength(value) - length) < 0.01,
             qPrintable(QString::number(StatsModel::barLength(value))));
}

void tst_StatsValues::valueTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("position"); // currency: "before", "after" + decimals
    QTest::addColumn<QString>("text");

    const int sum = itemStats::Summation;
    const int avg = itemStats::Average;
    QTest::newRow("time 3725") << sum << 2 << 3725.0 << ""
                               << "01:02:05";
    QTest::newRow("time 360000") << sum << 2 << 360000.0 << ""
                                 << "100:00:00";
    QTest::newRow("negative time") << sum << 2 << -3725.0 << ""
                                   << "-01:02:05";
    QTest::newRow("negative 5 seconds") << sum << 2 << -5.0 << ""
                                        << "-00:00:05";
    QTest::newRow("time past 2^32 seconds") << sum << 2 << 4294967296.0 + 3600 << ""
                                            << "1193047:28:16";
    QTest::newRow("hours and minutes") << sum << 3 << 62.0 << ""
                                       << "01:02";
    QTest::newRow("average 2.5") << avg << 0 << 2.5 << ""
                                 << "2.50";
    QTest::newRow("average 3") << avg << 0 << 3.0 << ""
                               << "3";
    QTest::newRow("summation") << sum << 0 << 1234567.891 << ""
                               << "1234567.891";
    QTest::newRow("currency before, two decimals") << sum << 1 << 3.5 << "before2"
                                                   << "€3.50";
    QTest::newRow("currency after, six digits") << sum << 1 << 3.5 << "after"
                                                << "3.5€";
    QTest::newRow("unknown format") << sum << 7 << 3.5 << ""
                                    << "";
}

void tst_StatsValues::valueTexts()
{
    QFETCH(int, kind);
    QFETCH(int, format);
    QFETCH(double, value);
    QFETCH(QString, position);
    QFETCH(QString, text);
    StatsDb fixture;
    fixture.db.doc.curSymbol = QStringLiteral("€");
    fixture.db.doc.curPosition = position.startsWith("before") ? 1 : position == "after" ? 2 : 0;
    fixture.db.doc.numFormat = position.endsWith('2') ? 1 : 0;
    StatsModel model(&fixture.db, &fixture.settings);
    QCOMPARE(model.valueText(value, kind, format), text);
}

void tst_StatsValues::groupFieldIsRepairedAndStored()
{
    StatsDb fixture({ { DF::TypeString, QStringLiteral("title") } });
    fixture.addField(DF::TypeTags, QStringLiteral("tags"), { "x", "y" });
    fixture.addField(DF::TypeCategory, QStringLiteral("country"));
    fixture.addItem({ { "tags", "0,1" } });
    fixture.addItem({ { "tags", "1" } });
    Computed values(fixture, { dataSet(itemStats::BarChart, QStringLiteral("deleted")) });
    QCOMPARE(groupTexts(values.update().items), QStringList({ "x=1", "y=2" }));
    values.model.saveItemsDiagram();
    QVERIFY(fixture.db.doc.statSettings.at(1).contains(QStringLiteral("[,]tags[,]")));
}

void tst_StatsValues::groupings_data()
{
    QTest::addColumn<int>("groupType");
    QTest::addColumn<QStringList>("valueList");
    QTest::addColumn<int>("quantityType"); // -1: no quantity field
    QTest::addColumn<QStringList>("groups"); // per item; tags as numbers
    QTest::addColumn<QStringList>("quantities");
    QTest::addColumn<QStringList>("expected");

    const int none = -1;
    QTest::newRow("category: list and items sorted, empty list entries left out")
        << int(DF::TypeCategory) << QStringList { "B", "A" } << none << QStringList { "C", "A", "" }
        << QStringList { "", "", "" } << QStringList { "A=1", "C=1", "Uncategorized=1" };
    QTest::newRow("category: case-sensitive order")
        << int(DF::TypeCategory) << QStringList {} << none << QStringList { "b", "B", "a", "b" }
        << QStringList { "", "", "", "" } << QStringList { "B=1", "a=1", "b=2" };
    QTest::newRow("fixed category in list order, unknown texts uncounted")
        << int(DF::TypeFixedCategory) << QStringList { "Used", "Mint" } << none
        << QStringList { "Mint", "Used", "Mint", "Other", "" } << QStringList { "", "", "", "", "" }
        << QStringList { "Used=1", "Mint=2", "Uncategorized=1" };
    QTest::newRow("number quantity: zero adds nothing, negative groups left out")
        << int(DF::TypeFixedCategory) << QStringList { "Used", "Mint", "Fine" }
        << int(DF::TypeNumber) << QStringList { "Mint", "Used", "Fine", "Fine" }
        << QStringList { "0", "-2", "3", "0.5" } << QStringList { "Fine=3.5" };
    QTest::newRow("time quantity in seconds, category")
        << int(DF::TypeCategory) << QStringList {} << int(DF::TypeTime)
        << QStringList { "A", "A", "" } << QStringList { "0:01:00", "1:00:01", "0:00:02" }
        << QStringList { "A=3661", "Uncategorized=2" };
    QTest::newRow("time quantity in seconds, tags")
        << int(DF::TypeTags) << QStringList { "x", "y" } << int(DF::TypeTime)
        << QStringList { "0,1", "1", "" } << QStringList { "0:01:00", "0:00:05", "0:00:02" }
        << QStringList { "x=60", "y=65", "Uncategorized=2" };
    QTest::newRow("tags counted once per item")
        << int(DF::TypeTags) << QStringList { "x", "y" } << none << QStringList { "1,1,0", "1" }
        << QStringList { "", "" } << QStringList { "x=1", "y=2" };
}

void tst_StatsValues::groupings()
{
    QFETCH(int, groupType);
    QFETCH(QStringList, valueList);
    QFETCH(int, quantityType);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, quantities);
    QFETCH(QStringList, expected);
    StatsDb fixture;
    fixture.addField(groupType, QStringLiteral("group"), valueList);
    if (quantityType >= 0)
        fixture.addField(quantityType, QStringLiteral("q"));
    for (int i = 0; i < groups.size(); ++i) {
        DF::slinedata *item = fixture.addItem({ { "group", groups.at(i) } });
        if (quantityType >= 0)
            fixture.set(item, QStringLiteral("q"), quantities.at(i));
    }
    itemStats s = dataSet(itemStats::LineChart, QStringLiteral("group"),
                          quantityType >= 0 ? QStringLiteral("q") : QString());
    s.sorting = 4; // left as computed
    Computed values(fixture, { s });
    const StatsModel::listValDiag &result = values.update();
    QCOMPARE(groupTexts(result.items), expected);
    double total = 0;
    double maximum = 0;
    for (const itemSet &g : result.items) {
        total += g.value;
        maximum = std::max(maximum, g.value);
    }
    QCOMPARE(result.total, total);
    QCOMPARE(result.maximum, maximum);
    QCOMPARE(result.value, 0.0);
}

void tst_StatsValues::pieGathersSmallGroups_data()
{
    QTest::addColumn<int>("groupCount");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("kept");
    QTest::newRow("20 groups at scale 1") << 20 << 1.0 << 14;
    QTest::newRow("3 groups") << 3 << 1.0 << 3;
    QTest::newRow("20 groups at scale 1.5") << 20 << 1.5 << 9;
    QTest::newRow("20 groups at scale 2") << 20 << 2.0 << 6;
}

void tst_StatsValues::pieGathersSmallGroups()
{
    QFETCH(int, groupCount);
    QFETCH(double, scale);
    QFETCH(int, kept);
    StatsDb fixture;
    QStringList labels;
    for (int g = 0; g < groupCount; ++g)
        labels.append(QStringLiteral("G%1").arg(g, 2, 10, QLatin1Char('0')));
    fixture.addField(DF::TypeFixedCategory, QStringLiteral("group"), labels);
    // Group g holds g + 1 items: all sizes differ.
    for (int g = 0; g < groupCount; ++g)
        for (int n = 0; n <= g; ++n)
            fixture.addItem({ { "group", labels.at(g) } });
    fixture.settings.textScale = scale;
    Computed values(fixture, { dataSet(itemStats::PieChart, QStringLiteral("group")) });
    const StatsModel::listValDiag &pie = values.update();
    QCOMPARE(pie.items.size(), kept + 1);
    QCOMPARE(pie.items.first().label, QStringLiteral("Other"));
    double other = 0;
    for (int g = 0; g < groupCount - kept; ++g)
        other += g + 1;
    QCOMPARE(pie.items.first().value, other);
    for (int i = 1; i <= kept; ++i)
        QCOMPARE(pie.items.at(i).value, double(groupCount - i + 1));
    QCOMPARE(pie.maximum, double(groupCount));
}

void tst_StatsValues::chartsShareOneGrouping()
{
    StatsDb fixture({ { DF::TypeCategory, QStringLiteral("country") },
                      { DF::TypeNumber, QStringLiteral("n") } });
    fixture.addItem({ { "country", "A" }, { "n", "1" } });
    DF::slinedata *changed = fixture.addItem({ { "country", "B" }, { "n", "1" } });
    Computed values(fixture, { dataSet(itemStats::PieChart, QStringLiteral("country")) });
    values.update();
    // Without emptying the cache, line and bar charts over the same fields
    // take the pie's grouping.
    fixture.set(changed, QStringLiteral("country"), QStringLiteral("A"));
    values.model.settings().first().items
        << dataSet(itemStats::LineChart, QStringLiteral("country"))
        << dataSet(itemStats::BarChart, QStringLiteral("country"));
    values.model.update({});
    QCOMPARE(groupTexts(values.model.results().at(1).items), QStringList({ "A=1", "B=1" }));
    QCOMPARE(groupTexts(values.model.results().at(2).items), QStringList({ "A=1", "B=1" }));
    // Another quantity field is another grouping.
    values.model.settings().first().items[2].quantityField = QStringLiteral("n");
    values.model.update({});
    QCOMPARE(groupTexts(values.model.results().at(2).items), QStringList({ "A=2" }));
    values.model.clearCache(true);
    values.model.update({});
    QCOMPARE(groupTexts(values.model.results().at(1).items), QStringList({ "A=2" }));
}

void tst_StatsValues::sumsAndAverages_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QStringList>("quantities");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hasBar");
    const int sum = itemStats::Summation;
    const int avg = itemStats::Average;
    QTest::newRow("sum without quantity") << sum << "" << QStringList { "", "" } << "12.5" << true;
    QTest::newRow("sum weighted") << sum << "q" << QStringList { "2", "1" } << "15" << true;
    QTest::newRow("average weighted") << avg << "q" << QStringList { "1", "3" } << "8.13" << true;
    QTest::newRow("average over zero quantities")
        << avg << "q" << QStringList { "0", "0" } << "" << false;
}

void tst_StatsValues::sumsAndAverages()
{
    QFETCH(int, kind);
    QFETCH(QString, quantity);
    QFETCH(QStringList, quantities);
    QFETCH(QString, text);
    QFETCH(bool, hasBar);
    StatsDb fixture(
        { { DF::TypeNumber, QStringLiteral("price") }, { DF::TypeInteger, QStringLiteral("q") } });
    fixture.addItem({ { "price", "2.5" }, { "q", quantities.at(0) } });
    fixture.addItem({ { "price", "10" }, { "q", quantities.at(1) } });
    Computed values(fixture, { dataSet(kind, QString(), quantity, QStringLiteral("price")) });
    const StatsModel::listValDiag &result = values.update();
    QCOMPARE(result.text, text);
    QCOMPARE(result.value > 0, hasBar);
}

void tst_StatsValues::formulaAndScriptValues()
{
    StatsDb fixture({ { DF::TypeNumber, QStringLiteral("price") },
                      { DF::TypeString, QStringLiteral("title") } });
    fixture.addItem({ { "price", "2" }, { "title", "x" } });
    fixture.addItem({ { "price", "3" }, { "title", "4" } });
    fixture.addItem({ { "price", "5" }, { "title", "y" } });
    itemStats sum = dataSet(itemStats::Formula);
    sum.script = QStringLiteral("f_price * 2");
    itemStats texts = dataSet(itemStats::Formula);
    texts.script = QStringLiteral("f_title");
    itemStats script = dataSet(itemStats::Script);
    itemStats broken = dataSet(itemStats::Script);
    broken.script = QStringLiteral("DB.outRes(5); nothing.here");
    Computed values(fixture, { sum, texts, script, broken });
    values.model.update({});
    const QList<StatsModel::listValDiag> &r = values.model.results();
    QCOMPARE(r.at(0).text, QStringLiteral("20"));
    QVERIFY(r.at(0).value > 0);
    QCOMPARE(r.at(1).text, QStringLiteral("xy"));
    QCOMPARE(r.at(1).value, 0.0);
    QCOMPARE(r.at(2).text, QStringLiteral("3")); // 0 + 1 + 2
    QVERIFY(r.at(3).text.contains(QStringLiteral("nothing")));
    QCOMPARE(r.at(3).value, 0.0);
}

void tst_StatsValues::largeDatabaseKeepsCostlyValues()
{
    StatsDb fixture({ { DF::TypeCategory, QStringLiteral("country") },
                      { DF::TypeNumber, QStringLiteral("price") } });
    for (int i = 0; i < 6000; ++i)
        fixture.addItem({ { "country", i % 2 ? "A" : "B" }, { "price", "1" } });
    itemStats formula = dataSet(itemStats::Formula);
    formula.script = QStringLiteral("f_price");
    Computed values(fixture,
                    { dataSet(itemStats::PieChart, QStringLiteral("country")), formula,
                      dataSet(itemStats::Summation, QString(), QString(), "price") });
    values.model.saveItemsDiagram();
    values.model.clearCache(true);
    values.model.update({});
    QCOMPARE(groupTexts(values.model.results().at(0).items),
             QStringList({ "Other=0", "A=3000", "B=3000" }));

    // A statistics run over two selected items is not kept for later runs
    // over all records.
    values.model.clearCache(true);
    values.model.update({ 0, 1 });
    QCOMPARE(values.model.results().at(2).text, QStringLiteral("2"));
    QCOMPARE(groupTexts(values.model.results().at(0).items),
             QStringList({ "Other=0", "A=1", "B=1" }));
    values.model.update({});
    QCOMPARE(groupTexts(values.model.results().at(0).items),
             QStringList({ "Other=0", "A=3000", "B=3000" }));

    // An item edit: the cache keeps the pie and the formula, the sum is
    // counted again.
    DF::slinedata *item = fixture.db.doc.lines.at(0);
    fixture.set(item, QStringLiteral("country"), QStringLiteral("A"));
    fixture.set(item, QStringLiteral("price"), QStringLiteral("11"));
    values.model.loadItemsDiagram();
    values.model.clearCache(false);
    values.model.update({});
    QCOMPARE(groupTexts(values.model.results().at(0).items),
             QStringList({ "Other=0", "A=3000", "B=3000" }));
    QCOMPARE(values.model.results().at(1).text, QStringLiteral("6000"));
    QCOMPARE(values.model.results().at(2).text, QStringLiteral("6010"));
    values.model.clearCache(true);
    values.model.update({});
    QCOMPARE(groupTexts(values.model.results().at(0).items),
             QStringList({ "Other=0", "A=3001", "B=2999" }));
    QCOMPARE(values.model.results().at(1).text, QStringLiteral("6010"));
}

void tst_StatsValues::textsAreBounded_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("text"); // "!": the message of a text past the limit

    const int formula = itemStats::Formula;
    const int script = itemStats::Script;
    QTest::newRow("formula texts up to the limit") << formula << "f_title" << 12 << "abcdefghijkl";
    QTest::newRow("formula texts past the limit") << formula << "f_title" << 11 << "!";
    QTest::newRow("one formula text past the limit")
        << formula << "f_title + \"x\".repeat(1 << 22)" << 1000 << "!";
    QTest::newRow("script text up to the limit")
        << script << "\"x\".repeat(20)" << 20 << QString(20, QLatin1Char('x'));
    QTest::newRow("script text past the limit") << script << "\"x\".repeat(21)" << 20 << "!";
}

void tst_StatsValues::textsAreBounded()
{
    QFETCH(int, kind);
    QFETCH(QString, script);
    QFETCH(int, limit);
    QFETCH(QString, text);
    StatsDb fixture({ { DF::TypeString, QStringLiteral("title") } });
    for (const char *title : { "abcd", "efgh", "ijkl" })
        fixture.addItem({ { "title", title } });
    itemStats s = dataSet(kind);
    s.script = script;
    Computed values(fixture, { s });
    values.model.maxTextChars = limit;
    const StatsModel::listValDiag &result = values.update();
    QCOMPARE(result.text, text == "!" ? StatsModel::tooLongMessage(limit) : text);
    QCOMPARE(result.value, 0.0);
}

void tst_StatsValues::scriptsShareTheUpdateBudget()
{
    StatsDb fixture({ { DF::TypeNumber, QStringLiteral("price") } });
    fixture.addItem({ { "price", "1" } });
    Computed values(fixture,
                    { scriptDataSet("DB.outRes(1)"), scriptDataSet("while (true) {}"),
                      scriptDataSet("var ranAfter = true; DB.outRes(7)"),
                      scriptDataSet("DB.outRes(8)") });
    // The loop's own limit is beyond the budget: the budget stops it. The
    // budget leaves a busy machine ample time for the quick scripts.
    const int budgetMs = 2000;
    values.model.scriptBudgetMs = budgetMs;
    values.model.update({});
    const QList<StatsModel::listValDiag> &r = values.model.results();
    const QString spent = QStringLiteral("Error: ") + ScriptWatchdog::stoppedMessage(budgetMs);
    QCOMPARE(r.at(0).text, QStringLiteral("1"));
    QVERIFY2(r.at(1).text.contains(QLatin1String("stopped")), qPrintable(r.at(1).text));
    QCOMPARE(r.at(1).value, 0.0);
    QCOMPARE(r.at(2).text, spent);
    QCOMPARE(r.at(3).text, spent);
    QCOMPARE(r.at(3).value, 0.0);
    bool error = false;
    QCOMPARE(values.model.scriptInterface()->runScript(
                 QStringLiteral("DB.outRes(typeof ranAfter == 'undefined' ? 0 : 1)"), error),
             0.0);

    // What the budget stopped or left out is not kept: the next update, with
    // a shorter limit per script than the budget, runs them all.
    values.model.scriptInterface()->timeoutMs = budgetMs / 5;
    values.model.update({});
    QCOMPARE(r.at(1).text,
             QStringLiteral("Error: ") + ScriptWatchdog::stoppedMessage(budgetMs / 5));
    QCOMPARE(r.at(2).text, QStringLiteral("7"));
    QCOMPARE(r.at(3).text, QStringLiteral("8"));
}

void tst_StatsValues::deferredScriptsWaitForTheirTurn()
{
    StatsDb fixture({ { DF::TypeNumber, QStringLiteral("price") } });
    fixture.addItem({ { "price", "2" } });
    itemStats script = dataSet(itemStats::Script);
    script.script = QStringLiteral("DB.outRes(f_price + 1)");
    Computed values(fixture, { dataSet(itemStats::ItemsInDb), script, script });
    values.model.update({}, true);
    const QList<StatsModel::listValDiag> &r = values.model.results();
    QCOMPARE(r.at(0).text, QStringLiteral("1"));
    QCOMPARE(r.at(1).text, QString());
    QVERIFY(values.model.hasPendingScripts());
    values.model.runPendingScript();
    QCOMPARE(r.at(1).text, QStringLiteral("3"));
    // The second takes the first's result from the cache.
    values.model.runPendingScript();
    QVERIFY(!values.model.hasPendingScripts());
    QCOMPARE(r.at(2).text, QStringLiteral("3"));
    // A cached script is not deferred.
    values.model.update({}, true);
    QVERIFY(!values.model.hasPendingScripts());
    QCOMPARE(r.at(1).text, QStringLiteral("3"));
}

// A Script data set reads the database while its run's wait serves the
// window's events. What those events ask meanwhile, a clear (a database
// switch), an open of another file, a change of the records, is refused as
// under a formula pass: the script's result is of the one database.
void tst_StatsValues::scriptDataSetHoldsTheDatabase()
{
    StatsDb fixture;
    HeldRun::fill(fixture);
    const QString other = fixture.home.filePath(QStringLiteral("other.skn"));
    QVERIFY(HeldRun::writeOther(other));
    Computed values(fixture, { scriptDataSet(HeldRun::script()) });
    int tried = 0;
    bool cleared = true;
    int loaded = 0;
    bool mayChange = true;
    QTimer::singleShot(300, [&] {
        ++tried;
        cleared = fixture.db.clearDoc();
        loaded = fixture.db.loadFromFile(other);
        mayChange = fixture.db.recordsMayChange();
    });
    const StatsModel::listValDiag &r = values.update();
    QCOMPARE(tried, 1);
    QVERIFY(!cleared);
    QCOMPARE(loaded, -2);
    QVERIFY(!mayChange);
    QCOMPARE(r.text, QString::number(HeldRun::result));
    QCOMPARE(fixture.db.doc.lines.size(), 12);
    // Once the run is over, the other file opens.
    QVERIFY(fixture.db.recordsMayChange());
    QCOMPARE(fixture.db.loadFromFile(other), 0);
    QCOMPARE(fixture.db.doc.lines.size(), 3);
}

void tst_StatsValues::valuesOutsideAnUpdateCoverTheRecordsOfTheirCall()
{
    StatsDb fixture({ { DF::TypeNumber, QStringLiteral("price") } });
    fixture.addItem({ { "price", "2" } });
    StatsModel model(&fixture.db, &fixture.settings);
    itemStats sum = dataSet(itemStats::Summation, QString(), QString(), QStringLiteral("price"));
    StatsModel::listValDiag first;
    model.calcCache(&sum, &first, false);
    QCOMPARE(first.value, 2.0);
    fixture.addItem({ { "price", "3" } });
    model.clearCache(true);
    StatsModel::listValDiag second;
    model.calcCache(&sum, &second, false);
    QCOMPARE(second.value, 5.0);
}

// Data sets whose result, or what they leave in their engine, runs code of
// theirs when the program reads it. Each such read runs within the
// watchdog's limit, or the statistics of a database holding one would never
// end. Each row is a hostile data set followed by a plain one of the same
// kind, which must still give its value.
void tst_StatsValues::hostileResultsEndAtTheWatchdog_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("stopped"); // the hostile data set ends with the watchdog's error

    const QString loop = QStringLiteral("function () { for (;;) {} }");
    const QMap<QString, QString> results {
        { "valueOf", "({ toString: undefined, valueOf: " + loop + " })" },
        { "toString", "({ toString: " + loop + " })" },
        { "Symbol.toPrimitive", "({ [Symbol.toPrimitive]: " + loop + " })" },
        { "getter of toString", "({ get toString() { for (;;) {} } })" },
        { "error with its own toString",
          "var e = new Error('x'); e.toString = " + loop + "; throw e;" },
    };
    for (auto it = results.cbegin(); it != results.cend(); ++it) {
        QTest::addRow("script: %s", qPrintable(it.key()))
            << int(itemStats::Script) << it.value() << true;
        QTest::addRow("formula: %s", qPrintable(it.key()))
            << int(itemStats::Formula) << it.value() << true;
    }
    // What the next data set's run sets up before it runs.
    QTest::newRow("script: setter on db_total")
        << int(itemStats::Script)
        << "Object.defineProperty(this, 'db_total', { configurable: true,"
           " get: function () { return 1; }, set: "
            + loop + " }); DB.outRes(1)"
        << false;
    QTest::newRow("script: setter on a field total")
        << int(itemStats::Script)
        << "Object.defineProperty(this, 'f_n', { configurable: true,"
           " get: function () { return 1; }, set: "
            + loop + " }); DB.outRes(1)"
        << false;
    // A descriptor that inherits "get" reads it through the prototype.
    QTest::newRow("script: getter on Object.prototype")
        << int(itemStats::Script)
        << "Object.defineProperty(Object.prototype, 'get', { configurable: true,"
           " get: "
            + loop + " }); DB.outRes(1)"
        << false;
    QTest::newRow("script: Object.defineProperty replaced")
        << int(itemStats::Script) << "Object.defineProperty = " + loop + "; DB.outRes(1)" << false;
    // The first item's run defines the setter; setting the next item's
    // globals runs it.
    QTest::newRow("formula: setter on an item global")
        << int(itemStats::Formula)
        << "Object.defineProperty(this, 'f_n', { configurable: true,"
           " get: function () { return 1; }, set: "
            + loop + " }); 1"
        << true;
}

void tst_StatsValues::hostileResultsEndAtTheWatchdog()
{
    QFETCH(int, kind);
    QFETCH(QString, script);
    QFETCH(bool, stopped);
    StatsDb fixture({ { DF::TypeNumber, QStringLiteral("n") } });
    fixture.addItem({ { "n", "1" } });
    fixture.addItem({ { "n", "2" } });
    itemStats hostile = dataSet(kind);
    hostile.script = script;
    itemStats plain = dataSet(kind);
    plain.script = kind == itemStats::Script ? QStringLiteral("DB.outRes(f_n + db_total + 4)")
                                             : QStringLiteral("f_n * 2");
    Computed values(fixture, { hostile, plain });
    // Each read ends at its own short limit; the budgets are far beyond.
    const int limitMs = 200;
    values.model.scriptInterface()->timeoutMs = limitMs;
    values.model.scriptBudgetMs = TestSupport::eventWait(600000);
    fixture.db.formulaTimeoutMs = limitMs;
    fixture.db.formulaPassBudgetMs = TestSupport::eventWait(600000);
    values.model.update({});
    const QList<StatsModel::listValDiag> &r = values.model.results();
    QCOMPARE(r.size(), 2);
    if (!stopped)
        QCOMPARE(r.at(0).text, QStringLiteral("1"));
    else if (kind == itemStats::Script)
        QCOMPARE(r.at(0).text, QStringLiteral("Error: ") + ScriptWatchdog::stoppedMessage(limitMs));
    else
        QCOMPARE(r.at(0).text, QStringLiteral("0"));
    QCOMPARE(r.at(1).text, QLatin1String(kind == itemStats::Script ? "9" : "6"));
}

// Script data sets that allocate without end must not take the process's
// memory update after update. One that passes the update's bound ends with
// the memory error, its engine goes and gives the memory back, and the
// data sets after it still run.
void tst_StatsValues::scriptMemoryIsBoundedPerUpdate()
{
    KN_RUN_CASE_IN_CHILD(memoryCaseLimits());
    StatsDb fixture({ { DF::TypeNumber, QStringLiteral("n") } });
    fixture.addItem({ { "n", "1" } });
    const QString allocating = QStringLiteral(
        "var kept = []; for (;;) kept.push(new Array(100000).fill(Math.random()));");
    Computed values(fixture,
                    { scriptDataSet("DB.outRes(5)"), scriptDataSet(allocating),
                      scriptDataSet("DB.outRes(7)"), scriptDataSet(allocating + " // again"),
                      scriptDataSet("DB.outRes(f_n + 7)") });
    const qint64 bound = qint64(64) * 1024 * 1024;
    values.model.scriptMemoryBytes = bound;
    // Only the memory may stop the allocating scripts, however slow the
    // machine.
    values.model.scriptInterface()->timeoutMs = TestSupport::eventWait(600000);
    values.model.scriptBudgetMs = TestSupport::eventWait(600000);
    // An engine at work before, as after it.
    bool error = false;
    values.model.scriptInterface()->runScript(QStringLiteral("DB.outRes(1)"), error);
    const qint64 before = ScriptWatchdog::residentBytes();
    QVERIFY(before > 0);

    values.model.update({});
    const QList<StatsModel::listValDiag> &r = values.model.results();
    const QString tooMuch
        = QStringLiteral("RangeError: ") + ScriptWatchdog::tooMuchMemoryMessage(bound);
    QCOMPARE(r.at(0).text, QStringLiteral("5"));
    QCOMPARE(r.at(1).text, tooMuch);
    QCOMPARE(r.at(1).value, 0.0);
    QCOMPARE(r.at(2).text, QStringLiteral("7"));
    QCOMPARE(r.at(3).text, tooMuch);
    QCOMPARE(r.at(4).text, QStringLiteral("8"));
    const qint64 after = ScriptWatchdog::residentBytes();
    QVERIFY2(after - before < bound / 2,
             qPrintable(QStringLiteral("%1 MB more than before").arg((after - before) >> 20)));
}

// Scripts that ended the program, froze it far past the limit or took
// gigabytes while statistics scripts ran in it: a native recursion, a native
// step that allocates or runs without end, a built-in reached under another
// name. Each ends only its own run, with the data set's failed value and an
// error; the program's own memory stays where it was, and the next data set
// gives its value.
void tst_StatsValues::hostileScriptsEndOnlyTheirRun_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("endings"); // HostileEndings

    const QStringList stopped = HostileEndings::stopped();
    const QStringList anyError = HostileEndings::anyError();
    const QString longest = QStringLiteral("var s = 'x'.repeat(16000000); ");
    QTest::newRow("stringify of deep nesting")
        << "var o = {}; for (var i = 0; i < 60000; ++i) o = { a: o }; JSON.stringify(o)"
        << anyError;
    QTest::newRow("toString of deep nesting")
        << "var a = []; for (var i = 0; i < 1000000; ++i) a = [a]; String(a)" << anyError;
    QTest::newRow("proxy chain")
        << "var p = {}; for (var i = 0; i < 1000000; ++i) p = new Proxy(p, {}); p.x" << anyError;
    QTest::newRow("prototype chain of proxies") << "var o = {}; for (var i = 0; i < 1000000; ++i)"
                                                   " o = Object.create(new Proxy(o, {})); o.missing"
                                                << anyError;
    QTest::newRow("assign of a huge string")
        << "Object.assign([], 'x'.repeat(16000000))" << anyError;
    QTest::newRow("replace through its symbol")
        << longest + "/x/g[Symbol.replace](s, 'yy')" << anyError;
    QTest::newRow("split through its symbol") << longest + "/(?:)/[Symbol.split](s)" << anyError;
    QTest::newRow("repeat through call")
        << "String.prototype.repeat.call(Object('ab'), 2 ** 28)" << anyError;
    QTest::newRow("repeat through apply")
        << "String.prototype.repeat.apply('ab', [2 ** 29])" << anyError;
    QTest::newRow("fill through call")
        << "Array.prototype.fill.call({ length: 2 ** 31 - 1 }, 0)" << anyError;
    QTest::newRow("typed array of 1.5 GB") << "new Uint8Array(1.5 * 2 ** 30)" << anyError;
    // One native step of many seconds, which no interrupt reaches: its
    // helper is ended at the limit and the grace.
    QTest::newRow("huge sort")
        << "var a = []; for (var i = 0; i < 1000000; ++i) a.push(Math.random() * 1e9); a.sort()"
        << stopped;
    // The engine gives up on one text after so many steps back: over a
    // million texts in one native call it never ends.
    QTest::newRow("backtracking expression")
        << "Array(1000000).fill('a'.repeat(60)).filter(RegExp.prototype.test, /(a+)+b/)" << stopped;
    QTest::newRow("growing without end")
        << "var kept = []; for (;;) kept.push(new Array(100000).fill(Math.random()))"
        << QStringList { QStringLiteral("memory"), QStringLiteral("stopped") };
}

void tst_StatsValues::hostileScriptsEndOnlyTheirRun()
{
    KN_RUN_CASE_IN_CHILD(memoryCaseLimits());
    QFETCH(QString, script);
    QFETCH(QStringList, endings);
    StatsDb fixture({ { DF::TypeNumber, QStringLiteral("n") } });
    fixture.addItem({ { "n", "1" } });
    // A run that finishes gives 1.
    Computed values(fixture,
                    { scriptDataSet(script + QStringLiteral("; DB.outRes(1)")),
                      scriptDataSet("DB.outRes(f_n + 7)") });
    const qint64 bound = qint64(64) << 20;
    values.model.scriptMemoryBytes = bound;
    const int limitMs = 1000;
    values.model.scriptInterface()->timeoutMs = limitMs;
    values.model.scriptBudgetMs = TestSupport::eventWait(600000);
    const qint64 before = ScriptWatchdog::residentBytes();
    QVERIFY(before > 0);
    peakSinceLastCall();

    QElapsedTimer clock;
    clock.start();
    values.model.update({});
    const qint64 tookMs = clock.elapsed();
    const qint64 peak = peakSinceLastCall();
    QVERIFY2(peak > 0 && peak - before < (qint64(32) << 20),
             qPrintable(QStringLiteral("peak %1 MB over the start").arg((peak - before) >> 20)));
    const QList<StatsModel::listValDiag> &r = values.model.results();
    // The data set's value is 0 whatever: its text tells.
    const QString ending = HostileEndings::of(true, r.at(0).text, limitMs, bound);
    const QByteArray why = (r.at(0).text + QStringLiteral(" after %1 ms").arg(tookMs)).toUtf8();
    QVERIFY2(endings.contains(ending), why.constData());
    if (ending == QLatin1String("engine error"))
        QVERIFY2(r.at(0).text.contains(QLatin1String("Error")), why.constData());
    QCOMPARE(r.at(0).value, 0.0);
    QCOMPARE(r.at(1).text, QStringLiteral("8"));
    // Within the limit and the grace the program gives a helper to stop it
    // (and the other data set's quick run).
    QVERIFY2(tookMs <= limitMs + ScriptHost::Options().graceMs + TestSupport::eventWait(3000),
             why.constData());
}

void tst_StatsValues::formulaDataSetRunsNothingAfterItsError_data()
{
    QTest::addColumn<QString>("failing"); // the third item's result
    QTest::addColumn<QString>("title"); // the items' String field: text mode when not a number

    QTest::newRow("NaN in number mode") << "NaN"
                                        << "1";
    QTest::newRow("stopped in number mode") << "(function () { for (;;) {} })()"
                                            << "1";
    QTest::newRow("stopped in text mode") << "(function () { for (;;) {} })()"
                                          << "a";
}

// The Formula data set stops after the first item that raises the error
// flag: of the thousands of runs sent ahead to the formulas' helper, none
// after it runs (they would change globals that Formula fields share, and
// spend the pass's time).
void tst_StatsValues::formulaDataSetRunsNothingAfterItsError()
{
    QFETCH(QString, failing);
    QFETCH(QString, title);
    StatsDb fixture({ { DF::TypeNumber, QStringLiteral("price") },
                      { DF::TypeString, QStringLiteral("title") } });
    for (int i = 0; i < 3000; ++i)
        fixture.addItem({ { "price", "1" }, { "title", title } });
    fixture.db.formulaTimeoutMs = 300;
    itemStats counting = dataSet(itemStats::Formula);
    counting.script
        = QStringLiteral("f_title; var runs = (typeof runs === 'undefined' ? 0 : runs) + 1;"
                         " item_id == 2 ? %1 : f_price")
              .arg(failing);
    Computed values(fixture, { counting });
    const StatsModel::listValDiag &result = values.update();
    ScriptHost::Run read;
    read.script = QStringLiteral("runs");
    read.reads = ScriptWatchdog::ReadNumber;
    QCOMPARE(fixture.db.scriptHost()->run(read).first.number, 3.0);
    if (title == QLatin1String("1"))
        QCOMPARE(result.value, 0.0);
}

// What a script keeps in its globals stays from one update to the next (in
// one engine), and counts against the bound until the engine goes: a run
// that passes it, or is stopped in any other way, drops the engine.
void tst_StatsValues::keptMemoryCountsAcrossUpdates_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("timeoutMs"); // 0: only the memory stops a run

    // 16 MB more each update.
    const QString keep = QStringLiteral(
        "if (!this.kept) kept = []; kept.push(\"x\".repeat(2**23) + kept.length); ");
    QTest::newRow("kept by runs that finish") << keep + "DB.outRes(kept.length)" << 0;
    QTest::newRow("kept by runs stopped at their time limit") << keep + "for (;;) {}" << 200;
}

void tst_StatsValues::keptMemoryCountsAcrossUpdates()
{
    KN_RUN_CASE_IN_CHILD(memoryCaseLimits());
    QFETCH(QString, script);
    QFETCH(int, timeoutMs);
    StatsDb fixture({ { DF::TypeNumber, QStringLiteral("n") } });
    fixture.addItem({ { "n", "1" } });
    Computed values(fixture, { scriptDataSet(script) });
    const qint64 bound = qint64(96) << 20;
    values.model.scriptMemoryBytes = bound;
    values.model.scriptInterface()->timeoutMs
        = timeoutMs > 0 ? timeoutMs : TestSupport::eventWait(600000);
    values.model.scriptBudgetMs = TestSupport::eventWait(600000);
    const qint64 before = ScriptWatchdog::residentBytes();
    QVERIFY(before > 0);

    const QString tooMuch
        = QStringLiteral("RangeError: ") + ScriptWatchdog::tooMuchMemoryMessage(bound);
    const QString stopped = QStringLiteral("Error: ") + ScriptWatchdog::stoppedMessage(timeoutMs);
    // Twice the updates that fill the bound.
    const int updates = 12;
    int kept = 0; // the runs whose memory the engine holds
    bool dropped = false;
    for (int u = 0; u < updates; ++u) {
        values.model.clearCache(true);
        values.model.update({});
        const QString text = values.model.results().at(0).text;
        if (timeoutMs > 0) {
            QCOMPARE(text, stopped);
        } else if (text == tooMuch) {
            // Stopped at the bound: the engine goes.
            dropped = true;
            kept = 0;
        } else if (kept > 0 && text == QLatin1String("1")) {
            // The engine had spent its bound: a fresh one ran.
            dropped = true;
            kept = 1;
        } else {
            // The engine kept what the earlier runs made.
            QCOMPARE(text, QString::number(++kept));
        }
        const qint64 grown = ScriptWatchdog::residentBytes() - before;
        QVERIFY2(grown < bound + (qint64(64) << 20),
                 qPrintable(QStringLiteral("%1 MB more after update %2").arg(grown >> 20).arg(u)));
    }
    if (timeoutMs == 0) {
        QVERIFY2(dropped, "the memory the runs kept was never given back");
        return;
    }
    // Each stopped run's engine went with what it kept.
    const qint64 after = ScriptWatchdog::residentBytes();
    QVERIFY2(after - before < bound / 2,
             qPrintable(QStringLiteral("%1 MB more than before").arg((after - before) >> 20)));
}

// A Script data set's value is read from its engine just after its script
// ends. A helper that goes in between (killed, or stopped until the program
// ends it) takes the value along: the data set shows the error, never a
// bare 0, and the next update runs in a fresh engine.
void tst_StatsValues::valueLostWithItsHelperGivesTheError_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("replaced"); // the engine dropped while the value is read
    QTest::addColumn<QString>("error");

    QTest::newRow("helper killed") << int(SIGKILL) << false << ScriptHost::helperEndedMessage();
    QTest::newRow("helper stopped") << int(SIGSTOP) << false << ScriptHost::helperStalledMessage();
    // The value is then read from a fresh engine, which never had it.
    QTest::newRow("helper replaced") << int(SIGSTOP) << true << ScriptHost::helperEndedMessage();
}

void tst_StatsValues::valueLostWithItsHelperGivesTheError()
{
    QFETCH(int, signal);
    QFETCH(bool, replaced);
    QFETCH(QString, error);
    const HangGuard guard(120);
    StatsDb fixture({ { DF::TypeNumber, QStringLiteral("n") } });
    fixture.addItem({ { "n", "1" } });
    // The first run in an engine only marks it; a later one works a fixed
    // amount (far more than the run's setting-up), then gives its value
    // with no call to the program after that work.
    Computed values(fixture,
                    { scriptDataSet("if (this.marked) (function () {"
                                    " for (var i = 0; i < 6e7; ++i) {} })();"
                                    " marked = true; DB.outRes(7)") });
    // A bound of its own names the data set's helper among the test's children.
    const qint64 bound = (qint64(200) << 20) + 4096 * 7;
    values.model.scriptMemoryBytes = bound;
    values.model.scriptInterface()->timeoutMs = TestSupport::eventWait(600000);
    values.model.scriptBudgetMs = TestSupport::eventWait(600000);
    values.model.update({});
    QCOMPARE(values.model.results().at(0).text, QStringLiteral("7"));
    const qint64 pid = helperWithBound(bound);
    QVERIFY(pid > 0);
    const qint64 startTicks = mainThreadState(pid).cpuTicks;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);

    // While the program waits for the run, once the helper has done a
    // fifth of a second of that work: from then on it needs nothing of the
    // program's, so it is waited for here until its main thread sleeps,
    // which is after it sent the run's result, waiting for the next run.
    bool signalled = false;
    // At the next serving of events while the program waits for the
    // stopped helper.
    bool dropped = false;
    QTimer replace;
    replace.setSingleShot(true);
    QObject::connect(&replace, &QTimer::timeout, [&] {
        values.model.scriptInterface()->reset();
        dropped = true;
    });
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (mainThreadState(pid).cpuTicks - startTicks < ticksPerSecond / 5)
            return;
        watch.stop();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < TestSupport::eventWait(60000)) {
            const char state = mainThreadState(pid).state;
            if (state == 'S') {
                signalled = ::kill(pid_t(pid), signal) == 0;
                if (replaced)
                    replace.start(0);
                return;
            }
            if (state == 0)
                return;
            QThread::usleep(200);
        }
    });
    watch.start();
    values.model.clearCache(true);
    values.model.update({});
    watch.stop();
    replace.stop();
    const StatsModel::listValDiag lost = values.model.results().at(0);
    // A helper the program failed to end goes here.
    if (TestSupport::childProcesses().contains(pid))
        ::kill(pid_t(pid), SIGKILL);
    QVERIFY2(signalled, "the helper's work never ended while the program waited");
    QCOMPARE(dropped, replaced);
    QCOMPARE(lost.text, error);
    QCOMPARE(lost.value, 0.0);

    // The marks of the lost engine went with it.
    values.model.clearCache(true);
    values.model.update({});
    QCOMPARE(values.model.results().at(0).text, QStringLiteral("7"));
    QVERIFY(helperWithBound(bound) != pid);
}

QTEST_MAIN(tst_StatsValues)
#include "tst_statsvalues.moc"
