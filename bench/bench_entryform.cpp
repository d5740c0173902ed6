// The entry form's loads against the size of the database: a 60-field
// template with every editor type and ten Category fields (200 value-list
// entries each, items' values drawn from 2,000 texts). A load for editing,
// for a new item and for a mass edit, and the cycle "change one item, OK,
// load the next", each at 1,000 and then at 100,000 items in the same run,
// with the ratio of the two (target: at most 1.2).

#include "cappsettings.h"
#include "ccamwidget.h"
#include "centrydlg.h"
#include "centrydlgwin.h"
#include "clineedit.h"
#include "cstorage.h"
#include "entryformbench.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

#include <functional>
#include <memory>

namespace {

using C = CDataFile;

// Number of timed runs behind each median. main replaces it with the value after --runs, and qMax
// keeps that at least 1, so a missing or non-numeric value (toInt gives 0) still gives one run.
int runs = 31;

// Every sixth field is a Category field (ten of them), field 2 the built-in
// image list, and the others cycle the remaining editor types.
void categoryTemplate(CDataFile &db)
{
    // The shared 60-field template is built first, then retyped below. placedTypes without
    // Category is the list that the plain fields cycle through.
    EntryFormBench::sixtyFieldTemplate(db);
    QList<int> others = EntryFormBench::placedTypes();
    others.removeAll(C::TypeCategory);
    int next = 0;
    for (int f = 0; f < db.doc.docHeader.size(); ++f) {
        C::sdtype &def = db.doc.docHeader[f];
        // Cleared first, so that the appends below never add to values the shared template already
        // set.
        def.values.clear();
        // For 60 fields, f % 6 == 0 picks fields 0, 6, …, 54, which gives ten Category fields with
        // 200 list entries each ("value 0" to "value 199").
        if (f % 6 == 0) {
            def.type = C::TypeCategory;
            for (int v = 0; v < 200; ++v)
                def.values.append(QStringLiteral("value %1").arg(v));
        } else if (f != 2) {
            def.type = others.at(next++ % others.size());
        }
        // This runs after the type is chosen, so it also applies to field 2 if that field already
        // had one of these types.
        if (def.type == C::TypeTags || def.type == C::TypeFixedCategory)
            def.values << QStringLiteral("One") << QStringLiteral("Two") << QStringLiteral("Three");
        if (def.type == C::TypeFormula)
            def.values << QStringLiteral("1 + 1");
    }
    // The default line is freed and built again from the changed header, so its values follow the
    // new types.
    C::freeDataLine(db.doc.defLine);
    db.construcDataLine(db.doc.defLine);
}

// Appends items only until count exist, starting from the current size. A first call with 1,000
// and a second with 100,000 therefore adds 99,000. Both calls share one generator, so the second
// call continues the same random sequence.
void fillItems(CDataFile &db, int count, QRandomGenerator &random)
{
    db.doc.lines.reserve(count);
    for (int k = db.doc.lines.size(); k < count; ++k) {
        auto *record = new C::slinedata;
        db.construcDataLine(record);
        for (int f = 0; f < db.doc.docHeader.size(); ++f) {
            const C::sdtype &def = db.doc.docHeader.at(f);
            const auto t = C::EntryTypes(def.type);
            switch (def.type) {
            case C::TypeString:
            case C::TypeText:
                record->setStringValue(f, QStringLiteral("item %1 field %2").arg(k).arg(f), t,
                                       def.id);
                break;
            // Category values are "text 0" to "text 1999", which never equal the list entries
            // "value N". Most values therefore fall outside the field's list.
            case C::TypeCategory:
                record->setStringValue(f, QStringLiteral("text %1").arg(random.bounded(2000)), t,
                                       def.id);
                break;
            case C::TypeNumber:
                // For example, item 7 stores 3.5.
                record->setDoubleValue(f, k * 0.5, def.id);
                break;
            case C::TypeInteger:
            case C::TypeRating:
                // Values cycle 0 to 4 by item index.
                record->setIntValue(f, k % 5, t, def.id);
                break;
            // Other types keep what construcDataLine gave the record.
            default:
                break;
            }
        }
        // If the list refuses an item, the benchmark aborts instead of timing a shorter list.
        if (!db.doc.lines.append(record))
            qFatal("the item list refused a change");
    }
}

// step receives the run index, 0 to runs-1. The extra call with -1 comes before any timing and is
// not counted. The result is the median in milliseconds.
double medianMs(const std::function<void(int)> &step)
{
    std::vector<double> times;
    QElapsedTimer timer;
    step(-1); // warm-up: lists grown since the last measure are filled here
    for (int run = 0; run < runs; ++run) {
        timer.restart();
        step(run);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return EntryFormBench::median(times);
}

// Medians in ms of the four kinds of load, one set per database size.
struct Figures
{
    double edit = 0;
    double fresh = 0;
    double mass = 0;
    double cycle = 0;
};

Figures measure(CEntryDlg *dlg, CDataFile &db, C::slinedata *newItem, C::slinedata *combined)
{
    Figures f;
    const int n = db.doc.lines.size();
    // Spreads the loaded items over the whole list. For n = 1,000, run 0 gives 7919 % 1000 = 919,
    // and the warm-up run -1 gives item 0. qint64 keeps the product from overflowing with large
    // --runs values.
    auto pick = [n](int run) { return int((qint64(run + 1) * 7919) % n); };
    f.edit = medianMs([&](int run) {
        const int k = pick(run);
        dlg->updateLayout(&db, db.doc.lines.at(k), false, k, false, true, true);
    });
    // The index n, one past the last item, goes with the new-item flag.
    f.fresh = medianMs([&](int) { dlg->updateLayout(&db, newItem, true, n, false, true, true); });
    // The fifth argument set to true selects the mass-edit load of the empty combined line.
    f.mass = medianMs([&](int) { dlg->updateLayout(&db, combined, false, 0, true, true, true); });
    // An item is loaded before the cycle starts, so the first OK applies to a loaded item and not
    // to the combined line.
    int k = pick(0);
    dlg->updateLayout(&db, db.doc.lines.at(k), false, k, false, true, true);
    f.cycle = medianMs([&](int run) {
        // Field 3 is a String field.
        if (auto *line = qobject_cast<CLineEdit *>(dlg->editors.at(3).widgets.at(1)))
            line->setText(QStringLiteral("changed %1").arg(run));
        dlg->OnOk(true);
        // Wraps at n, so the warm-up cycle and the timed cycles step through consecutive items.
        k = (k + 1) % n;
        dlg->updateLayout(&db, db.doc.lines.at(k), false, k, false, true, true);
    });
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    // The attribute has to be set before QApplication is constructed. The flag keeps the dialog's
    // web view off the GPU.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runsAt = args.indexOf(QStringLiteral("--runs"));
    if (runsAt >= 0 && runsAt + 1 < args.size())
        runs = qMax(1, args.at(runsAt + 1).toInt());
    TestSupport::KnHome home;
    QTextStream out(stdout);
    CCamWidget::setCamerasEnabled(false);
    CAppSettings settings;
    CStorage storage(nullptr, CStorageSettings());
    CDataFile db(&storage, &settings, false);
    categoryTemplate(db);
    // A fixed seed gives the same Category values on every run of the benchmark.
    QRandomGenerator random(42);
    fillItems(db, 1000, random);

    // Both lines stay empty and are built from the template. They are freed at the end with
    // freeDataLine.
    C::slinedata newItem;
    db.construcDataLine(&newItem);
    C::slinedata combined;
    db.construcDataLine(&combined);

    CEntryDlgWin window(nullptr, &storage, &settings, false);
    CEntryDlg *dlg = window.mainWidget;
    // Builds the form once before anything is measured, so the medians time only loads.
    dlg->updateLayout(&db, true);

    const Figures small = measure(dlg, db, &newItem, &combined);
    QElapsedTimer grow;
    grow.start();
    fillItems(db, 100000, random);
    out << "made 99,000 more items in " << grow.elapsed() << " ms\n";
    const Figures large = measure(dlg, db, &newItem, &combined);

    auto row = [&out](const char *what, double a, double b) {
        // For example, 4 ms at 1,000 items and 4.4 ms at 100,000 print a ratio of 1.1.
        out << what << ": " << a << " ms at 1,000 items, " << b << " ms at 100,000 (ratio " << b / a
            << ", target at most 1.2)\n";
    };
    out << "medians of " << runs << " runs\n";
    row("load for editing", small.edit, large.edit);
    row("load for a new item", small.fresh, large.fresh);
    row("load for a mass edit", small.mass, large.mass);
    row("change one item, OK, load the next", small.cycle, large.cycle);
    C::freeDataLine(&newItem);
    C::freeDataLine(&combined);
    return 0;
}
