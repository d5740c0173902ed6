#pragma once

#include <QVector>

class CDataFile;
class CDataGrid;

// The records behind the record grid's rows, as the report commands take
// them: rows in on-screen order (the vertical header's visual order), each
// mapped to a record position through its record id and CDataFile::getIndex.
namespace GridRecordRows {

enum class Rows {
    All, // every row of the grid
    Selected, // only the rows whose first cell is selected
};

enum class BadRow {
    EndAll, // a row without a record ends the walk with no result
    Skip, // such a row is left out
};

// Appends the record positions of the grid's rows to *positions, in the
// order the rows stand on the screen. A row has no record when its first
// cell is missing or its record id names no record of db; with
// BadRow::EndAll such a row clears *positions and the result is false.
bool recordPositions(const CDataGrid &grid, const CDataFile &db, Rows rows, BadRow bad,
                     QVector<int> *positions);

// Whether any cell of the grid is selected (the report commands then ask
// whether to take the selected rows or every row).
bool hasSelection(const CDataGrid &grid);

} // namespace GridRecordRows
