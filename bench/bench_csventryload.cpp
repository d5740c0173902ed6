// A CSV import followed by loading each imported record into the entry form,
// as a description of the import has it, against the import alone: the
// time of both, medians of alternating pairs, and whether the records the
// two leave behind differ in any field. Run under xvfb-run -a (the form has
// a web view); --lines N, --runs N.

#include "benchstats.h"
#include "cappsettings.h"
#include "ccamwidget.h"
#include "centrydlg.h"
#include "centrydlgwin.h"
#include "cstorage.h"
#include "csvcommands.h"
#include "entryformbench.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

namespace {

// Appends count records, each field set from its header type; fields of other types keep what
// construcDataLine gave them. Categories cycle through seven names (k % 7) and integers and
// ratings through 0 to 4. A date packs the year above 65536 with 3 and 4 in the low bytes: for k =
// 21 the year is 2001, giving 2001 * 65536 + 772 = 131138308.
void fillCsvBenchItems(CDataFile &db, int count)
{
    for (int k = 0; k < count; ++k) {
        auto *record = new CDataFile::slinedata;
        db.construcDataLine(record);
        for (int f = 0; f < db.doc.docHeader.size(); ++f) {
            const CDataFile::sdtype &def = db.doc.docHeader.at(f);
            const auto type = CDataFile::EntryTypes(def.type);
            if (def.type == CDataFile::TypeString || def.type == CDataFile::TypeText)
                record->setStringValue(f, QStringLiteral("item %1 field %2").arg(k).arg(f), type,
                                       def.id);
            else if (def.type == CDataFile::TypeCategory)
                record->setCategoryStringValue(f, QStringLiteral("Cat %1").arg(k % 7), def.id);
            else if (def.type == CDataFile::TypeNumber)
                record->setDoubleValue(f, k * 0.5, def.id);
            else if (def.type == CDataFile::TypeInteger || def.type == CDataFile::TypeRating)
                record->setIntValue(f, k % 5, type, def.id);
            else if (def.type == CDataFile::TypeDate)
                record->setIntValue(f, (2000 + k % 20) * 65536 + 3 * 256 + 4, type, def.id);
        }
        // A refused append stops the run at once, since every later figure would count a short
        // collection.
        if (!db.doc.lines.append(record))
            qFatal("the item list refused a change");
    }
}

// Every field of every record as text, the way the grid and the CSV show it.
QStringList csvBenchTexts(CDataFile &db, int from)
{
    // Texts run record by record in header order, so comparing two lists compares each field at
    // its position.
    QStringList texts;
    for (int i = from; i < db.doc.lines.size(); ++i) {
        CDataFile::slinedata *record = db.doc.lines.at(i);
        for (int f = 0; f < db.doc.docHeader.size(); ++f)
            texts << db.fieldToText(record, f, false, false);
    }
    return texts;
}

int argValue(const QStringList &args, const QString &name, int fallback)
{
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt requires this attribute, and the flag below, to be set before the QApplication is built,
    // since the web view reads them at its start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int lines = argValue(args, QStringLiteral("--lines"), 1000);
    const int runs = argValue(args, QStringLiteral("--runs"), 5);
    TestSupport::KnHome home;
    QTextStream out(stdout);
    CCamWidget::setCamerasEnabled(false);
    CAppSettings settings;
    CStorage storage(nullptr, CStorageSettings());
    CDataFile db(&storage, &settings, false);
    // The template has to come first: fillCsvBenchItems reads docHeader for every field.
    EntryFormBench::sixtyFieldTemplate(db);
    db.genLocalData();
    fillCsvBenchItems(db, lines);
    const QString csv = home.filePath(QStringLiteral("items.csv"));
    {
        // The exporter lives in its own scope, so only the importers below touch db during the
        // timed runs.
        CsvCommands exporter(&db, nullptr);
        if (exporter.exportAll(csv, QStringLiteral("UTF-8"), QLatin1Char(';'), nullptr)
            != CsvCommands::ExportStatus::Written) {
            out << "could not write the CSV file\n";
            return 1;
        }
    }

    CEntryDlgWin window(nullptr, &storage, &settings, false);
    CEntryDlg *dlg = window.mainWidget;
    // Laying the form out for db once, outside the timer, leaves only per-record loading in the
    // timed part.
    dlg->updateLayout(&db, true);

    QVector<double> plain;
    QVector<double> loaded;
    bool same = true;
    QElapsedTimer timer;
    for (int run = 0; run < runs; ++run) {
        // Each run times the import alone, then import plus loading, so both see the same machine
        // load.
        for (int withLoad = 0; withLoad < 2; ++withLoad) {
            // Records at or after this index are the imported ones; they are compared and then
            // removed.
            const int before = db.doc.lines.size();
            timer.restart();
            CsvCommands importer(&db, nullptr);
            if (importer.importFile(csv, QStringLiteral("UTF-8"), QStringLiteral(";"), nullptr)
                != CsvCommands::ImportStatus::Imported) {
                out << "import failed\n";
                return 1;
            }
            // Texts are taken before the timer is read, so both halves of a pair pay for this
            // conversion equally.
            const QStringList imported = csvBenchTexts(db, before);
            const qint64 importNs = timer.nsecsElapsed();
            qint64 loadNs = 0;
            if (withLoad) {
                timer.restart();
                for (int i = before; i < db.doc.lines.size(); ++i)
                    dlg->updateLayout(&db, db.doc.lines.at(i), false, i + 1, false, true, true);
                loadNs = timer.nsecsElapsed();
                // Once any run differs, same stays false for every later run.
                same = same && csvBenchTexts(db, before) == imported;
            }
            (withLoad ? loaded : plain).append((importNs + loadNs) / 1e6);
            // Back to the items the file was made from.
            while (db.doc.lines.size() > before)
                CDataFile::freeDataLine(db.doc.lines.takeLast());
        }
    }
    out << "CSV import of " << lines << " lines of 60 fields, " << runs << " runs\n";
    out << "  import alone:                     " << median(plain) << " ms\n";
    out << "  import, each record loaded in form: " << median(loaded) << " ms\n";
    out << "  records after the form loads "
        << (same ? "equal those of the import, every field" : "DIFFER") << "\n";
    // Exits 0 when every field matched and 2 when any differed; a failed export or import has
    // already returned 1.
    return same ? 0 : 2;
}
