/*
 * Qt Test suite for CAppStyle and the FieldSheets helpers. It checks the seven themes and how they
 * recolour colours and style sheets, how images are loaded, cached and read lazily, which sheet
 * each widget kind receives, how font fragments and alignments are built from a settings map, and
 * how dialog backgrounds and grips are painted. Most tests construct a fresh CAppStyle from a
 * resource root (the shipped data, an empty string, a temporary folder or the path "/res/") and
 * call setGlobalStyle before reading the current sheets or colours. The painting tests grab
 * widgets into RGB32 images and compare single pixels. The two parse tests install a message
 * handler that collects "Could not parse" warnings, then restore the previous handler before
 * asserting.
 */
#include "cappstyle.h"
#include "fieldsheets.h"
#include "testsupport.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWidget>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Expected theme order: position in this list is the theme index used everywhere below, so 0 is
// Silver and 6 is Beige, matching the rows of themeBaseColours_data.
const QStringList kThemeNames
    = { QStringLiteral("Silver"),   QStringLiteral("Blue"), QStringLiteral("Blue Sky"),
        QStringLiteral("Lavender"), QStringLiteral("Rose"), QStringLiteral("Moss"),
        QStringLiteral("Beige") };

// A self-painting window in the way the program's windows paint themselves.
// Q_OBJECT matters: the style-sheet style paints plain QWidget instances
// itself, but not the program's own window classes.
class PaintedWindow : public QWidget
{
    Q_OBJECT

public:
    // Keeps the style as a raw pointer it does not own, so the style must outlive the window,
    // because every paint dereferences it.
    PaintedWindow(const CAppStyle *style, DialogsID dialog, bool grip)
        : m_style(style)
        , m_dialog(dialog)
        , m_grip(grip)
    {
    }

protected:
    // Ignores the event's region and hands the whole window to drawMainDlg on each paint, so a
    // grab shows exactly what drawMainDlg produces.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Passes a non-null window here; the null-window path is exercised separately at the end
        // of drawMainDlgDialogPanelAndOptionalGrip.
        m_style->drawMainDlg(painter, this, m_dialog, m_grip);
    }

private:
    const CAppStyle *m_style;
    DialogsID m_dialog;
    bool m_grip;
};

// Always writes PNG data whatever the file suffix is, and returns the save result so callers can
// wrap it in QVERIFY.
bool writeImage(const QString &path, const QImage &image)
{
    return image.save(path, "PNG");
}

// Renders the widget and converts it to RGB32, which makes every pixel opaque, so pixelColor
// results compare equal to plain opaque QColor values.
QImage grabbed(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Each private slot is one test function; a slot ending in _data fills the table that the slot of
// the same name reads row by row with QFETCH.
class TestCAppStyle : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every other slot and aborts the whole suite if the shipped data cannot be
    // found.
    void initTestCase();

    // Themes and recolouring.
    void constructionSelectsSilver();
    void themeBaseColours_data();
    void themeBaseColours();
    void setGlobalStyle_data();
    void setGlobalStyle();
    void generateStyleColor_data();
    void generateStyleColor();
    void genStyle_data();
    void genStyle();
    void sheetsHoldOnlySixDigitColours();
    void themesRecolourTheirSheets_data();
    void themesRecolourTheirSheets();
    void updateColorUnderSilverAndBlue();
    void webViewStyleIsTheSameInEveryTheme();

    // Images.
    void shippedImagesAllLoad();
    void missingImagesStayNull();
    void pageCornerColoursAreSampledFromTheCornerImages();
    void loadImageReplacesWithNullOnFailure();
    void resourcePicturesAreReadAgainWhenChanged();
    void picturesAreReadWhenFirstAskedFor_data();
    void picturesAreReadWhenFirstAskedFor();
    void largePicturesBecomePixmapsWithoutThePool();

    // Widget styling.
    void setWidgetStyle_data();
    void setWidgetStyle();
    void setWidgetStyleGivesUnknownKindsTheGeneralSheet_data();
    void setWidgetStyleGivesUnknownKindsTheGeneralSheet();
    void buttonTailUnderSilver();
    void styledLineEditShowsThemedBottomLine();
    void everySheetParses();
    void withoutRulesFor_data();
    void withoutRulesFor();
    void kindSheetsWithoutRulesStillParse();

    // Field styles.
    void genStyleToItemFragment_data();
    void genStyleToItemFragment();
    void genStyleToItemWidgets();
    void genStyleToItemWithMissingEntries();
    void getAlignment_data();
    void getAlignment();
    void titleAndTextStyles();

    // Painting.
    void drawMainDlgMainWindowGrip_data();
    void drawMainDlgMainWindowGrip();
    void drawMainDlgDialogPanelAndOptionalGrip();

private:
    // Root of the shipped resources with a trailing slash; CAppStyle appends "images/" to it, as
    // missingImagesStayNull checks.
    QString m_shippedResources;
};

void TestCAppStyle::initTestCase()
{
    // The compile-time macro is a string literal, so it joins "/" at compile time.
    m_shippedResources = QStringLiteral(KN_SOURCE_KNDATA "/");
    QVERIFY(QFileInfo::exists(m_shippedResources + QStringLiteral("images")));
}

// A newly built style has Silver current: index 0, white as current colour, and current sheets
// equal to theme 0's sheets.
void TestCAppStyle::constructionSelectsSilver()
{
    CAppStyle style(m_shippedResources);
    QCOMPARE(style.themeNames, kThemeNames);
    QCOMPARE(style.themes.size(), 7);
    QCOMPARE(style.currentThemeIndex, 0);
    QCOMPARE(style.currentColor, QColor(255, 255, 255));
    // Compares sheet by sheet so a failure names the first sheet that differs.
    for (int s = 0; s < CAppStyle::SheetCount; ++s)
        QCOMPARE(style.currentSheets[s], style.themes.at(0).sheets[s]);
    QVERIFY(style.themes.at(0).keepsColors);
    // Only the start of the progress bar sheet is fixed here; the part after "border: 1px " is
    // left free.
    QVERIFY(style.progressBarSheet.startsWith(
        QStringLiteral("QProgressBar {color: black; text-align: center; border-radius: 0px; "
                       "border: 1px ")));
    QVERIFY(style.linkButtonSheet.contains(QStringLiteral("color: #555555;")));
}

// Hue is QColor::hslHue, which is -1 for an achromatic colour such as white, and saturation is
// hsvSaturation on a 0 to 255 scale. Example for Blue (200, 220, 255): (255 - 200) / 255 scaled to
// 255 gives 55; for Beige (233, 213, 192): 41 / 233 × 255 gives 44.9, which rounds to 45.
void TestCAppStyle::themeBaseColours_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("base");
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("saturation");
    // Moss: the toolkit's conversion of (204, 237, 224) gives saturation 36.
    QTest::newRow("Silver") << 0 << QColor(255, 255, 255) << -1 << 0;
    QTest::newRow("Blue") << 1 << QColor(200, 220, 255) << 218 << 55;
    QTest::newRow("Blue Sky") << 2 << QColor(99, 188, 249) << 204 << 154;
    QTest::newRow("Lavender") << 3 << QColor(204, 185, 240) << 260 << 58;
    QTest::newRow("Rose") << 4 << QColor(255, 213, 236) << 327 << 42;
    QTest::newRow("Moss") << 5 << QColor(204, 237, 224) << 156 << 36;
    QTest::newRow("Beige") << 6 << QColor(233, 213, 192) << 30 << 45;
}

