/*
 * Builds, renders and places the items of a template page. A value item keeps a parentless editor
 * widget (previewWidget) made by createWidgetFromType, styled and aligned by previewEditor, and
 * renderPreview turns it into previewImage; setType throws both away, and resizeEvent renders
 * again at a new size. With sharedPreviews set, renderPreview first looks the picture up under
 * previewKey, so items that agree in every value shaping the picture share one image and make no
 * widget. Painting only draws that image, a frame and the caption, and every move or resize
 * carries the eight handles, which live on the page beside the item.
 */
#include "ctepageitem.h"

#include "cformulawidget.h"

#include "aweasomecombobox.h"
#include "aweasomeplaintextedit.h"
#include "aweasometimeedit.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "ccategorymanager.h"
#include "cdateedit.h"
#include "cimagemanager.h"
#include "checkboxcelistwidget.h"
#include "clocationwidget.h"
#include "cratingwidget.h"
#include "ctepageitemhandle.h"
#include "statictranslate.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>

namespace {

// The Formula cell as the form shows it: a read-only result and an edit
// button.
// A Formula field's preview: the entry form's cell, without a form around it.
QWidget *formulaPreview(CAppSettings *settings)
{
    return new CFormulaWidget(nullptr, nullptr, settings, nullptr, -1);
}

// Picks the style role passed to setWidgetStyle for a preview of the given type; every type not
// listed is styled as a line edit.
int widgetKind(int type)
{
    switch (type) {
    case CDataFile::TypeImageList:
        return WtImageList;
    case CDataFile::TypeCategory:
    case CDataFile::TypeFixedCategory:
        return WtComboBox;
    case CDataFile::TypeTags:
        return WtSettingsList;
    case CDataFile::TypeRating:
        return WtRating;
    default:
        return WtLineEdit;
    }
}

} // namespace

// One handle is made per handle type, in the order of the type values, and all stay hidden until
// setSelected or setItemShown shows them.
CTEPageItem::CTEPageItem(QWidget *page, CAppSettings *appSettings, CDataFile *db, bool title)
    : QWidget(page)
    , isTitle(title)
    , settings(appSettings)
    , dataFile(db)
{
    setAutoFillBackground(false);
    for (int i = 0; i < 8; ++i)
        handles[i] = new CTEPageItemHandle(this, CTEPageItemHandle::Type(i));
}

CTEPageItem::~CTEPageItem()
{
    // The handles are children of the page, not of the item, so they would outlive it if not
    // deleted here; each pointer is nulled after deletion.
    for (CTEPageItemHandle *&h : handles) {
        delete h;
        h = nullptr;
    }
    // The preview editor has no parent, so the item owns it and must delete it.
    deleteWidgetByType(previewWidget, type);
}

