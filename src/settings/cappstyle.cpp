#include "cappstyle.h"
#include "settingslog.h"

#include "cappstylesheets.h"
#include "fieldsheets.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace {

struct ThemeColor
{
    const char *name;
    int red;
    int green;
    int blue;
};

// The derived themes, in menu order after "Silver".
const ThemeColor kDerivedThemes[] = {
    { "Blue", 200, 220, 255 }, { "Blue Sky", 99, 188, 249 }, { "Lavender", 204, 185, 240 },
    { "Rose", 255, 213, 236 }, { "Moss", 204, 237, 224 },    { "Beige", 233, 213, 192 },
};

// The button and text sheets keep their own colours in every theme.
bool isCopiedUnchanged(int sheet)
{
    return sheet == CAppStyle::SheetAcceptButtons || sheet == CAppStyle::SheetRejectButtons
        || sheet == CAppStyle::SheetGoldTextButtons || sheet == CAppStyle::SheetGreyTextButtons;
}

// The colour as the widget set writes it in its own sheets.
QString colorRgbStr(const QColor &color)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(color.red()).arg(color.green()).arg(color.blue());
}

// Hexadecimal digits as a number (only the low 24 bits are a colour); anything
// else reads as 0.
uint parseHexColor(const QString &hex)
{
    if (hex.isEmpty() || hex.size() > 8)
        return 0;
    for (const QChar c : hex) {
        const ushort u = c.unicode();
        const bool digit
            = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!digit)
            return 0;
    }
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    return ok ? value : 0;
}

QColor recolor(const QColor &baseColor, int lightness, int valuePercent)
{
    const int hue = baseColor.hslHue();
    const int saturation = baseColor.hsvSaturation();
    // Handed out as 8-bit RGB so that callers can compare with colours they make.
    if (valuePercent == 0)
        return QColor(QColor::fromHsl(hue, saturation, lightness).rgb());
    // Percentages above 100 are used by no theme; the value is kept in range.
    const int value = qBound(0, lightness * valuePercent / 100, 255);
    return QColor(QColor::fromHsv(hue, saturation, value).rgb());
}

QFont fontFromText(const QString &text)
{
    QFont font;
    if (!text.isEmpty() && !font.fromString(text))
        font = QFont();
    return font;
}

QColor colorFromText(const QString &text)
{
    QColor color;
    if (QColor::isValidColor(text))
        color.setNamedColor(text);
    return color;
}

} // namespace

CAppStyle::CAppStyle(const QString &resourcePath_)
    : resourcePath(resourcePath_)
    , imagesPath(resourcePath_ + QStringLiteral("images/"))
{
    buildThemes();
    setGlobalStyle(0);
}

CAppStyle::~CAppStyle() = default;

QString CAppStyle::imagePath(const QString &fileName) const
{
    return imagesPath + fileName;
}

