// The workspace's commands on the open database as a whole: short forwards
// to DatabaseCommands.
#include "cvirerezuz.h"

#include "aweasomepopupmenucolumnar.h"
#include "cappsettings.h"
#include "ccategorylist.h"
#include "ccustomheaderview.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "clistview.h"
#include "clistwidget.h"
#include "columnmenu.h"
#include "cstatuswidget.h"
#include "databasecommands.h"
#include "heldinput.h"
#include "itemcontextmenu.h"
#include "itemlookups.h"
#include "marketplacelinks.h"
#include "viewcommands.h"
#include "waitcursor.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QMetaMethod>
#include <QMouseEvent>

// Creates the DatabaseCommands object on the first call and wires its hooks back into this
// workspace. Later calls return the same object. The raw pointer stays valid while m_dbCommands
// holds it, and every hook captures this.
DatabaseCommands *CVirerezuz::databaseCommands()
{
    if (!m_dbCommands) {
        m_dbCommands = std::make_shared<DatabaseCommands>(m_pDataFile, m_pSettings, m_pStorage,
                                                          m_pStorageSettings, this);
        DatabaseCommands::Hooks &hooks = m_dbCommands->hooks();
        // Pausing and resuming autosave map directly onto the workspace's timer stop and start.
        hooks.pauseAutosave = [this] { stopTmr(); };
        hooks.resumeAutosave = [this] { startTmr(); };
        // This hook and the next do nothing while there is no status widget, so a command may
        // report before the status line exists.
        hooks.addStatus = [this](const QString &text) {
            if (m_pStatusWidget)
                m_pStatusWidget->addStatus(text);
        };
        hooks.replaceLastStatus = [this](const QString &text) {
            if (m_pStatusWidget)
                m_pStatusWidget->updateLastStatus(text);
        };
        hooks.saveDocument = [this] { return saveDocument(); };
        hooks.fillGrid = [this] {
            if (m_pViewCommands)
                m_pViewCommands->UpdateList(true, false, QString());
        };
        // Unlike fillGrid, this hook also redraws the cards, but only when the card view is
        // visible. It also rebuilds the category menu even without view commands, and it always
        // ends by updating the control status.
        hooks.refreshViews = [this] {
            if (m_pViewCommands) {
                m_pViewCommands->UpdateList(true, false, QString());
                if (m_pListWidget && m_pListWidget->cardView
                    && m_pListWidget->cardView->isVisible())
                    m_pViewCommands->OnThumb();
            }
            if (m_pCategoryList)
                m_pCategoryList->updateMenu(m_pDataFile);
            updateControlStatus(false, false);
        };
        hooks.rebuildCategoryTree = [this] {
            if (m_pCategoryList)
                m_pCategoryList->OnCatChange();
        };
        hooks.showCurrentRowAgain = [this] { showCurrentRowAgain(); };
        // The first row is selected as a click selects it: the preview and
        // fast edit follow. It is drawn anew even when it was current
        // already, since the command before may have changed its values.
        hooks.selectFirstItem = [this] {
            CDataGrid *grid = m_pListWidget ? m_pListWidget->grid : nullptr;
            int id = 0;
            // Returns false when there is nothing to select: no grid, an empty grid, or a first
            // row that yields no record id.
            if (!grid || grid->rowCount() == 0 || !grid->recordIdOfRow(0, &id))
                return false;
            grid->setCurrentCell(0, 0);
            if (m_pViewCommands)
                m_pViewCommands->setCurrentRecordIndex(-1);
            // With item commands present, the selection goes through onSelectItem with the record
            // index found from the id. Otherwise the current row is only redrawn.
            if (m_itemCommands)
                onSelectItem(m_pDataFile->getIndex(id));
            else
                showCurrentRowAgain();
            return true;
        };
        hooks.clearCurrentCell = [this] {
            // A current cell of (-1, -1) leaves the grid with no current row.
            if (CDataGrid *grid = m_pListWidget ? m_pListWidget->grid : nullptr)
                grid->setCurrentCell(-1, -1);
        };
        hooks.rebuildThumbnails = [this](bool newIds) { addThumbToCash(newIds); };
        hooks.rebuildEntryDialog = [this] { rebuildEntryDialog(); };
        // "Localize to Current Language ?" of the database settings; the
        // command asks once more before it translates.
        hooks.localize = [this] { OnLocalize(); };
        hooks.loadDocument = [this] { return loadDocument(true); };
        hooks.refillSortLists = [this] {
            if (m_pViewCommands)
                m_pViewCommands->slotSubSortingList();
        };
    }
    return m_dbCommands.get();
}

