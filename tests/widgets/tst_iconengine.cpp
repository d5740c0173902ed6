/*
 * Tests the icon font engine and the QtAwesome kit: loading the icon font from the resource folder
 * on first use, glyph lookup, reloading, and how kit icons paint per mode, mirrored and animated.
 * The test functions share the engine's process-wide font state, so the first two rely on nothing
 * having loaded it yet, and the later ones rely on loadsFontOnFirstUse having done so.
 * ResourceFolder redirects the resource folder through KN_RESOURCES for one scope. The helpers
 * render an icon to a 40 x 40 ARGB32 image and count fully opaque pixels of one exact colour.
 */
#include "iconengine.h"
#include "qtawesome.h"
#include "testsupport.h"

#include <QFontInfo>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

namespace {

// Points the resource folder somewhere else for the lifetime of the object.
class ResourceFolder
{
public:
    explicit ResourceFolder(const QString &path)
    {
        // The environment holds bytes, so the path is converted with the local file-system
        // encoding.
        qputenv("KN_RESOURCES", QFile::encodeName(path));
    }
    // Unsets rather than restores, so after this object dies KN_RESOURCES is absent whatever it
    // held before.
    ~ResourceFolder() { qunsetenv("KN_RESOURCES"); }
};

// Counts pixels whose RGB equals the colour's and whose alpha is 255, so anti-aliased,
// half-transparent edge pixels never count. A null area means the whole image.
int countColor(const QImage &image, const QColor &color, const QRect &area = QRect())
{
    const QRect r = area.isNull() ? image.rect() : area;
    int n = 0;
    // The bounds are inclusive because QRect::right() is left() + width() - 1: QRect(0, 0, 20, 40)
    // scans x 0 to 19, and QRect(20, 0, 20, 40) scans x 20 to 39.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (QColor(image.pixel(x, y)).rgb() == color.rgb() && qAlpha(image.pixel(x, y)) == 255)
                ++n;
    return n;
}

QImage render(const QIcon &icon, QIcon::Mode mode, int side = 40)
{
    // Converting to ARGB32 lets pixel() return straight, non-premultiplied colour and alpha for
    // the exact comparisons.
    return icon.pixmap(QSize(side, side), mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// The test functions run in declaration order: the font is not loaded until
// loadsFontOnFirstUse.
class TestIconEngine : public QObject
{
    Q_OBJECT

private slots:
    void fontNameEmptyBeforeLoad();
    void missingFontGivesEmptyGlyphAndLogsEachTime();
    void loadsFontOnFirstUse();
    void glyphIsOneCharacterWithoutTouchingTheFile();
    void reloadRegistersTheFontAgain();
    void kitIconsPaintNothingWhileDrawingIsOff();
    void kitIconColourPerMode_data();
    void kitIconColourPerMode();
    void kitMirroredGlyphIsFlipped();
    void kitAnimationTurnsAndRepaints();

private:
    // Built with the test object, so it is in place for every test function.
    TestSupport::KnHome m_home;
};

void TestIconEngine::fontNameEmptyBeforeLoad()
{
    // Nothing has called the engine yet in this process, so no family name has been recorded.
    QVERIFY(IconEngine::getFontName().isEmpty());
}

void TestIconEngine::missingFontGivesEmptyGlyphAndLogsEachTime()
{
    QTemporaryDir empty;
    ResourceFolder folder(empty.path());
    // Turns on debug output for the widgets category so the failure message is really emitted.
    // QTest fails the function if an expected message never arrives.
    QLoggingCategory::setFilterRules(QStringLiteral("kn.widgets.debug=true"));
    const QRegularExpression message(QStringLiteral("^Font awesome font could not be loaded!"));
    QTest::ignoreMessage(QtDebugMsg, message);
    QVERIFY(IconEngine::text(IconEngine::IconCircle, false).isEmpty());
    // Expecting the message a second time shows the failed load is logged again on every call and
    // not remembered as a one-off.
    QTest::ignoreMessage(QtDebugMsg, message);
    QVERIFY(IconEngine::text(IconEngine::IconCircle, false).isEmpty());
    QLoggingCategory::setFilterRules(QString());
    // A failed load records no name, so loadsFontOnFirstUse still performs the first load.
    QVERIFY(IconEngine::getFontName().isEmpty());
}

void TestIconEngine::loadsFontOnFirstUse()
{
    // No ResourceFolder here, so the font must exist in the normal resource folder. The path is
    // printed if it does not.
    QVERIFY2(QFile::exists(IconEngine::fontFilePath()), qPrintable(IconEngine::fontFilePath()));
    // Passing false makes this the first use, which loads the font.
    const QFont font = IconEngine::getFont(false);
    QVERIFY(!IconEngine::getFontName().isEmpty());
    QCOMPARE(font.family(), IconEngine::getFontName());
    QVERIFY(!font.italic());
    // QFontInfo reports the family actually matched, so this only passes if the loaded font is
    // registered and resolvable.
    QCOMPARE(QFontInfo(font).family(), IconEngine::getFontName());
}

void TestIconEngine::glyphIsOneCharacterWithoutTouchingTheFile()
{
    // With the font loaded, a missing file no longer matters.
    QTemporaryDir empty;
    ResourceFolder folder(empty.path());
    // The font is already loaded, so the empty folder is never read.
    const QString glyph = IconEngine::text(IconEngine::IconPlus, false);
    QCOMPARE(glyph.size(), 1);
    QCOMPARE(glyph.at(0).unicode(), ushort(0xf067));
    // IconNone yields no glyph at all rather than a placeholder.
    QVERIFY(IconEngine::text(IconEngine::IconNone, false).isEmpty());
}

void TestIconEngine::reloadRegistersTheFontAgain()
{
    const QString before = IconEngine::getFontName();
    // Passing true forces a reload; registering the same file again must give back the same family
    // name.
    const QFont font = IconEngine::getFont(true);
    QCOMPARE(IconEngine::getFontName(), before);
    QCOMPARE(font.family(), before);
}

void TestIconEngine::kitIconsPaintNothingWhileDrawingIsOff()
{
    QtAwesome kit;
    QVERIFY(kit.initFontAwesome());
    // Drawing is off by default, so the icon exists but paints nothing.
    QVERIFY(!kit.isDrawIconEnabled());
    QVariantMap options;
    options.insert(QStringLiteral("color"), QColor(Qt::red));
    const QIcon icon = kit.icon(fa::circle, options);
    QVERIFY(!icon.isNull());
    const QImage image = render(icon, QIcon::Normal);
    QCOMPARE(image.size(), QSize(40, 40));
    // Every one of the 1600 pixels must be fully transparent.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(qAlpha(image.pixel(x, y)), 0);
}

void TestIconEngine::kitIconColourPerMode_data()
{
    // The mode travels as an int and is cast back to QIcon::Mode in the test.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("normal") << int(QIcon::Normal) << QColor(200, 0, 0);
    QTest::newRow("active") << int(QIcon::Active) << QColor(0, 150, 0);
    QTest::newRow("disabled") << int(QIcon::Disabled) << QColor(0, 0, 220);
    // There is no colour key for Selected, so it paints with the plain "color" value.
    QTest::newRow("selected falls back to normal") << int(QIcon::Selected) << QColor(200, 0, 0);
}

void TestIconEngine::kitIconColourPerMode()
{
    QFETCH(int, mode);
    QFETCH(QColor, expected);
    QtAwesome kit;
    QVERIFY(kit.initFontAwesome());
    // Without this, the icon would stay blank, as kitIconsPaintNothingWhileDrawingIsOff shows.
    kit.setEnableDrawIcon(true);
    QVariantMap options;
    options.insert(QStringLiteral("color"), QColor(200, 0, 0));
    options.insert(QStringLiteral("color-active"), QColor(0, 150, 0));
    options.insert(QStringLiteral("color-disabled"), QColor(0, 0, 220));
    const QImage image = render(kit.icon(fa::circle, options), QIcon::Mode(mode));
    // The filled circle is centred: its middle is solid in the mode's colour.
    QCOMPARE(QColor(image.pixel(20, 20)).rgb(), expected.rgb());
    QCOMPARE(qAlpha(image.pixel(20, 20)), 255);
    // The transparent corner shows that only the circle is painted and not its whole square.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
}

void TestIconEngine::kitMirroredGlyphIsFlipped()
{
    // The right-pointing caret has its ink left of centre; mirrored, right of it.
    QtAwesome plain, mirrored;
    plain.setEnableDrawIcon(true);
    mirrored.setEnableDrawIcon(true);
    mirrored.setIsInvertedX(true);
    QVERIFY(plain.initFontAwesome());
    QVariantMap options;
    options.insert(QStringLiteral("color"), QColor(Qt::black));
    const QImage a = render(plain.icon(fa::caretright, options), QIcon::Normal);
    const QImage b = render(mirrored.icon(fa::caretright, options), QIcon::Normal);
    const QColor black(Qt::black);
    // Each half is 20 columns by 40 rows: x 0 to 19 and x 20 to 39.
    const int aLeft = countColor(a, black, QRect(0, 0, 20, 40));
    const int aRight = countColor(a, black, QRect(20, 0, 20, 40));
    const int bLeft = countColor(b, black, QRect(0, 0, 20, 40));
    const int bRight = countColor(b, black, QRect(20, 0, 20, 40));
    QVERIFY(aLeft > aRight);
    QVERIFY(bRight > bLeft);
}

void TestIconEngine::kitAnimationTurnsAndRepaints()
{
    QWidget widget;
    // The widget owns the animation, so it is deleted with the widget.
    auto *anim = new QtAwesomeAnimation(&widget, 5, 10.0);
    QtAwesome kit;
    kit.setEnableDrawIcon(true);
    QVERIFY(kit.initFontAwesome());
    QVariantMap options;
    options.insert(QStringLiteral("color"), QColor(Qt::black));
    // The animation reaches the kit through the options map, wrapped in a QVariant.
    options.insert(QStringLiteral("anim"), QVariant::fromValue(anim));
    QVERIFY(!anim->isRunning());
    // Painting the icon is what starts the animation.
    render(kit.icon(fa::spinner, options), QIcon::Normal);
    QVERIFY(anim->isRunning());
    // Polls with events processed until the angle reaches 30, or fails after QTRY's default
    // timeout.
    QTRY_VERIFY(anim->angle() >= 30.0);
    anim->stop();
    QVERIFY(!anim->isRunning());
}

QTEST_MAIN(TestIconEngine)
#include "tst_iconengine.moc"
