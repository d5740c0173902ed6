#pragma once

#include <Qt>

// Item data roles of the record views (grid cells, the thumbnail column, the
// cards and the category tree). The grid filling writes them; the delegates, the sorting and the
// card view read them.
namespace ViewRoles {
enum Role : int {
    // The cell's text.
    Text = Qt::DisplayRole, // 0
    // The cell's font.
    Font = Qt::FontRole, // 6
    // Qt alignment flags of the cell.
    Alignment = Qt::TextAlignmentRole, // 7
    // Background colour; the thumbnail column reads it from the row's
    // column-0 item.
    Background = Qt::BackgroundRole, // 8
    // The typed sort key: a String, Double, Int, Date or StringList, or null
    // when the text decides.
    SortKey = 33,
    // Identifier of the record-template field the column shows.
    FieldId = 44,
    // On a row's column-0 item: the record id (int).
    RecordId = Qt::UserRole, // 256
    // What an item of a view shows, as it stays when the view is filled
    // again: the record id of a grid cell or a card, the value of a node of
    // the category tree (its label without the count), "" for its root.
    ShownItem = Qt::UserRole + 8 // 264
};
} // namespace ViewRoles
