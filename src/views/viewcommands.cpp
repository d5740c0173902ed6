#include "viewcommands.h"

#include "aweasomedropdowncombobox.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "ccategorylist.h"
#include "cdatagrid.h"
#include "clistview.h"
#include "clistwidget.h"
#include "cprogressdialog.h"
#include "listfill.h"
#include "mytablewidgetitem.h"
#include "statictranslate.h"
#include "viewroles.h"
#include "viewslog.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QSignalBlocker>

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
        m_gridSelectionConnection = connect(g, &QTableWidget::itemSelectionChanged, this,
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

QTableWidgetItem *ViewCommands::rowItem(int row) const
{
    CDataGrid *g = grid();
    return g ? g->item(row, 0) : nullptr;
}

int ViewCommands::recordIdOfRow(int row, bool *ok) const
{
    *ok = false;
    QTableWidgetItem *item = rowItem(row);
    if (!item)
        return 0;
    const QVariant id = item->data(ViewRoles::RecordId);
    if (id.userType() != QMetaType::Int)
        return 0;
    *ok = true;
    return id.toInt();
}

void ViewCommands::resetCategoryPick()
{
    m_pickValue = QString();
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
        CDataFile::pause(100);
    }

    m_refilling = true;
    m_reverseAuthors = m_db->doc.props[QStringLiteral("rew_author_name")] == QLatin1String("true");
    connectSortIndicator(false);
    QHeaderView *header = g->horizontalHeader();
    if (keepView) {
        m_db->doc.catGroup = m_tree ? std::max(m_tree->m_nCatIndex, 0) : 0;
        m_db->doc.gridSort = (header->sortIndicatorSection() & 0xFFFF)
            + (header->sortIndicatorOrder() == Qt::DescendingOrder ? 0x10000 : 0);
    }

    // Opening a database always builds afresh; other refills keep the cells
    // of rows that stay when the columns are the ones the cells were made for.
    const QVector<ColumnSignature> signatures = columnSignatures();
    const bool reuse = keepView && !signatures.isEmpty() && signatures == m_filledColumns
        && g->columnCount() == signatures.size();

    g->setSortingEnabled(false);
    setUpColumns(!reuse);
    if (progress)
        progress->setValue(2);

    QElapsedTimer timer;
    timer.start();
    const QVector<int> records = shownRecords(progress.get());
    const qint64 testedMs = timer.restart();
    fillRows(records, reuse);
    const qint64 filledMs = timer.restart();
    m_filledColumns = signatures;
    if (progress)
        progress->setValue(98);
    // With keepView the stored sort state decides the order. It is put on the
    // header before sorting is switched on, so the rows are sorted once
    // rather than by the old indicator first and by the state again.
    if (keepView && g->columnCount() > 0) {
        int column = m_db->doc.gridSort & 0xFFFF;
        if (column >= g->columnCount())
            column = g->columnCount() - 1;
        header->setSortIndicator(
            column, (m_db->doc.gridSort & 0x10000) ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    g->setSortingEnabled(true);
    qCDebug(lcViews) << "UpdateList" << records.size() << "rows, row test" << testedMs
                     << "ms, cells" << filledMs << "ms, sort" << timer.elapsed() << "ms,"
                     << m_createdCells << "cells made";

    const double scale = m_settings ? m_settings->textScale : 1.0;
    g->setIconSize(QSize(m_db->doc.previewImages * 80 - 2, int(m_rowHeight * scale - 2)));
    if (progress)
        progress->setValue(99);

    connectSortIndicator(true);
    m_refilling = false;
    if (progress) {
        progress->setValue(100);
        progress->close();
    }
}

void ViewCommands::setUpColumns(bool fresh)
{
    CDataGrid *g = grid();
    const QVector<CDataFile::snames> &columns = m_db->columns;
    if (fresh) {
        g->clear();
        g->setColumnCount(0);
        g->setRowCount(0);
        g->setColumnCount(columns.size());
    } else {
        // The selection, the current cell and the scroll position start
        // afresh, as after a refill from scratch.
        if (g->selectionModel())
            g->selectionModel()->clear();
        g->scrollToTop();
    }
    g->setSelectionMode(QAbstractItemView::ExtendedSelection);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);

    for (int k = 0; k < columns.size(); ++k) {
        const CDataFile::snames &entry = columns.at(k);
        g->setColumnWidth(k, entry.colWidth);
        QTableWidgetItem *headerItem = fresh ? nullptr : g->horizontalHeaderItem(k);
        if (!headerItem) {
            headerItem = new QTableWidgetItem(entry.title, 0);
            headerItem->setData(Qt::UserRole, entry.fieldIndex);
            g->setHorizontalHeaderItem(k, headerItem);
        } else {
            headerItem->setText(entry.title);
            headerItem->setData(Qt::UserRole, entry.fieldIndex);
        }
        g->setColumnHidden(k, entry.lp == 0);
    }
    if (fresh)
        g->clearSelection();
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
    for (int visual = 0; visual < order.size() && visual < header->count(); ++visual) {
        const int current = header->visualIndex(order.at(visual));
        if (current != visual && current >= 0)
            header->moveSection(current, visual);
    }
}

QVector<int> ViewCommands::shownRecords(CProgressDialog *progress)
{
    const CDataFile::RecordList &lines = m_db->doc.lines;
    const ListFill::PickMatcher pick(*m_db, m_tree ? m_tree->m_nSelField : -1,
                                     m_tree ? m_tree->m_selValue : QString());
    QVector<int> records;
    records.reserve(lines.size());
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
        if (value - shownValue > 1) {
            shownValue = value;
            progress->setValueWait(value, 1);
        }
    }
    return records;
}

