/*
 * Runs the record views' commands: it wires the tree, grid header, grid and card view to its
 * slots, refills the grid from the database, follows category picks and switches to card mode.
 * UpdateList is the central path. It packs the sort state into the database, saves the selection,
 * current cell and scroll position by record index, and sets up columns only when their signatures
 * changed. It then filters records through shownRecords, hands the row order to the grid model via
 * fillRows, and lets enabling sorting order the rows once before restoring the saved view.
 * m_refilling is set for the whole refill, and the sort-indicator connection is off during it.
 */
#include "viewcommands.h"

#include "aweasomedropdowncombobox.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "ccategorylist.h"
#include "cdatagrid.h"
#include "clistview.h"
#include "clistwidget.h"
#include "cprogressdialog.h"
#include "eventwaits.h"
#include "listfill.h"
#include "recordgridmodel.h"
#include "statictranslate.h"
#include "viewroles.h"
#include "viewslog.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <algorithm>
#include <memory>

// The refill (UpdateList and its row and cell writers), the category pick
// and card mode. Sorting, columns and selections are in
// viewcommands_columns.cpp.

ViewCommands::ViewCommands(CAppSettings *settings, CDataFile *dataFile, CListWidget *list,
                           CCategoryList *tree, QWidget *workspace)
    : QObject(workspace)
    , m_settings(settings)
    , m_db(dataFile)
    , m_list(list)
    , m_tree(tree)
    , m_workspace(workspace)
{
    // Positions of the database that closes mean nothing in the next one:
    // its first row is shown, and followed by fast edit, as new.
    if (m_db) {
        m_db->setRecordsReleasedListener(this, [this] {
            // Both go to -1 so that the next click on a row counts as new.
            m_currentRecord = -1;
            m_lastClicked = -1;
        });
    }
    if (m_tree) {
        connect(m_tree, &CCategoryList::itemSelected, this, &ViewCommands::OnCatItemSelected);
        connect(m_tree, &CCategoryList::signalItemDoubleClicked, this,
                &ViewCommands::OnThumbItemDoubleClickedCheck);
    }
    if (CDataGrid *g = grid()) {
        QHeaderView *header = g->horizontalHeader();
        connect(header, &QHeaderView::sectionMoved, this, &ViewCommands::OnSectionMoved);
        connect(header, &QHeaderView::sectionResized, this, &ViewCommands::OnSectionResized);
        connect(g, &CDataGrid::signalSelectAllStart, this, &ViewCommands::selectAllStart);
        connect(g, &CDataGrid::signalSelectAllEnd, this, &ViewCommands::selectAllEnd);
        m_gridSelectionConnection = connect(g, &CDataGrid::itemSelectionChanged, this,
                                            &ViewCommands::gridSelectionChanged);
        connectGridClicks(true);
        connectSortIndicator(true);
    }
    if (m_list && m_list->cardView) {
        CListView *cards = m_list->cardView;
        connect(cards, &CListView::signalSelectAllStart, this, &ViewCommands::selectAllStart);
        connect(cards, &CListView::signalSelectAllEnd, this, &ViewCommands::selectAllEnd);
        connect(cards, &QListView::doubleClicked, this, &ViewCommands::OnThumbItemDoubleClicked);
        connectCardSelection(true);
    }
}

ViewCommands::~ViewCommands() = default;

CDataGrid *ViewCommands::grid() const
{
    return m_list ? m_list->grid : nullptr;
}

int ViewCommands::recordIdOfRow(int row, bool *ok) const
{
    CDataGrid *g = grid();
    int id = 0;
    *ok = g && g->recordIdOfRow(row, &id);
    return *ok ? id : 0;
}

int ViewCommands::gridRowOf(int id) const
{
    CDataGrid *g = grid();
    for (int row = 0; g && row < g->rowCount(); ++row) {
        bool ok = false;
        // ok is checked too, because a failing row returns 0 and must not match a search for id 0.
        if (recordIdOfRow(row, &ok) == id && ok)
            return row;
    }
    return -1;
}

void ViewCommands::resetCategoryPick()
{
    m_pickValue = QString();
    // The same values the members start with: the next OnCatItemSelected sees a changed pick
    // unless the tree holds field -2 with a null value.
    m_pickField = -2;
}

// ---- Refill -----------------------------------------------------------------

QVector<ViewCommands::ColumnSignature> ViewCommands::columnSignatures() const
{
    QVector<ColumnSignature> signatures;
    if (!m_db)
        return signatures;
    signatures.reserve(m_db->columns.size());
    for (const CDataFile::snames &column : qAsConst(m_db->columns)) {
        ColumnSignature signature;
        signature.fieldIndex = column.fieldIndex;
        signature.id = m_db->doc.getFieldName(column.fieldIndex);
        signature.type = column.type;
        // A field index outside the field definitions leaves align at 0.
        if (column.fieldIndex >= 0 && column.fieldIndex < m_db->doc.docHeader.size())
            signature.align = m_db->doc.docHeader.at(column.fieldIndex).colAlign;
        signatures.append(signature);
    }
    return signatures;
}

