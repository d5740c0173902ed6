/*
 * Maps the record grid's rows, in screen order, to record positions for the report commands,
 * either ending at a row without a record or skipping it. The selection test only asks the grid's
 * selection model.
 */
#include "gridrecordrows.h"

#include "cdatafile.h"
#include "cdatagrid.h"

#include <QHeaderView>
#include <QItemSelectionModel>

namespace GridRecordRows {

bool recordPositions(const CDataGrid &grid, const CDataFile &db, Rows rows, BadRow bad,
                     QVector<int> *positions)
{
    positions->clear();
    const QHeaderView *header = grid.verticalHeader();
    const int count = grid.rowCount();
    const int records = db.doc.lines.size();
    positions->reserve(count);
    for (int visual = 0; visual < count; ++visual) {
        // Rows moved or sorted through the header are taken in the order seen, not in model order.
        // logicalIndex yields -1 for a slot it does not know, and the next test skips it.
        const int row = header ? header->logicalIndex(visual) : visual;
        if (row < 0 || row >= count)
            continue;
        if (rows == Rows::Selected && !grid.isRowSelected(row))
            continue;
        int id = 0;
        const int position = grid.recordIdOfRow(row, &id) ? db.getIndex(id) : -1;
        if (position >= 0 && position < records) {
            positions->append(position);
        } else if (bad == BadRow::EndAll) {
            positions->clear();
            return false;
        }
    }
    return true;
}

bool hasSelection(const CDataGrid &grid)
{
    const QItemSelectionModel *selection = grid.selectionModel();
    return selection && selection->hasSelection();
}

} // namespace GridRecordRows
