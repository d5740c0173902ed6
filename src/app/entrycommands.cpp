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

    QPointer<CEntryDlgWin> window;
    // The web-search page handed from one window to the next.
    QPointer<MyQWebEnginePage> page;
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
    return holder ? holder->window.data() : nullptr;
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

    ws->setEntryDialogRebuild([ws, holder] {
        // The web-search page outlives the window: the next window shows
        // the page the user had open.
        if (CEntryDlgWin *old = holder->window.data()) {
            CWView *view = old->mainWidget ? old->mainWidget->getWview() : nullptr;
            if (MyQWebEnginePage *page = view ? view->getMypage() : nullptr) {
                static_cast<QObject *>(page)->setParent(holder);
                holder->page = page;
            }
            delete old;
        }
        auto *window = new CEntryDlgWin(ws, ws->storage(), ws->settings(), false);
        holder->window = window;
        window->mainWidget->setSharedPage(holder->page.data());
        window->mainWidget->updateLayout(ws->dataFile(), true);
    });
    // Default Values: a window of its own on the template record, saving
    // each change as it is made. The command around it sets and keeps the
    // record's flag, the autosave pause and the modified mark.
    ws->databaseCommands()->hooks().runDefaultValuesEditor = [ws] { runDefaultValuesEditor(*ws); };
    ws->databaseCommands()->hooks().rememberEntryMaximized = [holder] {
        if (holder->window)
            holder->window->updateWasMaximized();
    };
    installItemCommands(workspace, [holder] { return holder->window.data(); });
    if (ViewCommands *views = ws->viewCommands()) {
        views->setEntryDialogVisibleQuery(
            [holder] { return holder->window && holder->window->isVisible(); });
    }
}

} // namespace EntryCommands