void ViewCommands::UpdateList(bool keepView, bool showProgress, const QString &title)
{
    CDataGrid *g = grid();
    if (!g || !m_db) {
        qCDebug(lcViews) << "ERR 6110100 grid or dataFile == NULL";
        return;
    }
    std::unique_ptr<CProgressDialog> progress;
    if (showProgress) {
        progress = std::make_unique<CProgressDialog>(
            title, StaticTranslate::t(QStringLiteral("Cancel")), 0, 100, m_workspace);
        if (m_settings && m_settings->style)
            progress->setStyleSheet(m_settings->style->progressBarSheet);
        progress->hideCancelButton();
        progress->setWindowModality(Qt::WindowModal);
        progress->setDecimalPlaces(1);
        progress->show();
        progress->setValue(0);
        serveEventsFor(100);
    }

    m_refilling = true;
    // Only the exact text "true" reverses author names.
    m_reverseAuthors = m_db->doc.props[QStringLiteral("rew_author_name")] == QLatin1String("true");
    connectSortIndicator(false);
    QHeaderView *header = g->horizontalHeader();
    if (keepView) {
        // gridSort packs the sort column in the low 16 bits and descending order as 0x10000.
        // Example: column 3 descending is stored as 0x10003. The tree's group index is clamped to
        // at least 0.
        m_db->doc.catGroup = m_tree ? std::max(m_tree->m_nCatIndex, 0) : 0;
        m_db->doc.gridSort = (header->sortIndicatorSection() & 0xFFFF)
            + (header->sortIndicatorOrder() == Qt::DescendingOrder ? 0x10000 : 0);
    }
    // A refill keeps the selected records that stay shown, the current one
    // and the scroll position; opening a database starts afresh.
    const ViewState kept = keepView ? saveViewState() : ViewState();

    // The columns are set up anew only when they changed (and always when a
    // database is opened).
    const QVector<ColumnSignature> signatures = columnSignatures();
    // Requires keepView, so opening a database (keepView false) always sets the columns up afresh.
    const bool sameColumns = keepView && signatures == m_filledColumns
        && g->columnCount() == signatures.size();
    // Sorting is off while rows are replaced, so they are not re-sorted during the fill.
    g->setSortingEnabled(false);
    setUpColumns(!sameColumns);
    if (progress)
        progress->setValue(2);

    QElapsedTimer timer;
    timer.start();
    // Filtering moves the progress from 3 to 98 percent.
    const QVector<int> records = shownRecords(progress.get());
    const qint64 testedMs = timer.restart();
    fillRows(records);
    const qint64 filledMs = timer.restart();
    m_filledColumns = signatures;
    if (progress)
        progress->setValue(98);
    // With keepView the stored sort state decides the order. It is put on the
    // header before sorting is switched on, so the rows are sorted once
    // rather than by the old indicator first and by the state again.
    if (keepView && g->columnCount() > 0) {
        int column = m_db->doc.gridSort & 0xFFFF;
        // A stored column past the last one is clamped. Example: 0x10007 with 5 columns sorts
        // column 4, descending.
        if (column >= g->columnCount())
            column = g->columnCount() - 1;
        header->setSortIndicator(
            column, (m_db->doc.gridSort & 0x10000) ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    // Switching sorting on sorts by the indicator just set, in one pass.
    g->setSortingEnabled(true);
    qCDebug(lcViews).noquote() << QStringLiteral("UpdateList %1 rows, row test %2 ms, cells %3 ms, "
                                                 "sort %4 ms")
                                      .arg(records.size())
                                      .arg(testedMs)
                                      .arg(filledMs)
                                      .arg(timer.elapsed());

    if (progress)
        progress->setValue(99);
    // Restored after sorting, because the saved state is matched by record index to the final row
    // order.
    if (keepView)
        restoreViewState(kept);

    connectSortIndicator(true);
    m_refilling = false;
    if (progress) {
        progress->setValue(100);
        progress->close();
    }
}

ViewCommands::ViewState ViewCommands::saveViewState() const
{
    // Stores record indexes rather than row numbers, so the state survives the new order and
    // filter. It assumes a grid, which UpdateList has checked.
    ViewState state;
    CDataGrid *g = grid();
    const RecordGridModel *model = g->gridModel();
    const QModelIndexList rows = g->selectionModel()->selectedRows();
    for (const QModelIndex &index : rows)
        state.selected.insert(model->recordIndexOfRow(index.row()));
    state.current = model->recordIndexOfRow(g->currentRow());
    state.currentColumn = g->currentColumn();
    state.vertical = g->verticalScrollBar()->value();
    state.horizontal = g->horizontalScrollBar()->value();
    return state;
}

void ViewCommands::restoreViewState(const ViewState &state)
{
    CDataGrid *g = grid();
    const RecordGridModel *model = g->gridModel();
    const int columns = model->columnCount();
    if (columns > 0) {
        QItemSelection selection;
        const QVector<int> &rows = model->rows();
        int currentRow = -1;
        for (int row = 0; row < rows.size(); ++row) {
            if (rows.at(row) == state.current && currentRow < 0)
                currentRow = row;
            // Consecutive selected rows become one range. Example: rows [4, 7, 9, 2] with selected
            // {7, 9} give one range over rows 1 to 2.
            if (!state.selected.contains(rows.at(row)))
                continue;
            int last = row;
            while (last + 1 < rows.size() && state.selected.contains(rows.at(last + 1)))
                ++last;
            selection.select(model->index(row, 0), model->index(last, columns - 1));
            if (currentRow < 0 && state.current >= 0) {
                for (int r = row; r <= last && currentRow < 0; ++r) {
                    if (rows.at(r) == state.current)
                        currentRow = r;
                }
            }
            row = last;
        }
        QItemSelectionModel *selectionModel = g->selectionModel();
        // The current index is set with NoUpdate, so it does not change the selection; its column
        // is clamped into the current columns.
        if (currentRow >= 0)
            selectionModel->setCurrentIndex(
                model->index(currentRow, qBound(0, state.currentColumn, columns - 1)),
                QItemSelectionModel::NoUpdate);
        // With no kept record still shown, the grid's selection is left as it is.
        if (!selection.isEmpty())
            selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    // Scroll positions are restored even when there are no columns.
    g->verticalScrollBar()->setValue(state.vertical);
    g->horizontalScrollBar()->setValue(state.horizontal);
}

void ViewCommands::setUpColumns(bool fresh)
{
    CDataGrid *g = grid();
    const QVector<CDataFile::snames> &columns = m_db->columns;
    if (fresh) {
        // Only a fresh setup gives the model the data file and column list. Widths and visibility
        // are applied on every refill: lp 0 hides a column.
        g->gridModel()->setDataFile(m_db);
        g->gridModel()->setColumns(columns);
    }
    g->setSelectionMode(QAbstractItemView::ExtendedSelection);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);

    for (int k = 0; k < columns.size(); ++k) {
        const CDataFile::snames &entry = columns.at(k);
        g->setColumnWidth(k, entry.colWidth);
        g->setColumnHidden(k, entry.lp == 0);
    }
    QHeaderView *header = g->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);
    applyColumnOrder();
}

void ViewCommands::applyColumnOrder()
{
    CDataGrid *g = grid();
    QHeaderView *header = g->horizontalHeader();
    const QVector<int> order = ListFill::visualOrder(m_db->columns);
    // Fills visual slots from left to right. A move into slot visual only shifts sections at or
    // after it, so earlier slots stay as placed. Sections the header lacks are skipped.
    for (int visual = 0; visual < order.size() && visual < header->count(); ++visual) {
        const int current = header->visualIndex(order.at(visual));
        if (current != visual && current >= 0)
            header->moveSection(current, visual);
    }
}

QVector<int> ViewCommands::shownRecords(CProgressDialog *progress)
{
    const CDataFile::RecordList &lines = m_db->doc.lines;
    // Without a tree, the pick matcher gets field -1 and a null value.
    const ListFill::PickMatcher pick(*m_db, m_tree ? m_tree->m_nSelField : -1,
                                     m_tree ? m_tree->m_selValue : QString());
    QVector<int> records;
    records.reserve(lines.size());
    // An empty record list gives a step of 0, which avoids dividing by zero.
    const double step = lines.isEmpty() ? 0 : (98.0 - 3.0) / lines.size();
    double value = 3;
    double shownValue = value;
    if (progress)
        progress->setValue(3);
    for (int j = 0; j < lines.size(); ++j) {
        if (ListFill::rowPasses(*m_db, lines.at(j), pick))
            records.append(j);
        if (!progress)
            continue;
        value += step;
        // The dialog is only updated after more than one point of progress. Example: 1000 records
        // give a step of 0.095, so it updates about every 11 records.
        if (value - shownValue > 1) {
            shownValue = value;
            progress->setValueWait(value, 1);
        }
    }
    return records;
}

void ViewCommands::applyRowHeight()
{
    CDataGrid *g = grid();
    if (!g)
        return;
    const double scale = m_settings ? m_settings->textScale : 1.0;
    QHeaderView *rows = g->verticalHeader();
    // Example: 22 pixels at text scale 1.5 give rows 33 high and pictures 31 high. The minimum
    // section size is lowered first so that so small a default is accepted.
    const int height = int(m_rowHeight * scale);
    rows->setMinimumSectionSize(std::min(rows->minimumSectionSize(), height));
    // Every row has the default height: setting it sizes them all.
    if (rows->defaultSectionSize() != height)
        rows->setDefaultSectionSize(height);
    const int images = m_db ? m_db->doc.previewImages : 0;
    // Pictures are 80 pixels wide per preview image, less 2: two images give 158.
    g->setIconSize(QSize(images * 80 - 2, int(m_rowHeight * scale - 2)));
}

void ViewCommands::fillRows(const QVector<int> &records)
{
    CDataGrid *g = grid();
    applyRowHeight();
    RecordGridModel *model = g->gridModel();
    // The author setting reaches the model before the new rows, so rows are shown with it from the
    // start.
    model->setReverseAuthors(m_reverseAuthors);
    // Records may have changed in place since the last refill.
    model->setRows(records);
}

void ViewCommands::UpdateListRow(int row, int recordIndex)
{
    // A bad record index, or a database without columns, leaves the row untouched.
    if (!m_db || recordIndex < 0 || recordIndex >= m_db->doc.lines.size()
        || m_db->columns.isEmpty())
        return;
    if (CDataGrid *g = grid())
        g->gridModel()->setRowRecord(row, recordIndex);
}

void ViewCommands::SetItemData(int row, int column, int recordIndex, const QString &,
                               const QVariant &, QList<QImage> *)
{
    // The cells are made from the record when they are shown; writing a
    // cell points its row at the record.
    CDataGrid *g = grid();
    // The text, sort value and images are ignored; only a valid column and record make the row
    // point at the record.
    if (!g || !m_db || column < 0 || column >= m_db->columns.size() || recordIndex < 0
        || recordIndex >= m_db->doc.lines.size())
        return;
    g->gridModel()->setRowRecord(row, recordIndex);
}

// ---- Category pick and card mode --------------------------------------------

void ViewCommands::OnCatItemSelected(int id)
{
    if (!m_tree || !m_db)
        return;
    // Both content and null-ness must match, so a null value and an empty one count as different
    // picks.
    const bool samePick = m_tree->m_selValue == m_pickValue
        && m_tree->m_selValue.isNull() == m_pickValue.isNull()
        && m_tree->m_nSelField == m_pickField;
    if (!samePick) {
        m_pickValue = m_tree->m_selValue;
        m_pickField = m_tree->m_nSelField;
        // The refill keeps the view and shows no progress; the cards are refreshed after it.
        UpdateList(true, false, QString());
        if (m_list)
            m_list->updateThumbs(m_db);
        emit controlStatusUpdate(false, false);
    }
    if (id == -1)
        return;

    CDataGrid *g = grid();
    if (!g)
        return;
    const int row = gridRowOf(id);
    if (row >= 0) {
        // Makes the record's row current at column 0 and emits the grid's itemClicked as if the
        // cell were clicked.
        g->setCurrentCell(row, 0);
        emit g->itemClicked(g->cell(row, 0));
    }

    CListView *cards = m_list ? m_list->cardView : nullptr;
    // The cards follow only when the card view is visible and has a model; the first card with the
    // id becomes current.
    if (!cards || !cards->isVisible() || !cards->model())
        return;
    QAbstractItemModel *model = cards->model();
    for (int card = 0; card < model->rowCount(); ++card) {
        if (cardRecordId(card) == id) {
            cards->setCurrentIndex(model->index(card, 0));
            break;
        }
    }
}

void ViewCommands::OnThumb()
{
    if (!m_db || !m_list)
        return;
    // Setting "dataViewer" to "Thumb" and marking the database modified records card mode in the
    // database.
    m_db->doc.props.insert(QStringLiteral("dataViewer"), QStringLiteral("Thumb"));
    emit cardModeShown();
    if (m_list->cardView)
        m_list->cardView->show();
    m_list->updateThumbs(m_db);
    if (CDataGrid *g = grid()) {
        g->clearFocus();
        g->hide();
    }
    if (m_list->backdrop)
        m_list->backdrop->hide();
    slotUpdateThumbsSelect();
    m_db->modified = true;
}

int ViewCommands::cardRecordId(int card) const
{
    CListView *cards = m_list ? m_list->cardView : nullptr;
    if (cards && cards->model()) {
        // A card whose display data holds an itemView pointer gives its recordId. Otherwise the
        // card's position in the list widget's cardItems is used, and -1 when it has neither.
        const QVariant data = cards->model()->index(card, 0).data(Qt::DisplayRole);
        if (data.canConvert<itemView *>()) {
            if (const itemView *view = data.value<itemView *>())
                return view->recordId;
        }
    }
    if (m_list && card >= 0 && card < m_list->cardItems().size())
        return m_list->cardItems().at(card).recordId;
    return -1;
}
