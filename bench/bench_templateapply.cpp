// Carrying a large collection over to a changed template: a 60-field
// template of every type, changed by ten retypes, five removals and five
// additions, against saving the same database. Prints medians, the ratio to
// the save, the growth from 10,000 to 100,000 items and the peak memory of
// the apply against the memory the database holds.

#include "benchstats.h"
#include "cdatafile.h"
#include "templateapply.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <malloc.h>

#include <memory>

namespace {

using C = CDataFile;

// Builds a definition whose title equals its id, on page 1; a Formula field gets "1+1" as its
// values. The title-equals-id state is what changed() later tests to pick fields not yet retyped.
C::sdtype field(int type, const QString &id)
{
    C::sdtype def;
    def.type = type;
    def.id = id;
    def.title = id;
    def.page = 1;
    if (type == C::TypeFormula)
        def.values = { QStringLiteral("1+1") };
    return def;
}

// 60 fields: every value type several times, with a Formula and an Icon.
QVector<C::sdtype> header()
{
    // 15 types over 60 fields gives each listed type four times, in order: field 17, for example,
    // gets types[17 % 15] = types[2].
    static const int types[] = { 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16 };
    QVector<C::sdtype> defs;
    for (int i = 0; i < 60; ++i)
        defs.append(field(types[i % 15], QStringLiteral("f%1").arg(i)));
    return defs;
}

// Items with a value in every field, each of its field's type.
void fill(C &db, int items)
{
    db.doc.docHeader = header();
    db.doc.forms = { qMakePair(QStringLiteral("Main"), QIcon()) };
    db.construcDataLine(db.doc.defLine);
    static const QString countries[] = { QStringLiteral("France"), QStringLiteral("Polska"),
                                         QStringLiteral("Sverige") };
    for (int n = 0; n < items; ++n) {
        auto *r = new C::slinedata;
        db.construcDataLine(r);
        for (int i = 0; i < 60; ++i) {
            const QString &id = db.doc.docHeader.at(i).id;
            const int type = db.doc.docHeader.at(i).type;
            switch (type) {
            case C::TypeNumber:
                r->setDoubleValue(i, n * 0.5, id);
                break;
            case C::TypeInteger:
            case C::TypeRating:
                r->setIntValue(i, n % 6, C::EntryTypes(type), id);
                break;
            case C::TypeString:
                r->setStringValue(i, QStringLiteral("item %1").arg(n), C::TypeString, id);
                break;
            case C::TypeText:
                r->setStringValue(i, QStringLiteral("notes on item %1, a longer text").arg(n),
                                  C::TypeText, id);
                break;
            case C::TypeDate:
                // Packs 2020 above bit 16, 5 in the next byte and 1 + n % 28 in the low byte, so
                // the low byte stays within 1..28; n = 30 gives 3.
                r->setIntValue(i, (2020 << 16) | (5 << 8) | (1 + n % 28), C::TypeDate, id);
                break;
            case C::TypeTime:
                // n % 24 goes above bit 16 and n % 60 into bits 8 to 15; n = 61 gives 13 and 1.
                r->setIntValue(i, ((n % 24) << 16) | ((n % 60) << 8), C::TypeTime, id);
                break;
            case C::TypeCategory:
            case C::TypeFixedCategory:
                r->setStringValue(i, countries[n % 3], C::EntryTypes(type), id);
                break;
            case C::TypeTags:
                r->setListIntValue(i, { n % 5, 7 }, id);
                break;
            case C::TypeAuthors:
                r->setListStringValue(i, { QStringLiteral("Anna Berg") }, id);
                break;
            case C::TypeLocation:
                r->setSdtLocation(i, 47.5 + n % 10, 8.25, id);
                break;
            case C::TypeIcon:
                r->setSdtIconUid(i, 1700000000000LL + n, id);
                break;
            default:
                break;
            }
        }
        // Aborts the benchmark on a refused append, so each measured run holds exactly the
        // requested item count.
        if (!db.doc.lines.append(r))
            qFatal("the item list refused a change");
    }
}

// Hands freed heap back, then starts the peak resident size (VmHWM) anew.
void resetPeak()
{
    // Trimming first keeps freed heap from earlier runs out of the figures. If clear_refs cannot
    // be opened, VmHWM is not reset and the measured peak may include an earlier, higher one.
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// 10 retypes (by the pairs the benchmark names), 5 removals, 5 additions.
QVector<C::sdtype> changed(const QVector<C::sdtype> &defs)
{
    QVector<C::sdtype> work = defs;
    const QPair<int, int> retypes[] = { { 0, 3 },  { 3, 1 }, { 2, 3 }, { 3, 2 }, { 16, 3 },
                                        { 15, 3 }, { 7, 8 }, { 3, 9 }, { 1, 0 }, { 4, 3 } };
    for (const auto &change : retypes) {
        for (C::sdtype &def : work) {
            // Takes the first field with the old type whose title is still its id, then marks it
            // with "*". Each field is therefore retyped at most once, and a pair with no such
            // field changes nothing.
            if (def.type == change.first && def.title == def.id) {
                def.type = change.second;
                def.title += QStringLiteral("*");
                break;
            }
        }
    }
    // Removes indices 50, 41, 32, 23 and 14. Going downward means no removal shifts a later index.
    for (int k = 0; k < 5; ++k)
        work.removeAt(50 - k * 9);
    // Adds fields with types 0, 3, 6, 9 and 12. With five removed, the template is back at 60
    // fields, which the shape check after the apply expects.
    for (int k = 0; k < 5; ++k)
        work.append(field(k * 3, QStringLiteral("new%1").arg(k)));
    return work;
}

struct Figures
{
    double applyMs = 0;
    double saveMs = 0;
    double heldMb = 0; // the database in memory
    double peakMb = 0; // above the memory before it was made, during the apply
};

// Each run makes a fresh database and saves it before the apply, so the save sees the original
// template. The peak is reset only after the save, so VmHWM covers the held database plus the
// apply alone. Both memory figures are measured against the resident size taken before the
// database existed.
Figures measure(int items, int runs)
{
    QTemporaryDir dir;
    QVector<double> apply, save, held, peak;
    for (int run = 0; run < runs; ++run) {
        malloc_trim(0);
        const qint64 empty = statusKb("VmRSS:");
        auto db = std::make_unique<C>(nullptr, nullptr, false);
        fill(*db, items);
        const QVector<C::sdtype> work = changed(db->doc.docHeader);
        QElapsedTimer timer;
        timer.start();
        if (!db->saveToFile(dir.filePath(QStringLiteral("bench.skn")), false, true))
            qFatal("save failed");
        save.append(timer.nsecsElapsed() / 1e6);
        resetPeak();
        // KB from /proc divided by 1024 gives MB; this reading is taken after the save and the
        // trim.
        held.append((statusKb("VmRSS:") - empty) / 1024.0);
        timer.restart();
        TemplateApply::apply(*db, work, db->doc.forms, nullptr);
        apply.append(timer.nsecsElapsed() / 1e6);
        peak.append((statusKb("VmHWM:") - empty) / 1024.0);
        // The item count must survive unchanged, and the header must have the 60 fields of the
        // changed template.
        if (db->doc.lines.size() != items || db->doc.docHeader.size() != 60)
            qFatal("apply gave the wrong shape");
    }
    // Each figure's median is taken on its own, so the four medians can come from different runs.
    return { median(apply), median(save), median(held), median(peak) };
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--runs"));
    // Index 0 is the program name, so a found "--runs" is always above 0. A missing or unreadable
    // value reads as 0, and any count under 3 becomes 3; "--runs 2" gives 3 runs.
    const int runs = qMax(3, at > 0 ? args.value(at + 1).toInt() : 5);
    const Figures small = measure(10000, runs);
    // The 100,000-item apply divided by the 10,000-item apply gives the growth figure printed
    // below. Ten times the items against a target of at most 12 allows time to grow slightly
    // faster than linearly.
    const Figures large = measure(100000, runs);
    out << "medians of " << runs << " runs" << Qt::endl;
    out << "10000 items: apply " << small.applyMs << " ms, save " << small.saveMs << " ms"
        << Qt::endl;
    out << "100000 items: apply " << large.applyMs << " ms, save " << large.saveMs
        << " ms, ratio " << QString::number(large.applyMs / large.saveMs, 'f', 2)
        << " (target at most 1.5)" << Qt::endl;
    out << "growth 10x items: " << QString::number(large.applyMs / small.applyMs, 'f', 2)
        << "x time (target at most 12)" << Qt::endl;
    out << "memory at 100000 items: database " << large.heldMb << " MB, peak during the apply "
        << large.peakMb << " MB, ratio " << QString::number(large.peakMb / large.heldMb, 'f', 2)
        << " (target at most 1.2)" << Qt::endl;
    return 0;
}
