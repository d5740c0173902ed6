// The value-list manager's work on a large collection: counting the items of
// every value, deleting a value, moving one and sorting the list, against one
// plain pass that reads every item's id list. Then the field replace over two
// String fields of the same items, against a plain pass that reads both texts
// and replaces in copies. Prints medians and ratios.

#include "cdatafile.h"
#include "fieldreplace.h"
#include "valuelists.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

constexpr int kItems = 100000;
constexpr int kValues = 2000;
constexpr int kRuns = 5;

// The header holds three fields, title, tags and issue, at indices 0, 1 and 2, which every later
// call addresses by index; the tag values are listed from "value 2000" down to "value 1", so
// sorting has real work to do.
void fill(CDataFile &db)
{
    CDataFile::sdtype tags;
    tags.type = CDataFile::TypeTags;
    tags.id = QStringLiteral("tags");
    tags.title = QStringLiteral("Tags");
    for (int v = 0; v < kValues; ++v)
        tags.values.append(QStringLiteral("value %1").arg(kValues - v));
    CDataFile::sdtype title;
    title.type = CDataFile::TypeString;
    title.id = QStringLiteral("title");
    CDataFile::sdtype issue = title;
    issue.id = QStringLiteral("issue");
    db.doc.docHeader = { title, tags, issue };
    // The fixed seed makes every run build the same collection.
    QRandomGenerator random(11);
    for (int i = 0; i < kItems; ++i) {
        auto *record = new CDataFile::slinedata;
        db.construcDataLine(record);
        QList<int> ids;
        // bounded(9) gives 0 to 8 ids per item, about four on average, so the list holds about
        // 400,000 ids; one item may repeat an id.
        const int n = random.bounded(9);
        for (int k = 0; k < n; ++k)
            ids.append(random.bounded(kValues));
        record->setListIntValue(1, ids, tags.id);
        record->setStringValue(0, QStringLiteral("Stamp %1 of the Alpha series").arg(i),
                               CDataFile::TypeString, title.id);
        // i % 97 leaves 97 distinct issue texts, each of which contains "alpha" once.
        record->setStringValue(2, QStringLiteral("Printed %1, alpha plate, perf 12").arg(i % 97),
                               CDataFile::TypeString, issue.id);
        if (!db.doc.lines.append(record))
            qFatal("the item list refused a change");
    }
}

// Runs the work five times on the same database and returns the third of the sorted times; the
// runs that change the list see the state left behind by the run before them.
double medianMs(const std::function<void()> &work)
{
    QVector<double> times;
    for (int r = 0; r < kRuns; ++r) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(kRuns / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    CDataFile db(nullptr, nullptr, true);
    fill(db);
    // Every result is added into sink, which is printed at the end, so no pass can be optimised
    // away.
    qint64 sink = 0;
    const double reference = medianMs([&] {
        for (CDataFile::slinedata *r : db.doc.lines)
            sink += r->getListIntValue(1, CDataFile::TypeTags, QStringLiteral("tags")).size();
    });
    const auto report = [&](const char *what, double ms, double limit) {
        out << QStringLiteral("%1: %2 ms, %3x the plain pass (target at most %4x)")
                   .arg(QString::fromLatin1(what))
                   .arg(ms, 0, 'f', 2)
                   .arg(ms / reference, 0, 'f', 2)
                   .arg(limit)
            << Qt::endl;
    };
    out << QStringLiteral("%1 items, %2 values; plain pass %3 ms")
               .arg(kItems)
               .arg(kValues)
               .arg(reference, 0, 'f', 2)
        << Qt::endl;
    report("count", medianMs([&] { sink += ValueLists::countItems(db, 1).size(); }), 1.5);
    report("delete one value", medianMs([&] { ValueLists::deleteValues(db, 1, { 7 }); }), 3);
    report("move one value", medianMs([&] {
               sink += ValueLists::moveValue(db, 1, db.doc.docHeader.at(1).values.at(5), true);
           }),
           3);
    bool down = false;
    // down flips before each call, to true, then false, and so on, so consecutive runs ask for
    // opposite orders and none starts from a list that is already sorted.
    report("sort", medianMs([&] { ValueLists::sortValues(db, 1, down = !down); }), 3);

    // Replace: every item holds the word once in each field; the runs swap
    // it back and forth so that each one replaces as much as the first.
    const QStringList fields = { QStringLiteral("title"), QStringLiteral("issue") };
    const QString words[2] = { QStringLiteral("alpha"), QStringLiteral("omega") };
    int turn = 0;
    // from is read before ++turn, so the first run replaces alpha with omega, the second omega
    // with alpha, and so on; this pass changes only copies, so the database still holds "alpha"
    // afterwards.
    const double textPass = medianMs([&] {
        const QString &from = words[turn % 2];
        const QString &to = words[++turn % 2];
        for (CDataFile::slinedata *r : db.doc.lines) {
            // Fields 0 and 2 are title and issue; because the match ignores case, "Alpha" in the
            // title and "alpha" in the issue both count.
            for (int f : { 0, 2 }) {
                QString copy
                    = r->getStringValue(f, CDataFile::TypeString, db.doc.docHeader.at(f).id);
                sink += copy.replace(from, to, Qt::CaseInsensitive).size();
            }
        }
    });
    // Resetting turn makes the real replace start with alpha to omega, which matches the untouched
    // database; each later run then reverses the one before it.
    turn = 0;
    const double replace = medianMs([&] {
        const QString &from = words[turn % 2];
        const QString &to = words[++turn % 2];
        sink += FieldReplace::replaceInFields(db, fields, from, to, Qt::CaseInsensitive);
    });
    out << QStringLiteral("replace in 2 String fields: %1 ms, %2x the plain text pass of %3 ms "
                          "(target at most 2x)")
               .arg(replace, 0, 'f', 2)
               .arg(replace / textPass, 0, 'f', 2)
               .arg(textPass, 0, 'f', 2)
        << Qt::endl;
    // The checksum is printed only so that sink is used.
    out << QStringLiteral("(checksum %1)").arg(sink) << Qt::endl;
    return 0;
}