// Each editor is made without parent and never shown; it exists only to be rendered into the
// preview picture, so its contents are sample values.
QWidget *CTEPageItem::createWidgetFromType(int t)
{
    QWidget *widget = nullptr;
    const QString style = QStringLiteral("CTmplEditor");
    switch (t) {
    case CDataFile::TypeNumber:
    case CDataFile::TypeInteger:
    case CDataFile::TypeString: {
        // The table is indexed by the type value itself, so it relies on these three types having
        // values below 4.
        static const char *const samples[] = { "1.1", "1", "", "Text" };
        widget = new QLineEdit(QString::fromLatin1(samples[t]));
        break;
    }
    case CDataFile::TypeDate: {
        // The document's date format is applied so the preview shows dates the way the form does.
        auto *date = new CDateEdit(settings ? settings->knDataPath : QString(), nullptr);
        if (dataFile)
            date->setDisplayFormat(dataFile->doc.dateFormat);
        widget = date;
        break;
    }
    case CDataFile::TypeText: {
        auto *edit = new AweasomePlainTextEdit(settings, QString(), nullptr);
        edit->insertPlainText(QStringLiteral("Multiline text\r\nWith external hyperlinks"));
        widget = edit;
        break;
    }
    case CDataFile::TypeImageList: {
        auto *images = new CImageManager(nullptr, nullptr, 50,
                                         dataFile ? dataFile->storage : nullptr, settings,
                                         nullptr, 1.0);
        if (settings && settings->style)
            settings->style->setWidgetStyle(images->thumbnailList(), DlgEditor, WtEditorList);
        images->restyleImgList();
        widget = images;
        break;
    }
    case CDataFile::TypeCategory:
    case CDataFile::TypeFixedCategory: {
        auto *combo = new AweasomeComboBox(false, style, settings, nullptr);
        combo->setEditable(true);
        combo->setEditText(StaticTranslate::t(QStringLiteral("Category")));
        combo->updateStyle();
        widget = combo;
        break;
    }
    case CDataFile::TypeTags: {
        auto *tags = new CCategoryManager(nullptr, dataFile, settings, -1, nullptr, 1.0);
        const QString tag = StaticTranslate::t(QStringLiteral("Tag"));
        tags->setCategories({ tag + QStringLiteral(" 1"), tag + QStringLiteral(" 2"),
                              tag + QStringLiteral(" 3") },
                            { 0, 2 }, false);
        if (settings && settings->style)
            settings->style->setWidgetStyle(tags->checkList(), DlgEditor, WtTransparent);
        tags->checkList()->addDefaultStylesheet();
        widget = tags;
        break;
    }
    case CDataFile::TypeRating: {
        auto *rating = new CRatingWidget(nullptr, nullptr);
        // The rating sample takes the item's star colour and default colour flag, both of which
        // are part of previewKey, so changing them gives another cache entry.
        rating->rating = 5;
        rating->starColor = color;
        rating->useDefaultColor = defaultColor;
        rating->setStyleSheet(rating->getDefaultStyle());
        widget = rating;
        break;
    }
    case CDataFile::TypeFormula:
        widget = formulaPreview(settings);
        break;
    case CDataFile::TypeLocation:
        widget = new CLocationWidget(nullptr, settings, nullptr);
        break;
    case CDataFile::TypeTime: {
        auto *time = new AweasomeTimeEdit(style, nullptr, settings, nullptr);
        time->setDisplayFormat(QStringLiteral("HH:mm"));
        time->setStyleSheet(time->getDefaultStyle());
        widget = time;
        break;
    }
    default:
        // Types without an editor return null here, before the resize and styling below.
        return nullptr;
    }
    // The editor starts at the item's size; renderPreview resizes it again before each render.
    widget->resize(size());
    if (settings && settings->style)
        settings->style->setWidgetStyle(widget, DlgEditor, WidgetType(widgetKind(t)));
    return widget;
}

void CTEPageItem::deleteWidgetByType(QWidget *widget, int)
{
    delete widget;
}

QImage CTEPageItem::genWidgetPreview(QWidget *widget, int t)
{
    // A null or empty widget gives a null image, which renderPreview neither caches nor drawItem
    // draws.
    if (!widget || widget->width() <= 0 || widget->height() <= 0)
        return QImage();
    if (t != CDataFile::TypeText)
        widget->setAttribute(Qt::WA_TranslucentBackground);
    widget->setAutoFillBackground(false);
    QImage image(widget->size(), QImage::Format_ARGB32);
    // Filling with transparent first leaves the pixels the widget does not paint see-through in
    // the picture.
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(0, 0), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

void CTEPageItem::applyAlignment()
{
    // alignment holds Qt::Alignment flags as an int. Only the editors below take it; the Date and
    // Formula editors are searched for their inner line edit, and other types ignore it. It is
    // called only from previewEditor once previewWidget exists, since the Date and Formula
    // branches use it without a null check.
    const Qt::Alignment align(alignment);
    switch (type) {
    case CDataFile::TypeNumber:
    case CDataFile::TypeInteger:
    case CDataFile::TypeString:
        if (auto *edit = qobject_cast<QLineEdit *>(previewWidget))
            edit->setAlignment(align);
        break;
    case CDataFile::TypeDate:
        if (auto *edit = previewWidget->findChild<QLineEdit *>())
            edit->setAlignment(align);
        break;
    case CDataFile::TypeCategory:
    case CDataFile::TypeFixedCategory:
        if (auto *combo = qobject_cast<QComboBox *>(previewWidget); combo && combo->lineEdit())
            combo->lineEdit()->setAlignment(align);
        break;
    case CDataFile::TypeFormula:
        if (auto *edit = previewWidget->findChild<QLineEdit *>())
            edit->setAlignment(align);
        break;
    case CDataFile::TypeTime:
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(previewWidget))
            spin->setAlignment(align);
        break;
    default:
        break;
    }
}

