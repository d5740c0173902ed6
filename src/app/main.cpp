#include "cappsettings.h"
#include "filehelpers.h"

#include <QCoreApplication>
#include <QTextStream>

// Until the main window exists the program loads its settings and reports
// the folders and databases it works with.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    CAppSettings settings;
    settings.loadSettings();

    QTextStream out(stdout);
    out << "settings file:    " << settings.getLocalDataPath() << "sknset.cfg\n"
        << "resource folder:  " << settings.knDataPath << '\n'
        << "documents folder: " << CAppSettings::getDefaultDocFolder(QString()) << '\n'
        << "backup folder:    " << settings.backupFolder << '\n'
        << "temporary folder: " << getTmpPath() << '\n'
        << "known databases:  " << settings.databases.size() << '\n';
    for (const QString &path : qAsConst(settings.databases))
        out << "    " << path << '\n';
    return 0;
}
