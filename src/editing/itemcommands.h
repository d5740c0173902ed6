#pragma once

#include "cdatafile.h"
#include "workspaceitemcommands.h"

#include <QByteArray>
#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>

class CAppSettings;
class CCategoryList;
class CDataGrid;
class CEntryDlg;
class CEntryDlgWin;
class CItemPreview;
class CListWidget;
class CProgressDialog;
class CStorage;
class ViewCommands;

// The item commands of the workspace: add, edit, mass edit, copy, delete,
// fast edit, moving to the previous or next item, and the statistics of the
// selected items. The workspace's slots forward here (WorkspaceItemCommands).
// It reaches the record views, the preview pane and the entry dialog through
// the context it is given; a hook left empty is skipped, so the commands run
// without a main window.
class ItemCommands : public QObject, public WorkspaceItemCommands
{
    Q_OBJECT

public:
    struct Context
    {
        CDataFile *db = nullptr;
        CStorage *storage = nullptr;
        CAppSettings *settings = nullptr;
        // Parent of the copy progress box and the delete question, and the
        // holder of the entry form while fast edit passes it to the preview.
        QPointer<QWidget> owner;
        QPointer<CListWidget> list;
        QPointer<ViewCommands> views;
        QPointer<CCategoryList> tree;
        QPointer<CItemPreview> preview;
        // Looks the preview pane up while preview is null: the pane may be
        // placed after the commands were made. Empty: only preview counts.
        std::function<CItemPreview *()> findPreview;
        // The one entry window of the open database, made if need be; null
        // while no database has a form.
        std::function<CEntryDlgWin *()> entryWindow;
        // The entry window only when it is made already (for work that only
        // concerns a form in use). Empty: entryWindow.
        std::function<CEntryDlgWin *()> madeEntryWindow;
        std::function<void()> pauseAutosave;
        std::function<void()> resumeAutosave;
        // Keeps autosave off while the Edit panel is up (it writes every
        // change at once) without holding the window as a command does.
        // Empty: pauseAutosave.
        std::function<void()> pauseAutosaveForPanel;
        // updateControlStatus(false, false).
        std::function<void()> updateControlStatus;
        std::function<void(const QString &text)> addStatus;
        // The record template editor (OnEditTemplate(false)).
        std::function<void()> editTemplate;
        // Clears the workspace's Alt and A flags.
        std::function<void()> clearAltAKeys;
        // The ribbon shows the fast-edit mode: Details and Statistic off,
        // Edit on.
        std::function<void()> showFastEditMode;
        // Lets the layouts settle after the fast-edit panel was sized.
        std::function<void()> settleLayout;
        // The add-from-the-web dialog: a prepared record (the caller owns
        // it; null for none) and its result code, negative when the user
        // left without adding. Empty: Add (Web) does nothing.
        std::function<CDataFile::slinedata *(int *result)> addFromWeb;
        // The delete question with its "Do not ask me again" box; 0 for Yes.
        // Empty: the program's question box.
        std::function<int(const QString &title, const QString &text, bool *doNotAsk)> ask;
    };

    explicit ItemCommands(Context context, QObject *parent = nullptr);
    ~ItemCommands() override;

    Context &context() { return m_ctx; }

    // WorkspaceItemCommands.
    void addItem(bool isMassEdit, const QList<int> *positions, bool isWeb,
                 bool doOnOkNoExit) override;
    void stopCamera() override;
    void editItem(const QModelIndex &cell) override;
    void editCurrentItem() override;
    void selectItem(int position) override;
    void copyItems() override;
    void copyItemsContinue() override;
    void deleteItems() override;
    void fastEdit(bool showHiddenButtons) override;
    void moveLeft(bool isReverse) override;
    void followInEntryDialog(int position) override;
    void updateCellData() override;
    void editSelectedItems() override;
    void calcSelectedItemsStat(bool visible) override;

    // Removes the records at positions (any order, repeats ignored) in one
    // pass over the record list, drops their thumbnails from the image
    // store and moves the others down. The records are freed, or handed to
    // removed (in list order) when it is given. Returns how many went: none
    // while formulas run (CDataFile::recordsMayChange, or the list's own
    // refusal), and then nothing is freed, handed over or dropped.
    [[nodiscard]] static int removeRecords(CDataFile &db, CStorage *storage, QList<int> positions,
                                           QVector<CDataFile::slinedata *> *removed = nullptr);
    // Rebuilds the thumbnails of the record at position from its first Icon
    // and first Image List fields.
    static void reloadThumbnails(CDataFile &db, CStorage *storage, int position, bool delImg);
    // The title of a copy: the first String field's text and search form
    // each with " " + the translated "(Copy)" appended.
    static void markAsCopy(CDataFile &db, CDataFile::slinedata *copy);
    // The selected grid rows (those whose first cell is selected), ascending.
    static QVector<int> selectedRows(const CDataGrid *grid);
    // The positions of the selected grid rows, in row order; every shown row
    // with allRows.
    static QList<int> selectedPositions(const CDataFile &db, const CDataGrid *grid, bool allRows);

    // The record id of the item last opened for editing (-1 at start).
    int currentItemId() const { return m_currentItemId; }
    // The record that fast edit holds; null outside fast edit.
    CDataFile::slinedata *fastEditRecord() const;
    bool fastEditActive() const;
    bool entryWindowVisible() const;
    // Fast edit follows the current row again when it shows and the entry
    // window is closed.
    void followFastEdit();

private slots:
    void onEntryMoveLeft();
    void onEntryMoveRight();

private:
    CEntryDlgWin *entryWindow() const;
    CEntryDlg *entryDialog() const;
    CEntryDlg *madeEntryDialog() const;
    CDataGrid *grid() const;
    CItemPreview *preview() const;
    bool cardViewVisible() const;
    void pauseAutosave();
    void resumeAutosave();
    void controlStatus();
    void status(const QString &text);
    void refreshStatistics();
    // Grid, group-by menu, cards and command states after records changed.
    void refreshViews();
    // The grid row showing the record id; hint is tried first.
    int rowOfRecordId(int id, int hint) const;
    void selectItem(int position, int rowHint);
    // Adding: the run of the entry dialog on a new, web or merged record.
    void runAdd(CDataFile::slinedata *record, bool isMassEdit, bool isWeb,
                const QList<int> &positions);
    // False when the list refused the record (formulas run): it stays the
    // caller's.
    [[nodiscard]] bool appendAdded(CDataFile::slinedata *record);
    // Fast edit: writes the record it holds and refreshes its row when it
    // changed since it was loaded.
    void commitFastEdit();
    QByteArray snapshot(CDataFile::slinedata *record);
    int askDelete();

    // mutable: the preview pane is looked up once it exists (findPreview).
    mutable Context m_ctx;
    int m_currentItemId = -1;
    // Fast edit: the row and the contents of the record when it was loaded.
    int m_fastEditRow = -1;
    CDataFile::slinedata *m_fastEditRecord = nullptr;
    QByteArray m_fastEditSnapshot;
    QPointer<CProgressDialog> m_copyProgress;
};
