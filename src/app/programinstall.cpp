#include "programinstall.h"

#include "cardlistrendering.h"
#include "citempreview.h"
#include "cvirerezuz.h"
#include "kn.h"
#include "previewwiring.h"
#include "templatecommands.h"

void ProgramInstall::install(KN *window)
{
    CVirerezuz *workspace = window->workspace();
    TemplateCommands::install(*workspace);
    // The cards of the record list, drawn by the report engine.
    CardListRendering::install(workspace->listWidget(), workspace->storage());
    // The item preview: placed by the workspace, wired to the record views
    // and the database commands by the preview library. Its web view comes
    // with its first page.
    auto *preview = new CItemPreview(workspace->dataFile(), workspace->settings());
    preview->pauseAutosave = [workspace] { workspace->stopTmr(); };
    preview->resumeAutosave = [workspace] { workspace->startTmr(); };
    workspace->setItemPreview(preview);
    PreviewWiring::install(preview, workspace->viewCommands(),
                           workspace->databaseCommands()->hooks());
}
