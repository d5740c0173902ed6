#pragma once

#include "cdrawmode.h"
#include "cstyle.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTimer>
#include <QTransform>
#include <QVector>

class CAppSettings;
class CDataFile;
class CREPage;
class CREPageItem;
class QDataStream;
class QMouseEvent;

// A report document (page groups, blocks, the current page, the name) and
// the canvas that shows its current page for editing.
class CReportPE : public QAbstractScrollArea
{
    Q_OBJECT

public:
    CReportPE(CDataFile *df, CAppSettings *appSettings, QWidget *parent = nullptr);
    // clear(); the style and mode go with the object.
    ~CReportPE() override;

    // --- the document -------------------------------------------------------
    // Empties the document and makes a new one: one group with one page
    // "Untitled" of 840 x 1188, no blocks, default canvas settings.
    void newReport();
    // Frees every page, block and group; no current page is left.
    void clear();

    // Gives a block its serial number, unique among the blocks while the
    // document is open; block items refer to it by its reference key.
    void registerBlock(CREPage *block);

    // --- the file (creportpe_file.cpp) -------------------------------------
    // Writes the document; -1 (nothing written) without a page in group 0.
    int save(QDataStream &out);
    // Replaces the document with the stream's: 0 done. -1 for a wrong magic
    // or a damaged stream (the open document is left as it was) and for a
    // newer format (a new empty report).
    int load(QDataStream &in);

    // --- adding (creportpe_add.cpp) ------------------------------------------
    // Each adds a holder with its content at a viewport position of the
    // current page and returns the content item.
    CREPageItem *addDataItem(const QString &text, const QPoint &pos, const QSize &objSz);
    CREPageItem *addTextItem(const QString &text, const QPoint &pos);
    // Null for a null image; an image longer than 1024 pixels is first
    // replaced by a smaller copy.
    CREPageItem *addImageItem(QImage &img, const QPoint &pos);
    // Null for a null block.
    CREPageItem *addBlockItem(CREPage *block, const QPoint &pos);
    // A new block or page (appended to group 0); the view is not changed.
    CREPage *addBlock(const QSizeF &size, const QString &name);
    CREPage *addPage(const QSizeF &size, const QString &name);

    // --- the canvas (creportpe_canvas.cpp) -----------------------------------
    enum DragMode {
        DragNone = 0,
        DragPan = 1,
        DragMove = 2,
        DragRotate = 3,
        DragScale = 4,
        DragReshape = 12
    };

    // Deletes the selected items of the current page after asking.
    void deleteSelectedItems();
    // p unchanged unless snap is 1; then each coordinate to the nearest
    // multiple of its grid step.
    QPointF snapPoint(const QPointF &p, int snapFlag) const;
    // One step of hover or drag at the event's position (the last one for a
    // null event); finish ends the drag.
    void mouseProcessEvent(QMouseEvent *e, bool finish);
    // The canvas forgets holders that are about to be freed: their fades, the
    // active item, and a drag on one of them. Whoever frees holders or pages
    // of the document calls one of these first.
    void forgetItems(const QList<CREPageItem *> &holders);
    void forgetPage(const CREPage *page);
    int dragMode() const { return m_dragMode; }
    // Fades under way (trackers appearing or disappearing).
    int fadeCount() const { return m_fades.size(); }
    // True while a repaint for the fades is due.
    bool repaintPending() const { return m_repaintTimer.isActive(); }
    CREPageItem *activeItem() const { return m_activeItem; }

signals:
    void itemDropped(QPoint pos);
    void selectionChanged();

public slots:
    void OnZoomIn();
    void OnZoomOut();
    void OnZoomNormal();
    void OnGrid();
    void OnSnap();
    void OnBoundaries();
    void moveToFrontSelItems();
    void moveToBackSelItems();

protected:
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dragLeaveEvent(QDragLeaveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    // A null event only emits selectionChanged().
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

public:
    // --- the view -----------------------------------------------------------
    // The page origin in the viewport.
    QPointF calcDocViewTranslate() const;
    // Page units to viewport pixels: the origin, then the zoom.
    QTransform calcDocViewTransform() const;
    // Recomputes the scroll ranges and grid spacings and repaints.
    void updateView();

    CDataFile *dataFile = nullptr; // not owned
    CAppSettings *settings = nullptr; // not owned
    QString reportName;
    QString fileName;
    CStyle drawStyle;
    CDrawMode drawMode;
    int showGrid = 1;
    int snap = 1;
    double gridStepX = 10.0;
    double gridStepY = 10.0;
    CREPage *currentPage = nullptr; // one of the pages or blocks
    QList<QList<CREPage *> *> pageGroups; // owned
    QList<CREPage *> blocks; // owned
    double margin = 10.0; // view pixels
    double zoom = 0.6;

    QPointF insertionPoint; // page units; the last place an item was added

private:
    struct Fade
    {
        int remaining = 0;
        int steps = 0;
        bool appearing = false;
        CREPageItem *item = nullptr; // not owned
    };

    QPointF pagePoint(const QPoint &viewPos) const;
    void takeStart(const QPointF &p);
    void startDragOnSelection(const QPointF &p);
    void selectAt(const QPointF &p, const QList<CREPageItem *> &prev);
    void addFade(CREPageItem *item, bool appearing);
    void dragMove(const QPointF &p);
    void dragPan(const QPointF &p);
    void dragRotate(const QPointF &p, bool finish);
    void dragResize(QPointF p);
    void paintDesk(QPainter &painter, const QRectF &pageRect);
    void composeDesk(QPainter &painter, const QRectF &pageRect);
    void paintTrackers(QPainter &painter, const QTransform &view);
    void renumberBlockItems();
    CREPageItem *placeNewItem(CREPageItem *content, const QPoint &pos, QSizeF size);
    int loadFailed();
    void adoptLoadedPages();

    qint64 m_nextBlockSerial = 1;
    QList<Fade> m_fades;
    // The desk around the page as last composed, transparent over the page,
    // with what it was composed for.
    QImage m_deskCache;
    QRectF m_deskPageRect;
    QVector<qint64> m_deskKey;
    QTimer m_repaintTimer;
    CREPageItem *m_activeItem = nullptr; // a holder of the current page; not owned
    QTransform m_startTransform;
    double m_startRotation = 0;
    QPainterPath m_startShape;
    int m_dragMode = DragNone;
    QPointF m_pressPoint;
    QRectF m_startRect;
    int m_handle = 0;
    QPointF m_lastPoint;
};
