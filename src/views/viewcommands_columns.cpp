/*
 * Keeps the record grid's sorting, column layout and selection in step with the two sort combos,
 * the card view, the category tree and the document's field definitions. A sort starts from the
 * grid header or a combo and goes through OnGridMouseClicked. That method sorts by the secondary
 * key first, then by the primary key, and stores the secondary key in the document properties.
 * slotSubSortingList rebuilds both combos from the column list. Header moves, resizes, the
 * alignment entries and the column-visibility entries write positions, widths and alignment back
 * into docHeader and mark the document modified. Each signal connection is kept in a member so it
 * can be dropped and remade around changes the code makes itself, which stops the handlers from
 * calling each other in a loop.
 */
#include "viewcommands.h"

#include "aweasomeaction.h"
#include "aweasomedropdowncombobox.h"
#include "ccategorylist.h"
#include "cdatagrid.h"
#include "clistview.h"
#include "clistwidget.h"
#include "ctreewidget.h"
#include "eventwaits.h"
#include "statictranslate.h"
#include "viewroles.h"
#include "viewslog.h"

#include <QAction>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <algorithm>

// Sorting with a secondary key, the column layout kept in the field
// definitions, the selections of grid and cards, the item a right click
// opens the item menu for, and double clicks.

// ---- Connections ------------------------------------------------------------

void ViewCommands::connectSortIndicator(bool on)
{
    // Disconnecting first means repeated calls with on set to true leave exactly one connection,
    // and on set to false or a missing grid leaves none.
    disconnect(m_sortIndicatorConnection);
    CDataGrid *g = grid();
    if (on && g) {
        // A click on a header section changes the indicator, which re-enters sorting with that
        // section and order.
        m_sortIndicatorConnection
            = connect(g->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
                      &ViewCommands::OnGridMouseClicked);
    }
}

void ViewCommands::connectGridClicks(bool on)
{
    disconnect(m_gridClickConnection);
    CDataGrid *g = grid();
    if (on && g) {
        m_gridClickConnection
            = connect(g, &CDataGrid::itemClicked, this,
                      qOverload<const QModelIndex &>(&ViewCommands::OnGridItemChanged));
    }
}

void ViewCommands::connectCardSelection(bool on)
{
    disconnect(m_cardSelectionConnection);
    CListView *cards = m_list ? m_list->cardView : nullptr;
    // The lambda passes false, so a card selection that ends up empty makes the cards copy the
    // grid's selection instead.
    if (on && cards && cards->selectionModel()) {
        m_cardSelectionConnection
            = connect(cards->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                      [this]() { OnThumbItemChanged(false); });
    }
}

void ViewCommands::connectSortCombos(bool on)
{
    disconnect(m_sortComboConnection);
    disconnect(m_subSortComboConnection);
    // Both combos lead to slotSubSorting, so a change in either one sorts the grid again by both
    // keys.
    if (!on)
        return;
    if (m_sortCombo) {
        m_sortComboConnection = connect(m_sortCombo, &AweasomeDropDownComboBox::currentIndexChanged,
                                        this, &ViewCommands::slotSubSorting);
    }
    if (m_subSortCombo) {
        m_subSortComboConnection
            = connect(m_subSortCombo, &AweasomeDropDownComboBox::currentIndexChanged, this,
                      &ViewCommands::slotSubSorting);
    }
}

void ViewCommands::setSortComboBoxes(AweasomeDropDownComboBox *sort,
                                     AweasomeDropDownComboBox *subSort)
{
    // The old combos are disconnected before the pointers are replaced, so they no longer drive
    // sorting.
    connectSortCombos(false);
    m_sortCombo = sort;
    m_subSortCombo = subSort;
    connectSortCombos(true);
}

int ViewCommands::sortComboValue(AweasomeDropDownComboBox *combo) const
{
    // Item data encodes column k as k+1 for ascending and -(k+1) for descending; 0 means no key or
    // no combo. For example, column 2 descending is -3.
    return combo ? combo->itemData(combo->getCurrentIndex()).toInt() : 0;
}

