#pragma once

#include <QList>
#include <QModelIndex>

// What the workspace's item slots forward to: the add, edit, mass edit, copy,
// delete, fast edit and navigation commands and the statistics of selected
// items. The editing library implements it (ItemCommands), and the program
// installs it with CVirerezuz::setItemCommands; without one the slots do
// nothing.
class WorkspaceItemCommands
{
public:
    virtual ~WorkspaceItemCommands() = default;

    // Add (isWeb: from the add-from-the-web dialog) or, with isMassEdit, a
    // mass edit of the records at positions. doOnOkNoExit: the entry
    // dialog writes on every change.
    virtual void addItem(bool isMassEdit, const QList<int> *positions, bool isWeb,
                         bool doOnOkNoExit)
        = 0;
    // Stops the entry dialog's camera (before Add (Web)).
    virtual void stopCamera() = 0;
    // Edits the record of the cell's row.
    virtual void editItem(const QModelIndex &cell) = 0;
    // Edits the record of the grid's current row.
    virtual void editCurrentItem() = 0;
    // Selects the record at a position in the grid and the cards.
    virtual void selectItem(int position) = 0;
    virtual void copyItems() = 0;
    virtual void copyItemsContinue() = 0;
    virtual void deleteItems() = 0;
    virtual void fastEdit(bool showHiddenButtons) = 0;
    // The previous row (false) or the next row (true).
    virtual void moveLeft(bool isReverse) = 0;
    // The visible entry dialog follows the grid to the record at position,
    // writing on every change.
    virtual void followInEntryDialog(int position) = 0;
    // Refreshes the current grid row from its record.
    virtual void updateCellData() = 0;
    // Edit Selected: the normal edit for one row, a mass edit otherwise.
    virtual void editSelectedItems() = 0;
    // Statistics of the selected rows, or of every shown row (visible).
    virtual void calcSelectedItemsStat(bool visible) = 0;
};
