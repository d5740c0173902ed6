#pragma once

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

class CAppSettings;
class QPainter;

// One step of a chip's glide along one axis, for the distance d that is
// left: half of it, a half pixel counting as a whole one (rounded away from
// zero), so that 10 pixels take 5, 3, 1 and 1 and a chip always lands
// exactly. 0 at the target.
int chipGlideStep(int d);

// A chip of the draggable lists: a small tile that shows a title on a
// background picture, carries the values of what it stands for, and glides
// to the place its list gives it, halving the distance every 30 ms.
//
// The families of chips differ in their picture, their title rectangle and
// alignment, what they draw beside the title, and the values a drag carries
// (the payload); they override the matching virtuals.
class ChipItem : public QWidget
{
    Q_OBJECT

public:
    // The MIME format of a dragged chip.
    static const char *const mimeFormat;

    ChipItem(CAppSettings *settings, QWidget *parent = nullptr);
    ~ChipItem() override;

    // Glide target. The first placement moves the chip there at once and
    // starts its timer; later ones make it glide. A parked chip ignores it.
    void setPos(int x, int y);
    QPoint target() const { return m_target; }
    // Whether the chip's timer runs: from its first placement until it has
    // arrived, and again on its way to a new target.
    bool hasGlideTimer() const { return m_timerId != -1; }
    // A template chip parks at its first arrival and no longer moves.
    bool isParked() const { return m_parked; }
    // One tick of the glide (the timer's work).
    void glideTick();

    void drawItem(QPainter *painter, bool background);
    // Makes the pixmap a copy of the background picture (a plain white one
    // of the chip's size when there is no picture) with the chip painted on
    // it without background: the drag image.
    void drawItem(QPixmap *pixmap);

    // The values a drag carries, as the bytes of the chip format, and back.
    // loadPayload leaves the chip as it was when the bytes cannot be read.
    virtual QByteArray payload() const = 0;
    virtual bool loadPayload(const QByteArray &bytes) = 0;

    QString text;
    bool selected = false;
    bool isTemplate = false;

signals:
    void itemSel(void *item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

    // What differs between the families.
    virtual QPixmap backgroundPicture() const;
    virtual QRect titleRect() const;
    virtual int titleAlignment() const { return Qt::AlignCenter; }
    // Drawn after the title (an icon, for instance).
    virtual void drawDecoration(QPainter *) {}

    CAppSettings *settings() const { return m_settings; }

private:
    void stopGlide();

    CAppSettings *m_settings = nullptr;
    QPoint m_target;
    int m_timerId = -1;
    bool m_placed = false;
    bool m_parked = false;
};
