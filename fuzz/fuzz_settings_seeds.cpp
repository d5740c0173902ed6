// Writes the seed corpus of fuzz_settings: settings files saved with default
// and with filled-in preferences.

#include "cappsettings.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 2;
    }
    const QString corpus = QFile::decodeName(argv[1]);
    QDir().mkpath(corpus);
    QTemporaryDir home;
    qputenv("KN_HOME", QFile::encodeName(home.path()));

    CAppSettings settings;
    // The temporary home is new and empty, so seed 0 holds the settings exactly as this first load
    // leaves them.
    settings.loadSettings();
    const QString path = settings.getLocalDataPath() + QStringLiteral("/sknset.cfg");
    // Changes accumulate across passes: seed 2 keeps everything seed 1 added and also changes the
    // language and the autosave time.
    for (int seed = 0; seed < 3; ++seed) {
        if (seed == 1) {
            settings.addDatabase(QStringLiteral("/data/Coins/Coins.skn"), false);
            settings.addDatabase(QStringLiteral("C:\\old\\Stamps.skn"), false);
            settings.backupFolder = QStringLiteral("/data/backup");
            settings.backupCount = 5;
            settings.windowWidth = -5;
        }
        if (seed == 2) {
            settings.language = QStringLiteral("Deutsch");
            settings.autosaveMinutes = 0;
        }
        if (!settings.saveSettings())
            return 1;
        // QFile::copy does not overwrite an existing file, so an earlier seed file of the same
        // name is removed first.
        QFile::remove(corpus + QStringLiteral("/settings-%1").arg(seed));
        // The seed is a copy of the settings file that saveSettings just wrote.
        if (!QFile::copy(path, corpus + QStringLiteral("/settings-%1").arg(seed)))
            return 1;
    }
    return 0;
}
