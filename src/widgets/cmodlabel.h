#pragma once

#include <QColor>
#include <QLabel>
#include <QPoint>

// A label that reports presses and drags: the colour dialog's basic-colour
// cells (with their colour), its spectrum and its value strip (by position).
class CModLabel : public QLabel
{
    Q_OBJECT

public:
    explicit CModLabel(QWidget *parent);

    // The colour of a basic-colour cell, as 32-bit ARGB.
    QRgb cellColor = 0;

signals:
    // On a press and on every move while pressed, at the pointer position.
    void signalClick(QPoint pos);
    // On a press, with the cell's colour.
    void signalClick(QColor &color);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool pressed = false;
};
