#pragma once

#include "cdatafile.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QVector>

// The table model of the record grid. It holds only the row order (one
// record index per row) and the column map (the database's column list);
// every cell's text, alignment, sort key, field identifier and record id is
// made from the record when a view asks for it (ListFill::cell). No object
// per cell and no copy of the records.
//
// Roles (ViewRoles): display text, alignment (when the field's code names
// one), sort key, field identifier, and in column 0 the record id. A column
// whose field lies beyond the record's value slots has no cell: every role of
// it is invalid but the shown item, the record id in every column.
//
// Sorting makes the keys of the sorted column once (numbers and dates as
// numbers, texts as their rank among the column's distinct texts) and sorts
// the row order with one stable sort by the ordering of MyTableWidgetItem;
// the reverse order and a repeated sort reuse the keys until the records
// change. After new rows (a refill) the kept keys of the shown records are
// checked against the records and reused when none changed, so a refill
// that keeps its sort does not rank the column's texts again. Persistent
// indexes (selection, current cell) follow their rows.
class RecordGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit RecordGridModel(QObject *parent = nullptr);
    ~RecordGridModel() override;

    CDataFile *dataFile() const { return m_db; }
    void setDataFile(CDataFile *dataFile);

    // The column list the cells are made for; resets the model.
    void setColumns(const QVector<CDataFile::snames> &columns);
    const QVector<CDataFile::snames> &columns() const { return m_columns; }
    // Authors shown last name first ("rew_author_name").
    void setReverseAuthors(bool reverse);

    // Replaces the row order; resets the model. The records may have
    // changed: the next sort checks its kept keys against them.
    void setRows(const QVector<int> &recordIndexes);
    const QVector<int> &rows() const { return m_rows; }
    // Row row shows record recordIndex from now on; its cells report a change.
    void setRowRecord(int row, int recordIndex);
    // The records at these positions (ascending) left the database's list:
    // their rows go, the others keep their records at their new positions.
    // The model hears of it from the database (CDataFile::recordsRemoved).
    void recordsRemoved(const QVector<int> &removed);
    // The record changed in place: its rows report a change.
    void recordChanged(int recordIndex);
    // Every record may have changed: all cells report a change.
    void recordsChanged();

    // The record index of a row; -1 outside the rows.
    int recordIndexOfRow(int row) const;
    // The record id of a row (its column-0 cell); false when the row has no
    // column-0 cell or the record is unknown.
    bool recordIdOfRow(int row, int *id) const;
    // The first row showing the record id; -1 when none.
    int rowOfRecordId(int id) const;
    // Whether the cell exists (its field lies within the record's slots).
    bool hasCell(int row, int column) const;

    // Milliseconds the last sort took (the debug line of a refill).
    qint64 lastSortMs() const { return m_lastSortMs; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Only the background of a row (ViewRoles::Background on its column-0
    // cell) can be set; it stays with the record until the database changes.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct Key;
    struct RankKeys;
    CDataFile::slinedata *recordOfRow(int row) const;
    QString fieldIdOf(int column) const;
    void forgetKeys();
    void forgetCachedTexts();
    void makeKeys(int column);
    // Whether the rank keys of column are ready for the rows: made, or kept
    // and still those of the records. False for a column whose keys are not
    // all of one kind (a Formula, a record without the field's slot, a NaN):
    // those sort by the general keys.
    bool rankKeysReady(int column);
    bool makeRankKeys(int column);
    bool rankKeysStillValid(int column) const;
    QVector<int> rankSortedPositions(Qt::SortOrder order, bool reversible) const;
    // The new order of the rows as positions in the old one; reversible: the
    // rows are sorted the other way by the current keys.
    QVector<int> sortedPositions(Qt::SortOrder order, bool reversible) const;
    // The text of a cell, from a small cache of the rows last asked for.
    QString cellText(int row, int column) const;

    CDataFile *m_db = nullptr;
    QVector<CDataFile::snames> m_columns;
    QVector<QString> m_fieldIds;
    QVector<int> m_alignments;
    QVector<int> m_rows;
    bool m_reverseAuthors = false;
    QHash<int, QVariant> m_backgrounds; // by record index

    // Keys of m_keyColumn by record index; kept for the reverse sort.
    QVector<Key> *m_keys = nullptr;
    int m_keyColumn = -1;
    bool m_mixedKeys = false;
    bool m_nanKeys = false; // a number key is NaN
    RankKeys *m_rankKeys = nullptr;
    // The order the rows are in, when a sort made it and nothing changed
    // since: sorting again the same way changes nothing.
    int m_sortedColumn = -1;
    Qt::SortOrder m_sortedOrder = Qt::AscendingOrder;
    qint64 m_lastSortMs = 0;

    // Texts of recently painted cells, by row and column.
    struct CachedRow
    {
        int recordIndex = -1;
        QVector<QString> texts;
        QVector<bool> made;
    };
    mutable QVector<CachedRow> m_cache;
};
