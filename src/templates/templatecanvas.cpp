/*
 * Runs the template editor's page canvas: a square CTEPage in the scroll area, whose mouse and
 * drag events all come here through the event filter. addFieldItems appends a title item and a
 * value item per field to pageItems, and hit tests search that list from its end, so later items
 * win. Selection lives in each item's selected flag and is mirrored into the field list. A press
 * records pressPoint, a move past the drag distance drags the selection, and the drop moves each
 * dragged item by the pointer's displacement, snapped to the grid. applyItems writes the geometry
 * back into the definitions.
 */
#include "templatecanvas.h"

#include "cappstyle.h"
#include "ctepage.h"
#include "ctepageitem.h"
#include "fieldrules.h"
#include "formgrid.h"

#include <QApplication>
#include <QBitmap>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

TemplateCanvas::TemplateCanvas(CAppSettings *settings, CDataFile *dataFile, QWidget *parent)
    : QScrollArea(parent)
    , m_settings(settings)
    , m_dataFile(dataFile)
{
    m_page = new CTEPage(this);
    m_page->resize(pageSide, pageSide);
    m_page->setAcceptDrops(true);
    m_page->setMouseTracking(true);
    // The filter routes the page's mouse and drag events to eventFilter below; mouse tracking
    // makes moves arrive even without a held button, and pageMove checks the button itself.
    m_page->installEventFilter(this);
    setWidget(m_page);
}

TemplateCanvas::~TemplateCanvas()
{
    // Deleting the items here runs before the page, owned by the scroll area, is destroyed with
    // it.
    clearItems();
}

void TemplateCanvas::clearItems()
{
    qDeleteAll(pageItems);
    pageItems.clear();
    dragged.clear();
}

CTEPageItem *TemplateCanvas::addFieldItems(const CDataFile::sdtype &field)
{
    const auto prop
        = [&field](const char *key) { return field.props.value(QString::fromLatin1(key)); };
    const int W = m_page->width();
    const int H = m_page->height();

    // Slot 0 of itemPos and itemSize holds the title's geometry, slot 1 the value's; applyItems
    // writes back to the same slots by isTitle.
    auto *title = new CTEPageItem(m_page, m_settings, m_dataFile, true);
    title->text = field.title;
    title->fieldId = field.id;
    title->alignment = FieldRules::alignFlags(prop("Title/Align"));
    QFont titleFont;
    if (!prop("Title/Font").isEmpty())
        titleFont.fromString(prop("Title/Font"));
    title->setStyleSheet(CAppStyle::genStyleToItem(titleFont, QColor(prop("Title/Color")), 1.0));
    title->setMinimumSize(16, 8);
    title->setMaximumSize(W - 8, 64);
    title->setGeometry(FormGrid::unpackRect(field.itemPos[0], field.itemSize[0]));

    auto *value = new CTEPageItem(m_page, m_settings, m_dataFile, false);
    // Every value item of this canvas shares the one preview cache, so alike items render once.
    value->sharedPreviews = &m_previews;
    value->text = field.title;
    value->fieldId = field.id;
    value->alignment = FieldRules::alignFlags(prop("Edit/Align"));
    QFont editFont;
    if (!prop("Edit/Font").isEmpty())
        editFont.fromString(prop("Edit/Font"));
    value->color = QColor(prop("Edit/Color"));
    // An empty Edit/Color key marks the value as using the default colour rather than the parsed
    // one.
    value->defaultColor = prop("Edit/Color").isEmpty();
    value->styleText = CAppStyle::genStyleToItem(editFont, value->color, 1.0);
    value->setMinimumSize(16, 8);
    value->setMaximumSize(W - 8, H - 16);
    value->setGeometry(FormGrid::unpackRect(field.itemPos[1], field.itemSize[1]));
    value->setType(field.type);

    // Title before value, both appended last, so the value is found first by hit tests where the
    // two overlap.
    for (CTEPageItem *item : { title, value }) {
        item->updateGeometry();
        item->show();
        pageItems.append(item);
    }
    return value;
}

void TemplateCanvas::applyItems(QVector<CDataFile::sdtype> &fields) const
{
    // Each item updates only the first field with its identifier; fields without items keep their
    // geometry, and items whose field is gone are skipped.
    for (CTEPageItem *item : pageItems) {
        for (CDataFile::sdtype &field : fields) {
            if (field.id != item->fieldId)
                continue;
            const int slot = item->isTitle ? 0 : 1;
            field.itemPos[slot] = FormGrid::packPoint(item->pos());
            field.itemSize[slot] = FormGrid::packSize(item->size());
            break;
        }
    }
}

bool TemplateCanvas::isOnItem(int x, int y, int index) const
{
    if (index < 0 || index >= pageItems.size())
        return false;
    const QRect g = pageItems.at(index)->geometry();
    // Strict comparisons leave the border out: for x 10 and width 20, only x from 11 to 29 is on
    // the item.
    return g.x() < x && x < g.x() + g.width() && g.y() < y && y < g.y() + g.height();
}

