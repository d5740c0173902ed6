#pragma once

#include "qtawesome.h"

#include <QColor>
#include <QLabel>
#include <QTimer>

// A label that paints one icon-font glyph centred over its own text and can
// turn it in 90-degree steps on a timer (a wait sign).
class AweasomeLabel : public QLabel
{
    Q_OBJECT
public:
    explicit AweasomeLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setFaIcon(const fa::icon &icon) { m_icon = icon; }
    void setCurrentIconColor(const QColor &color) { m_currentIconColor = color; }
    void setIconFontPixelSize(int size) { m_iconFontPixelSize = size; }
    // Off: nothing is painted, not even the label's text.
    void setDisplayed(bool displayed) { m_displayed = displayed; }
    // Milliseconds between quarter turns; 0 stops turning.
    void setRotateTime(int milliseconds);
    int rotateTime() const { return m_rotateTime; }
    int rotationAngle() const { return m_angle; }

public slots:
    void rotate();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_displayed = true;
    QColor m_currentIconColor;
    fa::icon m_icon = fa::spinner;
    int m_iconFontPixelSize = 25;
    int m_rotateTime = 0;
    int m_angle = 0;
    QTimer m_timer;
};
