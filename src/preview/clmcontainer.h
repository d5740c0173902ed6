#pragma once

#include "chiplistarea.h"
#include "chiplistwidget.h"
#include "clmitem.h"

// A column of field chips in the layout manager: the chips one under the
// other (row pitch 24), gliding into place, a gap where a dragged chip would
// land, drags of its chips and drops of chips from any column. A null entry
// of the chip list is such a gap.
class CLMContainerWidget : public ChipList<CLMItem>
{
    Q_OBJECT

public:
    CLMContainerWidget(CAppSettings *settings, QWidget *parent = nullptr);

    // Takes a dragged chip's record dropped at pos; refused (false) unless
    // the record has the chip format and comes from a column.
    bool dropRecord(const QMimeData *data, const QPoint &pos, QObject *source)
    {
        return dropPayload(data, pos, source);
    }

signals:
    // In the column a chip was dragged from, once the drag has ended.
    void signalDroped();

protected:
    void dragEnded() override { emit signalDroped(); }
};

// A region box of the layout manager: a scroll area around one column.
class CLMContainer : public ChipListArea
{
    Q_OBJECT

public:
    CLMContainer(CAppSettings *settings, const QString &name, QWidget *parent = nullptr);

    CLMContainerWidget *container() const { return m_container; }

signals:
    void signalDroped();

private:
    CLMContainerWidget *m_container = nullptr;
};