void CVirerezuz::OnChangeStructure()
{
    OnChangeStructure(false);
}

// The no-argument overload passes false, so the dialog is shown. Passing true skips it.
void CVirerezuz::OnChangeStructure(bool skipDialog)
{
    databaseCommands()->changeStructure(skipDialog);
}

void CVirerezuz::OnEditTemplate()
{
    OnEditTemplate(false);
}

// The no-argument overload passes false.
void CVirerezuz::OnEditTemplate(bool isTemplate)
{
    databaseCommands()->editTemplate(isTemplate);
}

void CVirerezuz::OnDataDefValues()
{
    databaseCommands()->dataDefValues();
}

void CVirerezuz::OnLayoutManager()
{
    databaseCommands()->layoutManager();
}

void CVirerezuz::OnCategoryManager()
{
    databaseCommands()->categoryManager();
}

void CVirerezuz::OnFieldReplace()
{
    databaseCommands()->fieldReplace();
}

void CVirerezuz::OnCurSettings()
{
    databaseCommands()->curSettings();
}

void CVirerezuz::OnImagesTrash()
{
    databaseCommands()->imagesTrash();
}

void CVirerezuz::OnShowUserFiles()
{
    databaseCommands()->showUserFiles();
}

void CVirerezuz::OnRefreshAll()
{
    // The wait cursor for the whole refresh. The input the window gets
    // meanwhile waits for its end, not only for the end of its formulas:
    // the views are redrawn after them.
    const HeldInput::Work work;
    // Locals are destroyed in reverse order, so the wait cursor is restored before the held input
    // is released.
    const WaitCursor waitCursor;
    databaseCommands()->refreshAll();
}

// Safe to call more than once. The menus are created once, and every signal connection uses
// Qt::UniqueConnection. Without a grid it returns before wiring the header, cards, category list
// or column menu.
void CVirerezuz::connectContextMenus()
{
    if (!m_pItemMenu) {
        m_pItemMenu = new ItemContextMenu(this);
        // Each entry runs the workspace slot it is named after; a command
        // whose subsystem is not built in yet does nothing.
        for (const QString &slot : ItemContextMenu::slotNames()) {
            QAction *entry = m_pItemMenu->entry(slot);
            const QByteArray name = slot.toLatin1();
            // For example, the slot name "OnLookSW" gives the signature "OnLookSW()". Only methods
            // the meta-object knows, such as slots, are found.
            const QByteArray signature = name + QByteArray("()");
            const bool present = metaObject()->indexOfMethod(signature.constData()) >= 0;
            if (present)
                connect(entry, &QAction::triggered, this,
                        [this, name] { QMetaObject::invokeMethod(this, name.constData()); });
            entry->setEnabled(present);
        }
    }
    if (!m_pFieldListMenu) {
        // This menu has no parent, so it is deleted through the workspace's destroyed signal
        // instead.
        m_pFieldListMenu = new AweasomePopupMenuColumnar(nullptr);
        m_pFieldListMenu->setObjectName(QStringLiteral("fieldListMenu"));
        m_pFieldListMenu->setIconScale(0.5);
        m_pFieldListMenu->setEnableIconScaleFix(true);
        m_pColumnMenu = new ColumnMenu(m_pFieldListMenu, this);
        connect(this, &QObject::destroyed, m_pFieldListMenu, &QObject::deleteLater);
    }
    CDataGrid *grid = m_pListWidget ? m_pListWidget->grid : nullptr;
    if (!grid)
        return;
    connect(grid, &CDataGrid::mousePressEventSignal, this, &CVirerezuz::OnGridListMouseClick,
            Qt::UniqueConnection);
    // A header that is not a CCustomHeaderView gets no column menu.
    if (auto *header = qobject_cast<CCustomHeaderView *>(grid->horizontalHeader()))
        connect(header, &CCustomHeaderView::mousePressEventSignal, this,
                &CVirerezuz::OnGridMouseClick, Qt::UniqueConnection);
    if (m_pListWidget->cardView) {
        m_pListWidget->cardView->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_pListWidget->cardView, &QWidget::customContextMenuRequested, this,
                &CVirerezuz::OnThumbMouseContext, Qt::UniqueConnection);
    }
    if (m_pCategoryList) {
        m_pCategoryList->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_pCategoryList, &QWidget::customContextMenuRequested, this,
                &CVirerezuz::OnThreeMouseContext, Qt::UniqueConnection);
    }
    // These two connections are made only if view commands exist when this runs. A later call adds
    // them once.
    if (m_pViewCommands) {
        connect(m_pColumnMenu, &ColumnMenu::alignChosen, m_pViewCommands,
                &ViewCommands::OnClickColumnAlign, Qt::UniqueConnection);
        connect(m_pColumnMenu, &ColumnMenu::columnToggled, m_pViewCommands,
                &ViewCommands::OnGridRowListChange, Qt::UniqueConnection);
    }
}

