#pragma once

#include <QColor>
#include <QLineEdit>

// The borderless, transparent line edit of the fast-search box, with a
// painted underline. The underline's position and pen width are kept as
// factors of the height (fifths of it), so a resize scales the line with the
// edit.
class AweasomeLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit AweasomeLineEdit(QWidget *parent = nullptr);

    // Underline at height × position / 5, pen width height × width / 5.
    void drawLine(double position, double width);
    void resize(int w, int h);
    void resize(const QSize &size) { resize(size.width(), size.height()); }
    void setLineColor(const QColor &color) { m_lineColor = color; }
    void setFixedWidthEnabled(bool on) { m_fixedWidth = on; }
    void setFixedHeightEnabled(bool on) { m_fixedHeight = on; }
    double lineY() const { return m_lineY; }
    double lineHeight() const { return m_lineHeight; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateLine();

    double m_positionFactor = 0.65;
    double m_widthFactor = 0.02;
    double m_lineHeight = 0.0;
    double m_lineY = 0.0;
    QColor m_lineColor;
    bool m_fixedWidth = false;
    bool m_fixedHeight = true;
};
