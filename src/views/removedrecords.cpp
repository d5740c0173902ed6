/*
 * Maps record positions to their new places after a removal, and plans which view rows go. The
 * plan walks the rows from the bottom up to collect contiguous runs to take out, and asks for a
 * full reset when there are too many runs.
 */
#include "removedrecords.h"

#include <algorithm>

namespace RemovedRecords {

namespace {

constexpr int maxRuns = 64;

} // namespace

int positionAfter(const QVector<int> &removed, int position)
{
    // Counts the removed positions below position and shifts it down by that count. With removed
    // {2,5}, position 7 becomes 5, and position 5 gives -1.
    const auto at = std::lower_bound(removed.cbegin(), removed.cend(), position);
    if (at != removed.cend() && *at == position)
        return -1;
    return position - int(at - removed.cbegin());
}

Plan plan(const QVector<int> &removed, const QVector<int> &rowPositions)
{
    Plan plan;
    plan.after.reserve(rowPositions.size());
    for (const int position : rowPositions)
        plan.after.append(position < 0 ? position : positionAfter(removed, position));
    // Going upward, each run's row numbers stay valid while later runs are taken out. Negative
    // positions never count as going.
    for (int row = rowPositions.size() - 1; row >= 0; --row) {
        if (rowPositions.at(row) < 0 || plan.after.at(row) >= 0)
            continue;
        int first = row;
        while (first > 0 && rowPositions.at(first - 1) >= 0 && plan.after.at(first - 1) < 0)
            --first;
        plan.runs.append({ first, row });
        row = first;
    }
    plan.reset = plan.runs.size() > maxRuns;
    return plan;
}

} // namespace RemovedRecords
