#include "webimportcommands.h"

#include "addonupdater.h"
#include "aweasomepushbutton.h"
#include "cadddlg.h"
#include "cappsettings.h"
#include "cgetmycollectiondlg.h"
#include "ctab.h"
#include "cvirerezuz.h"
#include "itemcommands.h"
#include "onlineservices.h"
#include "parserfiles.h"

#include <QDir>
#include <QPointer>

#include <memory>

namespace WebImportCommands {

namespace {

// The update check and the announcements over the workspace's managers: the
// ribbon's "Check for updates" runs the check, and the start-up schedule
// starts once the workspace is up (at once when it already is): as the
// database page shows, when it shows at start-up, so that the checks go out
// while the user reads it (or quits from it); otherwise after the start-up
// tick, which opens a file handed over first (the way to its grid needs no
// network).
void installOnlineServices(CVirerezuz &workspace)
{
    QPointer<CVirerezuz> ws(&workspace);
    OnlineServices::Host host;
    host.window = &workspace;
    host.settings = workspace.settings();
    host.updateManager = [ws] { return ws ? ws->updateManager() : nullptr; };
    host.bannerManager = [ws] { return ws ? ws->bannerManager() : nullptr; };
    host.progressDialog = workspace.progressDialog();
    // The update reply arrives whenever the network answers, perhaps while
    // another command holds autosave paused: it resumes autosave only when
    // it was the one that paused it.
    auto pausedByUpdate = std::make_shared<bool>(false);
    host.stopTmr = [ws, pausedByUpdate] {
        if (!ws)
            return;
        *pausedByUpdate = !ws->isAutosavePausedByCommand();
        ws->stopTmr();
    };
    host.startTmr = [ws, pausedByUpdate] {
        if (!ws || !*pausedByUpdate)
            return;
        *pausedByUpdate = false;
        ws->startTmr();
    };
    host.closeMainWindow = [ws] {
        if (ws && ws->window())
            ws->window()->close();
    };
    AddOnUpdater::Host addOnHost;
    addOnHost.window = &workspace;
    addOnHost.settings = workspace.settings();
    addOnHost.manager = [ws] { return ws ? ws->addOnManager() : nullptr; };
    addOnHost.progressDialog = workspace.progressDialog();
    addOnHost.rebuildPopup = [ws] {
        if (ws)
            ws->OnUpdateTemplatesSet();
    };
    addOnHost.releaseUpdateScripts = [ws] {
        if (ws && ws->ribbon())
            if (AweasomePushButton *button = ws->ribbon()->m_pUpdateScriptsButton.ifBuilt())
                button->setDown(false);
    };
    auto *addOns = new AddOnUpdater(addOnHost, &workspace);
    addOns->setObjectName(QStringLiteral("addOnUpdater"));
    host.refreshAddOns = [addOns] { addOns->onUpdateAddOns(false); };

    // The update offer waits for a free window, and for the add-on refresh:
    // the two share the workspace's progress box.
    host.mayShowBox = [ws, addOns] { return ws && !addOns->isRunning() && ws->isFreeForBox(); };

    auto *services = new OnlineServices(host, &workspace);
    services->setObjectName(QStringLiteral("onlineServices"));
    workspace.setUpdateCommands(
        [services](bool silent) {
            services->setSilent(silent);
            services->checkForUpdates();
        },
        [addOns](bool forced) { addOns->onUpdateAddOns(forced); });
    if (workspace.hasStartedUp()) {
        services->runStartupSchedule();
        return;
    }
    auto scheduled = std::make_shared<bool>(false);
    const auto runOnce = [services, scheduled] {
        if (*scheduled)
            return;
        *scheduled = true;
        services->runStartupSchedule();
    };
    QObject::connect(&workspace, &CVirerezuz::databasePageShowing, services, runOnce);
    QObject::connect(&workspace, &CVirerezuz::startupReady, services, runOnce);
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
    // Add (Web): the item commands' web branch runs the window and opens the
    // entry window on the record it built.
    auto *items = workspace.findChild<ItemCommands *>(QStringLiteral("itemCommands"),
                                                      Qt::FindDirectChildrenOnly);
    CVirerezuz *ws = &workspace;
    if (items) {
        items->context().addFromWeb = [ws](int *result) {
            return AddFromWeb::run(ws->dataFile(), ws->settings(), ws, result);
        };
        workspace.setAddFromWebReady(true);
    }
    // Import from Colnect and Sync with Colnect.
    workspace.setColnectCommand([ws](bool sync) {
        ColnectCommands::Context context;
        context.data = ws->dataFile();
        context.owner = ws;
        context.pauseAutosave = [ws] { ws->stopTmr(); };
        context.resumeAutosave = [ws] { ws->startTmr(); };
        context.refreshAll = [ws] { ws->OnRefreshAll(); };
        ColnectCommands::run(context, sync);
    });
}

} // namespace WebImportCommands
