#include "templatecommands.h"

#include "ccatmanagerdlgwin.h"
#include "cvirerezuz.h"
#include "databasecommands.h"

namespace TemplateCommands {

void install(CVirerezuz &workspace)
{
    CVirerezuz *ws = &workspace;
    DatabaseCommands::Hooks &hooks = ws->databaseCommands()->hooks();
    hooks.runCategoryManager = [ws] {
        CCatManagerDlgWin window(ws->dataFile(), ws->settings(), ws);
        if (ws->databaseCommands()->hooks().runDialog)
            ws->databaseCommands()->hooks().runDialog(&window);
        else
            window.exec();
    };
}

} // namespace TemplateCommands
