#pragma once

#include "cdatafile.h"
#include "recordrichtext.h"
#include "reportgeometry.h"

#include "dbstream.h"

#include <QColor>
#include <QRgb>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <QVector>

class CREPage;
class QDataStream;
class CStorage;
class QPainter;
struct CDrawMode;
struct CStyle;

// One item of a report page. On a page every item is a holder (type 1: its
// outline, position, rotation and frame) that owns one content item (types 2
// to 10) saying what is shown. Positions and sizes are page units.
class CREPageItem
{
public:
    enum Type {
        TypeNone = 0,
        TypeHolder = 1,
        TypeImage = 2,
        TypeText = 3,
        TypePath = 4,
        TypeData = 5,
        TypeLabel = 6,
        TypeRecordImage = 7,
        TypeBlock = 8,
        TypeAllImages = 9,
        TypeBarcode = 10
    };

    explicit CREPageItem(CDataFile *df);
    // Frees the content item.
    ~CREPageItem();
    CREPageItem(const CREPageItem &) = delete;
    CREPageItem &operator=(const CREPageItem &) = delete;

    // --- geometry -------------------------------------------------------
    // Moves the item by (dx, dy) page units.
    void move(double dx, double dy);
    // The transform translated or scaled in the item's own coordinates.
    void translate(double dx, double dy);
    void scale(double sx, double sy);
    // Turns a holder's shape (a content item's transform) by angle degrees;
    // with add the stored rotation (and the content's) takes the angle, kept
    // within 0 to 360.
    void rotate(double angle, bool add);
    // Identity transform and rotation 0 for the item and its content.
    void resTransformation();
    // The transform applied to (0, 0, bound width, bound height).
    QRectF getBoundRect() const;
    // A side of exactly 0 takes the other side.
    void setBoundSize(const QSizeF &size);
    QSizeF getBoundSize();
    // The bounding rectangle of the shape mapped by the transform.
    QRectF getShapeBoundRect() const;
    void setShape(const QPainterPath &path);
    // Fits a holder to r: stretched (reshape false) or rebuilt at the new size
    // with its rotation snapped to a quarter turn (reshape true). Other items
    // are left alone.
    void fitToRect(const QRectF &r, bool reshape);
    // r kept inside the page and at least 15 x 15 during a resize by the
    // given handle (0 to 6); ratio 0 takes r's own proportions.
    static QRectF fitToPageR(QRectF r, const QSizeF &page, int handle, double ratio);
    // r moved inside the page, its size kept.
    static QRectF fitToPageP(QRectF r, const QSizeF &page);
    // Sets the text; while the database ignores diaeresis also the folded
    // search text.
    void setText(const QString &text);

    // --- drawing (crepageitem_draw.cpp) -------------------------------------
    void draw(QPainter *painter, CDrawMode *drawMode, CStyle *style,
              const CDataFile::FILTERS_OP *fastSearchParam, bool isSelMode, bool renderBigFont);
    // The tracker in view pixels; frameOnly draws the outline alone and only
    // while the mode's boundaries flag is on (the mode may be null otherwise).
    void drawTracker(QPainter *painter, CDrawMode *drawMode, CStyle *style, bool frameOnly);
    // The eleven hit rectangles of the tracker, in page units, for the holder
    // bounding rectangle r (page units) under the view transform.
    void genTrackers(STracker *tracker, const QRectF &r, const QTransform &view,
                     CStyle *style) const;
    // The picture of a barcode item's text: kind 0 a QR code, 1 to 10 the
    // linear codes; null when it cannot be made.
    static QImage drawBarcode(const QString &text, int kind, const QColor &colour);
    static QImage getQrCode(const QString &text, const QColor &colour);

    // --- file (crepageitem_file.cpp) ----------------------------------------
    void save(QDataStream &out) const;
    // False when the stream failed or held impossible values.
    // Bounds, transform, shape and widths are clamped to what a page can
    // hold; the picture takes its pixels off pixels (see CREPage::load).
    bool load(QDataStream &in, int version);
    bool load(QDataStream &in, int version, DbStream::PixelBudget &pixels);

