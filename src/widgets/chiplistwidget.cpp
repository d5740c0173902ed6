/*
 * Implements the drag and drop shared by the chip lists, reaching the chips through the
 * chip-access virtuals. A left press records the point; a move past the start-drag distance drags
 * the chip under it, carrying its payload under ChipItem::mimeFormat with its picture as the drag
 * image. While a chip hovers over a list, that list keeps a null placeholder at the row under the
 * pointer. A drop builds a new chip from the payload in the placeholder's slot, and the source
 * list deletes its own chip when the drag ended as a move. updateContainer relays the list out
 * after each change.
 */
#include "chiplistwidget.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>

namespace {

ChipListWidget::DragRunner &chipListDragRunner()
{
    // One runner is shared by every list in the process; it is empty until setDragRunner fills it.
    static ChipListWidget::DragRunner runner;
    return runner;
}

bool chipListHasChip(const QMimeData *data)
{
    return data && data->hasFormat(QString::fromLatin1(ChipItem::mimeFormat));
}

} // namespace

void ChipListWidget::setDragRunner(DragRunner runner)
{
    chipListDragRunner() = std::move(runner);
}

ChipListWidget::ChipListWidget(CAppSettings *settings, bool keepsDrops, QWidget *parent)
    : QWidget(parent)
    , keepsDrops(keepsDrops)
    , m_settings(settings)
{
    setMouseTracking(true);
    setAcceptDrops(true);
}

ChipListWidget::~ChipListWidget() = default;

// The first pass clears every mark and the second sets one. Matching is by pointer only, so chosen
// must be a chip the lists actually hold.
ChipItem *ChipListWidget::selectChip(const QVector<ChipListWidget *> &lists, const void *chosen)
{
    for (ChipListWidget *list : lists) {
        for (int i = 0; i < list->chipCount(); ++i) {
            ChipItem *chip = list->chipAt(i);
            if (chip && chip->selected) {
                chip->selected = false;
                chip->update();
            }
        }
    }
    ChipItem *found = nullptr;
    if (!chosen)
        return found;
    for (ChipListWidget *list : lists) {
        for (int i = 0; i < list->chipCount(); ++i) {
            ChipItem *chip = list->chipAt(i);
            if (chip && chip == chosen) {
                found = chip;
                chip->selected = true;
                chip->update();
            }
        }
    }
    return found;
}

void ChipListWidget::updateContainer()
{
    const int n = chipCount();
    // Three chips with a pitch of 24 give 96 pixels, raised to the parent's height if that is
    // larger.
    int h = n > 0 ? (n + 1) * rowPitch : height();
    if (parentWidget())
        h = qMax(h, parentWidget()->height());
    resize(itemSize.width() + 8, h);
    for (int i = 0; i < n; ++i) {
        if (ChipItem *item = chipAt(i))
            calcItemPos(item, i);
    }
}

void ChipListWidget::calcItemPos(ChipItem *item, int index)
{
    // With the defaults, row 2 lands at (6, 52).
    if (item)
        item->setPos(6, index * rowPitch + 4);
}

void ChipListWidget::removePlaceholders()
{
    // Walking backwards keeps removeChipAt from shifting entries that have not been visited yet.
    for (int i = chipCount() - 1; i >= 0; --i) {
        if (!chipAt(i))
            removeChipAt(i);
    }
}

void ChipListWidget::prepareItemPlace(int x, int y)
{
    removePlaceholders();
    // The bounds are strict, so a point on the list's edge gets no placeholder. y = 60 with a
    // pitch of 24 gives row 2, and qMin turns any row past the end into an append.
    if (x > 0 && x < width() && y > 0 && y < height())
        insertChip(qMin(y / rowPitch, chipCount()), nullptr);
}

ChipItem *ChipListWidget::itemAt(const QPoint &pos) const
{
    for (int i = 0; i < chipCount(); ++i) {
        ChipItem *item = chipAt(i);
        if (item && item->geometry().contains(pos))
            return item;
    }
    return nullptr;
}

void ChipListWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressPos = event->pos();
}

void ChipListWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Mouse tracking delivers moves without a pressed button; this check and the distance test
    // keep drags to real left-button motions.
    if ((event->pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    startDrag();
}

void ChipListWidget::startDrag()
{
    ChipItem *item = itemAt(m_pressPos);
    if (!item)
        return;
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(ChipItem::mimeFormat), item->payload());
    QPixmap picture;
    item->drawItem(&picture);
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));

    // A template chip stays visible where it is during the drag, although it leaves the list.
    if (!item->isTemplate)
        item->hide();
    const int index = indexOfChip(item);
    // The chip leaves the list first, so hovering over its own list makes room for it as for any
    // other chip.
    removeChipAt(index);
    const DragRunner &runner = chipListDragRunner();
    // Both paths block until the drag has finished.
    const Qt::DropAction result = runner ? runner(drag) : drag->exec(Qt::MoveAction);
    drag->deleteLater();
    // A drop onto its own list ends as a move too: the copy sits at the new row and the original
    // is deleted, which reorders the list.
    if (result == Qt::MoveAction && !item->isTemplate) {
        // The target list holds a copy now.
        delete item;
    } else {
        item->show();
        // The list may have changed length during the drag, so the old index is clamped.
        insertChip(qBound(0, index, chipCount()), item);
    }
    removePlaceholders();
    updateContainer();
    dragEnded();
}

void ChipListWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // A chip is accepted here when the list keeps drops or does not refuse them.
    if (chipListHasChip(event->mimeData()) && (keepsDrops || !refusesDragsUnlessKept))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ChipListWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (!chipListHasChip(event->mimeData())) {
        event->ignore();
        return;
    }
    // The move action is forced so that the source deletes its chip once the drop is taken.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    prepareItemPlace(event->pos().x(), event->pos().y());
    updateContainer();
}

void ChipListWidget::dragLeaveEvent(QDragLeaveEvent *)
{
    removePlaceholders();
    updateContainer();
}

bool ChipListWidget::dropPayload(const QMimeData *data, const QPoint &pos, QObject *source)
{
    ChipItem *item = nullptr;
    const bool refused = !keepsDrops && refusesDragsUnlessKept;
    // Only the exact same class is accepted, because the metaObjects are compared. A drag from
    // another application has no source and is refused.
    if (!refused && chipListHasChip(data) && source && source->metaObject() == metaObject()) {
        item = createChip();
        if (!item->loadPayload(data->data(QString::fromLatin1(ChipItem::mimeFormat)))) {
            // Bytes that do not read whole are refused like a foreign drag.
            delete item;
            item = nullptr;
        }
    }
    if (!item) {
        removePlaceholders();
        updateContainer();
        if (announcesDrops)
            emit signalRel();
        return false;
    }
    item->resize(itemSize);
    item->show();
    // Only chips created by a drop are connected here, so only they re-emit itemSel through the
    // list.
    connect(item, &ChipItem::itemSel, this, &ChipListWidget::OnItemSel);
    prepareItemPlace(pos.x(), pos.y());
    int index = 0;
    for (int i = 0; i < chipCount(); ++i) {
        // The chip takes the placeholder's slot. When the drop point lies outside the strict
        // bounds, no placeholder is made and index stays 0, so the chip goes to the top.
        if (!chipAt(i)) {
            index = i;
            break;
        }
    }
    insertChip(index, item);
    removePlaceholders();
    updateContainer();
    // The drop still returns true, so the source deletes its own chip and the chip is thrown away.
    if (!keepsDrops) {
        // A list that takes drops without keeping them throws the chip away.
        removeChipAt(indexOfChip(item));
        delete item;
        updateContainer();
    }
    emit itemSel(nullptr);
    if (announcesDrops)
        emit signalRel();
    return true;
}

void ChipListWidget::dropEvent(QDropEvent *event)
{
    if (dropPayload(event->mimeData(), event->pos(), event->source())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}
