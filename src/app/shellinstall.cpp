#include "shellinstall.h"

#include "citempreview.h"
#include "cscriptdlgwin.h"
#include "cvirerezuz.h"
#include "databasecommands.h"
#include "kn.h"
#include "previewwiring.h"
#include "reportshell.h"
#include "statsshell.h"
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
    // The field calculator edits its formula in the statistics script editor.
    workspace->setFormulaScriptEditor(
        [db = workspace->dataFile(), settings = workspace->settings()](QString *script,
                                                                     QWidget *parent) {
            return CScriptDlgWin::editFormulaScript(db, settings, script, parent);
        });
    // The report commands and the cards of the record list.
    ReportShell::install(*workspace);
    // The item preview with the statistics library's panel: placed by the
    // workspace, wired to the record views and the database commands by the
    // preview library.
    StatsShell::install();
    auto *preview = new CItemPreview(workspace->dataFile(), workspace->settings());
    preview->pauseAutosave = [workspace] { workspace->stopTmr(); };
    preview->resumeAutosave = [workspace] { workspace->startTmr(); };
    workspace->setItemPreview(preview);
    PreviewWiring::install(preview, workspace->viewCommands(),
                           workspace->databaseCommands()->hooks());
}

} // namespace ShellInstall
