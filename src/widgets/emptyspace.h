#pragma once

#include <QColor>
#include <QWidget>

// A fixed-size spacer between buttons; with a colour it paints a vertical
// bar that fills it but for one pixel at each side.
class EmptySpace : public QWidget
{
    Q_OBJECT
public:
    EmptySpace(QSize size, QWidget *parent);
    EmptySpace(QColor color, int width, int height, QWidget *parent);

    // Resizes and, while fixed width/height is on, fixes that dimension.
    void resize(QSize size);
    void resize(int width, int height) { resize(QSize(width, height)); }
    void setHeight(int height);
    void setFixedWidthEnabled(bool on) { m_fixedWidth = on; }
    void setFixedHeightEnabled(bool on) { m_fixedHeight = on; }
    QColor backgroundColor() const { return m_backgroundColor; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_backgroundColor;
    bool m_backgroundColorSet = false;
    bool m_fixedWidth = true;
    bool m_fixedHeight = true;
};