int TemplateCanvas::isOnItem(int x, int y) const
{
    // Searching from the end returns the topmost item, the one added last.
    for (int i = pageItems.size() - 1; i >= 0; --i) {
        if (isOnItem(x, y, i))
            return i;
    }
    return -1;
}

int TemplateCanvas::isOnItems(int x, int y, const QList<int> &indexes) const
{
    // Returns the pageItems index found, not its position in indexes, searching from the last
    // given index.
    for (int k = indexes.size() - 1; k >= 0; --k) {
        if (isOnItem(x, y, indexes.at(k)))
            return indexes.at(k);
    }
    return -1;
}

QList<int> TemplateCanvas::getSelected() const
{
    QList<int> out;
    for (int i = 0; i < pageItems.size(); ++i) {
        if (pageItems.at(i)->isSelected())
            out.append(i);
    }
    return out;
}

bool TemplateCanvas::hasField(const QString &fieldId) const
{
    if (!workFields)
        return false;
    for (const CDataFile::sdtype &field : *workFields) {
        if (field.id == fieldId)
            return true;
    }
    return false;
}

void TemplateCanvas::selItem(int index, bool followList)
{
    for (CTEPageItem *item : pageItems)
        item->setSelected(false);
    // An index greater than the item count stops here after the state refresh, leaving the field
    // list as it is.
    if (index > pageItems.size()) {
        emit statesChanged();
        return;
    }
    // Only an item whose field is still in the working definitions can be selected; -1 leaves
    // everything unselected.
    if (index >= 0 && index < pageItems.size() && hasField(pageItems.at(index)->fieldId))
        pageItems.at(index)->setSelected(true);
    if (followList)
        updateFieldsSel();
}

int TemplateCanvas::rowOfField(const QString &fieldId) const
{
    if (!fieldList || !workFields)
        return -1;
    // Row 0 is the empty row, so the search starts at 1; a stored index outside workFields matches
    // nothing.
    for (int row = 1; row < fieldList->count(); ++row) {
        const int index = fieldList->item(row)->data(Qt::UserRole).toInt();
        if (index >= 0 && index < workFields->size() && workFields->at(index).id == fieldId)
            return row;
    }
    return -1;
}

void TemplateCanvas::updateFieldsSel()
{
    const QList<int> selected = getSelected();
    // The list follows the first selected item; no selection, or a field not listed, selects the
    // empty row 0.
    int row = selected.isEmpty() ? -1 : rowOfField(pageItems.at(selected.first())->fieldId);
    if (row < 0)
        row = 0;
    // Setting only on a change keeps the list from re-emitting its row signals for the same row.
    if (fieldList && fieldList->currentRow() != row)
        fieldList->setCurrentRow(row);
    emit statesChanged();
}

void TemplateCanvas::selectFieldRow(const QString &fieldId)
{
    const int row = rowOfField(fieldId);
    if (!fieldList || row < 0)
        return;
    // The editor follows the list's selection; this row follows the page.
    const QSignalBlocker blocker(fieldList);
    fieldList->setCurrentRow(row);
}

void TemplateCanvas::pagePress(QMouseEvent *event)
{
    const QPoint p = event->pos();
    pressPoint = p;
    // pageMove starts a drag only after a press that landed on the page.
    pressOnPage = m_page->rect().contains(p);
    if (!pressOnPage)
        return;
    const int hit = isOnItem(p.x(), p.y());
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (event->button() == Qt::RightButton) {
        // A right press adds the hit item to the selection without clearing the others, so the
        // menu acts on all of them.
        if (hit >= 0) {
            pageItems.at(hit)->setSelected(true);
            updateFieldsSel();
            emit contextMenuRequested(event->globalPos());
        }
    } else if (event->button() == Qt::LeftButton && (mods & Qt::ControlModifier)) {
        if (hit >= 0)
            pageItems.at(hit)->setSelected(!pageItems.at(hit)->isSelected());
        updateFieldsSel();
    } else if (event->button() == Qt::LeftButton && (mods & Qt::ShiftModifier)) {
        // Shift selects the topmost item under the pointer not yet selected, so repeated Shift
        // clicks reach items lying beneath selected ones.
        for (int i = pageItems.size() - 1; i >= 0; --i) {
            if (isOnItem(p.x(), p.y(), i) && !pageItems.at(i)->isSelected()) {
                pageItems.at(i)->setSelected(true);
                break;
            }
        }
        updateFieldsSel();
    } else if (event->button() == Qt::LeftButton) {
        const QList<int> selected = getSelected();
        // A press on an already selected item keeps the selection, so a following drag moves all
        // selected items together.
        if (selected.isEmpty()) {
            selItem(hit, true);
        } else if (isOnItems(p.x(), p.y(), selected) < 0) {
            selItem(-1, true);
            selItem(hit, true);
        }
    }
    if (hit >= 0)
        selectFieldRow(pageItems.at(hit)->fieldId);
}

