#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CILContainer;
class CILItem;
class CREPage;

// Where the page lists read the pointer while they poll a press or a drag:
// the global cursor position and whether the left button is down. Tests
// install a scripted pointer in place of the real one.
class IconListPointer
{
public:
    virtual ~IconListPointer() = default;
    virtual QPoint globalPos() const;
    virtual bool leftButtonDown() const;

    // The pointer every list reads; null puts the real one back.
    static void install(IconListPointer *pointer);
    static IconListPointer &current();
};

// A list of tiles for pages or blocks. A click selects a tile; a tile
// pressed and moved more than 10 pixels is dragged as a floating copy, to
// another place in the list or out of it (onto the canvas). The owner polls
// a press or drag through processItems every 30 ms.
class CIconList : public QWidget
{
    Q_OBJECT

public:
    CIconList(CDataFile *df, CAppSettings *settings, QWidget *parent);
    ~CIconList() override;

    CILItem *addItem(const QString &title, int value, CREPage *page);
    // Deletes every tile; a press or a drag under way ends first, without a
    // signal.
    void clear();
    void clearSel();
    void setCurrentItem(CILItem *item, bool select);
    void setCurrentItemByPData(void *data, bool select);
    CILItem *getSelectedItem() const;
    void updateList();
    void setItemPicture(const QImage *picture);
    void updateFields() { }
    // One step of pressing and dragging; dragParent takes the floating copy
    // (the list's window when null).
    void processItems(QWidget *dragParent);

    // A tile is pressed or dragged: processItems has work to do.
    bool isBusy() const { return m_pressed || m_dragging; }
    bool isDragging() const { return m_dragging; }
    CILItem *currentItem() const { return m_current; }
    CILItem *floatingCopy() const { return m_floating; }
    // The tiles of the first column in display order, gaps left out.
    QList<CILItem *> items() const;

    QList<CILContainer *> m_containers;

public slots:
    void OnStartDD(void *item);

signals:
    void itemSelected(CILItem *item);
    void itemDropped(CILItem *item, QPoint pos);
    void signalItemDrop();
    // A tile was pressed: polling should run.
    void pressStarted();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    CILContainer *containerOf(const CILItem *item) const;
    void startDrag(QWidget *dragParent);
    void moveDrag(const QPoint &global, QWidget *dragParent);
    void drop(const QPoint &global);

    CILItem *m_current = nullptr; // not owned
    CILItem *m_floating = nullptr; // owned
    QPoint m_pressPos;
    bool m_dragging = false;
    bool m_pressed = false;
    CILContainer *m_source = nullptr;
    int m_sourceIndex = -1;
    QImage m_picture;
    CAppSettings *m_settings = nullptr;
    CDataFile *m_dataFile = nullptr;
};
