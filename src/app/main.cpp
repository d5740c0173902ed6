#include "cardlistrendering.h"
#include "citempreview.h"
#include "cvirerezuz.h"
#include "kn.h"
#include "previewwiring.h"
#include "startup.h"
#include "templatecommands.h"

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
    options.shown = [](KN *window) {
        CVirerezuz *workspace = window->workspace();
        TemplateCommands::install(*workspace);
        // The cards of the record list, drawn by the report engine.
        CardListRendering::install(workspace->listWidget(), workspace->storage());
        // The item preview: placed by the workspace, wired to the record
        // views and the database commands by the preview library.
        auto *preview = new CItemPreview(workspace->dataFile(), workspace->settings());
        preview->pauseAutosave = [workspace] { workspace->stopTmr(); };
        preview->resumeAutosave = [workspace] { workspace->startTmr(); };
        workspace->setItemPreview(preview);
        PreviewWiring::install(preview, workspace->viewCommands(),
                               workspace->databaseCommands()->hooks());
    };
    return Startup::run(options);
}
