#pragma once

#include "chipitem.h"

#include <QList>
#include <QPoint>
#include <QSize>
#include <QVector>
#include <QWidget>

#include <functional>

class CAppSettings;
class QDrag;
class QMimeData;

// A list of chips in one column: the chips one under the other, every
// rowPitch pixels, gliding into place; a gap (a placeholder) under a chip
// dragged over the list; drags of its chips and a new chip for each drop of a
// chip from a list of its own class.
//
// The chips themselves are kept by ChipList<Item> below, so that each family
// reads its own chip type back; this class reaches them through the
// chip-access virtuals. A list that does not keep drops either takes a drop
// and discards the chip at once (a place where chips are thrown away) or, with
// refusesDragsUnlessKept, refuses the drag on entry.
class ChipListWidget : public QWidget
{
    Q_OBJECT

public:
    ChipListWidget(CAppSettings *settings, bool keepsDrops, QWidget *parent = nullptr);
    ~ChipListWidget() override;

    const bool keepsDrops;
    int rowPitch = 24;
    QSize itemSize = QSize(150, 22);

    QPoint pressPos() const { return m_pressPos; }

    // Sizes the list ((n + 1) rows, at least its viewport; an empty list
    // keeps its height) and sends every chip to its row.
    void updateContainer();
    void calcItemPos(ChipItem *item, int index);
    // Removes every placeholder and, for a point inside the list, inserts one
    // at row y / rowPitch (appended past the end). No relayout.
    void prepareItemPlace(int x, int y);
    void removePlaceholders();
    // Drags the chip at pressPos(); nothing when no chip is there.
    void startDrag();
    // The drop of a dragged chip's bytes at pos, from the given source:
    // taken (true) only with the chip format, from a list of this class, and
    // bytes that read whole. Emits what a drop emits.
    bool dropPayload(const QMimeData *data, const QPoint &pos, QObject *source);

    // How a drag runs: QDrag::exec with the move action by default. Tests put
    // their own in, which may hand the drag to a target's dropPayload.
    using DragRunner = std::function<Qt::DropAction(QDrag *drag)>;
    static void setDragRunner(DragRunner runner);

    virtual int chipCount() const = 0;
    // Null for a placeholder.
    virtual ChipItem *chipAt(int index) const = 0;

    // Makes chosen the one selected chip of the lists, repainting every chip
    // whose mark changes; null or a chip the lists do not hold leaves none
    // selected. Returns the chip now selected, or null.
    static ChipItem *selectChip(const QVector<ChipListWidget *> &lists, const void *chosen);

signals:
    // A chip dropped into this list was pressed (that chip), or a drop into
    // this list was completed (null).
    void itemSel(void *item);
    // After every drop, taken or refused, in the lists that announce drops.
    void signalRel();

public slots:
    void OnItemSel(void *item) { emit itemSel(item); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    // The family's rules, set by its constructor.
    bool announcesDrops = false;
    bool refusesDragsUnlessKept = false;

    virtual ChipItem *createChip() = 0;
    virtual void insertChip(int index, ChipItem *item) = 0;
    virtual void removeChipAt(int index) = 0;
    virtual int indexOfChip(const ChipItem *item) const = 0;
    // Run in the source list once a drag of its chip has ended.
    virtual void dragEnded() {}

    CAppSettings *settings() const { return m_settings; }

private:
    ChipItem *itemAt(const QPoint &pos) const;

    CAppSettings *m_settings = nullptr;
    QPoint m_pressPos;
};

// The list of one chip family: items holds the family's chips from top to
// bottom, a null entry being the placeholder.
template<class Item>
class ChipList : public ChipListWidget
{
public:
    using ChipListWidget::ChipListWidget;

    QList<Item *> items;

    int chipCount() const override { return items.size(); }
    ChipItem *chipAt(int index) const override { return items.at(index); }

protected:
    ChipItem *createChip() override { return new Item(settings(), this); }
    void insertChip(int index, ChipItem *item) override
    {
        items.insert(index, static_cast<Item *>(item));
    }
    void removeChipAt(int index) override { items.removeAt(index); }
    int indexOfChip(const ChipItem *item) const override
    {
        for (int i = 0; i < items.size(); ++i) {
            if (items.at(i) == item)
                return i;
        }
        return -1;
    }
};
