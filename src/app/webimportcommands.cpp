#include "webimportcommands.h"

#include "cadddlg.h"
#include "cappsettings.h"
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
    if (items) {
        CVirerezuz *ws = &workspace;
        items->context().addFromWeb = [ws](int *result) {
            return AddFromWeb::run(ws->dataFile(), ws->settings(), ws, result);
        };
        workspace.setAddFromWebReady(true);
    }
}

} // namespace WebImportCommands
