/*
 * Shows a RecordGridModel as a read-only table under a CCustomHeaderView. The model decides which
 * cells exist: clicks, double clicks, selectedCells and cell all pass through hasCell, so a cell
 * that a row lacks is never reported. Left and Right are handled here as sideways scrolling. Every
 * other key goes to QTableView first and is then reported from the new selection.
 */
#include "cdatagrid.h"

#include "ccustomheaderview.h"
#include "recordgridmodel.h"
#include "scrollarea.h"
#include "viewslog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

CDataGrid::CDataGrid(CAppSettings *settings, const QString &styleName, QWidget *parent)
    : QTableView(parent)
{
    ScrollArea::setScrollBarStylesheet(static_cast<QAbstractItemView *>(this), settings, styleName);
    m_header = new CCustomHeaderView();
    setHorizontalHeader(m_header);
    m_model = new RecordGridModel(this);
    setModel(m_model);
    // The view only shows records; no key or click opens an editor on a cell.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The model has an index for every row and column pair, even past the end of a short row;
    // hasCell keeps those out of itemClicked.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (m_model->hasCell(index.row(), index.column()))
            emit itemClicked(index);
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (m_model->hasCell(index.row(), index.column()))
            emit itemDoubleClicked(index);
    });
    // This connection is made after setModel, because setModel replaces the selection model and a
    // connection made earlier would stay on the old one.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CDataGrid::itemSelectionChanged);
}

int CDataGrid::rowCount() const
{
    return m_model->rowCount();
}

int CDataGrid::columnCount() const
{
    return m_model->columnCount();
}

int CDataGrid::currentRow() const
{
    return currentIndex().row();
}

int CDataGrid::currentColumn() const
{
    return currentIndex().column();
}

void CDataGrid::setCurrentCell(int row, int column)
{
    setCurrentIndex(m_model->index(row, column));
}

void CDataGrid::setCurrentCell(int row, int column, QItemSelectionModel::SelectionFlags command)
{
    selectionModel()->setCurrentIndex(m_model->index(row, column), command);
}

QModelIndex CDataGrid::cell(int row, int column) const
{
    // For example, (3, 5) on a row with only four cells gives an invalid index rather than the
    // model's index.
    return m_model->hasCell(row, column) ? m_model->index(row, column) : QModelIndex();
}

QModelIndexList CDataGrid::selectedCells() const
{
    QModelIndexList cells;
    for (const QModelIndex &index : selectionModel()->selectedIndexes()) {
        if (m_model->hasCell(index.row(), index.column()))
            cells.append(index);
    }
    return cells;
}

bool CDataGrid::isRowSelected(int row) const
{
    // Only the row's column-0 cell is consulted.
    return selectionModel()->isSelected(m_model->index(row, 0));
}

bool CDataGrid::recordIdOfRow(int row, int *id) const
{
    return m_model->recordIdOfRow(row, id);
}

void CDataGrid::keyPressEvent(QKeyEvent *event)
{
    qCDebug(lcViews) << "CDataGrid keyPressEvent  ";
    const int key = event->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        QScrollBar *bar = horizontalScrollBar();
        // Moves the scroll bar by one unit and skips the base handler, so the current cell and the
        // selection stay where they are.
        bar->setValue(bar->value() + (key == Qt::Key_Left ? -1 : 1));
    } else {
        // The base handler moves the selection first, so the cells read below are the new ones.
        QTableView::keyPressEvent(event);
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            const QModelIndexList selected = selectedCells();
            // Up reports the first selected cell and Down the last, which is the end the key just
            // moved.
            if (!selected.isEmpty())
                emit itemClicked(key == Qt::Key_Up ? selected.constFirst() : selected.constLast());
        }
    }
    // The record list hands its keys on to this method, so the grid takes the focus here even when
    // the key reached it from outside.
    setFocus(Qt::OtherFocusReason);
}

void CDataGrid::mousePressEvent(QMouseEvent *event)
{
    qCDebug(lcViews) << "CDataGrid mousePressEvent";
    QTableView::mousePressEvent(event);
    emit mousePressEventSignal(event);
    setFocus(Qt::OtherFocusReason);
}

void CDataGrid::selectAll()
{
    emit signalSelectAllStart();
    QTableView::selectAll();
    emit signalSelectAllEnd();
}