namespace {

// Pixmaps and icons need a GUI application; programs and tests without one
// (QCoreApplication) still get every sheet and image.
bool styleCanMakePixmaps()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

const CAppStyle::Icons &CAppStyle::icons() const
{
    if (m_icons)
        return *m_icons;
    m_icons = std::make_unique<Icons>();
    if (!styleCanMakePixmaps())
        return *m_icons;
    // A missing file gives a null icon rather than an icon that draws nothing.
    const auto icon = [this](const char *fileName) {
        const QImage image = resourceImage(imagePath(QLatin1String(fileName)), true);
        return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
    };
    Icons &i = *m_icons;
    i.showOn = icon("shon.png");
    i.showOff = icon("shoff.png");
    i.resizeButton = icon("rszbut.png");
    i.tagsOn = icon("tagson.png");
    i.tags = icon("tags.png");
    i.textBold = icon("text-bold.png");
    i.textItalic = icon("text-italic.png");
    i.textUnder = icon("text-under.png");
    i.textLeft = icon("text-left.png");
    i.textRight = icon("text-right.png");
    i.textCenter = icon("text-center.png");
    return i;
}

namespace {

// A pixmap keeps pictures with alpha premultiplied. Qt converts a picture
// of 128 KB or more in pieces on its global thread pool while the calling
// thread waits on a semaphore in its own stack frame; the pool thread that
// hands back the last piece can still write to that semaphore after the wait
// has returned, into whatever frame the caller has put there since (seen as
// "stack smashing detected" in the next library call). Premultiplied here,
// on the calling thread, the picture needs no conversion by Qt.
QImage inPixmapFormat(QImage image)
{
    if (image.format() != QImage::Format_ARGB32)
        return image;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qPremultiply(line[x]);
    }
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return image;
}

// What the styles of a run read from the resource folder, shared: the
// start-up reads the settings (and so makes a style) before the workspace
// makes its own. A picture is decoded again only when its file's bytes
// differ from those it was decoded from.
struct StyleResourceImage
{
    QByteArray bytes;
    QImage image;
};
QMutex styleResourceMutex;
QHash<QString, StyleResourceImage> &styleResourceImages()
{
    static QHash<QString, StyleResourceImage> images;
    return images;
}

struct StyleThemes
{
    QStringList names;
    QList<CAppStyle::Theme> themes;
};
QHash<QString, StyleThemes> &styleThemes()
{
    static QHash<QString, StyleThemes> themes;
    return themes;
}

} // namespace

namespace {

// The program's own pictures are PNG files: they are decoded by Qt's own
// reader without asking every image format plugin (each a library to load)
// whether it knows the bytes. Anything else is left to the plugins.
QImage decodeStylePicture(const QByteArray &bytes)
{
    static const char pngSignature[] = "\x89PNG\r\n\x1a\n";
    if (bytes.startsWith(QByteArray::fromRawData(pngSignature, 8))) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    return QImage::fromData(bytes);
}

} // namespace

QImage CAppStyle::resourceImage(const QString &path, bool forPixmap)
{
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const QString key = (forPixmap ? QStringLiteral("p:") : QStringLiteral("i:")) + path;
    {
        QMutexLocker lock(&styleResourceMutex);
        const auto found = styleResourceImages().constFind(key);
        if (found != styleResourceImages().cend() && !bytes.isEmpty() && found->bytes == bytes)
            return found->image;
    }
    // Decoded from the bytes just read, not read from the file again.
    QImage image;
    if (!bytes.isEmpty())
        image = decodeStylePicture(bytes);
    if (forPixmap)
        image = inPixmapFormat(std::move(image));
    QMutexLocker lock(&styleResourceMutex);
    styleResourceImages().insert(key, StyleResourceImage { bytes, image });
    return image;
}

const CAppStyle::ListPixmaps &CAppStyle::listPixmaps() const
{
    if (m_listPixmaps)
        return *m_listPixmaps;
    m_listPixmaps = std::make_unique<ListPixmaps>();
    ListPixmaps &p = *m_listPixmaps;
    if (!styleCanMakePixmaps())
        return p;
    const auto pixmap = [this](const QString &fileName) {
        return QPixmap::fromImage(resourceImage(imagePath(fileName), true));
    };
    p.container = pixmap(QStringLiteral("lmcont.png"));
    p.container100 = pixmap(QStringLiteral("lmcont100.png"));
    p.container160 = pixmap(QStringLiteral("lmcont160.png"));
    p.container190 = pixmap(QStringLiteral("lmcont190.png"));
    p.container300 = pixmap(QStringLiteral("lmcont300.png"));
    p.item = pixmap(QStringLiteral("lmitem.png"));
    p.itemBig = pixmap(QStringLiteral("lmitembig.png"));

    // Kinds 0 to 7 are the comparison kinds, which share one picture.
    const QPixmap comparison = pixmap(QStringLiteral("statcomp32.png"));
    for (int i = 0; i < 8; ++i)
        p.statKinds.append(comparison);
    const char *const others[] = { "pchart32.png",  "lchart32.png",  "cchart32.png", "sum32.png",
                                   "average32.png", "formula32.png", "script32.png" };
    for (const char *fileName : others)
        p.statKinds.append(pixmap(QLatin1String(fileName)));
    return p;
}

