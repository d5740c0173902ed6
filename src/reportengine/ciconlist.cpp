/*
 * Implements the tile list and its press-and-drag handling. A tile's press reaches OnStartDD,
 * which records the press point and emits pressStarted. The owner then calls processItems
 * repeatedly, and it reads the pointer through IconListPointer::current. A release without much
 * movement selects the tile; a move past 10 pixels starts a drag that moves a floating copy and
 * opens gaps in the columns, and the next release drops. During a drag the real tile is out of
 * every column's list and moved out of sight, while an owned copy follows the cursor on
 * dragParent. m_current, m_pressed, m_dragging, m_source and m_sourceIndex form the drag state
 * that drop and clear reset.
 */
#include "ciconlist.h"

#include "cappsettings.h"
#include "cappstyle.h"
#include "cilitem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>

namespace {

// The pointer used when none is installed; it reads the real cursor and buttons.
IconListPointer realPointer;
// Not owned: install keeps the pointer as given, so it must stay alive until it is replaced or
// reset with null.
IconListPointer *installedPointer = nullptr;

// A move of exactly 10 starts no drag; 6 right and 5 down (11) does.
constexpr int dragThreshold = 10; // pixels, Manhattan distance

} // namespace

QPoint IconListPointer::globalPos() const
{
    return QCursor::pos();
}

bool IconListPointer::leftButtonDown() const
{
    return QGuiApplication::mouseButtons() & Qt::LeftButton;
}

void IconListPointer::install(IconListPointer *pointer)
{
    installedPointer = pointer;
}

IconListPointer &IconListPointer::current()
{
    return installedPointer ? *installedPointer : realPointer;
}

