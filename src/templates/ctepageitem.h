#pragma once

#include <QCache>
#include <QColor>
#include <QImage>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CTEPageItemHandle;

// One item of a template page: a field's title item (its caption) or its
// value item (a picture of the field's editor). The widget geometry is the
// item's place on the entry form. A value item renders an editor widget of
// its field type once per type change and per resize into previewImage;
// painting only draws that image. Eight handles on the page resize it.
// Items of one page may share their rendered pictures (sharedPreviews):
// an item whose picture is there already makes no editor widget until it is
// resized to a size not rendered yet.
class CTEPageItem : public QWidget
{
    Q_OBJECT

public:
    CTEPageItem(QWidget *page, CAppSettings *settings, CDataFile *dataFile, bool isTitle);
    ~CTEPageItem() override;

    // Rendered previews by everything that shapes them, at most maxCost
    // bytes of pictures.
    using PreviewCache = QCache<QString, QImage>;

    // Gives a value item the preview of a field type; nothing when unchanged.
    void setType(int type);
    // Whether a field type has an editor to preview (all but 5, 11, 12, 13).
    static bool hasPreview(int type);
    // The item's preview editor, made when it has none yet; null for types
    // without an editor.
    QWidget *previewEditor();
    // A new preview editor of the type, sized to the item, without parent;
    // null for types without an editor (5, 11, 12, 13).
    QWidget *createWidgetFromType(int type);
    static void deleteWidgetByType(QWidget *widget, int type);
    // The widget rendered into a transparent 32-bit image of its size.
    static QImage genWidgetPreview(QWidget *widget, int type);

    void setSelected(bool on);
    bool isSelected() const { return selected; }
    // false hides the item and its handles; true shows the item and, when
    // selected, its handles.
    void setItemShown(bool shown);
    // Moves the eight handles to the item's geometry.
    void updateGeometry();
    void drawItem(QPainter *painter, bool drawFrame, bool forDrag);
    CTEPageItemHandle *handle(int i) const { return handles[i]; }

    int type = -1;
    const bool isTitle;
    CTEPageItemHandle *handles[8] = {};
    bool selected = false;
    QString text;
    QString fieldId;
    QWidget *previewWidget = nullptr;
    QImage previewImage;
    QString styleText;
    QColor color;
    int alignment = 0;
    bool defaultColor = false;
    CAppSettings *settings = nullptr;
    CDataFile *dataFile = nullptr;
    // Shared with the other items of the page; may be null.
    PreviewCache *sharedPreviews = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void applyAlignment();
    void renderPreview();
    QString previewKey() const;
};

// Whether two rectangles, both of positive size, overlap.
bool rectIntersects(int x1, int y1, int w1, int h1, int x2, int y2, int w2, int h2);
// Sets the alpha of every pixel of a 32-bit image, keeping the colours.
void setImageTransparency(QImage &image, int alpha);
