// The formula pass of an open: a collection (100,000 items by default) with
// a text Formula field whose script splits, replaces and joins the item's
// title, recalculated as one pass (the batch a load sends to the formulas'
// helper process). Reference: a plain QJSEngine in this process doing the
// same calls per item (the title set as a global, the script compiled once
// and called, its result read as text). Prints the median of alternating
// pairs, their ratio and the load.
//
// With --formulas 3, two short number formulas more (a collection of
// 1,000,000 items with three short formulas: every result is computed, and
// the bench says how many were not).
//
// With --slow-every N --slow-ms M, one pass instead whose text formula spins
// M ms on every Nth item and is quick on the others: how long it takes and
// how many results it leaves not computed (slow runs among quick ones use up
// the pass's 10 s, each past its own millisecond).
//
// With --kept-objects N, passes (2,000 items by default) of a number formula
// whose first run builds a table of N small objects and keeps it in a
// global, quick on every item after: against a plain QJSEngine doing the
// same, and how many results each pass left not computed (a heap the
// scripts keep is not gone through again while it stays).
//
// Usage: bench_formulapass [--items N] [--runs N] [--formulas 1|3]
//        bench_formulapass [--items N] --slow-every N --slow-ms M
//        bench_formulapass [--items N] [--runs N] --kept-objects N

#include "benchstats.h"
#include "cdatafile.h"
#include "scripthost.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJSEngine>
#include <QTextStream>

namespace {

using C = CDataFile;

const QString kScript
    = QStringLiteral("f_title.split(' ').map(function (w) { return w.replace(/e/g, 'E'); })"
                     ".join('-')");

const QStringList kShortScripts
    = { QStringLiteral("f_price * 2"), QStringLiteral("'' + f_price") };

void fill(C &db, int count, int formulas)
{
    const struct
    {
        C::EntryTypes type;
        const char *id;
    } fields[]
        = { { C::TypeString, "title" }, { C::TypeNumber, "price" }, { C::TypeFormula, "label" } };
    for (const auto &field : fields) {
        C::sdtype def;
        def.type = field.type;
        def.id = QLatin1String(field.id);
        def.title = def.id;
        db.doc.docHeader.append(def);
    }
    db.doc.docHeader.last().values = { kScript };
    db.doc.docHeader.last().flags = 2; // a text result
    for (int k = 0; k + 1 < formulas && k < kShortScripts.size(); ++k) {
        C::sdtype def;
        def.type = C::TypeFormula;
        def.id = QStringLiteral("short%1").arg(k);
        def.title = def.id;
        def.values = { kShortScripts.at(k) };
        db.doc.docHeader.append(def);
    }
    db.doc.lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto *record = new C::slinedata;
        db.construcDataLine(record);
        record->setStringValue(0, QStringLiteral("Silver coin %1 of the seventeen sets").arg(i),
                               C::TypeString, QStringLiteral("title"));
        record->setDoubleValue(1, i % 997, QStringLiteral("price"));
        if (!db.doc.lines.append(record))
            qFatal("the item list refused a change");
    }
}

// count empty items.
void addItems(C &db, int count)
{
    db.doc.lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto *record = new C::slinedata;
        db.construcDataLine(record);
        if (!db.doc.lines.append(record))
            qFatal("the item list refused a change");
    }
}

// The median of pairs of a pass and its reference, and their ratios.
struct Pairs
{
    QVector<double> pass, plain, ratios;
    void add(double passMs, double plainMs)
    {
        pass.append(passMs);
        plain.append(plainMs);
        ratios.append(plainMs > 0 ? passMs / plainMs : 0);
    }
    void print(QTextStream &out, qint64 missing, qint64 checksum) const
    {
        out << "  pass through the formulas' helper (calcFormulaAll): " << median(pass) << " ms"
            << Qt::endl;
        out << "  reference, a plain QJSEngine in this process, same calls: " << median(plain)
            << " ms" << Qt::endl;
        out << "  ratio (median of the pairs' ratios): " << median(ratios) << Qt::endl;
        out << "  results not computed, all passes: " << missing << Qt::endl;
        out << "  load averages: " << benchLoadAverages() << Qt::endl;
        out << "  (checksum " << checksum << ")" << Qt::endl;
    }
};

// One pass of count items whose formula spins slowMs on every slowEvery-th.
int slowAmongQuick(int count, int slowEvery, int slowMs, QTextStream &out)
{
    C db(nullptr, nullptr, false);
    C::sdtype def;
    def.type = C::TypeFormula;
    def.id = def.title = QStringLiteral("r");
    def.values = { QStringLiteral("if (item_id % %1 == %2) { var t = Date.now();"
                                  " while (Date.now() - t < %3) {} } '' + item_id")
                       .arg(slowEvery)
                       .arg(slowEvery - 1)
                       .arg(slowMs) };
    def.flags = 2;
    db.doc.docHeader.append(def);
    addItems(db, count);
    db.calcFormula(db.doc.lines.first(), 0);
    for (C::slinedata *record : qAsConst(db.doc.lines)) {
        C::SDTFormula cleared = record->getSdtFormula(0, def.id);
        cleared.textResult2.clear();
        record->setSdtFormula(0, cleared, def.id);
    }
    QElapsedTimer timer;
    timer.start();
    db.calcFormulaAll();
    const qint64 passMs = timer.elapsed();
    int missing = 0;
    for (const C::slinedata *record : qAsConst(db.doc.lines))
        missing += record->getSdtFormula(0, def.id).textResult2.isEmpty();
    out << "formula pass of " << count << " items, " << slowMs << " ms on every " << slowEvery
        << "th, quick on the others" << Qt::endl;
    out << "  pass: " << passMs << " ms, results not computed: " << missing << Qt::endl;
    out << "  load averages: " << benchLoadAverages() << Qt::endl;
    return 0;
}