void CVirerezuz::OnGridListMouseClick(QMouseEvent *event)
{
    if (!m_pItemMenu || !m_pListWidget || !event)
        return;
    // Without settings the text scale defaults to 1.0. The control status is updated only when the
    // menu handled the press.
    const double scale = m_pSettings ? m_pSettings->textScale : 1.0;
    if (!m_pItemMenu->handlePress(event, m_pListWidget->grid, scale))
        return;
    updateControlStatus(false, false);
}

void CVirerezuz::OnThumbMouseContext(QPoint point)
{
    // Without view commands the menu opens with no selection step. With them, a failed selection
    // cancels the menu.
    if (m_pViewCommands && !m_pViewCommands->selectForMenuOnCards(point))
        return;
    openItemMenuAtCursor(point);
}

void CVirerezuz::OnThreeMouseContext(QPoint point)
{
    if (m_pViewCommands && !m_pViewCommands->selectForMenuOnTree(point))
        return;
    openItemMenuAtCursor(point);
}

void CVirerezuz::openItemMenuAtCursor(QPoint point)
{
    // Builds a right-button press so that cards and the tree reuse the grid's menu path. The local
    // position is the point from the requesting widget, and the global position is the current
    // cursor.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), QPointF(QCursor::pos()),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    OnGridListMouseClick(&press);
}

void CVirerezuz::OnGridMouseClick(QMouseEvent *event)
{
    // Any other button, or a missing menu, file, list or grid, only refreshes the control status.
    if (!event || event->button() != Qt::RightButton || !m_pColumnMenu || !m_pDataFile
        || !m_pListWidget || !m_pListWidget->grid) {
        updateControlStatus(false, false);
        return;
    }
    // The column under the click's x position. Qt's columnAt gives -1 when the position falls
    // beyond the last column.
    const int column = m_pListWidget->grid->columnAt(qRound(event->localPos().x()));
    // When the rebuild fails, the function returns before both the popup and the status update.
    if (!m_pColumnMenu->rebuild(*m_pDataFile, column))
        return;
    if (m_pViewCommands) {
        // The view commands receive the new column and alignment entries before the menu is shown.
        m_pViewCommands->setColumnEntries(m_pColumnMenu->columnEntries());
        m_pViewCommands->setAlignmentEntries(m_pColumnMenu->alignEntries());
    }
    m_pColumnMenu->popupAt(event->globalPos(), x(), m_nStartupScreenWidth);
    updateControlStatus(false, false);
}

void CVirerezuz::lookOnMarketplace(int site)
{
    CDataGrid *grid = m_pListWidget ? m_pListWidget->grid : nullptr;
    // SW searches the current record. Every other site searches the selected records, with the int
    // cast back to MarketplaceLinks::Site.
    if (site == MarketplaceLinks::SW)
        ItemLookups::searchCurrentOnSW(m_pDataFile, grid);
    else
        ItemLookups::searchSelected(m_pDataFile, grid, MarketplaceLinks::Site(site));
}

void CVirerezuz::OnStampIdentification()
{
    // A missing list widget passes a null grid.
    ItemLookups::identifyCurrentStamp(m_pDataFile, m_pListWidget ? m_pListWidget->grid : nullptr,
                                      m_pStorage, m_pSettings, this);
}

void CVirerezuz::OnLookDelcampe()
{
    // Each of these slots forwards one fixed site to lookOnMarketplace.
    lookOnMarketplace(MarketplaceLinks::Delcampe);
}

void CVirerezuz::OnLookEBayCom()
{
    lookOnMarketplace(MarketplaceLinks::EBayCom);
}

void CVirerezuz::OnLookEBayCoUk()
{
    lookOnMarketplace(MarketplaceLinks::EBayCoUk);
}

void CVirerezuz::OnLookEBayFr()
{
    lookOnMarketplace(MarketplaceLinks::EBayFr);
}

void CVirerezuz::OnLookEBayDe()
{
    lookOnMarketplace(MarketplaceLinks::EBayDe);
}

void CVirerezuz::OnLookEBayEs()
{
    lookOnMarketplace(MarketplaceLinks::EBayEs);
}

void CVirerezuz::OnLookEBayIt()
{
    lookOnMarketplace(MarketplaceLinks::EBayIt);
}

void CVirerezuz::OnLookSW()
{
    // SW takes the current-record branch of lookOnMarketplace.
    lookOnMarketplace(MarketplaceLinks::SW);
}
