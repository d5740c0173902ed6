#include "kn.h"
#include "shellinstall.h"
#include "startup.h"

#include <QApplication>
#include <QByteArray>

#include <vector>

int main(int argc, char *argv[])
{
    Startup::prepareEnvironment();

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const Startup::Arguments split = Startup::takeStartFile(arguments);

    // The argument list the application sees: the start file taken out.
    std::vector<QByteArray> storage;
    for (const QString &argument : split.arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char *> qtArgv;
    for (QByteArray &argument : storage)
        qtArgv.push_back(argument.data());
    qtArgv.push_back(nullptr);
    int qtArgc = int(storage.size());

    // The entry form's web view shares its GL context with the windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(qtArgc, qtArgv.data());
    Startup::Options options;
    options.startFile = split.startFile;
    options.shown = [](KN *window) { ShellInstall::install(window); };
    return Startup::run(options);
}
