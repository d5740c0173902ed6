#include "clmitem.h"

#include "cappsettings.h"

#include <QDataStream>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimerEvent>

const char *const CLMItem::mimeFormat = "int/x-lm-item";

namespace {

QPixmap chipPicture(CAppSettings *settings)
{
    return QPixmap((settings ? settings->imagesPath : QString()) + QStringLiteral("lmitem.png"));
}

} // namespace

CLMItem::CLMItem(CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
}

CLMItem::~CLMItem()
{
    if (m_timer != -1)
        killTimer(m_timer);
}

int CLMItem::glideStep(int d)
{
    return d > 0 ? (d + 1) / 2 : (d - 1) / 2;
}

void CLMItem::setPos(int x, int y)
{
    m_targetX = x;
    m_targetY = y;
    if (m_timer == -1) {
        move(x, y);
        m_timer = startTimer(30, Qt::CoarseTimer);
    }
}

void CLMItem::glideTick()
{
    const int dx = glideStep(m_targetX - x());
    const int dy = glideStep(m_targetY - y());
    if (dx == 0 && dy == 0)
        return;
    move(x() + dx, y() + dy);
}

void CLMItem::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timer)
        glideTick();
}

void CLMItem::drawItem(QPainter *p, bool background)
{
    p->setPen(selected ? QColor(255, 50, 50) : QColor(0, 93, 179));
    if (background)
        p->drawPixmap(0, 0, chipPicture(m_settings));
    p->setFont(font());
    p->drawText(QRect(QPoint(1, 1), QPoint(width() - 2, height() - 5)), Qt::AlignCenter, text);
}

void CLMItem::drawItem(QPixmap *pixmap)
{
    if (!pixmap)
        return;
    *pixmap = chipPicture(m_settings);
    if (pixmap->isNull()) {
        *pixmap = QPixmap(size());
        pixmap->fill(Qt::white);
    }
    QPainter painter(pixmap);
    drawItem(&painter, false);
}

void CLMItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawItem(&painter, true);
}

void CLMItem::mousePressEvent(QMouseEvent *event)
{
    emit itemSel(this);
    event->ignore();
}

QByteArray CLMItem::toRecord() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(12);
    out << qint32(fieldIndex) << qint32(carried) << qint32(kept) << text << titleFont << valueFont
        << titleColor << titleVisible << valueVisible << separator << valueColor << alignment
        << imagePosition;
    return bytes;
}

bool CLMItem::fromRecord(const QByteArray &record)
{
    QDataStream in(record);
    in.setVersion(12);
    qint32 index = 0;
    qint32 carriedValue = 0;
    qint32 keptValue = 0;
    QString title;
    QFont tf;
    QFont vf;
    QColor tc;
    QColor vc;
    bool tv = false;
    bool vv = false;
    QString sep;
    QString align;
    QString position;
    in >> index >> carriedValue >> keptValue >> title >> tf >> vf >> tc >> tv >> vv >> sep >> vc
        >> align >> position;
    if (in.status() != QDataStream::Ok)
        return false;
    fieldIndex = index;
    carried = carriedValue;
    kept = keptValue;
    text = title;
    titleFont = tf;
    valueFont = vf;
    titleColor = tc;
    valueColor = vc;
    titleVisible = tv;
    valueVisible = vv;
    separator = sep;
    alignment = align;
    imagePosition = position;
    return true;
}
