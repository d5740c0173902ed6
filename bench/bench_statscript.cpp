// A statistics Script data set over the realistic collection (100,000
// items by default), on the program's road (the statistics model, whose
// scripts run in the script helper process), against a plain QJSEngine in
// this process running the same script with a QObject "DB" that answers
// each call from the database. Two scripts: a sum of getItemNumber over
// every item, and a getItemString scan. Prints the medians of alternating
// runs, their ratio and the load.
//
// Usage: bench_statscript [item count] [runs]

#include "benchstats.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "realisticcollection.h"
#include "statsmodel.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJSEngine>
#include <QMap>
#include <QQmlEngine>
#include <QTextStream>

#include <functional>

namespace {

using C = CDataFile;

// The reference's DB: each call answered from the database, as an
// interface in the program's own engine would.
class PlainDb : public QObject
{
    Q_OBJECT

public:
    explicit PlainDb(C *db)
        : m_db(db)
    {
        for (int i = 0; i < db->doc.docHeader.size(); ++i)
            m_fields.insert(db->doc.docHeader.at(i).id, i);
    }

    Q_INVOKABLE void outRes(double value) { output = value; }
    Q_INVOKABLE double getItemNumber(const QString &field, int index) const
    {
        const int i = m_fields.value(field, 0);
        if (index < 0 || index >= m_db->doc.lines.size())
            return 0;
        const C::sdtype &def = m_db->doc.docHeader.at(i);
        const C::slinedata *ld = m_db->doc.lines.at(index);
        switch (def.type) {
        case C::TypeNumber:
            return ld->getDoubleValue(i, C::TypeNumber, def.id);
        case C::TypeInteger:
            return ld->getIntValue(i, C::TypeInteger, def.id);
        default:
            return 0;
        }
    }
    Q_INVOKABLE QString getItemString(const QString &field, int index) const
    {
        const int i = m_fields.value(field, 0);
        if (index < 0 || index >= m_db->doc.lines.size())
            return QString();
        const int type = m_db->doc.docHeader.at(i).type;
        if (type != C::TypeString && type != C::TypeCategory && type != C::TypeFixedCategory)
            return QString();
        return m_db->fieldToText(m_db->doc.lines.at(index), i, false, false);
    }

    double output = 0;

private:
    C *m_db;
    QMap<QString, int> m_fields;
};

double msOf(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

const char kSum[] = "var s = 0; for (var i = 0; i < db_total; ++i)"
                    " s += DB.getItemNumber('price', i); DB.outRes(s)";
const char kScan[] = "var n = 0; for (var i = 0; i < db_total; ++i)"
                     " if (DB.getItemString('title', i).indexOf('er') >= 0) ++n; DB.outRes(n)";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? qMax(1, args.at(1).toInt()) : 100000;
    const int runs = args.size() > 2 ? qMax(1, args.at(2).toInt()) : 7;
    TestSupport::KnHome home;
    QTextStream out(stdout);

    CAppSettings settings;
    C db(nullptr, &settings, false);
    RealisticCollection::fillDatabase(db, RealisticCollection::generate(count, 3), true);

    StatsModel model(&db, &settings);
    QJSEngine engine;
    PlainDb plain(&db);
    QQmlEngine::setObjectOwnership(&plain, QQmlEngine::CppOwnership);
    engine.globalObject().setProperty(QStringLiteral("DB"), engine.newQObject(&plain));
    engine.globalObject().setProperty(QStringLiteral("db_total"), db.doc.lines.size());

    out << "Statistics Script data set over " << count << " items, " << runs
        << " alternating pairs, load " << benchLoadAverages() << "\n";
    for (const char *text : { kSum, kScan }) {
        itemStats item = StatSettings::templateDataSets().at(itemStats::Script);
        item.script = QString::fromLatin1(text);
        const QString script = item.script;
        double ours = 0;
        double theirs = 0;
        const auto program = [&] {
            // Not taken from the cache: every run computes.
            model.clearCache(true);
            StatsModel::listValDiag result;
            model.calcCache(&item, &result, true);
            ours = result.value;
        };
        const auto reference = [&] {
            engine.evaluate(script);
            theirs = plain.output;
        };
        // The helper's start and the engines' first compile are not timed.
        program();
        reference();
        QVector<double> a;
        QVector<double> b;
        for (int i = 0; i < runs; ++i) {
            a << msOf(program);
            b << msOf(reference);
        }
        if (ours != theirs)
            out << "  different values: " << ours << " against " << theirs << "\n";
        const double ma = median(a);
        const double mb = median(b);
        out << "  " << (text == kSum ? "getItemNumber sum " : "getItemString scan") << ": program "
            << QString::number(ma, 'f', 1) << " ms, plain engine " << QString::number(mb, 'f', 1)
            << " ms, ratio " << QString::number(ma / mb, 'f', 2) << "\n";
    }
    out << "load after " << benchLoadAverages() << "\n";
    return 0;
}

#include "bench_statscript.moc"