void ViewCommands::fillRows(const QVector<int> &records, bool reuse)
{
    CDataGrid *g = grid();
    QAbstractItemModel *model = g->model();
    const CDataFile::RecordList &lines = m_db->doc.lines;
    const int columnCount = g->columnCount();
    m_createdCells = 0;

    // The cells of the rows now in the grid, taken out by record id. The
    // moves go without a signal per cell; one dataChanged below tells the
    // views about the whole table.
    QVector<QTableWidgetItem *> old;
    QHash<int, int> oldRowOfId;
    if (reuse) {
        const int oldRows = g->rowCount();
        oldRowOfId.reserve(oldRows);
        old.resize(oldRows * columnCount);
        const QSignalBlocker blocker(model);
        for (int row = 0; row < oldRows; ++row) {
            bool ok = false;
            const int id = recordIdOfRow(row, &ok);
            if (ok && !oldRowOfId.contains(id))
                oldRowOfId.insert(id, row);
            for (int column = 0; column < columnCount; ++column)
                old[row * columnCount + column] = g->takeItem(row, column);
        }
    }

    g->setRowCount(records.size());
    const double scale = m_settings ? m_settings->textScale : 1.0;
    QHeaderView *rows = g->verticalHeader();
    const int height = int(m_rowHeight * scale);
    rows->setMinimumSectionSize(std::min(rows->minimumSectionSize(), height));
    rows->setDefaultSectionSize(height);

    {
        const QSignalBlocker blocker(model);
        for (int row = 0; row < records.size(); ++row) {
            const int recordIndex = records.at(row);
            CDataFile::slinedata *record = lines.at(recordIndex);
            const int oldRow = reuse ? oldRowOfId.value(record->id, -1) : -1;
            if (oldRow >= 0) {
                oldRowOfId.remove(record->id);
                for (int column = 0; column < columnCount; ++column) {
                    QTableWidgetItem *&cell = old[oldRow * columnCount + column];
                    const int field = m_db->columns.at(column).fieldIndex;
                    if (cell && field < record->fieldsSize()) {
                        g->setItem(row, column, cell);
                        cell = nullptr;
                    }
                }
            }
            // A kept row's cells already name their field and, in column 0,
            // this record.
            m_keptRow = oldRow >= 0;
            UpdateListRow(row, recordIndex);
            m_keptRow = false;
        }
    }
    qDeleteAll(old);
    if (!records.isEmpty() && columnCount > 0)
        emit model->dataChanged(model->index(0, 0),
                                model->index(records.size() - 1, columnCount - 1));
}