CIconList::CIconList(CDataFile *df, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_dataFile(df)
{
    // addItem, items and resizeEvent use m_containers.first(), so they rely on this column being
    // present; its geometry is replaced on the first resizeEvent.
    auto *container = new CILContainer(settings, this);
    container->setGeometry(0, 0, 100, 250);
    m_containers.append(container);
    // Without settings or a style the tiles' shared picture stays null and they draw only text.
    if (settings && settings->style)
        m_picture = settings->style->imgIconListItem();
    setMouseTracking(true);
}

CIconList::~CIconList()
{
    // Only the floating copy is owned directly; the tiles are children of a column's content
    // widget.
    delete m_floating;
}

CILItem *CIconList::addItem(const QString &title, int value, CREPage *page)
{
    CILContainer *container = m_containers.first();
    // The tile points at the list's own picture, so a picture set later with setItemPicture shows
    // on each tile at its next paint.
    auto *item = new CILItem(m_settings, container->m_content);
    item->m_picture = &m_picture;
    item->m_value = value;
    item->m_page = page;
    item->m_title = title;
    item->resize(CILContainer::tileWidth, CILContainer::tileHeight);
    connect(item, &CILItem::startDD, this, &CIconList::OnStartDD);
    container->m_items.append(item);
    item->show();
    // This is the tile's first placement, so it jumps to its place without gliding.
    container->updateContainer();
    return item;
}

void CIconList::clear()
{
    // A press or a drag ends here: nothing may keep pointing at a tile.
    CILItem *dragged = m_dragging ? m_current : nullptr;
    delete m_floating;
    m_floating = nullptr;
    m_current = nullptr;
    m_pressed = false;
    m_dragging = false;
    m_source = nullptr;
    m_sourceIndex = -1;
    for (CILContainer *container : qAsConst(m_containers)) {
        // The list is copied and emptied first, so no entry points to a tile while it is deleted;
        // null gaps in the copy are deleted harmlessly.
        const QList<CILItem *> items = container->m_items;
        container->m_items.clear();
        for (CILItem *item : items)
            delete item;
    }
    delete dragged;
}

void CIconList::clearSel()
{
    // Only tiles that were selected are repainted.
    for (CILContainer *container : qAsConst(m_containers))
        for (CILItem *item : qAsConst(container->m_items))
            if (item && item->m_selected) {
                item->m_selected = false;
                item->update();
            }
    m_current = nullptr;
}

void CIconList::setCurrentItem(CILItem *item, bool select)
{
    if (select)
        clearSel();
    // A tile in no column, such as one being dragged, is not made current; with select the old
    // selection is cleared anyway.
    if (!item || !containerOf(item))
        return;
    m_current = item;
    if (select)
        item->m_selected = true;
    item->update();
}

// Matches m_data by pointer value; the first match in column order wins, and with no match the
// selection is still cleared when select is true.
void CIconList::setCurrentItemByPData(void *data, bool select)
{
    if (select)
        clearSel();
    for (CILContainer *container : qAsConst(m_containers))
        for (CILItem *item : qAsConst(container->m_items))
            if (item && item->m_data == data) {
                setCurrentItem(item, select);
                return;
            }
}

CILItem *CIconList::getSelectedItem() const
{
    for (CILContainer *container : m_containers)
        for (CILItem *item : qAsConst(container->m_items))
            if (item && item->m_selected)
                return item;
    return nullptr;
}

QList<CILItem *> CIconList::items() const
{
    QList<CILItem *> result;
    // Only the first column is read.
    for (CILItem *item : qAsConst(m_containers.first()->m_items))
        if (item)
            result.append(item);
    return result;
}

void CIconList::updateList()
{
    for (CILContainer *container : qAsConst(m_containers))
        container->updateContainer();
}

void CIconList::setItemPicture(const QImage *picture)
{
    // The image is copied, so the caller's image need not outlive the call; null clears the
    // picture.
    m_picture = picture ? *picture : QImage();
    update();
}

CILContainer *CIconList::containerOf(const CILItem *item) const
{
    for (CILContainer *container : m_containers)
        if (container->m_items.contains(const_cast<CILItem *>(item)))
            return container;
    return nullptr;
}

void CIconList::OnStartDD(void *item)
{
    // The pointer is taken to be a CILItem, as sent by the tiles' startDD.
    auto *tile = static_cast<CILItem *>(item);
    if (containerOf(tile)) {
        m_current = tile;
        tile->update();
    }
    // The drag threshold is measured from this global point, read when the press is reported.
    m_pressPos = IconListPointer::current().globalPos();
    m_pressed = true;
    emit pressStarted();
}

void CIconList::processItems(QWidget *dragParent)
{
    if (!m_current)
        return;
    if (!dragParent)
        dragParent = window();
    const IconListPointer &pointer = IconListPointer::current();
    const QPoint global = pointer.globalPos();
    // The threshold check and the move run in the same step, so the step that starts a drag also
    // places the copy.
    if (pointer.leftButtonDown()) {
        if (m_pressed && !m_dragging && (global - m_pressPos).manhattanLength() > dragThreshold)
            startDrag(dragParent);
        if (m_dragging)
            moveDrag(global, dragParent);
        return;
    }
    // A release without a drag counts as a click: the tile is selected, but clearSel is not
    // called, so other selected tiles stay selected.
    if (m_pressed && !m_dragging) {
        m_current->m_selected = true;
        m_current->update();
        m_pressed = false;
        emit itemSelected(m_current);
        return;
    }
    // A release during a drag drops the tile; with neither a press nor a drag nothing changes.
    m_pressed = false;
    if (m_dragging)
        drop(global);
}

void CIconList::startDrag(QWidget *dragParent)
{
    // The tile leaves its column's list so the column closes up around it; m_sourceIndex keeps its
    // old index for a drop outside every column.
    m_source = containerOf(m_current);
    if (!m_source)
        return;
    m_sourceIndex = m_source->m_items.indexOf(m_current);
    m_source->m_items.removeAt(m_sourceIndex);
    m_current->m_dragged = true;
    // The tile is moved above the visible area, not hidden; the copy on dragParent stands in for
    // it.
    m_current->move(0, -100);

    // The copy takes the tile's title, selection, value and data, but not its page or badge.
    m_floating = new CILItem(m_settings, dragParent);
    m_floating->m_picture = &m_picture;
    m_floating->m_dragged = true;
    m_floating->m_title = m_current->m_title;
    m_floating->m_selected = m_current->m_selected;
    m_floating->m_value = m_current->m_value;
    m_floating->m_data = m_current->m_data;
    m_floating->resize(m_current->size());
    m_floating->show();
    m_floating->raise();
    m_dragging = true;
}

void CIconList::moveDrag(const QPoint &global, QWidget *dragParent)
{
    if (m_floating) {
        const QPoint p = dragParent->mapFromGlobal(global);
        // The copy is centred on the cursor: with the cursor at (50, 40) and a 70 by 60 tile it
        // goes to (15, 10), then x is bounded within dragParent's width and y to 0 through
        // dragParent's height.
        int x = p.x() - m_current->width() / 2;
        int y = p.y() - m_current->height() / 2;
        x = qBound(0, x, qMax(0, dragParent->width() - m_floating->width()));
        y = qBound(0, y, qMax(0, dragParent->height()));
        m_floating->move(x, y);
    }
    // Each column reopens its gap under the cursor, in this list's coordinates, and lays out
    // again, so its tiles glide apart around the gap.
    const QPoint local = mapFromGlobal(global);
    for (CILContainer *container : qAsConst(m_containers)) {
        container->prepareItemPlace(local.x(), local.y());
        container->updateContainer();
    }
}

void CIconList::drop(const QPoint &global)
{
    CILItem *tile = m_current;
    const QPoint local = mapFromGlobal(global);
    // The first column whose geometry holds the point takes the tile.
    CILContainer *target = nullptr;
    for (CILContainer *container : qAsConst(m_containers))
        if (container->geometry().contains(local)) {
            target = container;
            break;
        }
    bool droppedOutside = false;
    if (target) {
        tile->setParent(target->m_content);
        // The gap opened during the drag takes the tile; with no gap it is appended.
        int index = target->m_items.indexOf(nullptr);
        if (index < 0) {
            index = target->m_items.size();
            target->m_items.append(tile);
        } else {
            target->m_items[index] = tile;
        }
        const QPoint p = CILContainer::placeOf(index);
        tile->setPos(p.x(), p.y());
        // jumpToTarget places the tile without a glide.
        tile->jumpToTarget();
    } else if (m_source) {
        m_source->removePlaceholders();
        tile->setParent(m_source->m_content);
        m_source->m_items.insert(qBound(0, m_sourceIndex, m_source->m_items.size()), tile);
        droppedOutside = true;
    }
    tile->m_dragged = false;
    tile->show();
    m_dragging = false;
    m_pressed = false;
    m_current = nullptr;
    delete m_floating;
    m_floating = nullptr;
    m_source = nullptr;
    m_sourceIndex = -1;
    // Every column drops its gaps and lays out again, so tiles after the dropped one glide into
    // place.
    for (CILContainer *container : qAsConst(m_containers)) {
        container->removePlaceholders();
        container->updateContainer();
    }
    // Both signals come only after the drag state is reset and the columns are laid out.
    if (droppedOutside)
        emit itemDropped(tile, global);
    emit signalItemDrop();
}

void CIconList::resizeEvent(QResizeEvent *)
{
    // Only the first column is sized, with a 4-pixel margin on each side.
    m_containers.first()->setGeometry(4, 4, width() - 8, height() - 8);
}

void CIconList::paintEvent(QPaintEvent *)
{
    if (!m_settings || !m_settings->style)
        return;
    const QImage &image = m_settings->style->imgIconListContainer();
    if (image.isNull())
        return;
    QPainter painter(this);
    const int w = image.width();
    // The image is drawn in three parts: its top s rows, row s stretched over the middle, and s
    // rows from just below its middle line at the bottom. A 40-pixel image gives s = 19: rows 0–18
    // on top, row 19 stretched, and rows from 21 at the bottom.
    const int s = image.height() / 2 - 1;
    const int h = height();
    if (s > 0)
        painter.drawImage(QRect(0, 0, w, s), image, QRect(0, 0, w, s));
    painter.drawImage(QRect(0, s, w, qMax(0, h - 2 * s - 1)), image, QRect(0, s, w, 1));
    if (s > 0)
        painter.drawImage(QRect(0, h - s - 1, w, s), image, QRect(0, image.height() / 2 + 1, w, s));
}
