#include "clmcontainer.h"

#include "clmitem.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>

namespace {

CLMContainerWidget::DragRunner &dragRunner()
{
    static CLMContainerWidget::DragRunner runner;
    return runner;
}

bool hasChip(const QMimeData *data)
{
    return data && data->hasFormat(QString::fromLatin1(CLMItem::mimeFormat));
}

} // namespace

void CLMContainerWidget::setDragRunner(DragRunner runner)
{
    dragRunner() = std::move(runner);
}

CLMContainerWidget::CLMContainerWidget(CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
    setMouseTracking(true);
    setAcceptDrops(true);
}

void CLMContainerWidget::updateContainer()
{
    const int n = items.size();
    int needed = n > 0 ? (n + 1) * rowHeight : height();
    if (parentWidget())
        needed = qMax(needed, parentWidget()->height());
    resize(itemWidth + 8, needed);
    for (int i = 0; i < n; ++i) {
        if (items.at(i))
            calcItemPos(items.at(i), i);
    }
}

void CLMContainerWidget::calcItemPos(CLMItem *item, int row)
{
    if (item)
        item->setPos(6, rowHeight * row + 4);
}

void CLMContainerWidget::removePlaceholders()
{
    items.removeAll(nullptr);
}

void CLMContainerWidget::prepareItemPlace(int x, int y)
{
    removePlaceholders();
    if (x > 0 && x < width() && y > 0 && y < height())
        items.insert(qMin(y / rowHeight, items.size()), nullptr);
}

CLMItem *CLMContainerWidget::itemAt(const QPoint &pos) const
{
    for (CLMItem *item : items) {
        if (item && item->geometry().contains(pos))
            return item;
    }
    return nullptr;
}

void CLMContainerWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressPos = event->pos();
}

void CLMContainerWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if ((event->pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    startDrag();
}

void CLMContainerWidget::startDrag()
{
    CLMItem *item = itemAt(m_pressPos);
    if (!item)
        return;
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(CLMItem::mimeFormat), item->toRecord());
    QPixmap picture;
    item->drawItem(&picture);
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));

    item->hide();
    const int index = items.indexOf(item);
    items.removeAt(index);
    const Qt::DropAction result = dragRunner() ? dragRunner()(drag) : drag->exec(Qt::MoveAction);
    drag->deleteLater();
    if (result != Qt::MoveAction) {
        item->show();
        items.insert(qBound(0, index, items.size()), item);
    } else {
        delete item;
    }
    removePlaceholders();
    updateContainer();
    emit signalDroped();
}

void CLMContainerWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (hasChip(event->mimeData()))
        event->acceptProposedAction();
}

void CLMContainerWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (!hasChip(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    prepareItemPlace(event->pos().x(), event->pos().y());
    updateContainer();
}

void CLMContainerWidget::dragLeaveEvent(QDragLeaveEvent *)
{
    removePlaceholders();
    updateContainer();
}

bool CLMContainerWidget::dropRecord(const QMimeData *data, const QPoint &pos, QObject *source)
{
    if (!hasChip(data) || !qobject_cast<CLMContainerWidget *>(source))
        return false;
    auto *item = new CLMItem(m_settings, this);
    if (!item->fromRecord(data->data(QString::fromLatin1(CLMItem::mimeFormat)))) {
        delete item;
        return false;
    }
    item->resize(itemWidth, itemHeight);
    item->show();
    connect(item, &CLMItem::itemSel, this, &CLMContainerWidget::OnItemSel);
    prepareItemPlace(pos.x(), pos.y());
    const int gap = items.indexOf(nullptr);
    items.insert(gap >= 0 ? gap : 0, item);
    removePlaceholders();
    updateContainer();
    return true;
}

void CLMContainerWidget::dropEvent(QDropEvent *event)
{
    if (!dropRecord(event->mimeData(), event->pos(), event->source())) {
        removePlaceholders();
        updateContainer();
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    emit itemSel(nullptr);
}

CLMContainer::CLMContainer(CAppSettings *settings, const QString &name, QWidget *parent)
    : ScrollArea(settings, name, parent)
{
    m_container = new CLMContainerWidget(settings, nullptr);
    setWidget(m_container);
    setBackgroundRole(QPalette::Dark);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(m_container, &CLMContainerWidget::signalDroped, this, &CLMContainer::signalDroped);
    if (settings)
        ScrollArea::setScrollBarStylesheet(this, settings, QStringLiteral("CLMContainer "));
}

void CLMContainer::resizeEvent(QResizeEvent *)
{
    m_container->updateContainer();
}
