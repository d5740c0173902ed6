#pragma once

#include "scrollarea.h"

#include <QList>
#include <QPoint>
#include <QWidget>

#include <functional>

class CAppSettings;
class CLMItem;
class QDrag;
class QMimeData;

// A column of field chips in the layout manager: the chips one under the
// other (row height 24), gliding into place, a gap where a dragged chip
// would land, drags of its chips and drops of chips from any column. A
// null entry of the chip list is such a gap.
class CLMContainerWidget : public QWidget
{
    Q_OBJECT

public:
    CLMContainerWidget(CAppSettings *settings, QWidget *parent = nullptr);

    QList<CLMItem *> items;
    int rowHeight = 24;
    int itemWidth = 150;
    int itemHeight = 22;

    void updateContainer();
    void calcItemPos(CLMItem *item, int row);
    // Removes every gap and, when (x, y) lies inside the column, opens one
    // at row y / rowHeight.
    void prepareItemPlace(int x, int y);
    void removePlaceholders();
    void startDrag();
    // Takes a dragged chip's record dropped at pos; refused (false) unless
    // the record has the chip format and comes from a column.
    bool dropRecord(const QMimeData *data, const QPoint &pos, QObject *source);

    // How a drag runs: QDrag::exec with the move action by default. Tests
    // put their own in.
    using DragRunner = std::function<Qt::DropAction(QDrag *drag)>;
    static void setDragRunner(DragRunner runner);

signals:
    void itemSel(void *item);
    void signalDroped();

public slots:
    void OnItemSel(void *v) { emit itemSel(v); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    CLMItem *itemAt(const QPoint &pos) const;

    CAppSettings *m_settings = nullptr;
    QPoint m_pressPos;
};

// A region box of the layout manager: a scroll area around one column.
class CLMContainer : public ScrollArea
{
    Q_OBJECT

public:
    CLMContainer(CAppSettings *settings, const QString &name, QWidget *parent = nullptr);

    CLMContainerWidget *container() const { return m_container; }

signals:
    void signalDroped();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CLMContainerWidget *m_container = nullptr;
};