const CAppStyle::IconListImages &CAppStyle::iconListImages() const
{
    if (!m_iconListImages) {
        m_iconListImages = std::make_unique<IconListImages>();
        m_iconListImages->item = resourceImage(imagePath(QStringLiteral("ilitem.png")), false);
        m_iconListImages->container = resourceImage(imagePath(QStringLiteral("ilcont.png")), false);
    }
    return *m_iconListImages;
}

void CAppStyle::buildThemes()
{
    themeNames.clear();
    themes.clear();
    linkButtonSheet = AppStyleSheets::linkButtonSheet();
    progressBarSheet = AppStyleSheets::progressBarSheet();
    {
        QMutexLocker lock(&styleResourceMutex);
        const auto built = styleThemes().constFind(imagesPath);
        if (built != styleThemes().cend()) {
            themeNames = built->names;
            themes = built->themes;
            return;
        }
    }

    Theme silver;
    for (int i = 0; i < SheetCount; ++i)
        silver.sheets[i] = AppStyleSheets::silverSheet(i, imagesPath);
    silver.baseColor = QColor(255, 255, 255);
    silver.valuePercent = 0;
    silver.keepsColors = true;
    themeNames.append(QStringLiteral("Silver"));
    themes.append(silver);

    for (const ThemeColor &derived : kDerivedThemes) {
        Theme theme;
        theme.baseColor = QColor(derived.red, derived.green, derived.blue);
        theme.valuePercent = 0;
        theme.keepsColors = false;
        for (int i = 0; i < SheetCount; ++i) {
            theme.sheets[i] = isCopiedUnchanged(i)
                ? silver.sheets[i]
                : genStyle(silver.sheets[i], theme.baseColor, theme.valuePercent);
        }
        themeNames.append(QLatin1String(derived.name));
        themes.append(theme);
    }
    QMutexLocker lock(&styleResourceMutex);
    styleThemes().insert(imagesPath, StyleThemes { themeNames, themes });
}

const CAppStyle::PageDecoration &CAppStyle::pageDecoration() const
{
    if (m_pageDecoration)
        return *m_pageDecoration;
    m_pageDecoration = std::make_unique<PageDecoration>();
    PageDecoration &d = *m_pageDecoration;
    d.left = resourceImage(imagePath(QStringLiteral("repage-left.png")), false);
    d.right = resourceImage(imagePath(QStringLiteral("repage-right.png")), false);
    d.top = resourceImage(imagePath(QStringLiteral("repage-top.png")), false);
    d.bottom = resourceImage(imagePath(QStringLiteral("repage-bot.png")), false);
    d.topLeft = resourceImage(imagePath(QStringLiteral("repage-lt.png")), false);
    d.topRight = resourceImage(imagePath(QStringLiteral("repage-rt.png")), false);
    d.bottomLeft = resourceImage(imagePath(QStringLiteral("repage-lb.png")), false);
    d.bottomRight = resourceImage(imagePath(QStringLiteral("repage-rb.png")), false);

    // The corner images share one size, that of the top-left one. A pixel
    // outside an image (a missing file) leaves its colour invalid instead of
    // reading past the image.
    const int w = d.topLeft.width();
    const int h = d.topLeft.height();
    const auto sample = [](const QImage &image, int x, int y) {
        return image.valid(x, y) ? image.pixelColor(x, y) : QColor();
    };
    d.colorTopLeft = sample(d.topLeft, 0, 0);
    d.colorTopRight = sample(d.topRight, w - 1, 0);
    d.colorBottomLeft = sample(d.bottomLeft, 0, h - 1);
    d.colorBottomRight = sample(d.bottomRight, w - 1, h - 1);
    d.colorBackground = QColor(255, 255, 255);

    d.scaleHandle = resourceImage(imagePath(QStringLiteral("scale-s.png")), false);
    d.rotateHandle = resourceImage(imagePath(QStringLiteral("rotate-s.png")), false);
    d.moveHandle = resourceImage(imagePath(QStringLiteral("move-s.png")), false);
    d.scaleItem = resourceImage(imagePath(QStringLiteral("scale-i.png")), false);
    d.scaleResItem = resourceImage(imagePath(QStringLiteral("scale-res-i.png")), false);
    d.dataFieldItem = resourceImage(imagePath(QStringLiteral("datafield-i.png")), false);
    d.dataFieldTitleItem = resourceImage(imagePath(QStringLiteral("datafieldtitle-i.png")), false);
    d.reportImage = resourceImage(imagePath(QStringLiteral("repimage.png")), false);
    return d;
}