void TemplateCanvas::pageMove(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !pressOnPage)
        return;
    // For example, with a drag distance of 10, a move of 6 right and 3 down (Manhattan 9) does not
    // start a drag yet.
    if ((event->pos() - pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared first so one press starts at most one drag.
    pressOnPage = false;
    startDrag();
}

void TemplateCanvas::startDrag()
{
    dragged = getSelected();
    const int hit = isOnItem(pressPoint.x(), pressPoint.y());
    // With nothing selected the drag needs an item under the press point.
    if (hit < 0 && dragged.isEmpty())
        return;
    auto *mime = new QMimeData;
    // The payload is empty; the format alone, together with a non-empty dragged, marks the drag as
    // this canvas's own.
    mime->setData(QString::fromLatin1(mimeFormat), QByteArray());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    if (dragged.isEmpty()) {
        selItem(hit, true);
        dragged = { hit };
    }
    QRect bounds;
    // The drag image covers the union of the dragged items' rectangles.
    for (int i : dragged)
        bounds = bounds.united(pageItems.at(i)->geometry());
    QImage image(bounds.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        for (int i : dragged) {
            CTEPageItem *item = pageItems.at(i);
            painter.save();
            // Each item is painted at its offset from the union's top-left, keeping the group's
            // layout in the image.
            painter.translate(item->pos() - bounds.topLeft());
            item->drawItem(&painter, false, true);
            painter.restore();
        }
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(QBitmap::fromImage(image.createAlphaMask()));
    drag->setPixmap(pixmap);
    // The hot spot keeps the image where the items were relative to the pointer.
    drag->setHotSpot(pressPoint - bounds.topLeft());
    for (int i : dragged)
        pageItems.at(i)->setItemShown(false);
    // exec blocks until the drag ends, so drop runs before the items are shown again below.
    if (runDrag)
        runDrag(drag);
    else
        drag->exec(Qt::MoveAction);
    for (int i : dragged) {
        // The bound check covers items removed while the drag ran.
        if (i < pageItems.size())
            pageItems.at(i)->setItemShown(true);
    }
    // Clearing dragged makes later enters and drops ignored until the next drag from this canvas.
    dragged.clear();
}

bool TemplateCanvas::dragEnter(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasFormat(QString::fromLatin1(mimeFormat)) || dragged.isEmpty()) {
        event->ignore();
        return false;
    }
    event->acceptProposedAction();
    return true;
}

QPoint TemplateCanvas::snappedDrop(const QPoint &pos, const QSize &size, int dx, int dy,
                                   const QSize &pageSize)
{
    // x is kept between 4 and the page width less the item's width, y between 0 and the height
    // less the item's height.
    int x = qMin(qMax(pos.x() + dx, 4), pageSize.width() - size.width());
    int y = qMin(qMax(pos.y() + dy, 0), pageSize.height() - size.height());
    // Example: pos (100, 50) moved by (13, 7) gives x 113, snapped to ((113 - 4) / 8) * 8 = 104,
    // and y 57, snapped to ((57 + 4) / 8) * 8 = 56.
    x = ((x - 4) / 8) * 8;
    y = ((y + 4) / 8) * 8;
    // The qMax holds x at 0 when an item nearly as wide as the page leaves x - 4 negative.
    return QPoint(qMax(0, x), y);
}

void TemplateCanvas::drop(QDropEvent *event)
{
    if (dragged.isEmpty() || !event->mimeData()->hasFormat(QString::fromLatin1(mimeFormat))) {
        event->ignore();
        return;
    }
    // Both points are in page coordinates, so every dragged item moves by the same displacement
    // from its own position and is snapped on its own.
    const QPoint d = event->pos() - pressPoint;
    for (int i : dragged) {
        CTEPageItem *item = pageItems.at(i);
        item->move(snappedDrop(item->pos(), item->size(), d.x(), d.y(), m_page->size()));
        item->updateGeometry();
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

bool TemplateCanvas::eventFilter(QObject *watched, QEvent *event)
{
    // Events of any other watched object take the scroll area's usual path.
    if (watched != m_page)
        return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        pagePress(static_cast<QMouseEvent *>(event));
        // Returning true consumes the event, so the page's own handlers never see the presses,
        // moves and releases.
        return true;
    case QEvent::MouseMove:
        pageMove(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::MouseButtonRelease:
        m_page->releaseMouse();
        m_page->unsetCursor();
        // Clearing the flag here stops a later move without a new press from starting a drag.
        pressOnPage = false;
        return true;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            emit editFieldRequested();
        return true;
    case QEvent::DragEnter:
        dragEnter(static_cast<QDragEnterEvent *>(event));
        return true;
    case QEvent::DragMove:
    case QEvent::DragLeave:
        // Drag moves and leaves are not consumed and go on to the page itself.
        return false;
    case QEvent::Drop:
        drop(static_cast<QDropEvent *>(event));
        return true;
    default:
        return QScrollArea::eventFilter(watched, event);
    }
}
