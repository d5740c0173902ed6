#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <memory>

class QFont;
class QPainter;
class QWidget;

// The kind of window that asks the style object for something. Only the main
// window (0) changes what is painted; the other values name the window
// families and behave alike. Any int may be passed.
enum DialogsID : int {
    DlgMainWindow = 0,
    DlgEditor = 1,
    DlgMessage = 2,
    DlgDatabaseOpen = 3,
    DlgStructure = 4,
    DlgSettings = 5,
};

// The kind of widget being styled; it picks one of the current theme's sheets
// (see CAppStyle::sheetForWidgetType). Any int may be passed; values outside
// 0 to 30 get the general sheet.
enum WidgetType : int {
    WtContent = 0,
    WtButton = 1,
    WtCategoryButton = 2,
    WtKeepSheet = 3,
    WtEditorList = 4,
    WtUnused5 = 5,
    WtUnused6 = 6,
    WtUnused7 = 7,
    WtUnused8 = 8,
    WtLabel = 9,
    WtLineEdit = 10,
    WtRating = 11,
    WtSettingsList = 12,
    WtImageList = 13,
    WtComboBox = 14,
    WtItemPreview = 15,
    WtMainSplitter = 16,
    WtPanelList = 17,
    WtCheckBox = 18,
    WtFlatButton = 19,
    WtTransparent = 20,
    WtContainer = 21,
    WtToolButton = 22,
    WtAcceptButton = 23,
    WtRejectButton = 24,
    WtTree = 25,
    WtGoldTextButton = 26,
    WtGreyTextButton = 27,
    WtTabBar = 28,
    WtGradientPanel = 29,
    WtRibbonCaption = 30,
};

// The one style object of the program, owned by the settings object: the
// style sheets of the current colour theme by widget kind, the seven themes
// they are taken from, the theme-independent sheets, the recolouring of
// colours into the current theme, and the program's own images and icons.
// It also paints every self-painting window's background and size grip.
//
// Other parts of the program read the public data members directly. Images
// whose files are missing stay null. GUI thread only.
class CAppStyle
{
public:
    // Roles of the 18 sheets of a theme.
    enum Sheet {
        SheetGeneral = 0,
        SheetDialog = 1,
        SheetLabels = 2,
        SheetPanels = 3,
        SheetFlatButtons = 4,
        SheetTransparent = 5,
        SheetSpare6 = 6,
        SheetSpare7 = 7,
        SheetSpare8 = 8,
        SheetAcceptButtons = 9,
        SheetRejectButtons = 10,
        SheetToolButtons = 11,
        SheetTree = 12,
        SheetGradientPanels = 13,
        SheetRibbonCaption = 14,
        SheetGoldTextButtons = 15,
        SheetGreyTextButtons = 16,
        SheetTabBar = 17,
        SheetCount = 18
    };

    // One colour theme.
    struct Theme
    {
        QString sheets[SheetCount];
        // Gives its hue and saturation to every colour of the theme.
        QColor baseColor = QColor(255, 255, 255);
        // 0: recolour in HSL; otherwise in HSV with the value scaled by this
        // percentage.
        int valuePercent = 0;
        // True: the recolouring operations give colours back unchanged.
        bool keepsColors = false;
    };

    // The frame and item images of a report page on the report canvas.
    struct PageDecoration
    {
        QImage left;
        QImage right;
        QImage top;
        QImage bottom;
        QImage topLeft;
        QImage topRight;
        QImage bottomLeft;
        QImage bottomRight;

        // Sampled from the outer corner pixels of the corner images.
        QColor colorTopLeft;
        QColor colorTopRight;
        QColor colorBottomLeft;
        QColor colorBottomRight;
        QColor colorBackground;

        QImage scaleHandle;
        QImage rotateHandle;
        QImage moveHandle;
        QImage scaleItem;
        QImage scaleResItem;
        QImage dataFieldItem;
        QImage dataFieldTitleItem;
        QImage reportImage;
    };

    // resourcePath: the run-time resource folder, ending in "/"; images are
    // read from its "images/" subfolder. Builds all themes and selects theme 0.
    // The pictures below are read when first asked for.
    explicit CAppStyle(const QString &resourcePath);
    ~CAppStyle();

    CAppStyle(const CAppStyle &) = delete;
    CAppStyle &operator=(const CAppStyle &) = delete;

    // Makes theme i current; an index outside the theme list selects theme 0
    // ("Silver").
    void setGlobalStyle(int i);

    // The text with every "#" + six hexadecimal digits recoloured to the hue
    // and saturation of baseColor (see generateStyleColor); colours come out
    // in lower case.
    static QString genStyle(const QString &text, const QColor &baseColor, int valuePercent);
    // One colour, given as six hexadecimal digits without "#", recoloured:
    // the base colour's HSL hue and HSV saturation with the colour's mean
    // channel as HSL lightness, or, when valuePercent is not 0, as HSV value
    // scaled by valuePercent / 100. Text that is not hexadecimal reads as 0.
    static QColor generateStyleColor(const QColor &baseColor, const QString &hex, int valuePercent);
    // The same with the current colour as base colour.
    QColor generateStyleColor(const QString &hex, int valuePercent) const;

    // Recolour a colour or a sheet text for the current theme; a theme that
    // keeps colours gives them back unchanged.
    QColor updateColor(const QColor &color) const;
    QString updateColor(const QString &text) const;
    // Recolours a text for the current theme even when it keeps colours.
    QString updateColorIgnore(const QString &text) const;

    // Loads a file into a fresh image and assigns it to image (a null image
    // when the file cannot be read). Returns whether the file loaded.
    static bool loadImage(const QString &path, QImage &image);
    // A picture of the resource folder as loadImage reads it (premultiplied
    // for a pixmap with forPixmap), decoded once per run while the file's
    // bytes stay as they are.
    static QImage resourceImage(const QString &path, bool forPixmap);