void CAppStyle::setGlobalStyle(int i)
{
    if (i < 0 || i >= themes.size())
        i = 0;
    const Theme &theme = themes.at(i);
    currentThemeIndex = i;
    currentColor = theme.baseColor;
    m_valuePercent = theme.valuePercent;
    m_keepsColors = theme.keepsColors;
    for (int s = 0; s < SheetCount; ++s)
        currentSheets[s] = theme.sheets[s];
}

QString CAppStyle::genStyle(const QString &text, const QColor &baseColor, int valuePercent)
{
    // A colour comes out of its grey level alone: the sheets of a theme
    // hold a few thousand colours of a few dozen greys, each made once here.
    QString made[256];
    QString result;
    result.reserve(text.size());
    int i = 0;
    while (i < text.size()) {
        int hash = text.indexOf(QLatin1Char('#'), i);
        if (hash < 0)
            hash = text.size();
        result.append(text.constData() + i, hash - i);
        i = hash;
        if (i >= text.size())
            break;
        const QString hex = text.mid(i + 1, 6);
        const uint value = parseHexColor(hex);
        const int grey = int(((value >> 16) & 0xff) + ((value >> 8) & 0xff) + (value & 0xff)) / 3;
        QString &colour = made[grey];
        if (colour.isEmpty()) {
            const QColor color = recolor(baseColor, grey, valuePercent);
            const uint rgb = uint(color.red()) * 65536 + uint(color.green()) * 256
                + uint(color.blue());
            colour = QLatin1Char('#') + QStringLiteral("%1").arg(rgb, 6, 16, QLatin1Char('0'));
        }
        result.append(colour);
        i += 1 + hex.size();
    }
    return result;
}

QColor CAppStyle::generateStyleColor(const QColor &baseColor, const QString &hex, int valuePercent)
{
    const uint value = parseHexColor(hex);
    const int red = (value >> 16) & 0xff;
    const int green = (value >> 8) & 0xff;
    const int blue = value & 0xff;
    return recolor(baseColor, (red + green + blue) / 3, valuePercent);
}

QColor CAppStyle::generateStyleColor(const QString &hex, int valuePercent) const
{
    return generateStyleColor(currentColor, hex, valuePercent);
}

QColor CAppStyle::updateColor(const QColor &color) const
{
    if (m_keepsColors)
        return color;
    return recolor(currentColor, (color.red() + color.green() + color.blue()) / 3, m_valuePercent);
}

QString CAppStyle::updateColor(const QString &text) const
{
    if (m_keepsColors)
        return text;
    return genStyle(text, currentColor, m_valuePercent);
}

QString CAppStyle::updateColorIgnore(const QString &text) const
{
    return genStyle(text, currentColor, m_valuePercent);
}

bool CAppStyle::loadImage(const QString &path, QImage &image)
{
    QImage fresh;
    const bool loaded = fresh.load(path);
    image = loaded ? fresh : QImage();
    return loaded;
}

QString CAppStyle::getWKStyle() const
{
    return updateColor(
        QStringLiteral("<style> ::-webkit-scrollbar {  display: none;  } </style>\r\n"));
}

