/*
 * Connects a preview pane to the record views and fills the database command hooks with lambdas
 * that act on the pane and its statistics panel. The view flags are applied at once when the pane
 * already has its web view, otherwise when it emits previewViewMade. Each hook holds the pane
 * through a QPointer, so a hook called after the pane is gone does nothing, and the layout manager
 * hook then returns 0.
 */
#include "previewwiring.h"

#include "cfastedit.h"
#include "citempreview.h"
#include "clayoutmanagerdlg.h"
#include "cpreviewview.h"
#include "statisticspanel.h"
#include "viewcommands.h"

namespace PreviewWiring {

void install(CItemPreview *pane, ViewCommands *views, DatabaseCommands::Hooks &hooks)
{
    // With no pane nothing is wired: the hooks keep whatever they held and the views stay
    // unconnected.
    if (!pane)
        return;
    // The pane makes its web view with its first page, after the grid is
    // filled; the view's flags are set when it comes.
    const auto setViewFlags = [](CPreviewView *view) {
        view->setRemoveLocalhostFromSrc(false);
        view->setReturnMode(2);
        view->setOpenLinkInDefaultBrowser(true);
    };
    if (pane->hasPreviewView())
        setViewFlags(pane->getPreview());
    else
        QObject::connect(pane, &CItemPreview::previewViewMade, pane, setViewFlags);
    if (views) {
        QObject::connect(views, &ViewCommands::currentItemChanged, pane,
                         &CItemPreview::setCurrentItem);
        QObject::connect(views, &ViewCommands::previewSizeUpdate, pane,
                         &CItemPreview::updateHtmlPreivewSize);
    }
    // The hooks can outlive the pane; the QPointer turns null when the pane is destroyed, and
    // every hook checks it before use.
    QPointer<CItemPreview> guard(pane);
    hooks.resetPreview = [guard] {
        if (!guard)
            return;
        guard->fastEditHost()->setAllowSetMinimumSize(true);
        guard->forgetCurrentItem();
        guard->setDefaulText();
    };
    hooks.showWelcomeText = [guard] {
        if (guard)
            guard->setDefaulText();
    };
    hooks.rebuildLayoutMenu = [guard] {
        if (guard)
            guard->loadMenuTemplates();
    };
    hooks.updateStatistics = [guard] {
        if (!guard)
            return;
        guard->statview->updateStat();
        guard->statview->update();
    };
    hooks.reloadStatistics = [guard] {
        if (!guard)
            return;
        StatisticsPanel *stats = guard->statview;
        stats->loadItemsDiagram();
        stats->clearBusy();
        stats->clearCache(false);
        stats->updateStat();
        stats->update();
    };
    // The layout manager shows every change of its working layout in the
    // pane; the database commands take care of the rest.
    DatabaseCommands::Hooks *installed = &hooks;
    hooks.runLayoutManager = [guard, installed]() -> int {
        if (!guard)
            return 0;
        // The dialog lives on the stack only for this run.
        CLayoutManagerDlgWin window(guard->dataFile(), guard->appSettings(), guard->window());
        // qOverload picks the overload of OnTemplateChange that takes a layout pointer.
        QObject::connect(window.mainWidget, &CLayoutManagerDlg::previewData, guard.data(),
                         qOverload<const CDataFile::layoutType *>(&CItemPreview::OnTemplateChange));
        // When runDialog is set it runs the window in place of a modal exec.
        if (installed->runDialog)
            installed->runDialog(&window);
        else
            window.exec();
        // The result is read from the main widget after the run ends.
        return window.mainWidget->result;
    };
    hooks.refreshStatistics = [guard] {
        if (guard)
            guard->slotStatsRefresh();
    };
}

} // namespace PreviewWiring