// The themes are built without any images, so an empty resource path is enough here.
void TestCAppStyle::themeBaseColours()
{
    QFETCH(int, index);
    QFETCH(QColor, base);
    QFETCH(int, hue);
    QFETCH(int, saturation);
    CAppStyle style(QString {});
    const CAppStyle::Theme &theme = style.themes.at(index);
    QCOMPARE(theme.baseColor, base);
    QCOMPARE(theme.baseColor.hslHue(), hue);
    QCOMPARE(theme.baseColor.hsvSaturation(), saturation);
    // Every theme has a value percent of 0, and only Silver keeps its colours unchanged.
    QCOMPARE(theme.valuePercent, 0);
    QCOMPARE(theme.keepsColors, index == 0);
}

// The "before" column first selects a different theme, so each row can tell a reset to Silver
// apart from keeping the previous selection. Example: before 1, requested 7 (equal to the theme
// count) ends at 0.
void TestCAppStyle::setGlobalStyle_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("expected");
    QTest::newRow("Beige") << 0 << 6 << 6;
    QTest::newRow("back to Silver") << 3 << 0 << 0;
    // An index outside the list selects Silver; it used to keep the theme
    // that was current.
    QTest::newRow("negative selects Silver") << 4 << -1 << 0;
    QTest::newRow("past the end selects Silver") << 1 << 7 << 0;
    QTest::newRow("far past the end selects Silver") << 5 << 1000 << 0;
}

// Calls setGlobalStyle twice on the same object, so the second call must fully replace what the
// first one selected.
void TestCAppStyle::setGlobalStyle()
{
    QFETCH(int, before);
    QFETCH(int, requested);
    QFETCH(int, expected);
    CAppStyle style(QString {});
    style.setGlobalStyle(before);
    style.setGlobalStyle(requested);

    QCOMPARE(style.currentThemeIndex, expected);
    const CAppStyle::Theme &theme = style.themes.at(expected);
    // Switching the theme also updates the current colour and every current sheet to match the
    // selected theme.
    QCOMPARE(style.currentColor, theme.baseColor);
    for (int s = 0; s < CAppStyle::SheetCount; ++s)
        QCOMPARE(style.currentSheets[s], theme.sheets[s]);
}

// Each row gives the base colour, the hex digits without "#", the percent and the expected name().
// With a white base the result is the grey mean of the three channels: 6086C5 is R 96, G 134, B
// 197, and (96 + 134 + 197) / 3 = 142 = 0x8e, hence #8e8e8e. Text that does not read as a
// hexadecimal number, including a leading sign or empty text, gives black.
void TestCAppStyle::generateStyleColor_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("expected");
    const QColor white(255, 255, 255);
    const QColor blue(200, 220, 255);
    QTest::newRow("white base makes the mean grey") << white << "6086C5" << 0 << "#8e8e8e";
    QTest::newRow("lower-case digits") << white << "6086c5" << 0 << "#8e8e8e";
    QTest::newRow("Blue, HSL") << blue << "AAAAAA" << 0 << "#98a5bc";
    QTest::newRow("Blue, mean of a colour") << blue << "6086C5" << 0 << "#7688a6";
    QTest::newRow("Blue Sky") << QColor(99, 188, 249) << "AAAAAA" << 0 << "#77b4dd";
    QTest::newRow("Beige") << QColor(233, 213, 192) << "808080" << 0 << "#96806a";
    // A nonzero percent changes the result: the same input gives #98a5bc at 0 and the darker
    // #434955 at 50.
    QTest::newRow("Blue, HSV at 50 percent") << blue << "AAAAAA" << 50 << "#434955";
    QTest::newRow("not hexadecimal is black") << blue << "zzzzzz" << 0 << "#000000";
    QTest::newRow("sign is not a digit") << white << "+12345" << 0 << "#000000";
    QTest::newRow("empty is black") << white << "" << 0 << "#000000";
    // 0xabc: R 0, G 10, B 188: mean 66.
    QTest::newRow("short text") << white << "abc" << 0 << "#424242";
}

// Compares through name(), which is lower-case #rrggbb, and also requires full alpha for every
// result, black included.
void TestCAppStyle::generateStyleColor()
{
    QFETCH(QColor, base);
    QFETCH(QString, hex);
    QFETCH(int, percent);
    QFETCH(QString, expected);
    const QColor color = CAppStyle::generateStyleColor(base, hex, percent);
    QCOMPARE(color.name(), expected);
    QCOMPARE(color.alpha(), 255);
}

// genStyle recolours each "#" in the text together with the colour digits that follow it and
// writes the result in lower case. Text without "#" passes through unchanged, colours next to each
// other are replaced one by one, and a "#" at the very end becomes #000000.
void TestCAppStyle::genStyle_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QColor white(255, 255, 255);
    const QColor blue(200, 220, 255);
    QTest::newRow("no colour") << blue << "QWidget { color: black; }"
                               << "QWidget { color: black; }";
    QTest::newRow("one colour") << white << "a { color: #6086C5; }"
                                << "a { color: #8e8e8e; }";
    QTest::newRow("output is lower case") << white << "#AAAAAA"
                                          << "#aaaaaa";
    QTest::newRow("adjacent colours") << blue << "#AAAAAA#6086C5"
                                      << "#98a5bc#7688a6";
    QTest::newRow("not hexadecimal") << blue << "x #qwerty y"
                                     << "x #000000 y";
    QTest::newRow("short at the end") << white << "color: #abc"
                                      << "color: #424242";
    QTest::newRow("lone hash at the end") << white << "a#"
                                          << "a#000000";
}

// Percent is fixed at 0, so these rows match the corresponding generateStyleColor rows: "#abc"
// gives #424242 in both.
void TestCAppStyle::genStyle()
{
    QFETCH(QColor, base);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(CAppStyle::genStyle(text, base, 0), expected);
}

void TestCAppStyle::sheetsHoldOnlySixDigitColours()
{
    // The themes are derived by recolouring every "#": any other "#" in a
    // sheet would be corrupted in six of the seven themes.
    CAppStyle style(QStringLiteral("/res/"));
    // Matches any "#" that is not followed by six hexadecimal digits, which are the only colours
    // genStyle reads without damaging the following text.
    const QRegularExpression badHash(QStringLiteral("#(?![0-9A-Fa-f]{6})"));
    for (const CAppStyle::Theme &theme : qAsConst(style.themes)) {
        for (int s = 0; s < CAppStyle::SheetCount; ++s) {
            const QRegularExpressionMatch m = badHash.match(theme.sheets[s]);
            // On failure the message shows the sheet index, the offset of the bad "#" and the 20
            // characters from that point.
            QVERIFY2(!m.hasMatch(),
                     qPrintable(QStringLiteral("sheet %1 at %2: %3")
                                    .arg(s)
                                    .arg(m.capturedStart())
                                    .arg(theme.sheets[s].mid(m.capturedStart(), 20))));
        }
    }
    // The progress bar and link button sheets are checked as well, but only in the current theme.
    QVERIFY(!badHash.match(style.progressBarSheet).hasMatch());
    QVERIFY(!badHash.match(style.linkButtonSheet).hasMatch());
}

