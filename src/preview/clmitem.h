#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class CAppSettings;
class QPainter;
class QPixmap;

// One field chip of the layout manager: the field's title on the chip
// picture, and every attribute of the layout entry it stands for. Placed
// chips glide to their target, halving the distance every 30 ms.
class CLMItem : public QWidget
{
    Q_OBJECT

public:
    // The MIME format of a dragged chip.
    static const char *const mimeFormat;

    CLMItem(CAppSettings *settings, QWidget *parent = nullptr);
    ~CLMItem() override;

    // Glide target; the first call places the chip at once and starts its
    // timer.
    void setPos(int x, int y);
    QPoint target() const { return QPoint(m_targetX, m_targetY); }
    bool hasGlideTimer() const { return m_timer != -1; }
    // One tick of the glide (the timer's work).
    void glideTick();
    // The step of one axis for a distance d to the target: half of it,
    // rounded away from zero; 0 at the target.
    static int glideStep(int d);

    void drawItem(QPainter *p, bool background);
    void drawItem(QPixmap *pixmap);

    // The chip as a MIME record (stream version 12) and back; fromRecord
    // leaves the chip as it was when the record cannot be read whole.
    QByteArray toRecord() const;
    bool fromRecord(const QByteArray &record);

    QString text;
    bool selected = false;
    int fieldIndex = -1;
    int carried = 0;
    QFont titleFont;
    QFont valueFont;
    QColor titleColor;
    QColor valueColor;
    bool titleVisible = false;
    bool valueVisible = false;
    QString separator;
    QString alignment;
    QString imagePosition;
    int kept = 0;

signals:
    void itemSel(void *item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    int m_timer = -1;
    CAppSettings *m_settings = nullptr;
    int m_targetX = 0;
    int m_targetY = 0;
};
