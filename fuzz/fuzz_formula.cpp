// libFuzzer harness over formula text: the input is a formula's script, run
// against a sample item under a short time limit, as a Formula field and as
// the formula of a field calculation. Whatever the script does, the run ends
// with a value or an error, and the engine still computes afterwards.

#include "cappsettings.h"
#include "cdatafile.h"
#include "dbfixtures.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using DF = CDataFile;

constexpr int kFormulaTimeoutMs = 100;

CAppSettings *appSettings = nullptr;
DF *sampleDb = nullptr;
QTemporaryDir *workDir = nullptr;

void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        fprintf(stderr, "fatal: %s\n", qPrintable(message));
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    static int argc = 1;
    static char name[] = "fuzz_formula";
    static char *argv[] = { name, nullptr };
    new QGuiApplication(argc, argv);
    workDir = new QTemporaryDir;
    qputenv("KN_HOME", QFile::encodeName(workDir->path()));
    appSettings = new CAppSettings;
    sampleDb = new DF(nullptr, appSettings, false);
    sampleDb->formulaTimeoutMs = kFormulaTimeoutMs;
    DbFixtures::fillSampleDatabase(*sampleDb, 2, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString script = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    DF::slinedata *record = sampleDb->doc.lines.first();

    bool isError = false;
    QString text;
    QString copy = script;
    sampleDb->calcFormula(record, copy, sampleDb->doc.lines.size(), isError, 0, false, &text);

    // The Formula field of the every-type header is at position 14.
    const int formulaField = 14;
    record->setFormulaValue(formulaField, script, QStringLiteral("formula"));
    sampleDb->calcFormula(record, formulaField, 0);
    sampleDb->calcFormulaField(script, QStringLiteral("num"));

    // Whatever ran before, a plain formula still computes.
    QString plain = QStringLiteral("6 * 7");
    isError = false;
    const double value = sampleDb->calcFormula(record, plain, 1, isError, 0, false, &text);
    if (isError || value != 42.0) {
        fprintf(stderr, "the engine no longer computes after: %s\n", script.toUtf8().constData());
        abort();
    }
    return 0;
}
