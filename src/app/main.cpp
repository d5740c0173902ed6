#include "knpaths.h"

#include <QCoreApplication>
#include <QTextStream>

// Until the main window exists the program reports the folders it uses.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "data folder:      " << KnPaths::dataFolder() << '\n'
        << "documents folder: " << KnPaths::documentsFolder() << '\n'
        << "resource folder:  " << KnPaths::resourceFolder() << '\n'
        << "temporary folder: " << KnPaths::tempFolder() << '\n';
    return 0;
}