int CAppStyle::sheetForWidgetType(int widgetType)
{
    // Indexed by WidgetType; -1: the widget keeps its sheet.
    static const int kSheetOf[] = {
        SheetDialog, // 0
        SheetGeneral, // 1
        SheetGeneral, // 2
        -1, // 3
        SheetGeneral, // 4
        SheetGeneral, // 5
        SheetSpare6, // 6
        SheetSpare7, // 7
        SheetSpare8, // 8
        SheetLabels, // 9
        SheetDialog, // 10
        SheetGeneral, // 11
        SheetGeneral, // 12
        SheetGeneral, // 13
        SheetGeneral, // 14
        SheetPanels, // 15
        SheetPanels, // 16
        SheetPanels, // 17
        SheetGeneral, // 18
        SheetFlatButtons, // 19
        SheetTransparent, // 20
        SheetGeneral, // 21
        SheetToolButtons, // 22
        SheetAcceptButtons, // 23
        SheetRejectButtons, // 24
        SheetTree, // 25
        SheetGoldTextButtons, // 26
        SheetGreyTextButtons, // 27
        SheetTabBar, // 28
        SheetGradientPanels, // 29
        SheetRibbonCaption, // 30
    };
    if (widgetType < 0 || widgetType >= int(sizeof(kSheetOf) / sizeof(kSheetOf[0])))
        return SheetGeneral;
    return kSheetOf[widgetType];
}

QString CAppStyle::buttonTail() const
{
    // Themed from the current colour even under a theme that keeps colours,
    // where the greys come out as they are.
    const QColor normal = generateStyleColor(QStringLiteral("AAAAAA"), 0);
    const QColor hover = generateStyleColor(QStringLiteral("888888"), 0);
    const QColor pressed = generateStyleColor(QStringLiteral("666666"), 0);
    return QStringLiteral(" QPushButton { color: white; background: ") + colorRgbStr(normal)
        + QStringLiteral(";  border-radius: 2px; }             QPushButton:hover { background: ")
        + colorRgbStr(hover)
        + QStringLiteral("; border-radius: 2px; }              QPushButton:pressed { background: ")
        + colorRgbStr(pressed) + QStringLiteral(";  }");
}

void CAppStyle::setWidgetStyle(QWidget *widget, DialogsID dialog, WidgetType type) const
{
    Q_UNUSED(dialog)
    if (!widget || type == WtKeepSheet)
        return;
    widget->setStyleSheet(FieldSheets::widgetSheet(this, type));
}

QString FieldSheets::widgetSheet(const CAppStyle *style, WidgetType type)
{
    if (!style || type == WtKeepSheet)
        return QString();
    return style->currentSheets[CAppStyle::sheetForWidgetType(type)] + style->buttonTail();
}

void CAppStyle::drawMainDlg(QPainter &painter, QWidget *window, DialogsID dialog,
                            bool drawGrip) const
{
    if (!window) {
        qCWarning(lcSettings) << "ERR 10702 window == NULL";
        return;
    }
    const int w = window->width();
    const int h = window->height();
    if (dialog != DlgMainWindow) {
        // A widget that paints itself shows its sheet's background and border
        // only when it draws the panel primitive.
        QStyleOption option;
        option.initFrom(window);
        window->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, window);
        if (!drawGrip)
            return;
    } else {
        painter.fillRect(0, 0, w, h, updateColor(QColor(128, 128, 128)));
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(updateColor(QColor(242, 242, 242)));
    painter.setBrush(Qt::NoBrush);
    const QPointF dots[]
        = { QPointF(w - 6, h - 6), QPointF(w - 10, h - 6), QPointF(w - 6, h - 10) };
    for (const QPointF &dot : dots)
        painter.drawEllipse(QRectF(dot, QSizeF(2, 2)));
    QPainterPath path;
    for (const QPointF &dot : dots)
        path.addEllipse(QRectF(dot - QPointF(0.5, 0.5), QSizeF(2, 2)));
    painter.fillPath(path, QBrush(updateColor(QColor(104, 104, 104))));
    painter.restore();
}

