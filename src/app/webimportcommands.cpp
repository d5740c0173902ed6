#include "webimportcommands.h"

#include "cappsettings.h"
#include "cvirerezuz.h"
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
}

} // namespace WebImportCommands
