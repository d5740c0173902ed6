#include "startup.h"

#include "applog.h"
#include "cappsettings.h"
#include "cdatafile.h"
#include "ceuladlg.h"
#include "curieventfilter.h"
#include "guistallwatch.h"
#include "itempreviewpane.h"
#include "cvirerezuz.h"
#include "kn.h"
#include "platformshell.h"
#include "scalefactor.h"
#include "userwaitcheck.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace Startup {

void prepareEnvironment()
{
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
    QByteArray rules = "qt.network.ssl.warning=false";
    const QByteArray user = qgetenv("QT_LOGGING_RULES");
    if (!user.isEmpty())
        rules += ';' + user;
    qputenv("QT_LOGGING_RULES", rules);
    // Over a file-size limit the write then fails with EFBIG and the save
    // reports it like any other failed write, instead of the signal ending
    // the program.
    ::signal(SIGXFSZ, SIG_IGN);
    switchOffWebSandboxForRoot(::geteuid() == 0);
    // The item preview's web view needs contexts shared before the
    // application object exists. Without a display there is no OpenGL: the
    // web view then draws in software and the web engine runs without GPU.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            qputenv("QT_QUICK_BACKEND", "software");
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }
}

QString rootSandboxWarning()
{
    return QStringLiteral(
        "Warning: running as root. The web pages of the program (item preview, web search) "
        "run without the web engine's sandbox (QTWEBENGINE_DISABLE_SANDBOX=1). Start the "
        "program as an ordinary user to keep the sandbox.");
}

bool switchOffWebSandboxForRoot(bool isRoot)
{
    if (!isRoot || !qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        return false;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    std::fprintf(stderr, "%s\n", rootSandboxWarning().toLocal8Bit().constData());
    std::fflush(stderr);
    return true;
}

Arguments takeStartFile(const QStringList &arguments)
{
    Arguments result;
    result.arguments = arguments;
    if (arguments.size() >= 2 && arguments.at(1).endsWith(QLatin1String(".skn"))) {
        // A name relative to the folder the program was started in: the
        // queue hands on absolute paths only.
        result.startFile = QDir::cleanPath(QDir::current().absoluteFilePath(arguments.at(1)));
        result.arguments.removeAt(1);
    }
    return result;
}

bool isKnsettingsFileExist(const QString &folder)
{
    return QFileInfo::exists(folder + QStringLiteral("/sknset.cfg"));
}

bool needsRelaunch(int savedWindowWidth, const QStringList &arguments)
{
    return savedWindowWidth == -7 && !arguments.contains(relaunchMarker());
}

QStringList relaunchArguments(const QString &startFile)
{
    QStringList arguments;
    if (!startFile.isEmpty())
        arguments << startFile;
    arguments << relaunchMarker();
    return arguments;
}

bool relaunchIfFullScreen(const QStringList &arguments, const QString &startFile,
                          const RelaunchHook &hook)
{
    CAppSettings settings;
    settings.loadSettings();
    if (!needsRelaunch(settings.windowWidth, arguments) || !hook)
        return false;
    return hook(relaunchArguments(startFile));
}

int run(const Options &options)
{
    // Lives until the process ends.
    static CURIEventFilter *fileOpenFilter = nullptr;
    if (!fileOpenFilter) {
        fileOpenFilter = new CURIEventFilter();
        qApp->installEventFilter(fileOpenFilter);
    }
#ifndef QT_NO_DEBUG
    // A debug build names the next box that waits for the user under a
    // formula pass without standing the pass's time still.
    UserWaitCheck::setEnabled(true);
#endif

    const RelaunchHook relaunch
        = options.relaunch ? options.relaunch : RelaunchHook(PlatformShell::relaunchProgram);
    if (relaunchIfFullScreen(QCoreApplication::arguments(), options.startFile, relaunch)) {
        qCDebug(lcApp) << "relaunched after a full-screen run";
        return 0;
    }

    recordStartupScreenWidth();

    // The agreement comes before the main window: building the workspace
    // writes the settings file on a first run, and a rejection must leave
    // nothing behind.
    if (!isKnsettingsFileExist(getSettingsLocationFolder())) {
        CAppSettings settings;
        CEulaDlg eula(&settings);
        eula.exec();
        if (eula.m_nResult != 0)
            return 0;
    }

    // The file handed over is read while the window is being built; its open
    // takes the read over when the file is still the one read.
    std::shared_ptr<CDataFile::ReadAhead> readAhead;
    if (!options.startFile.isEmpty())
        readAhead = CDataFile::startReadAhead(options.startFile);

    KN window;
    CVirerezuz *workspace = window.workspace();
    workspace->dataFile()->offerReadAhead(std::move(readAhead));
    workspace->startDocumentCommands();
    if (window.getNeedShowMaximized())
        window.showMaximized();
    else
        window.show();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        window.move((g.width() - window.width()) / 2, (g.height() - window.height()) / 2);
    }

    // Documents handed over at launch and later ones go to the workspace's
    // queue; the document commands open them.
    if (!options.startFile.isEmpty())
        workspace->enqueueDocument(QUrl::fromLocalFile(options.startFile).toString());
    if (!fileOpenFilter->lastUrl().isEmpty())
        workspace->enqueueDocument(fileOpenFilter->lastUrl());
    QObject::connect(fileOpenFilter, &CURIEventFilter::uriOpened, workspace,
                     &CVirerezuz::enqueueDocument);

    // With "kn.app.stall" on, every gap of the event loop over 250 ms is
    // logged from here on.
    GuiStallWatch::startWhenLogging(&window);
    if (options.shown)
        options.shown(&window);
    const int code = QApplication::exec();
    QObject::disconnect(fileOpenFilter, nullptr, workspace, nullptr);
    return code;
}

} // namespace Startup
