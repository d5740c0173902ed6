#include "entrycommands.h"

#include "ccategorymanager.h"
#include "ccatmanagerdlgwin.h"
#include "centrydlg.h"
#include "centrydlgwin.h"
#include "cvirerezuz.h"
#include "cwview.h"
#include "databasecommands.h"
#include "itemcommands.h"
#include "myqwebenginepage.h"
#include "statictranslate.h"
#include "viewcommands.h"

#include <QPointer>

#include <functional>

namespace {

// Keeps the one entry window of the workspace; a child of the workspace,
// found by its object name.
class EntryWindowHolder : public QObject
{
public:
    explicit EntryWindowHolder(QObject *parent)
        : QObject(parent)
    {
        setObjectName(QStringLiteral("entryWindowHolder"));
    }
    // The window (and its web view) goes before the page it shows.
    ~EntryWindowHolder() override { delete window.data(); }

    // The window for the open database, made when first asked for after a
    // rebuild: an open, which rebuilds, never builds a form nobody shows.
    CEntryDlgWin *current()
    {
        if (stale && build) {
            stale = false;
            build();
        }
        return window.data();
    }

    QPointer<CEntryDlgWin> window;
    // The web-search page handed from one window to the next.
    QPointer<MyQWebEnginePage> page;
    // A rebuild was asked for and the window for it is not made yet.
    bool stale = false;
    std::function<void()> build;
};

EntryWindowHolder *holderOf(const CVirerezuz &workspace)
{
    return workspace.findChild<EntryWindowHolder *>(QStringLiteral("entryWindowHolder"),
                                                    Qt::FindDirectChildrenOnly);
}

} // namespace

namespace EntryCommands {

void runDefaultValuesEditor(CVirerezuz &workspace)
{
    CDataFile *db = workspace.dataFile();
    if (!db || !db->doc.defLine)
        return;
    CEntryDlgWin window(&workspace, workspace.storage(), workspace.settings(), true);
    window.mainWidget->updateLayout(db, true);
    window.mainWidget->updateLayout(db, db->doc.defLine, false, -1, false, true, true);
    window.setWindowTitle(StaticTranslate::t(QStringLiteral("Default Fields Values")));
    window.updateSizeToNotSeeScroll();
    window.execWrapper();
    window.updateWasMaximized();
    db->doc.defLine->flag = 0;
}

CEntryDlgWin *entryWindow(const CVirerezuz &workspace)
{
    EntryWindowHolder *holder = holderOf(workspace);
    return holder ? holder->current() : nullptr;
}

void install(CVirerezuz &workspace)
{
    CVirerezuz *ws = &workspace;
    EntryWindowHolder *holder = holderOf(workspace);
    if (!holder)
        holder = new EntryWindowHolder(ws);

    CCategoryManager::setValueListManager(
        [](CDataFile *dataFile, CAppSettings *settings, int fieldIndex, const QList<int> &,
           QWidget *parent) { runValueListManager(dataFile, settings, parent, fieldIndex); });

    holder->build = [ws, holder] {
        auto *window = new CEntryDlgWin(ws, ws->storage(), ws->settings(), false);
        holder->window = window;
        window->mainWidget->setSharedPage(holder->page.data());
        window->mainWidget->updateLayout(ws->dataFile(), true);
    };
    ws->setEntryDialogRebuild([holder] {
        bool shown = false;
        // The web-search page outlives the window: the next window shows
        // the page the user had open.
        if (CEntryDlgWin *old = holder->window.data()) {
            shown = old->isVisible();
            CWView *view = old->mainWidget ? old->mainWidget->getWview() : nullptr;
            if (MyQWebEnginePage *page = view ? view->getMypage() : nullptr) {
                static_cast<QObject *>(page)->setParent(holder);
                holder->page = page;
            }
            // A form the fast-edit panel holds outlives its window: what it
            // shows is written to its item, and it goes with the window, so
            // that nothing is typed into a form no command reads any more.
            CEntryDlg *form = old->mainWidget;
            if (form && form->parentWidget() != old) {
                if (form->isVisible() && form->currentRecord)
                    form->OnOk(true);
                delete form;
            }
            delete old;
        }
        // Made again at once only while it is on the screen; otherwise when
        // the entry dialog, the fast-edit panel or a mass edit asks for it.
        holder->stale = true;
        if (shown)
            holder->current();
    });
    // Default Values: a window of its own on the template record, saving
    // each change as it is made. The command around it sets and keeps the
    // record's flag, the autosave pause and the modified mark.
    ws->databaseCommands()->hooks().runDefaultValuesEditor = [ws] { runDefaultValuesEditor(*ws); };
    ws->databaseCommands()->hooks().rememberEntryMaximized = [holder] {
        if (holder->window)
            holder->window->updateWasMaximized();
    };
    installItemCommands(
        workspace, [holder] { return holder->current(); },
        [holder] { return holder->window.data(); });
    if (ViewCommands *views = ws->viewCommands()) {
        views->setEntryDialogVisibleQuery(
            [holder] { return holder->window && holder->window->isVisible(); });
    }
}

} // namespace EntryCommands