// Each row holds the value two source colours take after recolouring for one theme. Silver keeps
// the originals because its keepsColors flag is set.
void TestCAppStyle::themesRecolourTheirSheets_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("borderGrey"); // "#777777" recoloured
    QTest::addColumn<QString>("editLineColour"); // "#6086C5" recoloured
    QTest::newRow("Silver") << 0 << "#777777"
                            << "#6086C5";
    QTest::newRow("Blue") << 1 << "#5d7091"
                          << "#7688a6";
    QTest::newRow("Blue Sky") << 2 << "#2f85bf"
                              << "#4a9cd2";
    QTest::newRow("Lavender") << 3 << "#6e5c92"
                              << "#8574a8";
    QTest::newRow("Rose") << 4 << "#8b6379"
                          << "#a17b90";
    QTest::newRow("Moss") << 5 << "#66887a"
                          << "#7e9e91";
    QTest::newRow("Beige") << 6 << "#8c7762"
                           << "#a28e7a";
}

// "/res/" need not exist: it only ends up as the prefix of the image URLs written into the sheets.
void TestCAppStyle::themesRecolourTheirSheets()
{
    QFETCH(int, index);
    QFETCH(QString, borderGrey);
    QFETCH(QString, editLineColour);
    CAppStyle style(QStringLiteral("/res/"));
    const CAppStyle::Theme &silver = style.themes.at(0);
    const CAppStyle::Theme &theme = style.themes.at(index);

    QVERIFY(theme.sheets[CAppStyle::SheetGeneral].contains(
        QStringLiteral("border: 1px solid %1").arg(borderGrey)));
    QVERIFY(theme.sheets[CAppStyle::SheetDialog].contains(
        QStringLiteral("border-bottom: 1px solid %1").arg(editLineColour)));
    // Image paths and markers survive the recolouring.
    QVERIFY(theme.sheets[CAppStyle::SheetTree].contains(
        QStringLiteral("url(/res/images/darrowhv.png)")));
    QVERIFY(
        theme.sheets[CAppStyle::SheetTree].contains(QStringLiteral("/*TREE_ITEM_HEIGHT_22PX*/")));

    // Splits sheet indices into three groups: 6 to 8 are empty in every theme, while 9, 10, 15 and
    // 16 are copied from Silver unchanged. Every other sheet of a coloured theme equals genStyle
    // of Silver's sheet with that theme's base colour and a percent of 0.
    for (int s = 0; s < CAppStyle::SheetCount; ++s) {
        if (s == 6 || s == 7 || s == 8) {
            QVERIFY(theme.sheets[s].isEmpty());
        } else if (s == 9 || s == 10 || s == 15 || s == 16) {
            QCOMPARE(theme.sheets[s], silver.sheets[s]);
        } else if (index == 0) {
            QVERIFY(!theme.sheets[s].isEmpty());
        } else {
            QCOMPARE(theme.sheets[s], CAppStyle::genStyle(silver.sheets[s], theme.baseColor, 0));
            // Makes sure a coloured theme really changed each sheet that contains any "#".
            QVERIFY(theme.sheets[s] != silver.sheets[s] || !silver.sheets[s].contains('#'));
        }
    }
}

// Under Silver, updateColor returns colours and text unchanged, while updateColorIgnore recolours
// anyway against the white base. That gives the grey mean #8e8e8e for #6086C5 and only lower-cases
// a grey like #AAAAAA. After switching to Blue, both functions produce the Blue result.
void TestCAppStyle::updateColorUnderSilverAndBlue()
{
    CAppStyle style(QString {});
    // (96, 134, 197) is the colour #6086C5, so the colour result and the text results can be
    // compared with each other.
    const QColor colour(96, 134, 197);
    QCOMPARE(style.updateColor(colour), colour);
    QCOMPARE(style.updateColor(QStringLiteral("a: #6086C5;")), QStringLiteral("a: #6086C5;"));
    QCOMPARE(style.updateColorIgnore(QStringLiteral("#6086C5")), QStringLiteral("#8e8e8e"));
    QCOMPARE(style.updateColorIgnore(QStringLiteral("#AAAAAA")), QStringLiteral("#aaaaaa"));
    QCOMPARE(style.generateStyleColor(QStringLiteral("AAAAAA"), 0).name(),
             QStringLiteral("#aaaaaa"));

    style.setGlobalStyle(1);
    QCOMPARE(style.updateColor(colour).name(), QStringLiteral("#7688a6"));
    QCOMPARE(style.updateColor(QStringLiteral("a: #6086C5;")), QStringLiteral("a: #7688a6;"));
    QCOMPARE(style.updateColorIgnore(QStringLiteral("#6086C5")), QStringLiteral("#7688a6"));
    QCOMPARE(style.generateStyleColor(QStringLiteral("AAAAAA"), 0).name(),
             QStringLiteral("#98a5bc"));
}

// The web view style is the same text in every theme and ends with CR LF.
void TestCAppStyle::webViewStyleIsTheSameInEveryTheme()
{
    CAppStyle style(QString {});
    const QString expected
        = QStringLiteral("<style> ::-webkit-scrollbar {  display: none;  } </style>\r\n");
    for (int i = 0; i < style.themes.size(); ++i) {
        style.setGlobalStyle(i);
        QCOMPARE(style.getWKStyle(), expected);
    }
}

// Loads the shipped data and requires every page decoration image, icon and list pixmap to be
// non-null. The index in each failure message points at the position in the list.
void TestCAppStyle::shippedImagesAllLoad()
{
    CAppStyle style(m_shippedResources);
    const CAppStyle::PageDecoration &d = style.pageDecoration();
    const QList<QImage> images = { d.left,
                                   d.right,
                                   d.top,
                                   d.bottom,
                                   d.topLeft,
                                   d.topRight,
                                   d.bottomLeft,
                                   d.bottomRight,
                                   d.scaleHandle,
                                   d.rotateHandle,
                                   d.moveHandle,
                                   d.scaleItem,
                                   d.scaleResItem,
                                   d.dataFieldItem,
                                   d.dataFieldTitleItem,
                                   d.reportImage,
                                   style.imgIconListItem(),
                                   style.imgIconListContainer() };
    for (int i = 0; i < images.size(); ++i)
        QVERIFY2(!images.at(i).isNull(), qPrintable(QString::number(i)));
    const QList<QIcon> icons
        = { style.iconShowOn(),     style.iconShowOff(),    style.iconResizeButton(),
            style.iconTagsOn(),     style.iconTags(),       style.iconTextBold(),
            style.iconTextItalic(), style.iconTextUnder(),  style.iconTextLeft(),
            style.iconTextRight(),  style.iconTextCenter() };
    for (int i = 0; i < icons.size(); ++i)
        QVERIFY2(!icons.at(i).isNull(), qPrintable(QString::number(i)));
    const QList<QPixmap> pixmaps
        = { style.pixListContainer(),    style.pixListContainer100(), style.pixListContainer160(),
            style.pixListContainer190(), style.pixListContainer300(), style.pixListItem(),
            style.pixListItemBig() };
    for (int i = 0; i < pixmaps.size(); ++i)
        QVERIFY2(!pixmaps.at(i).isNull(), qPrintable(QString::number(i)));
    // There are always 15 statistics pixmaps. Entries 1 to 7 share entry 0's cache key, so they
    // are the same pixmap, while entry 8 is a different one.
    QCOMPARE(style.statKindPixmaps().size(), 15);
    for (const QPixmap &pixmap : qAsConst(style.statKindPixmaps()))
        QVERIFY(!pixmap.isNull());
    for (int kind = 1; kind < 8; ++kind)
        QCOMPARE(style.statKindPixmaps().at(kind).cacheKey(),
                 style.statKindPixmaps().at(0).cacheKey());
    QVERIFY(style.statKindPixmaps().at(8).cacheKey() != style.statKindPixmaps().at(0).cacheKey());

    // Every image a sheet names is there too.
    const QRegularExpression urls(QStringLiteral("url\\(([^)]*)\\)"));
    for (int s = 0; s < CAppStyle::SheetCount; ++s) {
        // Only the current (Silver) sheets are scanned. Their url() paths are absolute because
        // they start with the shipped root, so QFileInfo::exists can check them as they are.
        auto it = urls.globalMatch(style.currentSheets[s]);
        while (it.hasNext()) {
            const QString path = it.next().captured(1);
            if (path == QLatin1String("asdfasfdasdbar.png"))
                continue; // deliberately outside the images folder
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        }
    }
}

