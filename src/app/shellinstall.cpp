#include "shellinstall.h"

#include "cardlistrendering.h"
#include "citempreview.h"
#include "cvirerezuz.h"
#include "databasecommands.h"
#include "kn.h"
#include "previewwiring.h"
#include "templatecommands.h"
#include "webimportcommands.h"

namespace ShellInstall {

void install(KN *window)
{
    if (!window)
        return;
    CVirerezuz *workspace = window->workspace();
    TemplateCommands::install(*workspace);
    WebImportCommands::install(*workspace);
    // The cards of the record list, drawn by the report engine.
    CardListRendering::install(workspace->listWidget(), workspace->storage());
    // The item preview: placed by the workspace, wired to the record views
    // and the database commands by the preview library.
    auto *preview = new CItemPreview(workspace->dataFile(), workspace->settings());
    preview->pauseAutosave = [workspace] { workspace->stopTmr(); };
    preview->resumeAutosave = [workspace] { workspace->startTmr(); };
    workspace->setItemPreview(preview);
    PreviewWiring::install(preview, workspace->viewCommands(),
                           workspace->databaseCommands()->hooks());
}

} // namespace ShellInstall