bool ViewCommands::isTicked(QAction *action)
{
    // An AweasomeAction answers with its own checked state; any other action uses QAction's, and
    // null counts as unticked.
    if (auto *row = qobject_cast<AweasomeAction *>(action))
        return row->isChecked();
    return action && action->isChecked();
}

// ---- Sorting ----------------------------------------------------------------

void ViewCommands::OnGridMouseClicked(int column, Qt::SortOrder sortOrder)
{
    CDataGrid *g = grid();
    if (!m_list || !g || !m_sortCombo || !m_subSortCombo || !m_db)
        return;
    // The indicator stays disconnected while sorting, so the sortByColumn calls below do not
    // re-enter this method.
    connectSortIndicator(false);

    // The code uses the same encoding as the combo data: column 2 ascending gives 3, descending
    // gives -3.
    const int wanted = sortOrder == Qt::AscendingOrder ? column + 1 : -(column + 1);
    for (int i = 0; i < m_sortCombo->count(); ++i) {
        if (m_sortCombo->itemData(i).toInt() != wanted)
            continue;
        // Setting the index with the connection live would run slotSubSorting, which calls back
        // into this method.
        disconnect(m_sortComboConnection);
        m_sortCombo->setCurrentIndex(i);
        m_sortComboConnection = connect(m_sortCombo, &AweasomeDropDownComboBox::currentIndexChanged,
                                        this, &ViewCommands::slotSubSorting);
        break;
    }

    // The secondary key first: the primary sort is stable, so rows equal in
    // the primary column keep the secondary order.
    QMap<QString, QString> &props = m_db->doc.props;
    // For example, a sub-sort value of -2 means column 1, descending.
    const int h = sortComboValue(m_subSortCombo);
    if (h != 0) {
        const int secondary = std::abs(h) - 1;
        if (secondary < g->columnCount()) {
            g->sortByColumn(secondary, h > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
            // The header's UserRole holds the field index; the matching column entry supplies the
            // id that is stored in the properties.
            const QVariant header = g->model()->headerData(secondary, Qt::Horizontal, Qt::UserRole);
            if (header.isValid()) {
                const int field = header.toInt();
                for (const CDataFile::snames &entry : qAsConst(m_db->columns)) {
                    if (entry.fieldIndex == field) {
                        props.insert(QStringLiteral("subSortingId"), entry.id);
                        break;
                    }
                }
            }
        }
        // "true" records an ascending secondary key; an empty value records a descending one.
        props.insert(QStringLiteral("subSortingIdAZ"),
                     h > 0 ? QStringLiteral("true") : QString(QLatin1String("")));
    } else {
        // With no secondary key, both properties are reset so a later rebuild of the combos
        // selects no sub-sort.
        props.insert(QStringLiteral("subSortingId"), QString(QLatin1String("")));
        props.insert(QStringLiteral("subSortingIdAZ"), QString(QLatin1String("")));
    }

    // The primary sort runs last, so it decides the final order.
    g->sortByColumn(column, sortOrder);
    connectSortIndicator(true);
    // The cards are laid out again in the new order only while they are shown.
    if (m_list->cardView && m_list->cardView->isVisible())
        OnThumb();
    m_db->modified = true;
}

void ViewCommands::slotSubSorting()
{
    // A value of 0 from the primary combo means no sort key, and no sort is made.
    const int a = sortComboValue(m_sortCombo);
    CListView *cards = m_list ? m_list->cardView : nullptr;
    // The card view's scroll position is saved here and restored after sorting, so the cards do
    // not jump.
    const int scroll = cards ? cards->verticalScrollBar()->value() : 0;
    if (a > 0)
        OnGridMouseClicked(a - 1, Qt::AscendingOrder);
    else if (a < 0)
        OnGridMouseClicked(-a - 1, Qt::DescendingOrder);
    if (cards)
        cards->verticalScrollBar()->setValue(scroll);
}

void ViewCommands::slotSubSortingList()
{
    if (!m_sortCombo || !m_subSortCombo || !m_db)
        return;
    QMap<QString, QString> &props = m_db->doc.props;
    // QMap's operator[] inserts an empty value for a missing key, so both properties exist after
    // this method.
    const QString subId = props[QStringLiteral("subSortingId")];
    const bool subAscending = props[QStringLiteral("subSortingIdAZ")] == QLatin1String("true");

    // Combos are disconnected while rebuilt, because clearing and filling them changes their
    // current index.
    connectSortCombos(false);
    if (m_clearSorting) {
        // The m_clearSorting callback, if one is set, is used instead of clearing both combos
        // directly.
        m_clearSorting();
    } else {
        m_sortCombo->clear();
        m_subSortCombo->clear();
    }
    // The combos make their menu rows when first shown: an open or a column
    // change fills them without a row widget per entry.
    m_subSortCombo->addEntry(StaticTranslate::t(QStringLiteral("sub sorting")), 0);

    CDataGrid *g = grid();
    // With no grid the indicator is -1; no column matches it and the primary index stays 0.
    const int indicator = g ? g->horizontalHeader()->sortIndicatorSection() : -1;
    const bool descending = g && g->horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder;
    const QString az = StaticTranslate::t(QStringLiteral("(A-Z)"));
    const QString za = StaticTranslate::t(QStringLiteral("(Z-A)"));
    int sortIndex = 0;
    int subIndex = 0;
    // Each column adds two entries. The sort combo holds them at 2k (A-Z) and 2k+1 (Z-A). The "sub
    // sorting" entry shifts the sub combo's entries to 2k+1 and 2k+2. For k=1: sort indices 2 and
    // 3, sub indices 3 and 4.
    for (int k = 0; k < m_db->columns.size(); ++k) {
        const CDataFile::snames &entry = m_db->columns.at(k);
        const QString begin = entry.title + QLatin1Char(' ');
        m_sortCombo->addEntry(begin, az, k + 1);
        m_sortCombo->addEntry(begin, za, -(k + 1));
        m_subSortCombo->addEntry(begin, az, k + 1);
        m_subSortCombo->addEntry(begin, za, -(k + 1));
        if (k == indicator)
            sortIndex = descending ? 2 * k + 1 : 2 * k;
        // The column whose id equals the stored subSortingId selects the sub combo's entry, in the
        // stored direction.
        if (entry.id == subId)
            subIndex = subAscending ? 2 * k + 1 : 2 * k + 2;
    }
    m_sortCombo->setCurrentIndex(sortIndex);
    m_subSortCombo->setCurrentIndex(subIndex);
    // Reconnecting only after both indices are set keeps these settings from starting a sort.
    connectSortCombos(true);
    m_db->modified = true;
}

// ---- Column layout ----------------------------------------------------------

void ViewCommands::OnSectionMoved(int, int, int)
{
    CDataGrid *g = grid();
    // During m_refilling the header changes come from refilling the grid, not from the user, so
    // they are not stored.
    if (m_refilling || !g || !m_db)
        return;
    QHeaderView *header = g->horizontalHeader();
    for (int i = 0; i < header->count(); ++i) {
        const QVariant item = g->model()->headerData(i, Qt::Horizontal, Qt::UserRole);
        if (!item.isValid())
            continue;
        const int field = item.toInt();
        if (field < 0 || field >= m_db->doc.docHeader.size())
            continue;
        // A shown section at visual position 2 gets lp 3; a hidden section gets lp 0.
        m_db->doc.docHeader[field].lp = header->isSectionHidden(i) ? 0 : header->visualIndex(i) + 1;
    }
    m_db->genLocalData();
    // Resetting the current record makes the next grid click emit currentItemChanged again.
    m_currentRecord = -1;
    m_db->modified = true;
}

void ViewCommands::OnSectionResized(int logicalIndex, int, int newSize)
{
    CDataGrid *g = grid();
    // A new size of 0 collapses the column rather than setting a width, so it is not stored.
    if (m_refilling || !g || !m_db || newSize == 0)
        return;
    const QVariant item = g->model()->headerData(logicalIndex, Qt::Horizontal, Qt::UserRole);
    if (!item.isValid() || g->isColumnHidden(logicalIndex))
        return;
    const int field = item.toInt();
    if (field < 0 || field >= m_db->doc.docHeader.size())
        return;
    // Widths below 8 are stored as 8; for example, a drag to 3 pixels stores 8.
    m_db->doc.docHeader[field].colWidth = std::max(newSize, 8);
    m_db->genLocalData();
    m_currentRecord = -1;
    m_db->modified = true;
}

void ViewCommands::OnClickColumnAlign()
{
    int place = -1;
    // The first ticked entry of at most three wins; its position (0, 1 or 2) becomes the alignment
    // code.
    for (int i = 0; i < m_alignEntries.size() && i < 3; ++i) {
        if (isTicked(m_alignEntries.at(i))) {
            place = i;
            break;
        }
    }
    if (place < 0 || !m_db)
        return;
    // The entry's data holds the field index whose alignment changes.
    const int field = m_alignEntries.at(place)->data().toInt();
    if (field >= 0 && field < m_db->doc.docHeader.size())
        m_db->doc.docHeader[field].colAlign = qint8(place);
    UpdateList(true, false, QString());
}

void ViewCommands::OnGridRowListChange()
{
    CDataGrid *g = grid();
    if (!g || !m_db)
        return;
    int largest = 0;
    for (const CDataFile::snames &entry : qAsConst(m_db->columns))
        largest = std::max(largest, entry.lp);
    // Columns shown again with no remembered position go after the largest current position, each
    // one taking the next number.
    int next = largest + 1;

    // Menu entries pair with columns by index; the loop covers only the indices both lists have.
    for (int k = 0; k < m_columnEntries.size() && k < m_db->columns.size(); ++k) {
        const bool ticked = isTicked(m_columnEntries.at(k));
        const int field = m_db->columns.at(k).fieldIndex;
        if (field < 0 || field >= m_db->doc.docHeader.size())
            continue;
        const QString id = m_db->columns.at(k).id;
        // Hiding keeps the old position twice: in the column's reserved field and, by id, in
        // m_hiddenPositions.
        if (!ticked && m_db->columns.at(k).lp != 0) {
            const int old = m_db->columns.at(k).lp;
            m_db->doc.docHeader[field].lp = 0;
            m_db->columns[k].reserved = old;
            m_db->columns[k].lp = 0;
            m_hiddenPositions.insert(id, old);
            g->setColumnHidden(k, true);
        } else if (ticked && m_db->columns.at(k).lp == 0) {
            // The column list forgets remembered positions whenever it is
            // rebuilt (a resize does that); the position kept here by field
            // outlives it.
            int remembered = m_db->columns.at(k).reserved;
            // The search order is the column's reserved position, then the one remembered by id,
            // then the next free position.
            if (remembered == 0)
                remembered = m_hiddenPositions.value(id, 0);
            const int position = remembered != 0 ? remembered : next;
            m_db->doc.docHeader[field].lp = position;
            m_db->columns[k].lp = position;
            m_hiddenPositions.remove(id);
            g->setColumnHidden(k, false);
            serveEventsFor(1);
            // The column count is checked again after serveEventsFor, before colWidth is read at
            // k.
            if (k < m_db->columns.size())
                g->setColumnWidth(k, m_db->columns.at(k).colWidth);
            serveEventsFor(1);
            ++next;
        }
    }
    emit controlStatusUpdate(false, false);
}

// ---- Clicks and selections --------------------------------------------------

void ViewCommands::OnGridItemChanged(const QModelIndex &cell, const QModelIndex &)
{
    // The previous index is ignored; only the new cell matters.
    OnGridItemChanged(cell);
}

void ViewCommands::OnGridItemChanged(const QModelIndex &cell)
{
    qCDebug(lcViews) << "void CVirerezuz::OnGridItemChanged(QTableWidgetItem *clitem)";
    CDataGrid *g = grid();
    if (!cell.isValid() || !g || !m_db)
        return;
    bool ok = false;
    // ok is false for a row that yields no record id, and nothing happens.
    const int id = recordIdOfRow(cell.row(), &ok);
    if (!ok)
        return;
    // A negative index means the id has no record in the database's list.
    const int index = m_db->getIndex(id);
    if (index < 0)
        return;

    // currentItemChanged fires only when the record changes; controlStatusUpdate fires on every
    // valid click.
    if (index != m_currentRecord) {
        m_currentRecord = index;
        emit currentItemChanged(m_db, m_db->doc.lines.at(index));
    }
    emit controlStatusUpdate(true, false);

    // In fast edit, a new fast edit is requested only for a record other than the last clicked
    // one. The pending show-hidden flag is used once, then cleared.
    if (m_fastEditActive && m_fastEditActive()) {
        if (index != m_lastClicked)
            emit fastEditRequested(m_pendingShowHidden);
        m_pendingShowHidden = false;
        if (g->isVisible())
            g->setFocus();
    } else if (m_entryDialogVisible && m_entryDialogVisible()) {
        // When the entry dialog is visible, autosave is paused before the dialog loads the clicked
        // record.
        emit autosavePauseRequested();
        emit entryDialogLoadRequested(index);
    }
    // Updated on both paths, so the fast-edit comparison uses the latest click.
    m_lastClicked = index;
    emit previewSizeUpdate();
}

void ViewCommands::selectAllStart()
{
    // While everything is being selected, per-row signals would run the click and card handlers
    // for each row, so both are disconnected.
    connectGridClicks(false);
    connectCardSelection(false);
}

void ViewCommands::selectAllEnd()
{
    CListView *cards = m_list ? m_list->cardView : nullptr;
    if (cards && cards->isVisible()) {
        // The grid is rebuilt once from the cards' final selection before card signals are
        // reconnected.
        OnThumbItemChanged(true);
        connectCardSelection(true);
    }
    connectGridClicks(true);
}

void ViewCommands::OnThumbItemChanged(bool isNotUpdateSelection)
{
    CDataGrid *g = grid();
    CListView *cards = m_list ? m_list->cardView : nullptr;
    if (!g || !cards || !cards->selectionModel())
        return;
    // The selected cards' record ids, each with how many selected cards
    // still name it: one look-up per grid row, however many are selected.
    QHash<int, int> selectedIds;
    const QModelIndexList selected = cards->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : selected)
        ++selectedIds[cardRecordId(index.row())];
    // With no selected cards the grid is not cleared; with false passed in, the cards copy the
    // grid's selection instead.
    int left = selected.size();
    if (left > 0)
        g->clearSelection();
    else if (!isNotUpdateSelection)
        slotUpdateThumbsSelect();

    // The grid's selection handler is held off while rows are selected here, and reconnected at
    // the end.
    disconnect(m_gridSelectionConnection);
    // The rows of the selected cards, top to bottom; neighbouring rows join
    // one range, and the grid takes them all at once (a selection model
    // told of each row apart compares its whole selection every time).
    QVector<int> rows;
    QItemSelection selection;
    QAbstractItemModel *model = g->model();
    // The scan stops once every selected card has found a row.
    for (int row = 0; row < g->rowCount() && left > 0; ++row) {
        bool ok = false;
        const int id = recordIdOfRow(row, &ok);
        if (!ok)
            continue;
        const auto at = selectedIds.find(id);
        if (at == selectedIds.end() || at.value() == 0)
            continue;
        --at.value();
        --left;
        // Consecutive rows extend the last range. For example, rows 4, 5 and 8 give the ranges 4-5
        // and 8.
        if (!rows.isEmpty() && rows.constLast() == row - 1 && !selection.isEmpty())
            selection.last() = QItemSelectionRange(selection.constLast().topLeft(),
                                                   model->index(row, 0));
        else
            selection.append(QItemSelectionRange(model->index(row, 0)));
        rows.append(row);
    }
    // With the Rows flag, each range selects whole rows, not only column 0.
    g->selectionModel()->select(selection,
                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Each row then becomes current in turn and is clicked, as one by one.
    for (int row : qAsConst(rows)) {
        // NoUpdate moves the current index without changing the selection just made.
        g->selectionModel()->setCurrentIndex(model->index(row, 0), QItemSelectionModel::NoUpdate);
        // When grid clicks are connected, this reaches OnGridItemChanged for each row, top to
        // bottom.
        emit g->itemClicked(g->cell(row, 0));
    }
    m_gridSelectionConnection = connect(g, &CDataGrid::itemSelectionChanged, this,
                                        &ViewCommands::gridSelectionChanged);
    emit controlStatusUpdate(false, false);
}

void ViewCommands::slotUpdateThumbsSelect()
{
    CDataGrid *g = grid();
    CListView *cards = m_list ? m_list->cardView : nullptr;
    if (!g || !cards || !cards->selectionModel() || !cards->model())
        return;
    connectCardSelection(false);
    QAbstractItemModel *model = cards->model();
    QItemSelectionModel *selection = cards->selectionModel();
    // Cards pair with grid rows by position: card row r is grid row r.
    if (g->currentRow() >= 0)
        selection->setCurrentIndex(model->index(g->currentRow(), 0), QItemSelectionModel::NoUpdate);
    selection->clearSelection();
    for (int row = 0; row < g->rowCount() && row < model->rowCount(); ++row) {
        // The scan stops at the first grid row whose column-0 cell is invalid.
        if (!g->cell(row, 0).isValid())
            break;
        if (g->isRowSelected(row))
            selection->select(model->index(row, 0), QItemSelectionModel::Select);
    }
    connectCardSelection(true);
}

// ---- The item menu's item ---------------------------------------------------

bool ViewCommands::selectForMenuOnTree(const QPoint &at)
{
    int id = -1;
    QTreeWidgetItem *leaf = m_tree ? m_tree->leafAt(at, &id) : nullptr;
    // With no leaf under the point, it returns true and changes no selection.
    if (!leaf)
        return true;
    // The pick selects the leaf in the tree and runs the tree's own change handler for it.
    return selectForMenu(id, [this, leaf] {
        m_tree->tree()->setCurrentItem(leaf);
        m_tree->OnItemChangedTreeWrapper(leaf, 0);
    });
}

bool ViewCommands::selectForMenuOnCards(const QPoint &at)
{
    CListView *cards = m_list ? m_list->cardView : nullptr;
    const QModelIndex card = cards && cards->selectionModel() ? cards->indexAt(at) : QModelIndex();
    if (!card.isValid())
        return true;
    return selectForMenu(cardRecordId(card.row()), [this, cards, card] {
        // The card alone, as a click selects it, whether or not the cards
        // had it selected already; the grid follows.
        connectCardSelection(false);
        cards->selectionModel()->setCurrentIndex(card, QItemSelectionModel::ClearAndSelect);
        connectCardSelection(true);
        OnThumbItemChanged(false);
    });
}

bool ViewCommands::selectForMenu(int id, const std::function<void()> &pick)
{
    CDataGrid *g = grid();
    // There is no menu item without a grid or for a negative id.
    if (!g || id < 0)
        return false;
    int row = gridRowOf(id);
    // The pick runs only when the record's row is not selected, so a right click inside a multiple
    // selection keeps that selection.
    if (row < 0 || !g->isRowSelected(row)) {
        pick();
        row = gridRowOf(id);
    }
    if (row < 0 || !g->isRowSelected(row))
        return false;
    // Returns true only when the record's row is selected; the current cell moves to it without
    // changing the selection.
    g->setCurrentCell(row, 0, QItemSelectionModel::NoUpdate);
    return true;
}

// ---- Double clicks ----------------------------------------------------------

void ViewCommands::OnThumbItemDoubleClicked()
{
    CDataGrid *g = grid();
    if (!g || !m_list) {
        qCDebug(lcViews) << "ERR 6111900 grid or list == NULL";
        return;
    }
    // Edit is requested for column 0 of the grid's current row.
    emit editRequested(g->cell(g->currentRow(), 0));
}

void ViewCommands::OnThumbItemDoubleClickedCheck()
{
    if (m_tree) {
        const QList<QTreeWidgetItem *> selected = m_tree->tree()->selectedItems();
        // A node with children, or a value node whose leaves are not made yet.
        if (selected.size() == 1
            && (selected.constFirst()->childCount() != 0
                || selected.constFirst()->childIndicatorPolicy()
                    == QTreeWidgetItem::ShowIndicator))
            return;
    }
    // In every other case, the double click edits the grid's current record.
    OnThumbItemDoubleClicked();
}