// With an empty folder every picture stays null and the corner colours stay invalid, but the
// background colour still defaults to white and the statistics list still has 15 entries.
void TestCAppStyle::missingImagesStayNull()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    CAppStyle style(empty.path() + QLatin1Char('/'));
    // imagesPath is the resource root with "images/" appended.
    QCOMPARE(style.imagesPath, empty.path() + QStringLiteral("/images/"));
    QVERIFY(style.pageDecoration().topLeft.isNull());
    QVERIFY(style.pageDecoration().reportImage.isNull());
    QVERIFY(!style.pageDecoration().colorTopLeft.isValid());
    QVERIFY(!style.pageDecoration().colorBottomRight.isValid());
    QCOMPARE(style.pageDecoration().colorBackground, QColor(255, 255, 255));
    QVERIFY(style.iconTextBold().isNull());
    QVERIFY(style.pixListItem().isNull());
    QVERIFY(style.imgIconListItem().isNull());
    QCOMPARE(style.statKindPixmaps().size(), 15);
    QVERIFY(style.statKindPixmaps().at(14).isNull());
    // The themes do not depend on the images.
    QCOMPARE(style.themes.size(), 7);
}

// Each corner image is 4 by 3, filled grey, with one coloured pixel at its own outer corner. The
// style must read exactly that pixel: (0, 0) for top left, (3, 0) for top right, (0, 2) for bottom
// left and (3, 2) for bottom right.
void TestCAppStyle::pageCornerColoursAreSampledFromTheCornerImages()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("images")));
    const QString images = dir.path() + QStringLiteral("/images/");
    const auto corner = [&](const QString &name, const QPoint &at, const QColor &colour) {
        QImage image(4, 3, QImage::Format_ARGB32);
        image.fill(Qt::gray);
        image.setPixelColor(at, colour);
        QVERIFY(writeImage(images + name, image));
    };
    corner(QStringLiteral("repage-lt.png"), QPoint(0, 0), Qt::red);
    corner(QStringLiteral("repage-rt.png"), QPoint(3, 0), Qt::green);
    corner(QStringLiteral("repage-lb.png"), QPoint(0, 2), Qt::blue);
    corner(QStringLiteral("repage-rb.png"), QPoint(3, 2), Qt::yellow);

    CAppStyle style(dir.path() + QLatin1Char('/'));
    QCOMPARE(style.pageDecoration().colorTopLeft, QColor(Qt::red));
    QCOMPARE(style.pageDecoration().colorTopRight, QColor(Qt::green));
    QCOMPARE(style.pageDecoration().colorBottomLeft, QColor(Qt::blue));
    QCOMPARE(style.pageDecoration().colorBottomRight, QColor(Qt::yellow));
    // Only the corner files were written, so the edge images stay null while the corner colours
    // are still read.
    QVERIFY(style.pageDecoration().left.isNull());
}

// Qt converts a large picture for a pixmap in pieces on its global pool, and
// its hand-back can write into the caller's stack after the caller has gone
// on (intermittent "stack smashing detected" aborts). The style's pixmaps
// are made on the calling thread: with the pool's only thread held, making
// them must not wait for it. Before, the style waited until the hold ended
// here after ten seconds.
void TestCAppStyle::largePicturesBecomePixmapsWithoutThePool()
{
    // Only the one container picture is written; every other picture of this style stays missing.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("images")));
    // 300 x 200 pixels with alpha: 240,000 bytes, three pieces for Qt.
    QImage picture(300, 200, QImage::Format_ARGB32);
    picture.fill(QColor(200, 100, 50, 128));
    // One opaque pixel at (7, 5) lets the test check that the pixmap keeps the picture's position
    // and colour.
    picture.setPixelColor(7, 5, QColor(10, 220, 30, 255));
    QVERIFY(writeImage(dir.path() + QStringLiteral("/images/lmcont300.png"), picture));

    QThreadPool *pool = QThreadPool::globalInstance();
    // Saves the pool's limit so it can be restored, then limits the pool to one thread, so that a
    // single blocked task leaves it without a free worker.
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore started;
    QSemaphore hold;
    // The task signals that it has started and then blocks on the hold semaphore, keeping the
    // pool's only thread busy.
    pool->start([&] {
        started.release();
        hold.acquire();
    });
    // Waits until the task really occupies the thread before the style is built.
    started.acquire();
    std::atomic<bool> styleMade { false };
    std::atomic<bool> heldTooLong { false };
    // A watchdog that checks every 10 ms for up to 10 seconds. If the pixmap has still not been
    // made, it marks the run as failed and releases the hold, so the blocked style call can finish
    // and the test does not hang.
    std::thread watch([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!styleMade && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!styleMade) {
            heldTooLong = true;
            hold.release();
        }
    });
    {
        CAppStyle style(dir.path() + QLatin1Char('/'));
        // The pixmaps are made when first asked for: asked for here, while
        // the pool's thread is held.
        style.pixListContainer300();
        styleMade = true;
        watch.join();
        // Releases the hold only when the watchdog has not done so already; each path releases it
        // exactly once.
        if (!heldTooLong)
            hold.release();
        // Waits for the held task to end before restoring the thread limit, so the pool is back to
        // its normal state before the test can fail.
        pool->waitForDone();
        pool->setMaxThreadCount(threads);
        QVERIFY2(!heldTooLong, "the style's pixmaps waited for Qt's thread pool");

        // The pixmap shows the picture as it is (read without a conversion,
        // which would go through the pool again).
        const QImage shown = style.pixListContainer300().toImage();
        QCOMPARE(shown.size(), picture.size());
        QCOMPARE(shown.pixelColor(7, 5), QColor(10, 220, 30, 255));
        const QColor half = shown.pixelColor(100, 100);
        // Alpha 128 survives unchanged. The colour channels may be off by up to 2 because
        // premultiplied storage rounds at half alpha.
        QCOMPARE(half.alpha(), 128);
        QVERIFY(qAbs(half.red() - 200) <= 2 && qAbs(half.green() - 100) <= 2
                && qAbs(half.blue() - 50) <= 2);
    }
}

// loadImage returns true and fills the image on success. On a missing or undecodable file it
// returns false and leaves the image null rather than keeping the picture it held before.
void TestCAppStyle::loadImageReplacesWithNullOnFailure()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.png"));
    QImage source(5, 5, QImage::Format_ARGB32);
    source.fill(Qt::red);
    QVERIFY(writeImage(path, source));

    QImage image;
    QVERIFY(CAppStyle::loadImage(path, image));
    QCOMPARE(image.size(), QSize(5, 5));
    QVERIFY(!CAppStyle::loadImage(dir.filePath(QStringLiteral("missing.png")), image));
    QVERIFY(image.isNull());
    QVERIFY(TestSupport::writeFile(dir.filePath(QStringLiteral("junk.png")), "not an image"));
    QVERIFY(!CAppStyle::loadImage(dir.filePath(QStringLiteral("junk.png")), image));
    QVERIFY(image.isNull());
}

