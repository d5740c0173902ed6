// Writes the seed corpus of fuzz_load into the folder given as argument:
// small valid database files of the current and of older format versions.

#include "cappsettings.h"
#include "cdatafile.h"
#include "dbfixtures.h"
#include "legacydbfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Returns false when the file cannot be opened or when fewer bytes are written than the array
// holds. In main, `ok && writeBytes(...)` short-circuits, so no further seeds are written after
// the first false.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// Fills a sample database through DbFixtures, then serializes it into an in-memory buffer with
// CDataFile::save. structureOnly is passed straight to save, so main calls this twice: once with
// it off and once with it on.
QByteArray currentFile(CAppSettings &settings, bool structureOnly)
{
    CDataFile db(nullptr, &settings, false);
    DbFixtures::fillSampleDatabase(db, 2, true);
    // The folder and full path passed to save below repeat these two values.
    db.cFilePath = QStringLiteral("/seed");
    db.cFileName = QStringLiteral("seed.skn");
    db.setPassword(QStringLiteral("pw"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    db.save(out, QStringLiteral("/seed/"), QStringLiteral("/seed/seed.skn"), structureOnly, true);
    return bytes;
}

// Builds a file of an older format with the given version number and returns its bytes. Each
// record is built by Legacy::Record for the same version, so the record bytes follow the file's
// version.
QByteArray legacyFile(int version)
{
    Legacy::File file;
    file.version = version;
    file.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
    file.props.insert(QStringLiteral("searchedString"), QStringLiteral("x"));
    file.statSettings << QStringLiteral("s");
    file.layoutTemplates << QStringLiteral("Default&");
    file.statVersion = QStringLiteral("1");
    // The order matters: the expression below goes to fields[4], the "formula" field. Each record
    // sets one value per field in this same order.
    file.fields << Legacy::Field(3, QStringLiteral("title"))
                << Legacy::Field(0, QStringLiteral("price"))
                << Legacy::Field(6, QStringLiteral("images"))
                << Legacy::Field(11, QStringLiteral("icon"))
                << Legacy::Field(14, QStringLiteral("formula"))
                << Legacy::Field(9, QStringLiteral("tags"));
    file.fields[4].values << QStringLiteral("f_price + 1");
    // Only the title and seed change between records. For seed 2 the number is 3.0, and the image
    // and icon take 2 as well.
    auto record = [version](const QString &title, int seed) {
        Legacy::Record r(version);
        r.timeAndUid(QDateTime(QDate(2019, 1, 1), QTime(0, 0), Qt::UTC), seed)
            .text(title)
            .number(seed * 1.5)
            .images({ { seed, QStringLiteral("pic") } })
            .icon(seed, seed)
            .formula(0, QString(), QString(), 0, QString())
            .tags({ 0, 1 });
        return r.bytes();
    };
    // The template record has an empty title and seed 0.
    file.templateRecord = record(QString(), 0);
    file.records << record(QStringLiteral("Penny Black"), 1) << record(QStringLiteral("Ñandú"), 2);
    Legacy::Condition c;
    c.value = QStringLiteral("Penny");
    // One empty nested condition, so every legacy seed also holds a nested filter condition.
    c.nested << Legacy::Condition();
    file.filters << Legacy::Filter { QStringLiteral("f"), { c } };
    file.curSymbol = QStringLiteral("$");
    file.dateFormat = QStringLiteral("MM/dd/yyyy");
    return file.bytes();
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    QTemporaryDir home;
    // KN_HOME is set before any CAppSettings is built. It points at a temporary folder that is
    // removed when home goes out of scope.
    qputenv("KN_HOME", QFile::encodeName(home.path()));
    const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    QDir().mkpath(folder);
    CAppSettings settings;
    bool ok = writeBytes(folder + QStringLiteral("current.skn"), currentFile(settings, false))
        && writeBytes(folder + QStringLiteral("structure.skn"), currentFile(settings, true));
    // Each version gets its own file, named legacy-<version>.skn. After a failed write, ok stays
    // false and the remaining writes are skipped.
    for (int version :
         { 511, 512, 513, 514, 515, 516, 518, 519, 520, 521, 528, 529, 530, 531, 533, 534, 535 })
        ok = ok
            && writeBytes(folder + QStringLiteral("legacy-%1.skn").arg(version),
                          legacyFile(version));
    // Returns 0 only when every seed was written, 1 after any failed write, and 2 when the folder
    // argument is missing.
    return ok ? 0 : 1;
}
