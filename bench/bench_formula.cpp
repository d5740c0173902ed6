// Recalculates the Formula field of every item of a collection (100,000 by
// default) whose formula reads two numbers, as a load or a full refresh
// does, and prints the median of several runs. References in the same run:
// the same arithmetic in plain C++, one precompiled function called per item
// in a bare QJSEngine with the same two globals set (the floor for any
// engine-based formula), and the same script evaluated as text per item
// under the watchdog (what every run cost before scripts were compiled).
//
// Usage: bench_formula [item count] [runs]

#include "benchstats.h"
#include "cdatafile.h"
#include "scriptwatchdog.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJSEngine>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>

namespace {

using C = CDataFile;

// The bare and text engines set the globals f_price and f_quantity by hand before each evaluation.
const QString kScript = QStringLiteral("f_price * f_quantity");

// Adds four fields: title, price, quantity and total (the Formula field). Items get a title, a
// price and a quantity. total is left for calcFormulaAll to compute.
void fill(C &db, int count)
{
    const struct
    {
        C::EntryTypes type;
        const char *id;
    } fields[] = { { C::TypeString, "title" },
                   { C::TypeNumber, "price" },
                   { C::TypeInteger, "quantity" },
                   { C::TypeFormula, "total" } };
    for (const auto &field : fields) {
        C::sdtype def;
        def.type = field.type;
        def.id = QLatin1String(field.id);
        def.title = def.id;
        db.doc.docHeader.append(def);
    }
    // A Formula field's values hold its script text.
    db.doc.docHeader.last().values = { kScript };
    QRandomGenerator random(42);
    db.doc.lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto *record = new C::slinedata;
        db.construcDataLine(record);
        record->setStringValue(0, QStringLiteral("Item %1").arg(i), C::TypeString,
                               QStringLiteral("title"));
        // bounded(10000) / 100.0 gives prices from 0 to 99.99. For example, 1234 becomes 12.34.
        // Quantities are 0 to 19.
        record->setDoubleValue(1, random.bounded(10000) / 100.0, QStringLiteral("price"));
        record->setIntValue(2, int(random.bounded(20)), C::TypeInteger, QStringLiteral("quantity"));
        if (!db.doc.lines.append(record))
            qFatal("the item list refused a change");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The first argument is the item count and the second the number of runs, defaulting to
    // 100,000 and 5. Both are kept at least 1.
    const int count = args.size() > 1 ? qMax(1, args.at(1).toInt()) : 100000;
    const int runs = args.size() > 2 ? qMax(1, args.at(2).toInt()) : 5;
    TestSupport::KnHome home;
    QTextStream out(stdout);

    // The database here has no storage and no settings.
    C db(nullptr, nullptr, false);
    fill(db, count);
    // Copied out before any timing, so the two references time only arithmetic or script calls,
    // not reads from records.
    QVector<double> prices(count);
    QVector<int> quantities(count);
    for (int i = 0; i < count; ++i) {
        prices[i] = db.doc.lines.at(i)->getDoubleValue(1, C::TypeNumber, QStringLiteral("price"));
        quantities[i]
            = db.doc.lines.at(i)->getIntValue(2, C::TypeInteger, QStringLiteral("quantity"));
    }

    QVector<double> recalc, plain, bare, byText;
    double checksum = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        // The only timed call into the collection. Adding its last result to the checksum makes
        // the output depend on the recalculation.
        db.calcFormulaAll();
        recalc.append(timer.nsecsElapsed() / 1e6);
        checksum += db.doc.lines.last()->getSdtFormula(3, QStringLiteral("total")).numberResult;

        timer.restart();
        // The results vector is allocated inside the timed span, so its allocation counts toward
        // the plain C++ time.
        QVector<double> results(count);
        for (int i = 0; i < count; ++i)
            results[i] = prices.at(i) * quantities.at(i);
        plain.append(timer.nsecsElapsed() / 1e6);
        checksum += results.last();

        // A fresh engine each run. The script is wrapped in a function expression and evaluated
        // once before the timer starts, so the timed loop only sets two globals and calls.
        QJSEngine engine;
        QJSValue global = engine.globalObject();
        QJSValue function
            = engine.evaluate(QStringLiteral("(function () { return (%1); })").arg(kScript));
        const QString price = QStringLiteral("f_price");
        const QString quantity = QStringLiteral("f_quantity");
        timer.restart();
        for (int i = 0; i < count; ++i) {
            global.setProperty(price, prices.at(i));
            global.setProperty(quantity, quantities.at(i));
            checksum += function.call().toNumber();
        }
        bare.append(timer.nsecsElapsed() / 1e6);

        QJSEngine textEngine;
        auto *watchdog = new ScriptWatchdog(&textEngine);
        QJSValue textGlobal = textEngine.globalObject();
        timer.restart();
        // Each item evaluates the same text twice, once read as a number and once as a string,
        // with the same 5000 argument both times.
        for (int i = 0; i < count; ++i) {
            textGlobal.setProperty(price, prices.at(i));
            textGlobal.setProperty(quantity, quantities.at(i));
            // Number mode runs a script twice per item.
            checksum += watchdog->evaluate(kScript, 5000).toNumber();
            checksum += watchdog->evaluate(kScript, 5000).toString().size();
        }
        byText.append(timer.nsecsElapsed() / 1e6);
    }

    // Medians over the runs. A single slow run, such as the first one, does not move them.
    const double recalcMs = median(recalc);
    const double bareMs = median(bare);
    const double plainMs = median(plain);
    const double textMs = median(byText);
    out << "recalculation of " << count << " items, formula \"" << kScript << "\" (median of "
        << runs << " runs)" << Qt::endl;
    out << "  calcFormulaAll (two runs per item, number mode): " << recalcMs << " ms, "
        << (recalcMs > 0 ? count / recalcMs * 1000 : 0) << " items/s" << Qt::endl;
    out << "  reference, one precompiled function per item in a bare QJSEngine: " << bareMs << " ms"
        << Qt::endl;
    out << "  reference, the arithmetic in plain C++: " << plainMs << " ms" << Qt::endl;
    out << "  before: the text evaluated twice per item under the watchdog: " << textMs << " ms"
        << Qt::endl;
    // The guards print 0 rather than dividing by a median of zero.
    out << "  ratio calcFormulaAll / bare engine: " << (bareMs > 0 ? recalcMs / bareMs : 0)
        << Qt::endl;
    out << "  ratio text evaluation / calcFormulaAll: " << (recalcMs > 0 ? textMs / recalcMs : 0)
        << Qt::endl;
    // Printing the checksum makes every timed result part of the output.
    out << "  (checksum " << checksum << ")" << Qt::endl;
    return 0;
}
