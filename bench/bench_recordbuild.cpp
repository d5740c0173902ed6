// Building records from parsed items: records with 17 mapped outputs and one
// 640 x 480 noisy photograph each, built by the parser tools through the
// stored mapping into the realistic collection of 100,000 items, against the
// same records made directly with construcDataLine, copyDataLine, the typed
// setters and addImage (the reference). The two alternate in batches; prints
// the medians per record and their ratio (the build should stay within 1.3x).
//
// Usage: bench_recordbuild [--records N] [--items N] [--batch N]

#include "benchstats.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "cparsertools.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "noisyphotograph.h"
#include "realisticcollection.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// The 17 outputs and the fields of the realistic collection they feed.
const char *const kMapping = "2[,]Title[,]title[#]3[,]Image[,]images[#]2[,]Description[,]notes"
                             "[#]2[,]Country[,]country[#]2[,]Code[,]id[#]0[,]Year[,]date"
                             "[#]2[,]Series[,]series[#]2[,]Format[,]notes[#]0[,]Perforations[,]"
                             "value[#]2[,]Size[,]series[#]0[,]Denomination[,]price[#]2[,]Color[,]"
                             "title[#]2[,]Emission[,]authors[#]2[,]Printing[,]notes[#]2[,]Face "
                             "value[,]series[#]2[,]Print run[,]quantity[#]2[,]Links[,]id";

// Replaces one parsed item with 16 named text values and one photograph; k keeps items distinct,
// so k = 5 gives "Stamp 5" and "FR 5".
void fillItem(parserResult &result, int k, const QImage &photo)
{
    // Assigning the whole list means no value from the previous item survives into the next one.
    result.values = {
        { "Title", QStringLiteral("Stamp %1").arg(k) },
        { "Description", "Mint, never hinged" },
        { "Country", "France" },
        { "Code", QStringLiteral("FR %1").arg(k) },
        { "Year", "1999" },
        { "Series", "Europa" },
        { "Format", "Sheet" },
        { "Perforations", "13,5" },
        { "Size", "30 x 40" },
        { "Denomination", "1,20 EUR" },
        { "Color", "Blue" },
        { "Emission", "A, B" },
        { "Printing", "Offset" },
        { "Face value", "1.20" },
        { "Print run", "1,200,000" },
        { "Links", "https://example.org/x" },
    };
    result.images = { photo };
}

// The same record by hand: the same calls the build must make.
CDataFile::slinedata *directRecord(CDataFile &db, const parserResult &item)
{
    using C = CDataFile;
    // The record is set up and then filled from the default line before any typed setter runs, so
    // the setters come after the copy.
    auto *r = new C::slinedata;
    db.construcDataLine(r);
    db.copyDataLine(db.doc.defLine, r, nullptr, 12);
    const auto v = [&](const char *name) { return item.values.value(QLatin1String(name)); };
    r->setStringValue(0, v("Color"), C::TypeString, "title");
    r->setStringValue(1, v("Links"), C::TypeString, "id");
    r->setCategoryStringValue(2, v("Country"), "country");
    r->setDateIntValue(3, 1999 * 65536 + 257, "date");
    r->setStringValue(4, v("Face value"), C::TypeString, "series");
    r->setDoubleValue(5, 1.2, "price");
    r->setDoubleValue(6, 13.5, "value");
    r->setIntValue(7, 1200000, C::TypeInteger, "quantity");
    r->setStringValue(11, v("Printing"), C::TypeText, "notes");
    // The image list is cleared first; each image is then stored through the storage, and the id
    // returned by addImage is appended to the list.
    r->clearListIdNameImg(12, "images");
    for (const QImage &image : item.images)
        r->appendListIdNameImg(12, db.storage->addImage(&image, QString()), "images");
    // "A, B" split on ", " gives the two entries "A" and "B".
    r->setListStringValue(15, v("Emission").split(", "), "authors");
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Defaults are 10,000 records, 100,000 items and batches of 250.
    const int records = benchOption(args, "--records", 10000);
    const int itemCount = benchOption(args, "--items", 100000);
    const int batch = benchOption(args, "--batch", 250);

    // The temporary folder is removed when dir goes out of scope; the data path and the document
    // folder both live inside it.
    QTemporaryDir dir;
    CAppSettings settings;
    settings.localDataPath = dir.filePath("data") + "/";
    CStorageSettings storeSettings;
    // The document folder is created before it is handed to the storage settings.
    QDir().mkpath(dir.filePath("db/Bench/"));
    storeSettings.setDocFolder(dir.filePath("db/Bench/"));
    CStorage store(nullptr, storeSettings);
    CDataFile db(&store, &settings, false);
    // The default line exists before the collection is filled and before directRecord copies from
    // it.
    db.doc.defLine = new CDataFile::slinedata;
    RealisticCollection::fillDatabase(db, RealisticCollection::generate(itemCount, 0), true);
    // The mapping goes into the properties of the same database the tools point to, so the build
    // resolves the outputs through it.
    db.doc.props.insert("parserSetting", QString::fromLatin1(kMapping));

    CParserTools tools;
    tools.dataFile = &db;
    QVector<double> built, direct;
    QVector<CDataFile::slinedata *> made;
    // Each batch adds n built and n direct records, so 2 * records covers every pointer kept.
    made.reserve(2 * records);
    parserResult item;
    // Each round times n builds and then n direct records, so slow drift hits both sides alike;
    // 1,000 records in batches of 300 run as 300, 300, 300 and 100.
    for (int done = 0; done < records; done += batch) {
        const int n = qMin(batch, records - done);
        QElapsedTimer timer;
        timer.start();
        for (int k = 0; k < n; ++k) {
            // The photograph is generated inside the timed loop on both sides, so its cost weighs
            // equally on both medians.
            fillItem(tools.itemResult, done + k, TestSupport::noisyPhotograph(done + k, 640, 480));
            tools.getFields(QString());
            made.append(tools.newRecord);
        }
        // Nanoseconds over n records, divided by 1e3, give microseconds per record; 5,000,000 ns
        // over 250 records gives 20 us.
        built.append(timer.nsecsElapsed() / 1e3 / n);
        timer.restart();
        for (int k = 0; k < n; ++k) {
            fillItem(item, done + k, TestSupport::noisyPhotograph(done + k, 640, 480));
            made.append(directRecord(db, item));
        }
        direct.append(timer.nsecsElapsed() / 1e3 / n);
    }
    // Records are freed only after all timing, so deletion cost is never measured.
    for (CDataFile::slinedata *record : qAsConst(made))
        delete record;

    QTextStream out(stdout);
    const double b = median(built);
    const double d = median(direct);
    out << records << " records into " << itemCount << " items, batches of " << batch << "\n";
    out << "getFields per record:   " << b << " us\n";
    out << "direct calls per record: " << d << " us\n";
    // A zero direct median prints a ratio of 0 instead of dividing by zero.
    out << "ratio: " << (d > 0 ? b / d : 0) << " (target at most 1.3)\n";
    return 0;
}
