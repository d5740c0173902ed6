// The item commands of the editing library installed into the workspace: their
// context filled from the workspace, its item slots, the record views'
// fast-edit query and the database commands' followFastEdit hook.
#include "entrycommands.h"

#include "aweasomepushbutton.h"
#include "ccategorylist.h"
#include "citempreview.h"
#include "clistwidget.h"
#include "cstatuswidget.h"
#include "ctab.h"
#include "cvirerezuz.h"
#include "databasecommands.h"
#include "eventwaits.h"
#include "itemcommands.h"
#include "viewcommands.h"

#include <QPointer>

ItemCommands *EntryCommands::installItemCommands(CVirerezuz &workspace,
                                                 std::function<CEntryDlgWin *()> entryWindow,
                                                 std::function<CEntryDlgWin *()> madeEntryWindow)
{
    // When the workspace already has a direct child of this type named "itemCommands", that object
    // is returned and nothing below runs, so the context and hooks are not built again.
    if (auto *installed = workspace.findChild<ItemCommands *>(QStringLiteral("itemCommands"),
                                                              Qt::FindDirectChildrenOnly))
        return installed;
    CVirerezuz *ws = &workspace;
    ItemCommands::Context ctx;
    ctx.db = ws->dataFile();
    ctx.storage = ws->storage();
    ctx.settings = ws->settings();
    ctx.owner = ws;
    ctx.list = ws->listWidget();
    ctx.views = ws->viewCommands();
    ctx.tree = ws->categoryList();
    // The preview is looked up at each call, so the one current at that moment is used; the result
    // is null when it is not a CItemPreview.
    ctx.findPreview = [ws] { return qobject_cast<CItemPreview *>(ws->itemPreview()); };
    ctx.entryWindow = std::move(entryWindow);
    ctx.madeEntryWindow = std::move(madeEntryWindow);
    ctx.pauseAutosave = [ws] { ws->stopTmr(); };
    ctx.resumeAutosave = [ws] { ws->startTmr(); };
    ctx.pauseAutosaveForPanel = [ws] { ws->pauseAutosaveForPanel(); };
    ctx.updateControlStatus = [ws] { ws->updateControlStatus(false, false); };
    ctx.addStatus = [ws](const QString &text) {
        if (ws->statusWidget())
            ws->statusWidget()->addStatus(text);
    };
    ctx.editTemplate = [ws] { ws->OnEditTemplate(false); };
    ctx.clearAltAKeys = [ws] { ws->clearAltAKeys(); };
    // Puts the ribbon in edit mode: the details and stat buttons are unchecked and the edit button
    // is checked. Without a ribbon nothing changes.
    ctx.showFastEditMode = [ws] {
        CTab *tab = ws->ribbon();
        if (!tab)
            return;
        for (AweasomePushButton *off : { tab->m_pDetailsButton, tab->m_pStatButton })
            if (off)
                off->setChecked(false);
        if (tab->m_pEditButton)
            tab->m_pEditButton->setChecked(true);
    };
    // Serves events, makes the window 10 pixels wider and then restores its size, and serves
    // events again, so the layout is worked out anew at the same size.
    ctx.settleLayout = [ws] {
        const QSize size = ws->size();
        serveEventsFor(1);
        // Called as QWidget::resize, so any resize the workspace class declares itself is
        // bypassed.
        ws->QWidget::resize(size.width() + 10, size.height());
        ws->QWidget::resize(size);
        serveEventsFor(10);
    };
    auto *commands = new ItemCommands(std::move(ctx), ws);
    ws->setItemCommands(commands);
    // The hooks hold a QPointer rather than the raw pointer: once the commands object is
    // destroyed, the query answers false and followFastEdit does nothing.
    QPointer<ItemCommands> guard(commands);
    if (ViewCommands *views = ws->viewCommands())
        // While the entry window runs, the grid's row changes load into it.
        views->setFastEditActiveQuery(
            [guard] { return guard && guard->fastEditActive() && !guard->entryWindowVisible(); });
    // This replaces any followFastEdit hook that was set before.
    ws->databaseCommands()->hooks().followFastEdit = [guard] {
        if (guard)
            guard->followFastEdit();
    };
    return commands;
}
