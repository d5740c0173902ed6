// Fast search over a large collection.
//
// The collection (made with the database layer, saved and opened again) has fifteen fields of every
// kind. For each field set the fast search offers (the title alone, the eight text-like fields,
// every searchable field), with and without "Ignore diaeresis", the benchmark prints the median of
// several runs of:
// - the search alone: the search conditions made from the text, then the row
//   test of every item (CDataFile::checkFilter);
// - as reference, the same conditions compared one by one with
//   CDataFile::checkFElement for every item;
// and, once, the search followed by the grid refill the workspace makes.
//
// Usage: bench_search [--items N] [--runs N] [--text T]

#include "cappsettings.h"
#include "ccategorylist.h"
#include "cdatafile.h"
#include "clistwidget.h"
#include "fastsearch.h"
#include "gridfixture.h"
#include "testsupport.h"
#include "viewcommands.h"

#include <QApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

using C = CDataFile;

QTextStream out(stdout);

double medianMs(int runs, const std::function<void()> &work)
{
    QVector<double> times;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

// The search forms of String and Text values, as the file reader and the
// entry form keep them.
void keepSearchForms(C &db)
{
    for (C::slinedata *record : db.doc.lines) {
        for (int i = 0; i < db.doc.docHeader.size(); ++i) {
            const C::sdtype &def = db.doc.docHeader.at(i);
            if (def.type != C::TypeString && def.type != C::TypeText)
                continue;
            const auto t = C::EntryTypes(def.type);
            record->setTextValueNoModified(i, record->getStringValue(i, t, def.id), t, def.id);
        }
    }
}

int countPassing(C &db)
{
    int passing = 0;
    for (C::slinedata *record : db.doc.lines)
        passing += db.checkFilter(record) ? 1 : 0;
    return passing;
}

// Each condition on its own, OR-ed: what the row test costs without the
// prepared conditions.
int countPassingByElement(C &db)
{
    int passing = 0;
    for (C::slinedata *record : db.doc.lines) {
        bool any = false;
        for (const C::FILTERS_OP &op : db.quickFilter.ops)
            any = db.checkFElement(&op, record) || any;
        passing += any ? 1 : 0;
    }
    return passing;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestSupport::KnHome home;

    int items = 100000;
    int runs = 7;
    QString text = QStringLiteral("jonk");
    bool profile = false; // only the searches, many times, for a profiler
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--items"))
            items = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--profile"))
            profile = args.at(i + 1).toInt() != 0;
        else if (args.at(i) == QLatin1String("--text"))
            text = args.at(i + 1);
    }

    CAppSettings settings;
    // Made, saved and opened again, so that the items lie in memory as the
    // file reader places them.
    const QString path = home.filePath(QStringLiteral("Search.skn"));
    {
        C made(nullptr, &settings, false);
        GridFixture::makeCollection(made, items);
        keepSearchForms(made);
        if (!made.saveToFile(path))
            qFatal("cannot save %s", qPrintable(path));
    }
    C db(nullptr, &settings, false);
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot open %s", qPrintable(path));
        QDataStream in(&file);
        if (db.load(in, home.path() + QLatin1Char('/'), path, nullptr) != 0
            || db.doc.lines.size() != items)
            qFatal("cannot load %s", qPrintable(path));
    }
    out << "items " << items << ", runs " << runs << ", search text \"" << text << "\"\n";

    QStringList textFields;
    QStringList allFields;
    for (const C::sdtype &def : db.doc.docHeader) {
        if (!FastSearch::isSearchableType(def.type))
            continue;
        allFields << def.id;
        if (def.type == C::TypeString || def.type == C::TypeText || def.type == C::TypeCategory
            || def.type == C::TypeFixedCategory || def.type == C::TypeTags
            || def.type == C::TypeAuthors)
            textFields << def.id;
    }
    struct FieldSet
    {
        const char *name;
        QStringList ids;
    };
    QStringList storedTextFields;
    for (const QString &id : textFields) {
        const int type = db.doc.docHeader.at(db.indexByFieldID(id)).type;
        if (type != C::TypeTags && type != C::TypeAuthors)
            storedTextFields << id;
    }
    const QVector<FieldSet> sets = {
        { "title only", {} },
        { "text fields", textFields },
        { "text fields without Tags and Authors", storedTextFields },
        { "all searchable fields", allFields },
    };

    for (const bool folding : { true, false }) {
        db.doc.props[QStringLiteral("Ignore diaeresis")]
            = folding ? QStringLiteral("1") : QString();
        for (const FieldSet &set : sets) {
            C::FILTERS_OP condition = FastSearch::initialCondition();
            FastSearch::storeChoice(db, condition, FastSearch::choiceFromTicked(db, set.ids, 3));
            if (set.ids.size() == 1)
                condition.texts.clear();
            int passing = 0;
            const double planned = medianMs(runs, [&]() {
                FastSearch::applySearchText(db, condition, text);
                passing = countPassing(db);
            });
            if (profile) {
                out << set.name << ": " << planned << " ms\n";
                continue;
            }
            int reference = 0;
            const double byElement = medianMs(std::min(runs, 3), [&]() {
                FastSearch::applySearchText(db, condition, text);
                reference = countPassingByElement(db);
            });
            out << (folding ? "ignoring diacritics, " : "plain, ") << set.name << " ("
                << qMax(1, set.ids.size()) << " conditions): search alone " << planned << " ms, "
                << passing << " items; reference (each condition alone) " << byElement << " ms, "
                << reference << " items; ratio reference / search " << byElement / planned << "\n";
        }
    }

    if (profile)
        return 0;
    // The search with the refill of the grid, as the debounce timer does it.
    db.doc.props[QStringLiteral("Ignore diaeresis")] = QStringLiteral("1");
    C::FILTERS_OP condition = FastSearch::initialCondition();
    FastSearch::storeChoice(db, condition, FastSearch::choiceFromTicked(db, textFields, 3));
    CCategoryList tree(&settings, nullptr);
    CListWidget list(nullptr, &settings, &db, &condition, nullptr);
    list.resize(1200, 800);
    ViewCommands commands(&settings, &db, &list, &tree, nullptr);
    commands.UpdateList(false, false, {});
    const QStringList texts = { QStringLiteral("jo"), QStringLiteral("jon"), text };
    int round = 0;
    const double refill = medianMs(runs, [&]() {
        FastSearch::applySearchText(db, condition, texts.at(round++ % texts.size()));
        commands.UpdateList(true, false, {});
    });
    out << "search plus grid refill (text fields, ignoring diacritics): " << refill << " ms\n";
    return 0;
}
