// Carrying a large collection over to a changed template: a 60-field
// template of every type, changed by ten retypes, five removals and five
// additions, against saving the same database. Prints medians, the ratio to
// the save and the growth from 10,000 to 100,000 items.

#include "cdatafile.h"
#include "templateapply.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

using C = CDataFile;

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
    static const int types[] = { 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16 };
    QVector<C::sdtype> defs;
    for (int i = 0; i < 60; ++i)
        defs.append(field(types[i % 15], QStringLiteral("f%1").arg(i)));
    return defs;
}

void fill(C &db, int items)
{
    db.doc.docHeader = header();
    db.doc.forms = { qMakePair(QStringLiteral("Main"), QIcon()) };
    db.construcDataLine(db.doc.defLine);
    for (int n = 0; n < items; ++n) {
        auto *r = new C::slinedata;
        db.construcDataLine(r);
        for (int i = 0; i < 60; ++i) {
            const QString id = db.doc.docHeader.at(i).id;
            switch (db.doc.docHeader.at(i).type) {
            case C::TypeNumber:
                r->setDoubleValue(i, n * 0.5, id);
                break;
            case C::TypeString:
                r->setStringValue(i, QStringLiteral("item %1").arg(n), C::TypeString, id);
                break;
            case C::TypeDate:
                r->setIntValue(i, (2020 << 16) | (5 << 8) | (1 + n % 28), C::TypeDate, id);
                break;
            default:
                break;
            }
        }
        db.doc.lines.append(r);
    }
}

// 10 retypes (by the pairs the benchmark names), 5 removals, 5 additions.
QVector<C::sdtype> changed(const QVector<C::sdtype> &defs)
{
    QVector<C::sdtype> work = defs;
    const QPair<int, int> retypes[] = { { 0, 3 },  { 3, 1 }, { 2, 3 }, { 3, 2 }, { 16, 3 },
                                        { 15, 3 }, { 7, 8 }, { 3, 9 }, { 1, 0 }, { 4, 3 } };
    for (const auto &change : retypes) {
        for (C::sdtype &def : work) {
            if (def.type == change.first && def.title == def.id) {
                def.type = change.second;
                def.title += QStringLiteral("*");
                break;
            }
        }
    }
    for (int k = 0; k < 5; ++k)
        work.removeAt(50 - k * 9);
    for (int k = 0; k < 5; ++k)
        work.append(field(k * 3, QStringLiteral("new%1").arg(k)));
    return work;
}

double applyMs(int items, double *saveMs)
{
    QTemporaryDir dir;
    QVector<double> apply;
    QVector<double> save;
    for (int run = 0; run < 3; ++run) {
        C db(nullptr, nullptr, false);
        fill(db, items);
        QElapsedTimer timer;
        timer.start();
        db.saveToFile(dir.filePath(QStringLiteral("bench.skn")), false, true);
        save.append(timer.nsecsElapsed() / 1e6);
        const QVector<C::sdtype> work = changed(db.doc.docHeader);
        timer.restart();
        TemplateApply::apply(db, work, db.doc.forms, nullptr);
        apply.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(apply.begin(), apply.end());
    std::sort(save.begin(), save.end());
    *saveMs = save.at(1);
    return apply.at(1);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    double save10 = 0;
    double save100 = 0;
    const double apply10 = applyMs(10000, &save10);
    const double apply100 = applyMs(100000, &save100);
    out << QStringLiteral("10000 items: apply %1 ms, save %2 ms").arg(apply10).arg(save10)
        << Qt::endl;
    out << QStringLiteral("100000 items: apply %1 ms, save %2 ms, ratio %3 (target at most 1.5)")
               .arg(apply100)
               .arg(save100)
               .arg(apply100 / save100, 0, 'f', 2)
        << Qt::endl;
    out << QStringLiteral("growth 10x items: %1x time (target within 1.2 of 10)")
               .arg(apply100 / apply10, 0, 'f', 2)
        << Qt::endl;
    return 0;
}