void CAppStyle::setTitleStyle(QPainter &painter, DialogsID dialog)
{
    Q_UNUSED(dialog)
    painter.setFont(QFont(QStringLiteral("Arial"), 14, QFont::Normal, false));
    painter.setPen(QPen(QColor(40, 40, 40), 1));
}

void CAppStyle::setTextStyle(QPainter &painter, DialogsID dialog)
{
    Q_UNUSED(dialog)
    QFont font(QStringLiteral("Arial"), 12, QFont::Normal, false);
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(QPen(QColor(40, 40, 40), 1));
}

QString CAppStyle::genStyleToItem(QFont font, const QColor &color, double scale)
{
    double size;
    if (font.family().isEmpty()) {
        font.setFamily(QStringLiteral("Arial"));
        size = scale * 12;
    } else {
        // A font given in pixels has no point size; its pixel size stands in.
        const double points = font.pointSizeF() > 0
            ? font.pointSizeF()
            : (font.pixelSize() > 0 ? font.pixelSize() : 12);
        size = points * scale;
    }
    // QFont refuses sizes below 1.
    font.setPointSize(qMax(1, int(size)));

    QString style = QStringLiteral("color:")
        + (color.isValid() ? color.name() : QStringLiteral("#000000")) + QStringLiteral("; ")
        + QStringLiteral("font-size:") + QString::number(font.pointSize()) + QStringLiteral("px; ")
        + QStringLiteral("font-family:") + font.family() + QStringLiteral(";");
    if (font.weight() > QFont::Medium)
        style += QStringLiteral(" font-weight: bold;");
    if (font.style() != QFont::StyleNormal)
        style += QStringLiteral(" font-style: italic;");
    if (font.underline())
        style += QStringLiteral(" text-decoration: underline;");
    return style;
}

void CAppStyle::genStyleToItem(QWidget *title, QWidget *editor,
                               const QMap<QString, QString> &fieldStyle, double scale)
{
    if (title) {
        const QFont font = fontFromText(fieldStyle.value(QStringLiteral("Title/Font")));
        const QColor color = colorFromText(fieldStyle.value(QStringLiteral("Title/Color")));
        title->setStyleSheet(genStyleToItem(font, color, scale));
    }
    if (!editor) {
        qCWarning(lcSettings) << "ERR 10703 editor == NULL";
        return;
    }
    // Setting a sheet restyles the editor and its children even when the
    // text is the same: a sheet without the marker is left alone.
    const QString sheet = editor->styleSheet();
    if (!sheet.contains(QLatin1String("/*STYLE_MOD*/")))
        return;
    editor->setStyleSheet(FieldSheets::editorSheet(sheet, fieldStyle, scale));
}

QString FieldSheets::editorSheet(QString sheet, const QMap<QString, QString> &fieldStyle,
                                 double scale)
{
    const QFont font = fontFromText(fieldStyle.value(QStringLiteral("Edit/Font")));
    const QColor color = colorFromText(fieldStyle.value(QStringLiteral("Edit/Color")));
    sheet.replace(QStringLiteral("/*STYLE_MOD*/"), CAppStyle::genStyleToItem(font, color, scale),
                  Qt::CaseSensitive);
    return sheet;
}

