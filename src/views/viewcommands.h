#pragma once

#include "cdatafile.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QModelIndex>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

class AweasomeDropDownComboBox;
class CAppSettings;
class CCategoryList;
class CDataGrid;
class CListWidget;
class QAction;
class QImage;
class QItemSelection;
class QWidget;

// The commands of the record views that the workspace's slots forward to:
// filling the grid from the database (UpdateList and its row and cell
// writers), the category pick, card mode, sorting with a secondary key,
// column order, width, alignment and visibility kept in the field
// definitions, and keeping the selections of grid and cards in step.
//
// It connects the views it is given to its own slots (the tree's pick and
// double click, the grid header's sort indicator, moves and resizes, grid
// clicks, select-all brackets and the card selection). What lies outside the
// record views (item preview, entry dialog, fast edit, command states, the
// ribbon's buttons) is reached through the signals below, which the
// workspace connects, and two queries it installs.
//
// The grid's model holds only the row order and the column list; a refill
// replaces the row order (and the columns when they changed), keeping the
// selected records that stay shown, the current one and the scroll
// position. A record changed in place updates its row (UpdateListRow).
class ViewCommands : public QObject
{
    Q_OBJECT

public:
    // workspace: the parent of the progress dialog.
    ViewCommands(CAppSettings *settings, CDataFile *dataFile, CListWidget *list,
                 CCategoryList *tree, QWidget *workspace);
    ~ViewCommands() override;

    // The ribbon's sort and sub-sort drop-downs; either may be null.
    void setSortComboBoxes(AweasomeDropDownComboBox *sort, AweasomeDropDownComboBox *subSort);
    // What empties both drop-downs before slotSubSortingList fills them
    // (the ribbon's clearSorting); by default they are cleared.
    void setClearSorting(std::function<void()> clear) { m_clearSorting = std::move(clear); }
    // The column menu's column entries (one per column, in column order) and
    // its alignment entries (Left, Center, Right), each of the latter with
    // the field index as its data.
    void setColumnEntries(const QList<QAction *> &entries) { m_columnEntries = entries; }
    void setAlignmentEntries(const QList<QAction *> &entries) { m_alignEntries = entries; }
    // Whether the preview's fast-edit panel is showing, and whether the entry
    // dialog is visible; both false until installed.
    void setFastEditActiveQuery(std::function<bool()> query)
    {
        m_fastEditActive = std::move(query);
    }
    void setEntryDialogVisibleQuery(std::function<bool()> query)
    {
        m_entryDialogVisible = std::move(query);
    }

    // Grid row height in pixels (22 to 176) before the text scale.
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int pixels) { m_rowHeight = pixels; }
    // Gives the grid's rows and their pictures the row height at the text
    // scale.
    void applyRowHeight();
    // The database's current-record index; -1 makes the next grid click
    // show its record again.
    int currentRecordIndex() const { return m_currentRecord; }
    void setCurrentRecordIndex(int index) { m_currentRecord = index; }
    int lastClickedIndex() const { return m_lastClicked; }
    // -1 makes the next grid click reload fast edit (the edit command).
    void setLastClickedIndex(int index) { m_lastClicked = index; }
    void setPendingShowHiddenButtons(bool pending) { m_pendingShowHidden = pending; }
    // Before the item menu opens for a right press on the category tree or
    // the cards (at: the press in the tree panel's or the card view
    // viewport's coordinates), the item under it becomes the selection as a
    // click on it makes it; where its grid row is among the selected ones
    // already, they stay selected and that row becomes the current one, as a
    // right press on the grid makes it. The menu's commands act on the
    // grid's selection: false when the item has no selected grid row even
    // so, where the menu must not open. A press on no item or on a tree node
    // that is no item changes nothing.
    bool selectForMenuOnTree(const QPoint &at);
    bool selectForMenuOnCards(const QPoint &at);
    // Forgets the remembered category pick, so that the next pick refills
    // (done when a database is opened).
    void resetCategoryPick();

    // Rebuilds the grid from the database: the shown items pass the filter
    // test and the category pick; columns, order, widths and alignment come
    // from the field definitions. keepView: take the current sort and
    // group-by choice into the database first and sort again afterwards.
    void UpdateList(bool keepView, bool showProgress, const QString &title);
    // Fills grid row row from item recordIndex of the database.
    void UpdateListRow(int row, int recordIndex);
    // Writes one cell: its row shows the record from now on (the text and
    // sort value come from the record); the image list has no effect.
    void SetItemData(int row, int column, int recordIndex, const QString &text,
                     const QVariant &sortValue, QList<QImage> *images = nullptr);

