#include "webimportcommands.h"

#include "cappsettings.h"
#include "cvirerezuz.h"
#include "onlineservices.h"
#include "parserfiles.h"

#include <QDir>
#include <QPointer>

namespace WebImportCommands {

namespace {

// The update check and the announcements over the workspace's managers: the
// ribbon's "Check for updates" runs the check, and the start-up schedule
// starts once the workspace is up (at once when it already is).
void installOnlineServices(CVirerezuz &workspace)
{
    OnlineServices::Host host;
    host.window = &workspace;
    host.settings = workspace.settings();
    host.updateManager = workspace.updateManager();
    host.bannerManager = workspace.bannerManager();
    host.progressDialog = workspace.progressDialog();
    QPointer<CVirerezuz> ws(&workspace);
    host.stopTmr = [ws] {
        if (ws)
            ws->stopTmr();
    };
    host.startTmr = [ws] {
        if (ws)
            ws->startTmr();
    };
    host.closeMainWindow = [ws] {
        if (ws && ws->window())
            ws->window()->close();
    };
    auto *services = new OnlineServices(host, &workspace);
    services->setObjectName(QStringLiteral("onlineServices"));
    workspace.setUpdateCommands(
        [services](bool silent) {
            services->setSilent(silent);
            services->checkForUpdates();
        },
        {});
    if (workspace.hasStartedUp())
        services->runStartupSchedule();
    else
        QObject::connect(&workspace, &CVirerezuz::startupReady, services,
                         &OnlineServices::runStartupSchedule, Qt::UniqueConnection);
}

} // namespace

void install(CVirerezuz &workspace)
{
    installOnlineServices(workspace);
    CAppSettings *settings = workspace.settings();
    if (settings) {
        // Before anything loads parsers: a first start gets the resource
        // parsers as its local copy.
        ParserFiles::copyResourceParsers(settings->templatesPath + QStringLiteral("parsers"),
                                         QDir::cleanPath(settings->getLocalDataPath()));
    }
}

} // namespace WebImportCommands
