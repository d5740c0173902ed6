// libFuzzer harness over the settings reader: the input is the settings file.
// Whatever it holds, loading must not crash, and settings in their current
// form must read back the same: a load and save of a saved file gives the
// same bytes again.

#include "cappsettings.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir *workDir = nullptr;
QString settingsPath;

void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        fprintf(stderr, "fatal: %s\n", qPrintable(message));
        abort();
    }
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        abort();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        abort();
    return file.readAll();
}

// Loads the settings file into fresh settings and saves them again.
QByteArray loadAndSave()
{
    CAppSettings settings;
    settings.loadSettings();
    if (!settings.saveSettings())
        abort();
    return readFile(settingsPath);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    static int argc = 1;
    static char name[] = "fuzz_settings";
    static char *argv[] = { name, nullptr };
    new QGuiApplication(argc, argv);
    workDir = new QTemporaryDir;
    qputenv("KN_HOME", QFile::encodeName(workDir->path()));
    CAppSettings probe;
    const QString folder = probe.getLocalDataPath();
    QDir().mkpath(folder);
    settingsPath = folder + QLatin1Char('/') + QStringLiteral("sknset.cfg");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    writeFile(settingsPath, QByteArray(reinterpret_cast<const char *>(data), int(size)));
    // The first load may bring an old or foreign file to the current form
    // (a file without margins version gets the margins reset on its next
    // load), so the check starts from what the first save wrote.
    loadAndSave();
    const QByteArray saved = loadAndSave();
    const QByteArray again = loadAndSave();
    if (again != saved) {
        int at = 0;
        while (at < saved.size() && at < again.size() && saved.at(at) == again.at(at))
            ++at;
        fprintf(stderr, "a saved settings file reads back differently from byte %d:\n%s\n%s\n", at,
                saved.mid(at, 48).toHex().constData(), again.mid(at, 48).toHex().constData());
        abort();
    }
    return 0;
}