bool CTEPageItem::hasPreview(int t)
{
    switch (t) {
    case CDataFile::TypeNumber:
    case CDataFile::TypeInteger:
    case CDataFile::TypeString:
    case CDataFile::TypeDate:
    case CDataFile::TypeText:
    case CDataFile::TypeImageList:
    case CDataFile::TypeCategory:
    case CDataFile::TypeFixedCategory:
    case CDataFile::TypeTags:
    case CDataFile::TypeRating:
    case CDataFile::TypeFormula:
    case CDataFile::TypeLocation:
    case CDataFile::TypeTime:
        return true;
    default:
        return false;
    }
}

void CTEPageItem::setType(int t)
{
    // An unchanged type keeps the editor and picture; the first call, from -1, has nothing to
    // delete.
    if (t == type)
        return;
    if (type != -1) {
        deleteWidgetByType(previewWidget, type);
        previewWidget = nullptr;
        // Clearing the picture makes renderPreview render anew instead of keeping the old type's
        // picture when the size is unchanged.
        previewImage = QImage();
    }
    type = t;
    renderPreview();
}

QWidget *CTEPageItem::previewEditor()
{
    // An existing editor is reused across resizes; for types without a preview previewWidget stays
    // null, so null is returned.
    if (previewWidget || !hasPreview(type))
        return previewWidget;
    previewWidget = createWidgetFromType(type);
    if (!previewWidget)
        return nullptr;
    QString sheet = previewWidget->styleSheet();
    sheet.replace(QStringLiteral("/*STYLE_MOD*/"), styleText);
    previewWidget->setStyleSheet(sheet);
    applyAlignment();
    return previewWidget;
}

QString CTEPageItem::previewKey() const
{
    const QChar bar(QLatin1Char('|'));
    // The key joins type, size, alignment, colour, the default colour flag, the document's date
    // format and styleText with bars. Type 2 at 120 by 24 with alignment 1, no valid colour, the
    // flag off and both strings empty gives "2|120x24|1||0||". The date format is included for
    // every type, so changing it gives all items new keys.
    return QString::number(type) + bar + QString::number(width()) + QLatin1Char('x')
        + QString::number(height()) + bar + QString::number(alignment) + bar
        + (color.isValid() ? color.name(QColor::HexArgb) : QString()) + bar
        + QString::number(int(defaultColor)) + bar
        + (dataFile ? dataFile->doc.dateFormat : QString()) + bar + styleText;
}

void CTEPageItem::renderPreview()
{
    if (!hasPreview(type))
        return;
    // A picture already of the item's size is kept as it is, without touching the cache or the
    // editor.
    if (!previewImage.isNull() && previewImage.size() == size())
        return;
    QString key;
    // The key is built only when a cache is set; on a hit the cached picture is copied and no
    // editor is made.
    if (sharedPreviews) {
        key = previewKey();
        if (const QImage *shared = sharedPreviews->object(key)) {
            previewImage = *shared;
            return;
        }
    }
    // A miss makes the editor if the item has none yet, so items served from the cache make a
    // widget only at a size not rendered before.
    QWidget *editor = previewEditor();
    if (!editor)
        return;
    editor->resize(size());
    previewImage = genWidgetPreview(editor, type);
    if (sharedPreviews && !previewImage.isNull())
        sharedPreviews->insert(key, new QImage(previewImage), int(previewImage.sizeInBytes()));
}

void CTEPageItem::setSelected(bool on)
{
    // Handles are shown only when the item itself is visible, and raised so other items on the
    // page do not cover them.
    if (on == selected)
        return;
    selected = on;
    update();
    for (CTEPageItemHandle *h : handles) {
        h->setVisible(on && isVisible());
        if (on)
            h->raise();
    }
}