namespace {

// The element name of the subject of one selector: the type of its last
// compound selector ("QWidget QScrollBar::handle" gives "QScrollBar"); empty
// for a universal or a type-less subject.
QString sheetSelectorSubject(const QString &selector)
{
    int end = selector.size();
    while (end > 0 && selector.at(end - 1).isSpace())
        --end;
    // The last compound starts after the last space or '>' outside brackets.
    int start = end;
    int depth = 0;
    while (start > 0) {
        const QChar c = selector.at(start - 1);
        if (c == QLatin1Char(']') || c == QLatin1Char(')'))
            ++depth;
        else if (c == QLatin1Char('[') || c == QLatin1Char('('))
            --depth;
        else if (depth == 0 && (c.isSpace() || c == QLatin1Char('>')))
            break;
        --start;
    }
    int nameEnd = start;
    while (nameEnd < end
           && (selector.at(nameEnd).isLetterOrNumber() || selector.at(nameEnd) == QLatin1Char('_')
               || selector.at(nameEnd) == QLatin1Char('-')))
        ++nameEnd;
    return selector.mid(start, nameEnd - start);
}

// True when every selector of the comma-separated list has one of types as
// its subject.
bool sheetSelectorsOnlyFor(const QString &selectors, const QStringList &types)
{
    int depth = 0;
    int from = 0;
    for (int i = 0; i <= selectors.size(); ++i) {
        const QChar c = i < selectors.size() ? selectors.at(i) : QLatin1Char(',');
        if (c == QLatin1Char('[') || c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(']') || c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            const QString subject = sheetSelectorSubject(selectors.mid(from, i - from));
            if (subject.isEmpty() || !types.contains(subject))
                return false;
            from = i + 1;
        }
    }
    return true;
}

} // namespace

QString FieldSheets::withoutRulesFor(const QString &sheet, const QStringList &absentTypes)
{
    if (absentTypes.isEmpty())
        return sheet;
    QString kept;
    kept.reserve(sheet.size());
    int ruleStart = 0; // where the current rule's selectors begin
    int i = 0;
    const int n = sheet.size();
    while (i < n) {
        const QChar c = sheet.at(i);
        if (c == QLatin1Char('/') && i + 1 < n && sheet.at(i + 1) == QLatin1Char('*')) {
            const int close = sheet.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0)
                return sheet;
            // A comment between rules belongs to no selector: it is kept.
            if (sheet.midRef(ruleStart, i - ruleStart).trimmed().isEmpty()) {
                kept += sheet.midRef(ruleStart, close + 2 - ruleStart);
                ruleStart = close + 2;
            }
            i = close + 2;
            continue;
        }
        if (c == QLatin1Char('}'))
            return sheet;
        if (c != QLatin1Char('{')) {
            ++i;
            continue;
        }
        // The block runs to the next closing brace; comments inside it are
        // skipped, a nested block makes the sheet one this does not read.
        int j = i + 1;
        while (j < n && sheet.at(j) != QLatin1Char('}')) {
            if (sheet.at(j) == QLatin1Char('{'))
                return sheet;
            if (sheet.at(j) == QLatin1Char('/') && j + 1 < n && sheet.at(j + 1) == QLatin1Char('*')) {
                const int close = sheet.indexOf(QLatin1String("*/"), j + 2);
                if (close < 0)
                    return sheet;
                j = close + 2;
                continue;
            }
            ++j;
        }
        if (j >= n)
            return sheet;
        // The text before the selectors (white space) stays with the rule.
        int selectorsStart = ruleStart;
        while (selectorsStart < i && sheet.at(selectorsStart).isSpace())
            ++selectorsStart;
        const QString selectors = sheet.mid(selectorsStart, i - selectorsStart);
        if (!sheetSelectorsOnlyFor(selectors, absentTypes))
            kept += sheet.midRef(ruleStart, j + 1 - ruleStart);
        ruleStart = j + 1;
        i = j + 1;
    }
    if (!sheet.midRef(ruleStart).trimmed().isEmpty())
        return sheet; // selectors without a block: not a sheet this reads
    kept += sheet.midRef(ruleStart);
    return kept;
}

int CAppStyle::getAlignment(const QMap<QString, QString> &fieldStyle, bool title)
{
    const QString key
        = (title ? QStringLiteral("Title") : QStringLiteral("Edit")) + QStringLiteral("/Align");
    const QString align = fieldStyle.value(key);
    if (align == QLatin1String("left"))
        return Qt::AlignLeft;
    if (align == QLatin1String("right"))
        return Qt::AlignRight;
    if (align == QLatin1String("center"))
        return Qt::AlignHCenter;
    return 0;
}
