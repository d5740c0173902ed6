#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QVector>

// The white image a renderer draws into, sized to the symbol beforehand.
// Modules are 2 pixels wide; a module column is drawn from row 0 down to its
// bar height (included), in the bar colour for a bar and white for a space.
// Readable text is written over the finished bars when the image is taken.
class BarCanvas
{
public:
    BarCanvas(int width, int height, const QColor &bar);

    // Draws count module values (1 = bar) from pixel column x; returns the
    // column after them.
    int drawModules(int x, const char *modules, int count, int barHeight);
    // Writes text in the bar colour, "Arial" at pixel size 18, clipped to the
    // rectangle.
    void drawText(const QRect &rect, int flags, const QString &text);

    QImage take();

private:
    struct Span
    {
        int from, to, lastRow;
    };
    struct Text
    {
        QRect rect;
        int flags;
        QString text;
    };

    void finishBars();
    void blendText(const Text &text);

    QImage m_image;
    QRgb *m_firstRow;
    QRgb m_bar;
    QRgb m_white;
    int m_shortest;
    QVector<Span> m_spans;
    QVector<Text> m_texts;
};