// A resource picture is decoded once while its file stays as it is; a file
// written anew at once (even in the same size), removed or put back is read
// again.
void TestCAppStyle::resourcePicturesAreReadAgainWhenChanged()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("r.png"));
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0, 128));
    QVERIFY(writeImage(path, red));

    // resourceImage with false returns the decoded picture; with true it returns it premultiplied,
    // ready for a pixmap.
    const QImage first = CAppStyle::resourceImage(path, false);
    QCOMPARE(first.size(), QSize(4, 4));
    QCOMPARE(first.pixelColor(1, 1), QColor(255, 0, 0, 128));
    // For a pixmap: premultiplied, the same colour.
    const QImage forPixmap = CAppStyle::resourceImage(path, true);
    QCOMPARE(forPixmap.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(forPixmap.pixelColor(1, 1).alpha(), 128);
    QVERIFY(qAbs(forPixmap.pixelColor(1, 1).red() - 255) <= 2);
    // Reading the unchanged file again gives the same image as the first read.
    QCOMPARE(CAppStyle::resourceImage(path, false), first);

    QImage blue(9, 3, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    QVERIFY(writeImage(path, blue));
    // A new picture with a different size is seen on the very next read.
    QCOMPARE(CAppStyle::resourceImage(path, false).pixelColor(8, 2), QColor(Qt::blue));
    QCOMPARE(CAppStyle::resourceImage(path, true).size(), QSize(9, 3));
    QImage green(9, 3, QImage::Format_ARGB32);
    green.fill(Qt::green);
    QVERIFY(writeImage(path, green));
    QCOMPARE(CAppStyle::resourceImage(path, false).pixelColor(8, 2), QColor(Qt::green));

    QVERIFY(QFile::remove(path));
    // Once the file is removed the result is null; writing the file again makes it readable again.
    QVERIFY(CAppStyle::resourceImage(path, false).isNull());
    QVERIFY(writeImage(path, red));
    QCOMPARE(CAppStyle::resourceImage(path, false).size(), QSize(4, 4));
}

// Chooses which accessor the lazy-reading test calls. The values travel through the data table as
// int.
enum StylePictureKind {
    IconPicture,
    ListPixmapPicture,
    StatisticsPixmapPicture,
    IconListPicture,
    PageDecorationPicture
};

// Each row pairs a file name under images/ with the accessor that shows it.
void TestCAppStyle::picturesAreReadWhenFirstAskedFor_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("kind");
    QTest::newRow("icon") << QStringLiteral("text-bold.png") << int(IconPicture);
    QTest::newRow("setting list entry") << QStringLiteral("lmitem.png") << int(ListPixmapPicture);
    QTest::newRow("statistics kind") << QStringLiteral("script32.png")
                                     << int(StatisticsPixmapPicture);
    QTest::newRow("icon list") << QStringLiteral("ilcont.png") << int(IconListPicture);
    QTest::newRow("report page") << QStringLiteral("repimage.png") << int(PageDecorationPicture);
}

// A window that shows none of the style's pictures (the main window at
// start) does not pay for reading them: a picture written after the style
// was made, before it is first asked for, is the one the style gives.
void TestCAppStyle::picturesAreReadWhenFirstAskedFor()
{
    QFETCH(QString, fileName);
    QFETCH(int, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("images")));
    // The style is built before the picture file exists, so any picture it shows must be read on
    // first request.
    CAppStyle style(dir.path() + QLatin1Char('/'));

    QImage picture(7, 5, QImage::Format_ARGB32);
    picture.fill(QColor(30, 160, 90));
    picture.setPixelColor(6, 4, QColor(250, 10, 20));
    QVERIFY(writeImage(dir.path() + QStringLiteral("/images/") + fileName, picture));

    QImage shown;
    switch (kind) {
    case IconPicture:
        // Asks for the icon at exactly 7 by 5, so the pixmap has the file's size and its corner
        // pixels can be compared.
        shown = style.iconTextBold().pixmap(QSize(7, 5)).toImage();
        break;
    case ListPixmapPicture:
        shown = style.pixListItem().toImage();
        break;
    case StatisticsPixmapPicture:
        QCOMPARE(style.statKindPixmaps().size(), 15);
        // The statistics entry read from script32.png is the last one, at index 14.
        shown = style.statKindPixmaps().at(14).toImage();
        break;
    case IconListPicture:
        shown = style.imgIconListContainer();
        break;
    case PageDecorationPicture:
        shown = style.pageDecoration().reportImage;
        break;
    }
    QCOMPARE(shown.size(), QSize(7, 5));
    QCOMPARE(shown.pixelColor(0, 0), QColor(30, 160, 90));
    QCOMPARE(shown.pixelColor(6, 4), QColor(250, 10, 20));
}

// Expected sheet index for each widget kind 0 to 30, where -1 (kind 3 only) means the widget keeps
// its own sheet. Example: kind 22 maps to sheet 11, so it must receive theme sheet 11 followed by
// the button tail.
void TestCAppStyle::setWidgetStyle_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("sheet"); // -1: the widget keeps its own sheet
    const int table[31] = { 1, 0, 0, -1, 0, 0, 6,  7, 8,  2,  1,  0,  0,  0,  0, 3,
                            3, 3, 0, 4,  5, 0, 11, 9, 10, 12, 15, 16, 17, 13, 14 };
    for (int kind = 0; kind <= 30; ++kind)
        QTest::addRow("kind %d", kind) << kind << table[kind];
}

// Runs every kind under all seven themes and dialogs 0 to 5, so the sheet chosen depends only on
// the kind and the theme, never on the dialog.
void TestCAppStyle::setWidgetStyle()
{
    QFETCH(int, kind);
    QFETCH(int, sheet);
    CAppStyle style(QStringLiteral("/res/"));
    for (int theme = 0; theme < style.themes.size(); ++theme) {
        style.setGlobalStyle(theme);
        QWidget widget;
        const QString own = QStringLiteral("QWidget { color: red; }");
        widget.setStyleSheet(own);
        for (int dialog = 0; dialog <= 5; ++dialog) {
            // Called six times on the same widget; the comparison after each call shows that the
            // sheet is replaced, not appended.
            style.setWidgetStyle(&widget, DialogsID(dialog), WidgetType(kind));
            if (sheet < 0) {
                QCOMPARE(widget.styleSheet(), own);
            } else {
                QCOMPARE(widget.styleSheet(),
                         style.themes.at(theme).sheets[sheet] + style.buttonTail());
            }
        }
    }
    // A null widget is ignored.
    style.setWidgetStyle(nullptr, DlgEditor, WidgetType(kind));
}

void TestCAppStyle::setWidgetStyleGivesUnknownKindsTheGeneralSheet_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("31") << 31;
    QTest::newRow("-1") << -1;
    QTest::newRow("large") << 100000;
}

// A kind outside 0 to 30 gets sheet 0 and the button tail; it used to leave
// the widget's sheet as it was.
void TestCAppStyle::setWidgetStyleGivesUnknownKindsTheGeneralSheet()
{
    QFETCH(int, kind);
    // Blue Sky is selected so the general sheet being checked is a recoloured one and not
    // Silver's.
    CAppStyle style(QString {});
    style.setGlobalStyle(2);
    QLabel label;
    label.setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    style.setWidgetStyle(&label, DlgSettings, WidgetType(kind));
    QCOMPARE(label.styleSheet(), style.currentSheets[CAppStyle::SheetGeneral] + style.buttonTail());
}

