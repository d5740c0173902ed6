#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

class CTEPageItem;

// One of the eight 8 x 8 resize handles of a page item, a child of the page
// so that it may stand half outside its item. A drag with the left button
// resizes the item on the 8-pixel grid; it never makes an item smaller than
// 16 x 16 or larger than its maximum size.
class CTEPageItemHandle : public QWidget
{
    Q_OBJECT

public:
    // Clockwise from the top-left corner.
    enum Type {
        TopLeft = 0,
        Top = 1,
        TopRight = 2,
        Right = 3,
        BottomRight = 4,
        Bottom = 5,
        BottomLeft = 6,
        Left = 7
    };

    CTEPageItemHandle(CTEPageItem *item, Type type);

    void updateCursor();
    void setActive(bool on);
    // The item at (x, y), w x h, with each side at least max(minimum, 16);
    // refused whole when that exceeds the maximum size. A side raised to its
    // minimum keeps its far edge where it was asked to be.
    static void trySetGeometry(QWidget *item, int x, int y, int w, int h);
    static void tryResize(QWidget *item, int w, int h);

    QSize gridStep = QSize(8, 8);
    CTEPageItem *item = nullptr;
    Type type = TopLeft;
    QPoint pressPoint;
    QRect pressGeometry;
    bool active = true;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool resizing = false;
};