void ViewCommands::UpdateListRow(int row, int recordIndex)
{
    if (!m_db || recordIndex < 0 || recordIndex >= m_db->doc.lines.size()
        || m_db->columns.isEmpty())
        return;
    CDataFile::slinedata *record = m_db->doc.lines.at(recordIndex);
    for (int k = 0; k < m_db->columns.size(); ++k) {
        const CDataFile::snames &column = m_db->columns.at(k);
        if (column.fieldIndex >= record->fieldsSize())
            continue;
        const ListFill::Cell cell = ListFill::cell(*m_db, record, column, m_reverseAuthors);
        SetItemData(row, k, recordIndex, cell.text, cell.sortKey, nullptr);
    }
}

void ViewCommands::SetItemData(int row, int column, int recordIndex, const QString &text,
                               const QVariant &sortValue, QList<QImage> *)
{
    CDataGrid *g = grid();
    if (!g || !m_db || column < 0 || column >= m_db->columns.size())
        return;
    const int field = m_db->columns.at(column).fieldIndex;
    const QString fieldId = m_db->doc.getFieldName(field);
    CDataFile::slinedata *record = m_db->doc.lines.value(recordIndex);
    const int recordId = record ? record->id : 0;

    if (QTableWidgetItem *item = g->item(row, column)) {
        // Unchanged roles are left alone, so a kept row costs no change
        // report.
        if (item->text() != text) {
            if (auto *cell = dynamic_cast<MyTableWidgetItem *>(item))
                cell->setText(text);
            else
                item->setText(text);
        }
        const QVariant key = item->data(ViewRoles::SortKey);
        if (key.userType() != sortValue.userType() || key != sortValue)
            item->setData(ViewRoles::SortKey, sortValue);
        if (m_keptRow)
            return;
        if (item->data(ViewRoles::FieldId).toString() != fieldId)
            item->setData(ViewRoles::FieldId, fieldId);
        if (column == 0 && item->data(ViewRoles::RecordId) != QVariant(recordId))
            item->setData(ViewRoles::RecordId, recordId);
        return;
    }

    auto *cell = new MyTableWidgetItem(m_db, 0);
    int align = 0;
    if (field >= 0 && field < m_db->doc.docHeader.size())
        align = ListFill::alignmentFlags(m_db->doc.docHeader.at(field).colAlign);
    if (align != 0)
        cell->setData(ViewRoles::Alignment, align);
    cell->setText(text);
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    cell->setData(ViewRoles::SortKey, sortValue);
    cell->setData(ViewRoles::FieldId, fieldId);
    g->setItem(row, column, cell);
    if (column == 0)
        cell->setData(ViewRoles::RecordId, recordId);
    ++m_createdCells;
}

// ---- Category pick and card mode --------------------------------------------

void ViewCommands::OnCatItemSelected(int id)
{
    if (!m_tree || !m_db)
        return;
    const bool samePick = m_tree->m_selValue == m_pickValue
        && m_tree->m_selValue.isNull() == m_pickValue.isNull()
        && m_tree->m_nSelField == m_pickField;
    if (!samePick) {
        m_pickValue = m_tree->m_selValue;
        m_pickField = m_tree->m_nSelField;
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
    for (int row = 0; row < g->rowCount(); ++row) {
        bool ok = false;
        if (recordIdOfRow(row, &ok) != id || !ok)
            continue;
        g->setCurrentCell(row, 0);
        emit g->itemClicked(g->item(row, 0));
        break;
    }

    CListView *cards = m_list ? m_list->cardView : nullptr;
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
