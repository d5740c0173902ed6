/*
 * Builds a full main window for the item tests and keeps pointers to its parts for the test to
 * use. open must run before any other member, because it fills in every pointer and the folder
 * that show writes into. After that, show can be called again to swap in a new collection. The
 * delete command's questions go to a hook that counts them in asks, reports tick as the "do not
 * ask again" box and returns answer, so a test sets those fields before it triggers a command.
 */
#pragma once

// A shown workspace with the item commands, the entry form, the preview pane
// and the record views installed, on the item fixture collection in a
// temporary home. Questions of the delete command are answered by the fields
// below.

#include "cappsettings.h"
#include "cardlistrendering.h"
#include "ccategorylist.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "centrydlg.h"
#include "centrydlgwin.h"
#include "citempreview.h"
#include "clistwidget.h"
#include "cstorage.h"
#include "cvirerezuz.h"
#include "databasecommands.h"
#include "entrycommands.h"
#include "itemcommands.h"
#include "itemfixture.h"
#include "kn.h"
#include "modalhelpers.h"
#include "previewwiring.h"
#include "templatecommands.h"
#include "testsupport.h"
#include "viewcommands.h"

#include <QDir>
#include <QTest>

#include <memory>

struct ItemWorkspace
{
    // Owns the window; ws, db and commands are read from it in open, so they only mean something
    // while it lives.
    std::unique_ptr<KN> window;
    CVirerezuz *ws = nullptr;
    CDataFile *db = nullptr;
    ItemCommands *commands = nullptr;
    CItemPreview *preview = nullptr;
    QString folder;
    // The hook adds one to asks for each question, returns answer and passes tick back as the
    // do-not-ask box.
    int asks = 0;
    int answer = 0;
    bool tick = false;

    // home: the test's temporary home; the database lives in home/db.
    bool open(const TestSupport::KnHome &home, int items)
    {
        // Cleared so that a second open starts with no leftover count or answer.
        asks = 0;
        answer = 0;
        tick = false;
        window = std::make_unique<KN>();
        ws = window->workspace();
        db = ws->dataFile();
        TemplateCommands::install(*ws);
        CardListRendering::install(ws->listWidget(), ws->storage());
        preview = new CItemPreview(db, ws->settings());
        ws->setItemPreview(preview);
        PreviewWiring::install(preview, ws->viewCommands(), ws->databaseCommands()->hooks());
        // If the workspace's item commands are some other type, open fails before the hook is set.
        commands = dynamic_cast<ItemCommands *>(ws->itemCommands());
        if (!commands)
            return false;
        // The lambda captures this, so the struct must stay at the same address for as long as the
        // window can ask.
        commands->context().ask = [this](const QString &, const QString &, bool *doNotAsk) {
            ++asks;
            *doNotAsk = tick;
            return answer;
        };
        // Set before show, which creates the items and cache subfolders under this path.
        folder = home.filePath(QStringLiteral("db"));
        ws->setContentWidget(ws->outerSplitter());
        show(items);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        grid()->setCurrentCell(0, 0);
        return true;
    }

    // Replaces the open collection by a fresh one of the given size.
    void show(int items)
    {
        // Fills the document, points its file and the settings' document and cache folders at the
        // temporary home, then rebuilds the derived data, the entry dialog, the list, the category
        // menu and the control states.
        db->clearDoc();
        ItemFixture::fill(*db, items);
        QDir().mkpath(folder + QStringLiteral("/items"));
        QDir().mkpath(folder + QStringLiteral("/cache"));
        db->setCFilePath(folder);
        db->setCFileName(QStringLiteral("items.skn"));
        ws->storage()->getSettings()->setDocFolder(folder + QStringLiteral("/items/"));
        ws->storage()->getSettings()->setCacheFolder(folder + QStringLiteral("/cache/"));
        db->genLocalData();
        db->OnChectDBToUStaticID();
        ws->rebuildEntryDialog();
        ws->viewCommands()->UpdateList(false, false, QString());
        ws->categoryList()->updateMenu(db);
        ws->updateControlStatus(false, false);
        // Cleared last, so a test sees only the changes made by its own later steps.
        db->modified = false;
    }

    CDataGrid *grid() const { return ws->listWidget()->grid; }
    CEntryDlgWin *entry() const { return EntryCommands::entryWindow(*ws); }
    int positionOfRow(int row) const
    {
        int id = 0;
        // recordIdOfRow writes the row's record id into id; the result is that record's position
        // in the document, or -1 when the row has no record.
        return grid()->recordIdOfRow(row, &id) ? db->getIndex(id) : -1;
    }
    int currentPosition() const { return positionOfRow(grid()->currentRow()); }
    void selectRows(const QList<int> &rows)
    {
        // Selects whole rows, then moves the current index to the first given row with NoUpdate so
        // the selection stays as it is; an empty list clears the selection and leaves the current
        // row alone.
        grid()->clearSelection();
        for (int row : rows)
            grid()->selectionModel()->select(grid()->model()->index(row, 0),
                                             QItemSelectionModel::Select
                                                 | QItemSelectionModel::Rows);
        if (!rows.isEmpty())
            grid()->selectionModel()->setCurrentIndex(grid()->model()->index(rows.first(), 0),
                                                      QItemSelectionModel::NoUpdate);
    }
    // Makes the row current as a click does.
    void clickRow(int row)
    {
        grid()->setCurrentCell(row, 0);
        // setCurrentCell alone does not emit itemClicked, so it is emitted here to run the click
        // handlers.
        emit grid()->itemClicked(grid()->cell(row, 0));
    }
};

namespace ItemTest {

// Returns the second widget of the field's editor entry; entries with fewer than two widgets are
// skipped, and the result is null when none match.
inline QWidget *editorOf(CEntryDlg *dlg, int field)
{
    for (const CEntryDlg::EditorEntry &entry : dlg->editors) {
        if (entry.fieldIndex == field && entry.widgets.size() > 1)
            return entry.widgets.at(1);
    }
    return nullptr;
}

// Runs step on the entry window once it runs modally.
inline void whenEntry(std::function<void(CEntryDlgWin *)> step)
{
    // The predicate lets only an entry window through, so the cast in the step never gets another
    // modal widget.
    ModalTest::whenModal(
        [step](QWidget *modal) { step(qobject_cast<CEntryDlgWin *>(modal)); },
        [](QWidget *modal) { return qobject_cast<CEntryDlgWin *>(modal) != nullptr; });
}

} // namespace ItemTest