signals:
    // The workspace's updateControlStatus(isSelectedGrid, notSetTableFocus).
    void controlStatusUpdate(bool isSelectedGrid, bool notSetTableFocus);
    // The grid's selection changed (the workspace's updateControlStatus()).
    void gridSelectionChanged();
    // The item preview shows this record (CItemPreview::setCurrentItem).
    void currentItemChanged(CDataFile *dataFile, CDataFile::slinedata *record);
    // The preview adjusts its page to the pane (updateHtmlPreivewSize).
    void previewSizeUpdate();
    // The fast-edit panel takes the clicked record (OnFastEdit).
    void fastEditRequested(bool showHiddenButtons);
    // Autosave pauses (stopTmr), then the visible entry dialog loads the
    // record at this index.
    void autosavePauseRequested();
    void entryDialogLoadRequested(int recordIndex);
    // Open this row's record for editing (OnGridItemDoubleClicked).
    void editRequested(const QModelIndex &cell);
    // Card mode is on: the ribbon switches "List" off and "Cards" on.
    void cardModeShown();

public slots:
    // A pick in the category tree: refill when the pick changed, then select
    // the picked record (id -1: none) in the grid and the cards.
    void OnCatItemSelected(int id);
    // Switches the record views to cards.
    void OnThumb();

    void OnGridMouseClicked(int column, Qt::SortOrder sortOrder);
    void slotSubSorting();
    void slotSubSortingList();
    void OnSectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);
    void OnSectionResized(int logicalIndex, int oldSize, int newSize);
    void OnClickColumnAlign();
    void OnGridRowListChange();
    void OnGridItemChanged(const QModelIndex &cell);
    void OnGridItemChanged(const QModelIndex &cell, const QModelIndex &);
    void selectAllStart();
    void selectAllEnd();
    void OnThumbItemChanged(bool isNotUpdateSelection);
    void slotUpdateThumbsSelect();
    void OnThumbItemDoubleClicked();
    void OnThumbItemDoubleClickedCheck();

private:
    struct ColumnSignature
    {
        int fieldIndex = -1;
        QString id;
        int type = -1;
        int align = 0;
        bool operator==(const ColumnSignature &o) const
        {
            return fieldIndex == o.fieldIndex && id == o.id && type == o.type && align == o.align;
        }
    };
    QVector<ColumnSignature> columnSignatures() const;
    // The refill's parts.
    void setUpColumns(bool fresh);
    void applyColumnOrder();
    QVector<int> shownRecords(class CProgressDialog *progress);
    void fillRows(const QVector<int> &records);
    struct ViewState
    {
        QSet<int> selected; // record indexes
        int current = -1;
        int currentColumn = 0;
        int vertical = 0;
        int horizontal = 0;
    };
    ViewState saveViewState() const;
    void restoreViewState(const ViewState &state);

    CDataGrid *grid() const;
    int recordIdOfRow(int row, bool *ok) const;
    // The grid row showing the record; -1 for none.
    int gridRowOf(int id) const;
    bool selectForMenu(int id, const std::function<void()> &pick);
    int cardRecordId(int card) const;
    void connectSortIndicator(bool on);
    void connectCardSelection(bool on);
    void connectGridClicks(bool on);
    void connectSortCombos(bool on);
    int sortComboValue(AweasomeDropDownComboBox *combo) const;
    static bool isTicked(QAction *action);

    CAppSettings *m_settings = nullptr;
    CDataFile *m_db = nullptr;
    QPointer<CListWidget> m_list;
    QPointer<CCategoryList> m_tree;
    QPointer<QWidget> m_workspace;
    QPointer<AweasomeDropDownComboBox> m_sortCombo;
    QPointer<AweasomeDropDownComboBox> m_subSortCombo;
    std::function<void()> m_clearSorting;
    std::function<bool()> m_fastEditActive;
    std::function<bool()> m_entryDialogVisible;
    QList<QAction *> m_columnEntries;
    QList<QAction *> m_alignEntries;

    int m_rowHeight = 22;
    bool m_reverseAuthors = false;
    int m_currentRecord = -1;
    int m_lastClicked = -1;
    bool m_pendingShowHidden = false;
    QString m_pickValue;
    int m_pickField = -2;
    // Positions of hidden columns by field identifier; they outlive a rebuilt
    // column list, which forgets its own.
    QHash<QString, int> m_hiddenPositions;
    // Columns the grid was set up for; a refill with other columns sets
    // them up anew.
    QVector<ColumnSignature> m_filledColumns;
    bool m_refilling = false;

    QMetaObject::Connection m_sortIndicatorConnection;
    QMetaObject::Connection m_cardSelectionConnection;
    QMetaObject::Connection m_gridClickConnection;
    QMetaObject::Connection m_gridSelectionConnection;
    QMetaObject::Connection m_sortComboConnection;
    QMetaObject::Connection m_subSortComboConnection;
};
