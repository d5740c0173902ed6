// Fast search over the realistic collection.
//
// The collection (realisticcollection.h: items with a field of every type, a
// Formula and an Icon field), saved and opened again, is shown in the record
// list's grid and the category tree. For the eight text fields and for every
// searchable field, with and without "Ignore diaeresis", the benchmark prints
// the median of several runs of:
// - a keystroke: the search conditions made from the text and the grid
//   refilled (ViewCommands::UpdateList with the stored sort), as the search
//   box does it once its pause is over (targets at 100,000 items: 100 ms over
//   the text fields, 150 ms over every field);
// - the row test alone (CDataFile::checkFilter of every item);
// - as reference, a plain scan of the same texts (made beforehand, folded
//   when diacritics are ignored) with QString::contains, and the ratio of the
//   keystroke to it;
// - the row test and the plain scan in alternating pairs, and the median of
//   the pairs' ratios (target when ignoring diacritics over the text fields:
//   at most 1.5), with the machine's load;
// and once, the first search over every field, which makes the search texts
// of the numbers, dates, times, locations, formulas and people, and the
// category tree's rebuild that follows a search in the workspace, and the
// memory that the first search ignoring diacritics adds (the search forms
// that differ from their texts).
//
// With --results FILE the benchmark writes, for a table of search texts, each
// field set and both diacritics settings, the number of items that pass and a
// hash of their positions, and does nothing else: two builds that search
// alike write the same file.
//
// Usage: bench_search [--items N] [--runs N] [--text T] [--results FILE]

#include "benchstats.h"
#include "cappsettings.h"
#include "ccategorylist.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "clistwidget.h"
#include "fastsearch.h"
#include "realisticcollection.h"
#include "testsupport.h"
#include "viewcommands.h"

#include <QApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTextStream>

#include <algorithm>
#include <functional>

#include <malloc.h>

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

int countPassing(C &db)
{
    int passing = 0;
    for (C::slinedata *record : db.doc.lines)
        passing += db.checkFilter(record) ? 1 : 0;
    return passing;
}

// The reference: every item's texts of the fields, made beforehand, scanned
// with QString::contains.
// With folded, the texts as a search that ignores diacritics compares them.
QVector<QString> plainTexts(C &db, const QStringList &ids, bool folded)
{
    QVector<QString> texts;
    texts.reserve(db.doc.lines.size() * ids.size());
    for (C::slinedata *record : db.doc.lines) {
        for (const QString &id : ids)
            texts << db.fieldToText(record, db.indexByFieldID(id), false, folded);
    }
    return texts;
}

int plainScan(const QVector<QString> &texts, int perItem, const QString &text)
{
    int passing = 0;
    for (int i = 0; i + perItem <= texts.size(); i += perItem) {
        for (int k = 0; k < perItem; ++k) {
            if (texts.at(i + k).contains(text, Qt::CaseInsensitive)) {
                ++passing;
                break;
            }
        }
    }
    return passing;
}

// The items that pass, as a count and an FNV-1a hash of their positions.
QString passingSummary(C &db)
{
    quint64 hash = 14695981039346656037ull;
    int passing = 0;
    for (int i = 0; i < db.doc.lines.size(); ++i) {
        if (!db.checkFilter(db.doc.lines.at(i)))
            continue;
        ++passing;
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= quint64((i >> shift) & 0xff);
            hash *= 1099511628211ull;
        }
    }
    return QStringLiteral("%1 %2").arg(passing).arg(hash, 16, 16, QLatin1Char('0'));
}