    // --- fields, in the order of the item record where stored ---------------
    CDataFile *dataFile = nullptr; // not owned
    double textScale = 1.0;
    int type = TypeNone;
    bool isVariable = false; // variables and field-title labels
    bool isFreeText = false; // typed labels and new barcode items
    QString spareText;
    // A field identifier, a variable name ("#pagenumber", "#date", "#dbname"),
    // "#text", "#image", or the reference key of a block item's block.
    QString fieldId;
    QTransform transform;
    double rotation = 0.0; // degrees, 0 to 360
    QSizeF boundSize = QSizeF(0, 0);
    bool selected = false;
    QImage *blockThumb = nullptr; // not owned
    CREPage *block = nullptr; // not owned
    QPainterPath shape;
    QColor color = QColor(0, 0, 0, 255);
    int imageId = -1;
    QSizeF spareSize = QSizeF(0, 0);
    QImage image;
    int recordIndex = -1;
    int pageNumber = 1;
    QList<QImage> *thumbList = nullptr; // not owned
    int blockNumber = 0;
    bool spareFlag = true;
    bool fixedContent = false;
    QString text;
    QString searchText;
    QFont font = defaultFont();
    int alignment = Qt::AlignLeft; // pictures: 1 left, 2 right, 4 centre
    int outlineStyle = Qt::SolidLine;
    double outlineWidth = 1.0;
    QColor outlineColor = QColor(0, 0, 0, 255);
    // Record images: which image of the field; block items: the block index.
    int index = 0;
    int frameStyle = 0; // 0 none, 1 solid
    QColor frameColor = QColor(0, 0, 0, 255);
    // 0 QR code, 1 Codabar, 2 Code 128, 3 Code 39, 4 Code 93, 5 EAN-13,
    // 6 EAN-8, 7 Interleaved 2 of 5, 8 MSI, 9 Postnet, 10 UPC-A.
    int barcodeKind = 0;
    int fitMode = 1; // 0 natural size at the top-left, 1 fitted
    int imageNumber = 0; // all record images: 0 all, n the n-th
    CREPageItem *content = nullptr; // owned
    CREPageItem *holder = nullptr; // not owned

    static QFont defaultFont();

private:
    void drawData(QPainter *painter, CDrawMode *drawMode, CStyle *style, const QFont &f,
                  const CDataFile::FILTERS_OP *fastSearchParam, bool isSelMode);
    void drawFormattedText(QPainter *painter, const CDrawMode *drawMode, const QFont &f,
                           const CDataFile::FILTERS_OP *fastSearchParam, bool isSelMode);
    void drawLabel(QPainter *painter, CDrawMode *drawMode, CStyle *style, const QFont &f);
    void drawRecordImage(QPainter *painter, CDrawMode *drawMode, CStyle *style);
    void drawBlock(QPainter *painter, CDrawMode *drawMode, CStyle *style);
    void drawAllImages(QPainter *painter, CDrawMode *drawMode, CStyle *style);
    void drawHolder(QPainter *painter, CDrawMode *drawMode, CStyle *style,
                    const CDataFile::FILTERS_OP *fastSearchParam, bool isSelMode);
    void drawFitted(QPainter *painter, const QImage &picture) const;
    // Where drawFitted puts a picture of the given size; empty when it draws
    // nothing.
    QRectF fittedTarget(const QSize &pictureSize) const;
    // A record image drawn from the picture sized for the screen
    // (CDrawMode::screenPictures).
    void drawScreenRecordImage(QPainter *painter, CStorage *storage);
    const QImage &barcodeImage();
    const QImage &allImagesPicture(const QList<QImage> &list);
    bool highlights(const CDataFile::FILTERS_OP *fastSearchParam) const;

    // Pictures made while drawing, kept while what they are made from stays:
    // a barcode item's symbol and the strip of all record images.
    QImage barcodeCache;
    QString barcodeCacheText;
    int barcodeCacheKind = -1;
    QRgb barcodeCacheColour = 0;
    QImage stripCache;
    QVector<qint64> stripCacheKeys;
    // The formats a data item's text is put into its document with.
    RecordRichText richText;
};