void CTEPageItem::setItemShown(bool shown)
{
    setVisible(shown);
    for (CTEPageItemHandle *h : handles) {
        // Hiding hides the handles too; showing brings them back only for a selected item.
        h->setVisible(shown && selected);
        if (shown && selected)
            h->raise();
    }
}

void CTEPageItem::updateGeometry()
{
    const int x = this->x();
    const int y = this->y();
    const int w = width();
    const int h = height();
    // Each 8 by 8 handle is centred on a corner or edge midpoint, in the order of the handle
    // types: top left, top, top right, right, bottom right, bottom, bottom left, left. For an item
    // at (40, 16) of 80 by 24, the top left handle goes to (36, 12) and the right one to (116,
    // 24).
    const QPoint corners[8] = { { x - 4, y - 4 },         { x + w / 2 - 4, y - 4 },
                                { x + w - 4, y - 4 },     { x + w - 4, y + h / 2 - 4 },
                                { x + w - 4, y + h - 4 }, { x + w / 2 - 4, y + h - 4 },
                                { x - 4, y + h - 4 },     { x - 4, y + h / 2 - 4 } };
    for (int i = 0; i < 8; ++i)
        handles[i]->move(corners[i]);
}

void CTEPageItem::drawItem(QPainter *painter, bool drawFrame, bool forDrag)
{
    const int w = width();
    const int h = height();
    // The pen is red when selected and blue for an unselected value item; an unselected title item
    // keeps the painter's current pen.
    if (selected)
        painter->setPen(QColor(255, 50, 50));
    else if (!isTitle)
        painter->setPen(QColor(50, 50, 255));
    if (!previewImage.isNull())
        painter->drawImage(0, 0, previewImage);
    // The frame is drawn only for a selected item and only when asked for, so drag pictures can
    // leave it out.
    if (drawFrame && selected)
        painter->drawRect(0, 0, w - 2, h - 2);
    const QRect inner(1, 1, w - 2, h - 2);
    if (isTitle) {
        // A title item in a drag picture gets a white background so the dragged caption is not
        // see-through.
        if (forDrag)
            painter->fillRect(0, 0, w, h, Qt::white);
        // A title uses the item's stored horizontal alignment, always centred vertically.
        painter->drawText(inner, int(alignment) | Qt::AlignVCenter, text);
        return;
    }
    const int tw = painter->fontMetrics().horizontalAdvance(text);
    QPainterPath label;
    // A value item's caption sits on a translucent rounded label 8 pixels wider than the text and
    // 16 high, centred in the item: for 120 by 24 and text 40 wide, the label is at (36, 4), 48 by
    // 16.
    label.addRoundedRect(QRectF((w - tw) / 2 - 4, h / 2 - 8, tw + 8, 16), 4, 4);
    painter->fillPath(label, QColor(220, 220, 255, 200));
    painter->drawText(inner, Qt::AlignHCenter | Qt::AlignVCenter, text);
}

void CTEPageItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawItem(&painter, true, false);
}

void CTEPageItem::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The picture is rendered before the handles move, so both follow the new size in one resize.
    renderPreview();
    updateGeometry();
}

void CTEPageItem::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // A move changes no picture, only the handle places.
    updateGeometry();
}

bool rectIntersects(int x1, int y1, int w1, int h1, int x2, int y2, int w2, int h2)
{
    // Rectangles with no width or height never overlap anything.
    if (w1 <= 0 || h1 <= 0 || w2 <= 0 || h2 <= 0)
        return false;
    // The comparisons are strict, so rectangles that only touch do not overlap: (0, 0, 10, 10) and
    // (10, 0, 5, 5) give false because 10 < 10 fails.
    return x1 < x2 + w2 && x2 < x1 + w1 && y1 < y2 + h2 && y2 < y1 + h1;
}

void setImageTransparency(QImage &image, int alpha)
{
    // Images of other depths are left unchanged.
    if (image.depth() != 32)
        return;
    // The alpha is clamped to 0 to 255 and placed in the top byte: with alpha 64, a pixel
    // 0xff112233 becomes 0x40112233, and an alpha of 300 gives 255.
    const QRgb a = QRgb(qBound(0, alpha, 255)) << 24;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = (line[x] & 0x00ffffff) | a;
    }
}