// Pairs of a pass over count items whose formula keeps a table of kept
// objects, each in a fresh database (a fresh helper), and a plain engine.
int keptTable(int count, int kept, int runs, QTextStream &out)
{
    const QString script
        = QStringLiteral("(typeof keep === 'undefined' && (keep = Array.from({ length: %1 },"
                         " function (v, i) { return { n: i }; })), keep.length + item_id)")
              .arg(kept);
    Pairs pairs;
    qint64 missing = 0;
    double checksum = 0;
    for (int run = 0; run < runs; ++run) {
        C db(nullptr, nullptr, false);
        C::sdtype def;
        def.type = C::TypeFormula;
        def.id = def.title = QStringLiteral("r");
        def.values = { script };
        db.doc.docHeader.append(def);
        addItems(db, count);
        db.scriptHost()->prepare();
        QElapsedTimer timer;
        timer.start();
        db.calcFormulaAll();
        const double passMs = timer.nsecsElapsed() / 1e6;
        for (const C::slinedata *record : qAsConst(db.doc.lines)) {
            const double value = record->getSdtFormula(0, def.id).numberResult;
            missing += !(value >= kept);
            checksum += value;
        }

        QJSEngine engine;
        QJSValue global = engine.globalObject();
        QJSValue function
            = engine.evaluate(QStringLiteral("(function () { return (%1); })").arg(script));
        const QString itemId = QStringLiteral("item_id");
        timer.restart();
        for (int i = 0; i < count; ++i) {
            global.setProperty(itemId, i);
            checksum += function.call().toNumber();
        }
        pairs.add(passMs, timer.nsecsElapsed() / 1e6);
    }
    out << "formula pass of " << count << " items keeping a table of " << kept
        << " objects (median of " << runs << " alternating pairs)" << Qt::endl;
    pairs.print(out, missing, qint64(checksum));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = qMax(1, benchOption(args, QStringLiteral("--items"), 100000));
    const int runs = qMax(1, benchOption(args, QStringLiteral("--runs"), 5));
    const int formulas = qBound(1, benchOption(args, QStringLiteral("--formulas"), 1), 3);
    TestSupport::KnHome home;
    QTextStream out(stdout);
    const int kept = benchOption(args, QStringLiteral("--kept-objects"), 0);
    if (kept > 0)
        return keptTable(qMax(1, benchOption(args, QStringLiteral("--items"), 2000)), kept, runs,
                         out);
    const int slowEvery = benchOption(args, QStringLiteral("--slow-every"), 0);
    if (slowEvery > 0) {
        return slowAmongQuick(count, slowEvery,
                              qMax(1, benchOption(args, QStringLiteral("--slow-ms"), 40)), out);
    }

    C db(nullptr, nullptr, false);
    fill(db, count, formulas);
    QVector<QString> titles(count);
    for (int i = 0; i < count; ++i)
        titles[i] = db.doc.lines.at(i)->getStringValue(0, C::TypeString, QStringLiteral("title"));
    // The helper is started before the first pair, as an open starts it
    // while the file is read.
    db.calcFormula(db.doc.lines.first(), 0);

    Pairs pairs;
    qint64 checksum = 0;
    qint64 missing = 0;
    for (int run = 0; run < runs; ++run) {
        for (C::slinedata *record : qAsConst(db.doc.lines)) {
            for (int k = 2; k < db.doc.docHeader.size(); ++k) {
                const QString id = db.doc.docHeader.at(k).id;
                C::SDTFormula cleared = record->getSdtFormula(k, id);
                cleared.textResult2.clear();
                cleared.numberResult = -1;
                record->setSdtFormula(k, cleared, id);
            }
        }
        QElapsedTimer timer;
        timer.start();
        db.calcFormulaAll();
        const double passMs = timer.nsecsElapsed() / 1e6;
        for (const C::slinedata *record : qAsConst(db.doc.lines)) {
            missing += record->getSdtFormula(2, QStringLiteral("label")).textResult2.isEmpty();
            for (int k = 3; k < db.doc.docHeader.size(); ++k)
                missing += record->getSdtFormula(k, db.doc.docHeader.at(k).id).numberResult < 0;
        }
        checksum
            += db.doc.lines.last()->getSdtFormula(2, QStringLiteral("label")).textResult2.size();

        QJSEngine engine;
        QJSValue global = engine.globalObject();
        QJSValue function
            = engine.evaluate(QStringLiteral("(function () { return (%1); })").arg(kScript));
        QVector<QJSValue> shortFunctions;
        for (int k = 0; k + 1 < formulas; ++k)
            shortFunctions.append(engine.evaluate(
                QStringLiteral("(function () { return (%1); })").arg(kShortScripts.at(k))));
        const QString title = QStringLiteral("f_title");
        const QString price = QStringLiteral("f_price");
        const QString itemId = QStringLiteral("item_id");
        timer.restart();
        for (int i = 0; i < count; ++i) {
            global.setProperty(title, titles.at(i));
            global.setProperty(itemId, i);
            checksum += function.call().toString().size();
            if (!shortFunctions.isEmpty()) {
                global.setProperty(price, i % 997);
                for (QJSValue &shortFunction : shortFunctions)
                    checksum += shortFunction.call().toString().size();
            }
        }
        pairs.add(passMs, timer.nsecsElapsed() / 1e6);
    }
    out << "formula pass of " << count << " items, text Formula field \"" << kScript
        << "\" (median of " << runs << " alternating pairs)" << Qt::endl;
    pairs.print(out, missing, checksum);
    return 0;
}
