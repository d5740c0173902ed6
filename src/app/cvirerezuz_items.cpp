// The workspace's item commands: short forwards to the installed item
// commands (the editing library's ItemCommands), the item shortcuts, and the
// connections of the record views, the left bar's Add button and the
// ribbon's update buttons.

#include "cvirerezuz.h"

#include "applog.h"
#include "aweasomepushbutton.h"
#include "cdatagrid.h"
#include "clistview.h"
#include "clistwidget.h"
#include "ctab.h"
#include "viewcommands.h"

#include <QKeyEvent>

namespace {

// Hands the keys of the record views to the workspace's item shortcuts
// before the views see them: the grid's keyboard search would otherwise take
// Delete, Backspace and A.
class ItemKeyFilter : public QObject
{
public:
    // Parented to the workspace, so the single filter shared by the grid and the card view lives
    // as long as the workspace.
    explicit ItemKeyFilter(CVirerezuz *workspace)
        : QObject(workspace)
        , m_workspace(workspace)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only key presses go to handleItemKey. A key it handles is consumed so the view never
        // sees it, and every other event follows the default path.
        if (event->type() == QEvent::KeyPress
            && m_workspace->handleItemKey(static_cast<QKeyEvent *>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    CVirerezuz *m_workspace;
};

} // namespace

void CVirerezuz::wireItemCommands()
{
    // Each connection is made only for the parts that exist at call time; a part created later
    // stays unconnected.
    if (m_pAddButton)
        connect(m_pAddButton, &QAbstractButton::clicked, this, &CVirerezuz::OnAddItemNoWeb);
    if (m_pAddWebButton)
        connect(m_pAddWebButton, &QAbstractButton::clicked, this, &CVirerezuz::OnAddItemWeb);
    if (m_pViewCommands) {
        connect(m_pViewCommands, &ViewCommands::editRequested, this,
                &CVirerezuz::OnGridItemDoubleClicked);
        connect(m_pViewCommands, &ViewCommands::fastEditRequested, this,
                qOverload<bool>(&CVirerezuz::OnFastEdit));
        // A request to load a row into the entry window is passed on with its index, and is
        // dropped while no item commands are installed.
        connect(m_pViewCommands, &ViewCommands::entryDialogLoadRequested, this, [this](int index) {
            if (m_itemCommands)
                m_itemCommands->followInEntryDialog(index);
        });
    }
    if (m_pListWidget) {
        // One filter serves both views, and the grid also opens the editor on a double click.
        auto *filter = new ItemKeyFilter(this);
        if (m_pListWidget->grid) {
            m_pListWidget->grid->installEventFilter(filter);
            connect(m_pListWidget->grid, &CDataGrid::itemDoubleClicked, this,
                    &CVirerezuz::OnGridItemDoubleClicked);
        }
        if (m_pListWidget->cardView)
            m_pListWidget->cardView->installEventFilter(filter);
    }
}

void CVirerezuz::OnAddItem(bool isMassEdit, QList<int> *listId, bool isWeb, bool doOnOkNoExit)
{
    // This and the item slots below forward to m_itemCommands and do nothing when none is
    // installed.
    if (m_itemCommands)
        m_itemCommands->addItem(isMassEdit, listId, isWeb, doOnOkNoExit);
}

void CVirerezuz::OnAddItemNoWeb()
{
    OnAddItem(false, nullptr, false, true);
}

void CVirerezuz::OnAddItemWeb()
{
    // The item commands' camera is stopped before the add from the web starts.
    if (m_itemCommands)
        m_itemCommands->stopCamera();
    OnAddItem(false, nullptr, true, true);
}

void CVirerezuz::OnGridItemDoubleClicked(const QModelIndex &item)
{
    if (m_itemCommands)
        m_itemCommands->editItem(item);
}

void CVirerezuz::OnEditItem()
{
    if (m_itemCommands)
        m_itemCommands->editCurrentItem();
}

void CVirerezuz::onSelectItem(int id)
{
    if (m_itemCommands)
        m_itemCommands->selectItem(id);
}

void CVirerezuz::OnCopyItem()
{
    if (m_itemCommands)
        m_itemCommands->copyItems();
}

void CVirerezuz::OnCopyItemContinue()
{
    if (m_itemCommands)
        m_itemCommands->copyItemsContinue();
}

void CVirerezuz::OnDelItem()
{
    if (m_itemCommands)
        m_itemCommands->deleteItems();
}

void CVirerezuz::OnFastEdit()
{
    OnFastEdit(false);
}

void CVirerezuz::OnFastEdit(bool showHiddenButtons)
{
    qCDebug(lcApp) << "CVirerezuz::OnFastEdit()";
    if (m_itemCommands)
        m_itemCommands->fastEdit(showHiddenButtons);
}

void CVirerezuz::OnMoveLeft()
{
    OnMoveLeft(false);
}

void CVirerezuz::OnMoveLeft(bool isReverse)
{
    if (m_itemCommands)
        m_itemCommands->moveLeft(isReverse);
}

void CVirerezuz::OnMoveRight()
{
    // Moving right is the left move run with isReverse set.
    OnMoveLeft(true);
}

void CVirerezuz::OnUpdateCellData(CDataFile::slinedata *)
{
    if (m_itemCommands)
        m_itemCommands->updateCellData();
}

void CVirerezuz::OnEditItems()
{
    if (m_itemCommands)
        m_itemCommands->editSelectedItems();
}

void CVirerezuz::OnCalcSelectedItemsStat()
{
    OnCalcSelectedItemsStat(false);
}

void CVirerezuz::OnCalcSelectedItemsStat(bool isVis)
{
    if (m_itemCommands)
        m_itemCommands->calcSelectedItemsStat(isVis);
}

void CVirerezuz::OnCalcVisibleItemsStat()
{
    // Statistics for the visible items reuse the selected-items call with isVis set to true.
    OnCalcSelectedItemsStat(true);
}

void CVirerezuz::setUpdateCommands(std::function<void(bool)> checkForUpdates,
                                   std::function<void(bool)> updateAddOns)
{
    m_checkForUpdates = std::move(checkForUpdates);
    m_updateAddOns = std::move(updateAddOns);
    // Each ribbon update button is enabled exactly when its command is set, so passing an empty
    // function disables that button.
    if (m_pTab) {
        m_pTab->m_pCheckUpdatesButton.setEnabled(bool(m_checkForUpdates));
        m_pTab->m_pUpdateScriptsButton.setEnabled(bool(m_updateAddOns));
    }
}

void CVirerezuz::setAddFromWebReady(bool ready)
{
    // The flag is stored even without a button. The web add button is enabled only when it is
    // ready and a non-empty database is open.
    m_addFromWebReady = ready;
    if (m_pAddWebButton)
        m_pAddWebButton->setEnabled(ready && m_pDataFile && !m_pDataFile->isDocEmpty());
}

void CVirerezuz::onUpdate()
{
    // A check started by the user is never silent: the flag is cleared before it is passed to the
    // checker.
    m_bSilentUpdateCheck = false;
    if (m_checkForUpdates)
        m_checkForUpdates(m_bSilentUpdateCheck);
}

void CVirerezuz::onForcedUpdate()
{
    // The add-on update started here is always requested as forced.
    m_bForcedAddOnUpdate = true;
    if (m_updateAddOns)
        m_updateAddOns(m_bForcedAddOnUpdate);
}

bool CVirerezuz::handleItemKey(QKeyEvent *event)
{
    // Pressing A or Alt only sets its flag, which keyReleaseEvent clears. The tests run in order,
    // so Ctrl+Shift+N adds from the web before plain Ctrl+N is checked. Ctrl+N with Alt held
    // copies, plain Ctrl+N adds, and Delete or Backspace deletes. A while Alt is held, or Alt
    // while A is held, adds an item. True means the key was used.
    const int key = event->key();
    if (key == Qt::Key_A)
        m_bAKey = true;
    else if (key == Qt::Key_Alt)
        m_bAltKey = true;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    if (ctrl && (mods & Qt::ShiftModifier) && key == Qt::Key_N) {
        OnAddItemWeb();
    } else if (ctrl && key == Qt::Key_N && m_bAltKey) {
        OnCopyItem();
    } else if (ctrl && key == Qt::Key_N) {
        OnAddItem(false, nullptr, false, true);
    } else if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        OnDelItem();
    } else if (m_bAltKey && m_bAKey) {
        OnAddItem(false, nullptr, false, true);
    } else {
        return false;
    }
    return true;
}

void CVirerezuz::keyPressEvent(QKeyEvent *event)
{
    // Key presses on the workspace itself use the same shortcuts, and unhandled keys go on to
    // QWidget.
    if (!handleItemKey(event))
        QWidget::keyPressEvent(event);
}