// Under Silver the button tail uses fixed greys 170, 136 and 102. Under Blue the normal background
// becomes (152, 165, 188), which is #98a5bc, the Blue recolouring of AAAAAA (170 grey) seen in
// generateStyleColor_data.
void TestCAppStyle::buttonTailUnderSilver()
{
    CAppStyle style(QString {});
    QCOMPARE(style.buttonTail(),
             QStringLiteral(" QPushButton { color: white; background: rgb(170, 170, 170);  "
                            "border-radius: 2px; }             QPushButton:hover { background: "
                            "rgb(136, 136, 136); border-radius: 2px; }              "
                            "QPushButton:pressed { background: rgb(102, 102, 102);  }"));
    style.setGlobalStyle(1);
    QVERIFY(style.buttonTail().contains(QStringLiteral("background: rgb(152, 165, 188);")));
}

void TestCAppStyle::styledLineEditShowsThemedBottomLine()
{
    // The sheets must parse and take effect: an editor line shows the
    // theme's colour of "#6086C5" in its bottom row.
    CAppStyle style(m_shippedResources);
    for (int theme : { 0, 2 }) {
        style.setGlobalStyle(theme);
        QLineEdit edit;
        // At 24 pixels high the bottom border is the row y = 23.
        edit.resize(120, 24);
        style.setWidgetStyle(&edit, DlgEditor, WtLineEdit);
        const QImage image = grabbed(edit);
        // The Blue Sky value #4a9cd2 is the same recoloured edit line colour listed for theme 2 in
        // themesRecolourTheirSheets_data.
        const QColor expected = theme == 0 ? QColor(0x60, 0x86, 0xC5) : QColor(0x4a, 0x9c, 0xd2);
        QCOMPARE(image.pixelColor(60, 23), expected);
        // A pixel in the middle row stays white, so only the border carries the theme colour.
        QCOMPARE(image.pixelColor(60, 10), QColor(Qt::white));
    }
}

namespace {
// Shared by the two parse tests: warnings collected while their handler is installed.
QStringList g_parseWarnings;
// The handler that was installed before, to forward messages to and to reinstall afterwards.
QtMessageHandler g_previousHandler = nullptr;

// Records only parse warnings but forwards every message, so QtTest still sees all output while
// the handler is installed.
void collectParseWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(QLatin1String("Could not parse")))
        g_parseWarnings.append(text);
    g_previousHandler(type, context, text);
}
} // namespace

void TestCAppStyle::everySheetParses()
{
    // The toolkit drops a whole sheet that does not parse, and says so only
    // in a warning when a widget is first drawn with it.
    CAppStyle style(m_shippedResources);
    g_parseWarnings.clear();
    g_previousHandler = qInstallMessageHandler(collectParseWarnings);
    for (int theme = 0; theme < style.themes.size(); ++theme) {
        style.setGlobalStyle(theme);
        for (int kind = 0; kind <= 30; ++kind) {
            // The panel has a line edit and a label as children, so rules for those types are
            // applied too. grab() polishes and paints the panel, which is when a sheet that cannot
            // be parsed is reported.
            QWidget panel;
            panel.resize(200, 120);
            auto *edit = new QLineEdit(&panel);
            auto *label = new QLabel(QStringLiteral("text"), &panel);
            label->move(0, 40);
            style.setWidgetStyle(&panel, DlgEditor, WidgetType(kind));
            panel.grab();
            Q_UNUSED(edit)
        }
    }
    // The progress bar and link button sheets are checked on their own panels, in the last theme
    // that was selected.
    const QString sheets[] = { style.progressBarSheet, style.linkButtonSheet };
    for (const QString &sheet : sheets) {
        QWidget panel;
        panel.setStyleSheet(sheet);
        panel.grab();
    }
    // Restores the handler before QVERIFY2, because a failed check returns from the function and
    // would otherwise leave the collector installed.
    qInstallMessageHandler(g_previousHandler);
    QVERIFY2(g_parseWarnings.isEmpty(), qPrintable(g_parseWarnings.join(QLatin1Char('\n'))));
}

// The rows pin down the rules: a rule is removed only when the subject of every one of its
// selectors (the last compound) is a listed type, compared as a whole name. Text before the
// selector and after the closing brace is kept, so " QLineEdit" keeps its leading space. Comments
// outside rules stay, and the universal selector and type-less subjects stay. Unbalanced, nested
// or unterminated sheets come back unchanged.
void TestCAppStyle::withoutRulesFor_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("kept");
    // Rules for push buttons and text boxes are the ones to drop.
    auto row = [](const char *name, const QString &sheet, const QString &kept) {
        QTest::newRow(name) << sheet << kept;
    };
    row("absent type goes", "QPushButton { a: b; } QLineEdit { c: d; }", " QLineEdit { c: d; }");
    row("every selector absent", "QPushButton:hover, QTextEdit { a: b; }\nQLabel { c: d; }",
        "\nQLabel { c: d; }");
    row("one selector present", "QLineEdit, QPushButton { a: b; }",
        "QLineEdit, QPushButton { a: b; }");
    row("subject is the last compound", "QPushButton QLineEdit { a: b; }",
        "QPushButton QLineEdit { a: b; }");
    row("child of a present type", "QLineEdit > QPushButton:hover { a: b; }", "");
    row("attribute and sub-control",
        "QPushButton[text=\"a,b\"]::menu-indicator { a: b; } QWidget { c: d; }",
        " QWidget { c: d; }");
    row("comments stay", "/*head*/ QPushButton { a: b; /*STYLE_MOD*/ } QWidget { /*STYLE_MOD*/ }",
        "/*head*/ QWidget { /*STYLE_MOD*/ }");
    row("universal and type-less subjects stay", "* { a: b; } [flag=true] { c: d; }",
        "* { a: b; } [flag=true] { c: d; }");
    row("names match whole", "QPushButtonX { a: b; } CPushButton { c: d; }",
        "QPushButtonX { a: b; } CPushButton { c: d; }");
    row("unclosed block: unchanged", "QPushButton { a: b; ", "QPushButton { a: b; ");
    row("nested block: unchanged", "QPushButton { a { b } }", "QPushButton { a { b } }");
    row("stray closing brace: unchanged", "QPushButton } { a: b; }",
        "QPushButton } { a: b; }");
    row("selectors without a block: unchanged", "QWidget { a: b; } QPushButton",
        "QWidget { a: b; } QPushButton");
}

void TestCAppStyle::withoutRulesFor()
{
    QFETCH(QString, sheet);
    QFETCH(QString, kept);
    // The absent types used by every row; with an empty list the sheet must come back exactly as
    // given.
    const QStringList absent = { QStringLiteral("QPushButton"), QStringLiteral("QTextEdit") };
    QCOMPARE(FieldSheets::withoutRulesFor(sheet, absent), kept);
    QCOMPARE(FieldSheets::withoutRulesFor(sheet, {}), sheet);
}

