// libFuzzer harness over the database file reader: the header peek (from the
// file and from bytes), a light load, a full load and, for every file that
// loads, a save and a second load of what was saved, which must give the same
// bytes again.

#include "cappsettings.h"
#include "cdatafile.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// Long enough that a formula is never stopped in one load and not in the
// other (the round trip would then differ), short enough for endless loops.
constexpr int kFormulaTimeoutMs = 3000;

QTemporaryDir *workDir = nullptr;
CAppSettings *appSettings = nullptr;

void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        fprintf(stderr, "fatal: %s\n", qPrintable(message));
        abort();
    }
}

QByteArray saveToBytes(CDataFile &db, const QString &folder, const QString &path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    if (!db.save(out, folder, path, false, true))
        abort();
    return bytes;
}

int loadBytes(CDataFile &db, const QByteArray &bytes, const QString &folder, const QString &path)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    return db.load(in, folder, path, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    static int argc = 1;
    static char name[] = "fuzz_load";
    static char *argv[] = { name, nullptr };
    new QGuiApplication(argc, argv);
    workDir = new QTemporaryDir;
    qputenv("KN_HOME", QFile::encodeName(workDir->path()));
    appSettings = new CAppSettings;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const QString folder = workDir->path() + QLatin1Char('/');
    const QString path = folder + QStringLiteral("input.skn");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(input);
    }

    CDataFile::sDBFile preview;
    const bool peeked = CDataFile::loadDBPreview(path, preview, QString());
    CDataFile::sDBFile fromBytes;
    if (CDataFile::loadDBPreview(path, fromBytes, QString(), &input) != peeked)
        abort();

    CDataFile light(nullptr, nullptr, true);
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QDataStream in(&file);
        light.load(in, folder, path, nullptr);
    }

    CDataFile db(nullptr, appSettings, false);
    db.formulaTimeoutMs = kFormulaTimeoutMs;
    int result = 0;
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QDataStream in(&file);
        result = db.load(in, folder, path, nullptr);
    }
    // Whatever the header peek refuses, the load must refuse too.
    if (result == 0 && !peeked)
        abort();
    if (result != 0)
        return 0;

    const QByteArray saved = saveToBytes(db, folder, path);
    CDataFile again(nullptr, appSettings, false);
    again.formulaTimeoutMs = kFormulaTimeoutMs;
    if (loadBytes(again, saved, folder, path) != 0)
        abort();
    if (saveToBytes(again, folder, path) != saved)
        abort();
    return 0;
}
