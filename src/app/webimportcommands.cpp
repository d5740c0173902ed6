#include "webimportcommands.h"

#include "cadddlg.h"
#include "cappsettings.h"
#include "cgetmycollectiondlg.h"
#include "cvirerezuz.h"
#include "itemcommands.h"
#include "parserfiles.h"

#include <QDir>

namespace WebImportCommands {

void install(CVirerezuz &workspace)
{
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