void TestCAppStyle::kindSheetsWithoutRulesStillParse()
{
    // Every kind's sheet under every theme, without its button and text box
    // rules: what is left parses, and the other rules are all there.
    CAppStyle style(m_shippedResources);
    const QStringList absent
        = { QStringLiteral("QPushButton"), QStringLiteral("QTextEdit"),
            QStringLiteral("QPlainTextEdit"), QStringLiteral("QCheckBox") };
    g_parseWarnings.clear();
    g_previousHandler = qInstallMessageHandler(collectParseWarnings);
    for (int theme = 0; theme < style.themes.size(); ++theme) {
        style.setGlobalStyle(theme);
        for (int kind = 0; kind <= 30; ++kind) {
            // Builds each kind's sheet from the style's current theme through
            // FieldSheets::widgetSheet.
            const QString whole = FieldSheets::widgetSheet(&style, WidgetType(kind));
            const QString kept = FieldSheets::withoutRulesFor(whole, absent);
            // Only a sheet that has a push button rule is required to get shorter.
            if (whole.contains(QLatin1String("QPushButton {")))
                QVERIFY(kept.size() < whole.size());
            for (const char *rule : { "QLineEdit:disabled", "QScrollBar::handle:vertical",
                                      "QWidget[isMassEdit=\"true\"]" }) {
                // These three rules must appear as often after removal as before it.
                QCOMPARE(kept.count(QLatin1String(rule)), whole.count(QLatin1String(rule)));
            }
            QWidget panel;
            panel.resize(200, 120);
            // The line edit is a child of the panel and is deleted with it at the end of the loop
            // iteration.
            new QLineEdit(&panel);
            panel.setStyleSheet(kept);
            panel.grab();
        }
    }
    qInstallMessageHandler(g_previousHandler);
    QVERIFY2(g_parseWarnings.isEmpty(), qPrintable(g_parseWarnings.join(QLatin1Char('\n'))));
}

void TestCAppStyle::genStyleToItemFragment_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("expected");

    QFont noFamily;
    noFamily.setFamily(QString());
    QTest::newRow("empty family at 1.5")
        << noFamily << QColor() << 1.5 << "color:#000000; font-size:18px; font-family:Arial;";

    QFont all(QStringLiteral("Times"), 10);
    all.setBold(true);
    all.setItalic(true);
    all.setUnderline(true);
    QTest::newRow("bold italic underline")
        << all << QColor(255, 0, 0) << 2.0
        << "color:#ff0000; font-size:20px; font-family:Times; font-weight: bold; "
           "font-style: italic; text-decoration: underline;";

    QFont fraction(QStringLiteral("Times"), 11);
    QTest::newRow("fraction dropped") << fraction << QColor(0, 0x80, 0xff) << 1.5
                                      << "color:#0080ff; font-size:16px; font-family:Times;";

    QFont medium(QStringLiteral("Times"), 12, QFont::Medium);
    QTest::newRow("medium is not bold")
        << medium << QColor() << 1.0 << "color:#000000; font-size:12px; font-family:Times;";
    QFont demi(QStringLiteral("Times"), 12, 58);
    QTest::newRow("58 is bold") << demi << QColor() << 1.0
                                << "color:#000000; font-size:12px; font-family:Times; "
                                   "font-weight: bold;";

    QFont oblique(QStringLiteral("Times"), 12);
    oblique.setStyle(QFont::StyleOblique);
    QTest::newRow("oblique is italic") << oblique << QColor() << 1.0
                                       << "color:#000000; font-size:12px; font-family:Times; "
                                          "font-style: italic;";

    QFont pixels(QStringLiteral("Times"));
    pixels.setPixelSize(14);
    QTest::newRow("pixel-sized font")
        << pixels << QColor() << 1.0 << "color:#000000; font-size:14px; font-family:Times;";

    QTest::newRow("tiny scale stays at 1")
        << fraction << QColor() << 0.01 << "color:#000000; font-size:1px; font-family:Times;";
}

void TestCAppStyle::genStyleToItemFragment()
{
    QFETCH(QFont, font);
    QFETCH(QColor, colour);
    QFETCH(double, scale);
    QFETCH(QString, expected);
    QCOMPARE(CAppStyle::genStyleToItem(font, colour, scale), expected);
}

void TestCAppStyle::genStyleToItemWidgets()
{
    QFont titleFont(QStringLiteral("Times"), 10);
    titleFont.setBold(true);
    QMap<QString, QString> map;
    map.insert(QStringLiteral("Title/Font"), titleFont.toString());
    map.insert(QStringLiteral("Title/Color"), QStringLiteral("#102030"));
    map.insert(QStringLiteral("Edit/Font"), QFont(QStringLiteral("Courier"), 9).toString());
    map.insert(QStringLiteral("Edit/Color"), QStringLiteral("#A0B0C0"));

    QLabel title;
    title.setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    QLineEdit editor;
    editor.setStyleSheet(QStringLiteral("QLineEdit { color: red; /*STYLE_MOD*/ } "
                                        "QLineEdit[isMassEdit=\"true\"] { /*STYLE_MOD*/ } "
                                        "/*style_mod*/"));
    CAppStyle::genStyleToItem(&title, &editor, map, 2.0);

    QCOMPARE(title.styleSheet(),
             QStringLiteral("color:#102030; font-size:20px; font-family:Times; "
                            "font-weight: bold;"));
    const QString fragment = QStringLiteral("color:#a0b0c0; font-size:18px; font-family:Courier;");
    QCOMPARE(editor.styleSheet(),
             QStringLiteral("QLineEdit { color: red; ") + fragment
                 + QStringLiteral(" } QLineEdit[isMassEdit=\"true\"] { ") + fragment
                 + QStringLiteral(" } /*style_mod*/"));

    // An editor without the marker keeps its sheet; a null title is skipped.
    QLineEdit plain;
    plain.setStyleSheet(QStringLiteral("QLineEdit { color: red; }"));
    // Scale 1 with a null title: the title is skipped, and an editor with no marker keeps its
    // sheet as it was.
    CAppStyle::genStyleToItem(nullptr, &plain, map, 1.0);
    QCOMPARE(plain.styleSheet(), QStringLiteral("QLineEdit { color: red; }"));

    // A null editor is reported, not dereferenced.
    QTest::ignoreMessage(QtWarningMsg, "ERR 10703 editor == NULL");
    // The title is still updated when the editor is null, at scale 1 so the Times 10 title becomes
    // 10px.
    CAppStyle::genStyleToItem(&title, nullptr, map, 1.0);
    QVERIFY(title.styleSheet().startsWith(QStringLiteral("color:#102030; font-size:10px;")));
}

// An invalid font description falls back to a default QFont and an unreadable colour falls back to
// black, with the size taken as the default point size times 2, fraction dropped. The map has no
// Edit entries, so the editor falls back to the same defaults and its marker-only sheet becomes
// the title's fragment.
void TestCAppStyle::genStyleToItemWithMissingEntries()
{
    const QFont defaults;
    const int size = int(defaults.pointSizeF() * 2);
    const QString expected
        = QStringLiteral("color:#000000; font-size:%1px; font-family:%2;")
              .arg(size)
              .arg(defaults.family().isEmpty() ? QStringLiteral("Arial") : defaults.family());
    QMap<QString, QString> map;
    map.insert(QStringLiteral("Title/Font"), QStringLiteral("Times,12,x,y"));
    map.insert(QStringLiteral("Title/Color"), QStringLiteral("no such colour"));
    QLabel title;
    QLineEdit editor;
    editor.setStyleSheet(QStringLiteral("/*STYLE_MOD*/"));
    QTest::ignoreMessage(QtWarningMsg, "QFont::fromString: Invalid description 'Times,12,x,y'");
    CAppStyle::genStyleToItem(&title, &editor, map, 2.0);
    if (!defaults.family().isEmpty())
        QCOMPARE(title.styleSheet(), expected);
    QCOMPARE(editor.styleSheet(), title.styleSheet());
}