// Alternating pairs of work and reference; the medians of both and of the
// pairs' ratios.
struct Pairs
{
    double work = 0;
    double reference = 0;
    double ratio = 0;
};
Pairs alternatingPairs(int runs, const std::function<void()> &work,
                       const std::function<void()> &reference)
{
    QVector<double> works, references, ratios;
    for (int r = 0; r < runs; ++r) {
        const double w = medianMs(1, work);
        const double q = medianMs(1, reference);
        works << w;
        references << q;
        ratios << w / q;
    }
    return { median(works), median(references), median(ratios) };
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
    QString text = QStringLiteral("souv");
    QString resultsPath;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--items"))
            items = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--text"))
            text = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--results"))
            resultsPath = args.at(i + 1);
    }

    CAppSettings settings;
    // Made, saved and opened again, so that the items lie in memory as the
    // file reader places them.
    const QString path = home.filePath(QStringLiteral("Search.skn"));
    {
        C made(nullptr, &settings, false);
        RealisticCollection::fillDatabase(made, RealisticCollection::generate(items, 500), true);
        if (!made.saveToFile(path))
            qFatal("cannot save %s", qPrintable(path));
    }
    C db(nullptr, &settings, false);
    if (db.loadFromFile(path) != 0 || db.doc.lines.size() != items)
        qFatal("cannot load %s", qPrintable(path));
    if (db.columns.isEmpty())
        db.genLocalData();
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
        double target;
    };
    const QVector<FieldSet> sets = {
        { "text fields", textFields, 100 },
        { "all searchable fields", allFields, 150 },
    };

    C::FILTERS_OP condition = FastSearch::initialCondition();
    if (!resultsPath.isEmpty()) {
        QFile file(resultsPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(resultsPath));
        QTextStream results(&file);
        const QStringList queries = { QStringLiteral("souv"),  QStringLiteral("uber"),
                                      QStringLiteral("über"),  QStringLiteral("jonk"),
                                      QStringLiteral("JÖN"),   QStringLiteral("zoe"),
                                      QStringLiteral("Zoé"),   QStringLiteral("curie"),
                                      QStringLiteral("e"),     QStringLiteral("ö"),
                                      QStringLiteral("19"),    QStringLiteral("block 1"),
                                      QStringLiteral("2;"),    QStringLiteral("ss"),
                                      QStringLiteral("nothing such") };
        for (const bool folding : { false, true }) {
            db.doc.props[QStringLiteral("Ignore diaeresis")]
                = folding ? QStringLiteral("1") : QString();
            for (const FieldSet &set : sets) {
                FastSearch::storeChoice(db, condition,
                                        FastSearch::choiceFromTicked(db, set.ids, 3));
                for (const QString &query : queries) {
                    FastSearch::applySearchText(db, condition, query);
                    results << (folding ? "folded" : "plain") << '\t' << set.name << '\t'
                            << query << '\t' << passingSummary(db) << '\n';
                }
            }
        }
        return 0;
    }
    CCategoryList tree(&settings, nullptr);
    CListWidget list(nullptr, &settings, &db, &condition, nullptr);
    list.resize(1400, 900);
    ViewCommands commands(&settings, &db, &list, &tree, nullptr);
    commands.UpdateList(false, false, {});
    tree.updateMenu(&db);
    // The grid sorted by its title column, as a user leaves it.
    list.grid->sortByColumn(0, Qt::AscendingOrder);
    // Keystrokes: the text growing letter by letter from three letters on.
    QStringList keystrokes;
    for (int n = std::min(3, int(text.size())); n <= text.size(); ++n)
        keystrokes << text.left(n);

    {
        FastSearch::storeChoice(db, condition, FastSearch::choiceFromTicked(db, allFields, 3));
        const double first = medianMs(1, [&]() {
            FastSearch::applySearchText(db, condition, text);
            commands.UpdateList(true, false, {});
        });
        out << "first search over every field (makes the search texts): " << first << " ms\n";
        const double treeMs = medianMs(runs, [&]() { tree.updateMenu(&db); });
        out << "category tree rebuild after a search: " << treeMs << " ms\n";
        out.flush();
    }

    for (const bool folding : { false, true }) {
        db.doc.props[QStringLiteral("Ignore diaeresis")]
            = folding ? QStringLiteral("1") : QString();
        if (folding) {
            // The first search that ignores diacritics folds the texts and
            // holds the forms that differ from them.
            FastSearch::storeChoice(db, condition, FastSearch::choiceFromTicked(db, allFields, 3));
            FastSearch::applySearchText(db, condition, text);
            // Counted on the heap: the pages may be there already.
            const std::size_t before = mallinfo2().uordblks;
            countPassing(db);
            out << "memory the folded search forms hold: "
                << double(mallinfo2().uordblks - before) / 1048576.0 << " MB\n";
        }
        for (const FieldSet &set : sets) {
            FastSearch::storeChoice(db, condition, FastSearch::choiceFromTicked(db, set.ids, 3));
            int round = 0;
            const double keystroke = medianMs(runs, [&]() {
                FastSearch::applySearchText(db, condition,
                                            keystrokes.at(round++ % keystrokes.size()));
                commands.UpdateList(true, false, {});
            });
            FastSearch::applySearchText(db, condition, text);
            int passing = 0;
            const QVector<QString> texts = plainTexts(db, set.ids, folding);
            const QString needle = folding ? condition.searchValue : text;
            int reference = 0;
            const Pairs pairs = alternatingPairs(
                runs, [&]() { passing = countPassing(db); },
                [&]() { reference = plainScan(texts, set.ids.size(), needle); });
            out << (folding ? "ignoring diacritics, " : "plain, ") << set.name << " ("
                << set.ids.size() << " fields): keystroke to refilled grid " << keystroke
                << " ms (target " << set.target << " ms), " << list.grid->rowCount()
                << " rows; row test alone " << pairs.work << " ms, " << passing
                << " items; plain contains scan " << pairs.reference << " ms, " << reference
                << " items; ratio keystroke / scan " << keystroke / pairs.reference
                << "; row test / scan, median of " << runs << " alternating pairs, "
                << pairs.ratio << (folding && set.ids.size() == textFields.size()
                                       ? " (target at most 1.5)"
                                       : "")
                << "; load " << benchLoadAverages() << "\n";
            out.flush();
        }
    }
    return 0;
}
