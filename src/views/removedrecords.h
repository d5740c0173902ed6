#pragma once

#include <QPair>
#include <QVector>

// How the rows of a view that keeps positions of the records follow when
// records leave the list (CDataFile::recordsRemoved): the rows of the records
// that left go, the others show the same records at their new positions.
namespace RemovedRecords {

// The position a record at position has once the records at removed
// (ascending, each once) have left; -1 for one of those.
int positionAfter(const QVector<int> &removed, int position);

// What a model with one record position per row does.
struct Plan
{
    // Per row, the new position of its record; -1 for a row that goes.
    QVector<int> after;
    // The runs of rows that go, as (first, last), the last run first: taken
    // out in this order, each keeps the row numbers the plan gave it.
    QVector<QPair<int, int>> runs;
    // Too many runs to take out one by one (each costs a pass over the
    // view's rows): the model is reset with the rows that stay.
    bool reset = false;
};
Plan plan(const QVector<int> &removed, const QVector<int> &rowPositions);

} // namespace RemovedRecords
