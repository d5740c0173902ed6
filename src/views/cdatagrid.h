#pragma once

#include <QItemSelectionModel>
#include <QList>
#include <QModelIndex>
#include <QTableView>

class CAppSettings;
class CCustomHeaderView;
class QKeyEvent;
class QMouseEvent;
class RecordGridModel;

// The record grid: one row per item, one column per entry of the database's
// column list, shown from a RecordGridModel that makes each cell when it is
// painted. Left and Right scroll sideways without moving the current cell;
// Up and Down report the newly selected cell through itemClicked; every key
// and mouse press takes the keyboard focus.
//
// A cell is named by its model index; itemClicked and itemDoubleClicked
// report only cells that exist (see RecordGridModel::hasCell).
class CDataGrid : public QTableView
{
    Q_OBJECT

public:
    // styleName: the owning widget's class name ("CListWidget" for the record
    // list), the prefix of the scroll-bar sheets.
    CDataGrid(CAppSettings *settings, const QString &styleName, QWidget *parent);

    CCustomHeaderView *customHeader() const { return m_header; }
    RecordGridModel *gridModel() const { return m_model; }

    int rowCount() const;
    int columnCount() const;
    int currentRow() const;
    int currentColumn() const;
    // Makes the cell current and selects its row, as a click would; (-1, -1)
    // clears the current cell and the selection.
    void setCurrentCell(int row, int column);
    void setCurrentCell(int row, int column, QItemSelectionModel::SelectionFlags command);
    // The index of an existing cell; invalid for a cell the row lacks.
    QModelIndex cell(int row, int column) const;
    // The selected cells that exist, in the selection's order.
    QModelIndexList selectedCells() const;
    bool isRowSelected(int row) const;
    // The record id of the row's column-0 cell; false without one.
    bool recordIdOfRow(int row, int *id) const;

public slots:
    // Selects every cell between signalSelectAllStart and signalSelectAllEnd,
    // so that listeners can hold off their per-item handling meanwhile.
    void selectAll() override;

signals:
    void mousePressEventSignal(QMouseEvent *event);
    void signalSelectAllStart();
    void signalSelectAllEnd();
    // A cell was clicked, or became the end of the selection by Up or Down.
    void itemClicked(const QModelIndex &cell);
    void itemDoubleClicked(const QModelIndex &cell);
    void itemSelectionChanged();

public:
    // Public so that the record list can hand on the keys and presses that
    // reach it outside the grid.
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    CCustomHeaderView *m_header = nullptr;
    RecordGridModel *m_model = nullptr;
};
