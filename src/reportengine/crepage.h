#pragma once

#include "cdatafile.h"

#include "dbstream.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

class CREPageItem;
class QDataStream;
class QPainter;
struct CDrawMode;
struct CStyle;

// One page of a report, one block, or the single page of a card: a
// rectangle of items in page units (a quarter millimetre on report pages).
class CREPage
{
public:
    CREPage(CStyle *style, CDataFile *df);
    // Frees the items (each with its content) and the thumbnail.
    ~CREPage();
    CREPage(const CREPage &) = delete;
    CREPage &operator=(const CREPage &) = delete;

    // Sets the size, then moves every item back onto the page.
    void setPageSize(const QSizeF &size);
    // Moves an item back onto the page: left, right, top and bottom overhangs
    // in that order, all measured before the first move.
    void moveToPage(CREPageItem *item) const;
    // The selected holders (every holder with all) in item-list order.
    void getSelected(QList<CREPageItem *> &list, bool all) const;
    // The holders whose transformed shape contains the point, topmost first.
    bool getObjectsList(const QPointF &point, QList<CREPageItem *> &list) const;
    bool getObjectsList(double x, double y, QList<CREPageItem *> &list) const;
    void unselectAll();
    // The record thumbnails become copies of the images.
    void setThumbImg(const QList<QImage *> &images);
    void clearThumbImg();

    // --- filling and drawing (crepage_draw.cpp) -----------------------------
    // Fills the content items from the record at the record index; a negative
    // index fills nothing.
    void prefillData();
    // Draws the page in the painter's coordinates, one page unit per unit;
    // a page without a drawable size draws nothing.
    void draw(QPainter *painter, CDrawMode *drawMode, CStyle *drawStyle, bool drawPaper,
              bool renderBigFont);
    // Draws the page fitted and centred into rect (device coordinates). A page
    // with a side below one unit, or not finite, draws nothing.
    void draw(QPainter *painter, const QRectF &rect, CDrawMode *drawMode, CStyle *drawStyle,
              bool drawPaper, bool renderBigFont);
    // Remakes the thumbnail (at most 256 x 256, ARGB32); frame adds a black
    // outline. A page that cannot be drawn gets a null picture. The thumbnail
    // object, once made, stays for the page's life.
    void generateThumbnail(bool frame);
    // Full tracker of every listed item.
    void drawTrackers(QPainter *painter, CDrawMode *drawMode, CStyle *drawStyle,
                      QList<CREPageItem *> &list);
    // True when the page has a drawable size: both sides finite and at least 1.
    bool hasDrawableSize() const;

    // --- file (crepage_file.cpp) --------------------------------------------
    void save(QDataStream &out) const;
    // False when the stream failed or held impossible values. Sizes are
    // clamped to what a page can hold; the pictures of the page and its
    // items take their pixels off pixels (and are only weighed, not
    // decoded, when it says so), and a page whose pictures need more than
    // is left fails. Without a budget the page has
    // ReportLimits::documentPixels of its own.
    bool load(QDataStream &in, int version);
    bool load(QDataStream &in, int version, DbStream::PixelBudget &pixels);

    // The decimal text of the page's serial number as a block: the key block
    // items carry in their field ID. Serial numbers are given by the document.
    QString referenceKey() const { return QString::number(blockSerial); }

    CDataFile *dataFile = nullptr; // not owned
    QVector<CREPageItem *> items; // owned, drawing order, last on top
    QImage *thumbnail = nullptr; // owned; null when none
    const CDataFile::FILTERS_OP *searchElement = nullptr; // not owned
    double width = 840.0;
    double height = 1188.0;
    QString name;
    int recordsPerPage = 0; // 0 unlimited
    int reserved = 0;
    QColor bgColor = QColor(255, 255, 255, 255);
    QImage bgImage;
    // -1 none; 1 the image at natural size; 2 stretched; other values the colour.
    qint8 bgMode = -1;
    double textScale = 1.0;
    bool selMode = false; // highlight quick-search matches
    int recordIndex = -1;
    int pageNumber = 1;
    QList<QImage> placeholderImages;
    QList<QImage> thumbImages;
    CStyle *style = nullptr; // not owned
    // Set by the card view on its default card only: data items then show the
    // database's title field when the card-view list is ["-1"].
    bool titleOnDefaultCard = false;
    // The serial number the document gave this page as a block.
    qint64 blockSerial = 0;
};