// title true reads "Title/Align" and false reads "Edit/Align". Only exact "left", "right" and
// "center" give an alignment; any other value, a key the function does not read or an absent key
// gives 0.
void TestCAppStyle::getAlignment_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("title");
    QTest::addColumn<int>("expected");
    QTest::newRow("title left") << "Title/Align"
                                << "left" << true << int(Qt::AlignLeft);
    QTest::newRow("title right") << "Title/Align"
                                 << "right" << true << int(Qt::AlignRight);
    QTest::newRow("edit center") << "Edit/Align"
                                 << "center" << false << int(Qt::AlignHCenter);
    QTest::newRow("edit Center is case-sensitive") << "Edit/Align"
                                                   << "Center" << false << 0;
    QTest::newRow("other key not read") << "Edit/Align"
                                        << "right" << true << 0;
    QTest::newRow("absent") << ""
                            << "" << false << 0;
}

void TestCAppStyle::getAlignment()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, title);
    QFETCH(int, expected);
    QMap<QString, QString> map;
    if (!key.isEmpty())
        map.insert(key, value);
    QCOMPARE(CAppStyle::getAlignment(map, title), expected);
}

void TestCAppStyle::titleAndTextStyles()
{
    // The painter only needs an active device; nothing is drawn to the image.
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    // Title style: Arial 14 pt, normal weight, not italic, and a pen of (40, 40, 40) one pixel
    // wide.
    CAppStyle::setTitleStyle(painter, DlgSettings);
    QCOMPARE(painter.font().family(), QStringLiteral("Arial"));
    QCOMPARE(painter.font().pointSize(), 14);
    QCOMPARE(painter.font().weight(), int(QFont::Normal));
    QVERIFY(!painter.font().italic());
    QCOMPARE(painter.pen().color(), QColor(40, 40, 40));
    QCOMPARE(painter.pen().width(), 1);

    // Text style is set in pixels (15px) rather than points, with the same Arial family and pen
    // colour.
    CAppStyle::setTextStyle(painter, DlgMainWindow);
    QCOMPARE(painter.font().family(), QStringLiteral("Arial"));
    QCOMPARE(painter.font().pixelSize(), 15);
    QCOMPARE(painter.font().weight(), int(QFont::Normal));
    QCOMPARE(painter.pen().color(), QColor(40, 40, 40));
}

// Rows include a main window drawn without asking for the grip, and a coloured theme, so the grip
// and background colours go through updateColor.
void TestCAppStyle::drawMainDlgMainWindowGrip_data()
{
    QTest::addColumn<int>("theme");
    QTest::addColumn<bool>("gripAsked");
    QTest::newRow("Silver") << 0 << true;
    QTest::newRow("Silver, grip not asked") << 0 << false;
    QTest::newRow("Lavender") << 3 << false;
}

void TestCAppStyle::drawMainDlgMainWindowGrip()
{
    QFETCH(int, theme);
    QFETCH(bool, gripAsked);
    CAppStyle style(QString {});
    style.setGlobalStyle(theme);
    PaintedWindow window(&style, DlgMainWindow, gripAsked);
    window.resize(600, 400);
    const QImage image = grabbed(window);
    // The background is mid grey passed through updateColor; under Silver it stays (128, 128,
    // 128).
    const QColor background = style.updateColor(QColor(128, 128, 128));
    if (theme == 0)
        QCOMPARE(background, QColor(128, 128, 128));

    // The main window always gets the grip: three dots in the 2 x 2 squares
    // at (594, 394), (590, 394) and (594, 390).
    for (const QPoint &dot : { QPoint(594, 394), QPoint(590, 394), QPoint(594, 390) }) {
        const QColor c = image.pixelColor(dot);
        QVERIFY2(c != background, qPrintable(QStringLiteral("%1,%2").arg(dot.x()).arg(dot.y())));
        // The dots are (104, 104, 104) passed through updateColor, so they follow the theme as the
        // background does.
        QCOMPARE(c, style.updateColor(QColor(104, 104, 104)));
    }
    // Everywhere else the background fill.
    for (const QPoint &p :
         { QPoint(0, 0), QPoint(300, 200), QPoint(599, 399), QPoint(597, 397), QPoint(586, 394),
           QPoint(594, 386), QPoint(590, 390), QPoint(598, 0), QPoint(0, 398) })
        QCOMPARE(image.pixelColor(p), background);
    // Counts every pixel that differs from the background; between 7 and 59 means the grip was
    // drawn and nothing larger was painted over the fill.
    int changed = 0;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 600; ++x)
            changed += image.pixelColor(x, y) != background;
    }
    QVERIFY2(changed > 6 && changed < 60, qPrintable(QString::number(changed)));
}

void TestCAppStyle::drawMainDlgDialogPanelAndOptionalGrip()
{
    // The default theme is Silver, so the grip colour checked below is the plain (104, 104, 104).
    CAppStyle style(m_shippedResources);
    QImage withGrip;
    QImage withoutGrip;
    for (bool grip : { false, true }) {
        PaintedWindow window(&style, DlgEditor, grip);
        window.resize(200, 100);
        // Kind 21 takes the general sheet; the panel then shows a sheet
        // background set here to a colour the palette never has.
        style.setWidgetStyle(&window, DlgEditor, WtContainer);
        // Appends a rule after the themed sheet, so the background and border it sets are the ones
        // that appear in the grab.
        window.setStyleSheet(
            window.styleSheet()
            + QStringLiteral(" QWidget { background: #102030; border: 3px solid #405060; }"));
        (grip ? withGrip : withoutGrip) = grabbed(window);
    }
    QCOMPARE(withoutGrip.pixelColor(100, 50), QColor(0x10, 0x20, 0x30));
    QCOMPARE(withoutGrip.pixelColor(185, 85), QColor(0x10, 0x20, 0x30));
    // Only the panel primitive draws a sheet's border.
    QCOMPARE(withoutGrip.pixelColor(1, 50), QColor(0x40, 0x50, 0x60));
    QCOMPARE(withoutGrip.pixelColor(198, 98), QColor(0x40, 0x50, 0x60));
    QCOMPARE(withGrip.pixelColor(100, 50), QColor(0x10, 0x20, 0x30));
    // The grip dots sit at the same offsets from the corner as in the main window: 200 - 6 = 194
    // and 100 - 6 = 94 here, against 594 and 394 there.
    for (const QPoint &dot : { QPoint(194, 94), QPoint(190, 94), QPoint(194, 90) })
        QCOMPARE(withGrip.pixelColor(dot), QColor(104, 104, 104));

    // A null window is reported and nothing is painted.
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QTest::ignoreMessage(QtWarningMsg, "ERR 10702 window == NULL");
    style.drawMainDlg(painter, nullptr, DlgMainWindow, true);
    // Ends the painter before the image is read, so every pending drawing has reached it.
    painter.end();
    QCOMPARE(image.pixelColor(8, 8), QColor(Qt::white));
}

// Creates the application object that widgets and grabs need, then runs every slot of the test
// class. The included moc file is needed because both Q_OBJECT classes are defined in this source
// file.
QTEST_MAIN(TestCAppStyle)
#include "tst_cappstyle.moc"
