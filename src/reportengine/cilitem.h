#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QScrollArea>
#include <QString>
#include <QWidget>

class CAppSettings;
class CREPage;

// One tile of a page or block list: a picture, a title and a small badge.
// A tile glides toward its target position, half the remaining distance per
// 30 ms tick; its timer runs only while it is on its way.
class CILItem : public QWidget
{
    Q_OBJECT

public:
    CILItem(CAppSettings *settings, QWidget *parent);

    // Sets the target. The first placement moves the tile there at once;
    // later ones make it glide.
    void setPos(int x, int y);
    // Moves the tile to its target at once.
    void jumpToTarget();
    // One glide tick; returns whether the tile moved.
    bool glideStep();
    QPoint targetPos() const { return m_target; }
    bool isGliding() const { return m_timerId != -1; }

    QString m_title;
    QString m_badge;
    const QImage *m_picture = nullptr; // not owned
    bool m_selected = false;
    CREPage *m_page = nullptr;
    int m_value = -1;
    void *m_data = nullptr; // the owner's pointer
    bool m_dragged = false;

signals:
    void startDD(void *item);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void startGlide();
    void stopGlide();

    CAppSettings *m_settings = nullptr;
    QPoint m_target;
    int m_timerId = -1;
    bool m_placed = false;
};

// The content widget of a column of tiles.
class CILContainerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CILContainerWidget(QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }
};

// A scrolling column of tiles, 64 pixels apart. A null entry of the items is
// a gap held open for a tile being dragged over the column.
class CILContainer : public QScrollArea
{
    Q_OBJECT

public:
    CILContainer(CAppSettings *settings, QWidget *parent);

    // Sizes the content widget and sends every tile to its place.
    void updateContainer();
    // Sends one tile to the place of the given index.
    void calcItemPos(CILItem *item, int index);
    // Removes the gaps and, for a point (in the owning list's coordinates)
    // over the column, opens one under it.
    void prepareItemPlace(int x, int y);
    void removePlaceholders();

    static QPoint placeOf(int index) { return QPoint(3, pitch * index + 4); }

    CILContainerWidget *m_content = nullptr;
    QList<CILItem *> m_items;
    static constexpr int pitch = 64;
    static constexpr int tileWidth = 70;
    static constexpr int tileHeight = 60;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CAppSettings *m_settings = nullptr;
};