    // A style block that hides the scroll bars of an embedded web page.
    QString getWKStyle() const;

    // The current sheet index used for a widget kind; -1 for kind 3 (the
    // widget keeps its sheet); the general sheet for kinds outside 0 to 30.
    static int sheetForWidgetType(int widgetType);
    // The push-button rules appended to every styled widget's sheet: white
    // text on the theme's greys.
    QString buttonTail() const;

    // Gives the widget the current sheet of its kind followed by the button
    // tail. A null widget, kind 3 and unknown kinds leave the widget as it is.
    void setWidgetStyle(QWidget *widget, DialogsID dialog, WidgetType type) const;

    // Paints a self-painting window's background from its paint handler: the
    // main window (dialog 0) gets a themed grey fill and always the size grip;
    // other windows get their style-sheet panel and, when drawGrip is set, the
    // grip (three dots in the bottom-right corner).
    void drawMainDlg(QPainter &painter, QWidget *window, DialogsID dialog, bool drawGrip) const;
    // Font and pen for a window's painted title (Arial 14 pt) and text
    // (Arial 15 px).
    static void setTitleStyle(QPainter &painter, DialogsID dialog);
    static void setTextStyle(QPainter &painter, DialogsID dialog);

    // Style-sheet declarations for a field's font and colour; the font's
    // point size times scale is written as a pixel size.
    static QString genStyleToItem(QFont font, const QColor &color, double scale);
    // Applies a field's "Title/..." font and colour to the title widget (its
    // sheet is replaced) and the "Edit/..." ones to the editor (put in place
    // of the "/*STYLE_MOD*/" marker of its sheet). title may be null.
    static void genStyleToItem(QWidget *title, QWidget *editor,
                               const QMap<QString, QString> &fieldStyle, double scale);
    // The horizontal alignment flags of a field's title or editor: left,
    // right, centre or 0.
    static int getAlignment(const QMap<QString, QString> &fieldStyle, bool title);

    // The program's pictures, read from the images folder when first asked
    // for (a window that shows none of them does not pay for them). A
    // missing file gives a null picture; icons and pixmaps stay null
    // without a GUI application.
    const PageDecoration &pageDecoration() const;

    const QIcon &iconShowOn() const { return icons().showOn; }
    const QIcon &iconShowOff() const { return icons().showOff; }
    const QIcon &iconResizeButton() const { return icons().resizeButton; }
    const QIcon &iconTagsOn() const { return icons().tagsOn; }
    const QIcon &iconTags() const { return icons().tags; }
    const QIcon &iconTextBold() const { return icons().textBold; }
    const QIcon &iconTextItalic() const { return icons().textItalic; }
    const QIcon &iconTextUnder() const { return icons().textUnder; }
    const QIcon &iconTextLeft() const { return icons().textLeft; }
    const QIcon &iconTextRight() const { return icons().textRight; }
    const QIcon &iconTextCenter() const { return icons().textCenter; }

    const QPixmap &pixListContainer() const { return listPixmaps().container; }
    const QPixmap &pixListContainer100() const { return listPixmaps().container100; }
    const QPixmap &pixListContainer160() const { return listPixmaps().container160; }
    const QPixmap &pixListContainer190() const { return listPixmaps().container190; }
    const QPixmap &pixListContainer300() const { return listPixmaps().container300; }
    // Background and drag image of an entry in the draggable setting lists.
    const QPixmap &pixListItem() const { return listPixmaps().item; }
    // The same for a statistics data-set entry.
    const QPixmap &pixListItemBig() const { return listPixmaps().itemBig; }
    // Indexed by the kind of a statistics data-set entry (0 to 14).
    const QList<QPixmap> &statKindPixmaps() const { return listPixmaps().statKinds; }

    const QImage &imgIconListItem() const { return iconListImages().item; }
    const QImage &imgIconListContainer() const { return iconListImages().container; }

    // Ends in "/".
    QString resourcePath;
    QString imagesPath;

    // Sheets that no theme changes.
    QString linkButtonSheet;
    QString progressBarSheet;

    // The current theme's sheets, by Sheet role.
    QString currentSheets[SheetCount];

    QList<Theme> themes;

    // The current theme's base colour.
    QColor currentColor = QColor(255, 255, 255);
    int currentThemeIndex = 0;
    QStringList themeNames;

private:
    // The current theme's recolouring, set with the current colour.
    int m_valuePercent = 0;
    bool m_keepsColors = true;

    struct Icons
    {
        QIcon showOn;
        QIcon showOff;
        QIcon resizeButton;
        QIcon tagsOn;
        QIcon tags;
        QIcon textBold;
        QIcon textItalic;
        QIcon textUnder;
        QIcon textLeft;
        QIcon textRight;
        QIcon textCenter;
    };
    struct ListPixmaps
    {
        QPixmap container;
        QPixmap container100;
        QPixmap container160;
        QPixmap container190;
        QPixmap container300;
        QPixmap item;
        QPixmap itemBig;
        QList<QPixmap> statKinds;
    };
    struct IconListImages
    {
        QImage item;
        QImage container;
    };

    // Each set of pictures is read on its first use.
    mutable std::unique_ptr<Icons> m_icons;
    mutable std::unique_ptr<ListPixmaps> m_listPixmaps;
    mutable std::unique_ptr<IconListImages> m_iconListImages;
    mutable std::unique_ptr<PageDecoration> m_pageDecoration;

    const Icons &icons() const;
    const ListPixmaps &listPixmaps() const;
    const IconListImages &iconListImages() const;
    void buildThemes();
    QString imagePath(const QString &fileName) const;
};
