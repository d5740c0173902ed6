#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <memory>

// The white image a renderer draws into, sized to the symbol beforehand.
// Modules are 2 pixels wide; a module column is drawn from row 0 down to its
// bar height (included), in the bar colour for a bar and white for a space.
class BarCanvas
{
public:
    BarCanvas(int width, int height, const QColor &bar);
    ~BarCanvas();

    // Draws count module values (1 = bar) from pixel column x; returns the
    // column after them.
    int drawModules(int x, const char *modules, int count, int barHeight);
    // Fills the 2-pixel columns x, x + 1 from row top to row bottom (included).
    void drawBar(int x, int top, int bottom);
    // Writes text in the bar colour, "Arial" at pixel size 18.
    void drawText(const QRect &rect, int flags, const QString &text);

    QImage take();

private:
    QImage m_image;
    QRgb m_bar;
    QRgb m_white;
    QColor m_barColor;
    std::unique_ptr<QPainter> m_painter;
};
