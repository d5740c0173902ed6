#pragma once

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QImage>
#include <QWidget>

// Helpers for reading widgets back through grab() and for hovering them.
namespace WidgetTest {

inline QImage grabbed(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels of exactly this colour inside area (the whole image when null).
inline int countColor(const QImage &image, const QColor &color, QRect area = QRect())
{
    if (area.isNull())
        area = image.rect();
    area &= image.rect();
    int n = 0;
    const QRgb wanted = color.rgb();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xffffff) == (wanted & 0xffffff))
                ++n;
    return n;
}

// The rightmost column holding a pixel of the colour, -1 when none.
inline int rightmostColumn(const QImage &image, const QColor &color)
{
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if ((image.pixel(x, y) & 0xffffff) == (color.rgb() & 0xffffff))
                return x;
    return -1;
}

inline void hover(QWidget *widget)
{
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(widget, &enter);
}

inline void unhover(QWidget *widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

// Counts the events of one type a widget is sent.
class EventTypeCounter : public QObject
{
public:
    EventTypeCounter(QWidget *widget, QEvent::Type type)
        : m_type(type)
    {
        widget->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == m_type)
            ++count;
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type m_type;
};

// Counts the restyles (style changes) a widget is sent.
class StyleChangeCounter : public EventTypeCounter
{
public:
    explicit StyleChangeCounter(QWidget *widget)
        : EventTypeCounter(widget, QEvent::StyleChange)
    {
    }
};

} // namespace WidgetTest
