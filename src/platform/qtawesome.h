#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class QPainter;
class QRect;
class QTimer;
class QWidget;

// Font Awesome 4.7 glyphs are carried as their bare code points; -1 means no
// glyph. Only the names the program uses are listed; any other code point may
// be cast to fa::icon.
namespace fa {
enum icon : int {
    none = -1,
    search = 0xf002,
    star = 0xf005,
    staro = 0xf006,
    check = 0xf00c,
    times = 0xf00d,
    cog = 0xf013,
    refresh = 0xf021,
    lock = 0xf023,
    pencil = 0xf040,
    mapmarker = 0xf041,
    checksquareo = 0xf046,
    chevronleft = 0xf053,
    chevronright = 0xf054,
    plus = 0xf067,
    minus = 0xf068,
    eye = 0xf06e,
    eyeslash = 0xf070,
    exclamationtriangle = 0xf071,
    calendar = 0xf073,
    chevronup = 0xf077,
    chevrondown = 0xf078,
    folderopen = 0xf07c,
    squareo = 0xf096,
    caretdown = 0xf0d7,
    caretup = 0xf0d8,
    caretleft = 0xf0d9,
    caretright = 0xf0da,
    circleo = 0xf10c,
    spinner = 0xf110,
    circle = 0xf111,
    question = 0xf128,
    info = 0xf129,
    trash = 0xf1f8,
    addressbook = 0xf2b9,
};
} // namespace fa

// Turns a painter around the centre of a rectangle step by step and asks its
// widget to repaint after each step: the spinning wait sign.
class QtAwesomeAnimation : public QObject
{
    Q_OBJECT
public:
    // interval: milliseconds between steps; step: degrees per step.
    QtAwesomeAnimation(QWidget *widget, int interval = 10, double step = 1.0);

    // Rotates the painter by the current angle around the rectangle's centre
    // and starts the timer on first use.
    void setup(QPainter &painter, const QRect &rect);
    double angle() const { return m_angle; }
    bool isRunning() const;
    void stop();

private:
    void advance();

    QPointer<QWidget> m_widget;
    QTimer *m_timer = nullptr;
    int m_interval;
    double m_step;
    double m_angle = 0.0;
};
Q_DECLARE_METATYPE(QtAwesomeAnimation *)

// The icon-font painter kit: makes icons that draw one glyph of the Font
// Awesome font centred in their rectangle, in a colour per icon mode.
//
// Icon options (QVariantMap keys):
//   "color", "color-active", "color-disabled", "color-selected" (QColor):
//       the glyph colour for QIcon::Normal, Active, Disabled and Selected;
//       a missing active or selected colour falls back to "color", a missing
//       disabled colour to a 30% grey.
//   "scale-factor" (double): glyph height as a fraction of the icon height
//       (default 0.9).
//   "anim" (QtAwesomeAnimation*): spins the glyph.
//
// A new instance has mirroring and drawing off: its icons then only reserve
// their room and paint nothing, so that the widgets can paint the glyph
// themselves. Mirroring and drawing are read when icon() is called.
class QtAwesome : public QObject
{
    Q_OBJECT
public:
    explicit QtAwesome(QObject *parent = nullptr);

    void setIsInvertedX(bool inverted) { m_invertedX = inverted; }
    bool isInvertedX() const { return m_invertedX; }
    void setEnableDrawIcon(bool enable) { m_drawEnabled = enable; }
    bool isDrawIconEnabled() const { return m_drawEnabled; }

    // Loads the icon font from the resource folder once per process. False
    // when the file is missing or not a font.
    bool initFontAwesome();
    // The family of the loaded font; empty before a successful load.
    static QString fontName();
    // Where the font file is looked for.
    static QString fontFilePath();

    QIcon icon(int code, const QVariantMap &options = QVariantMap()) const;

    // Draws one glyph centred in rect: pixel size = scale × the rectangle's
    // height, optionally mirrored left to right. Nothing for code < 0.
    static void drawGlyph(QPainter &painter, const QRect &rect, int code, const QColor &color,
                          const QString &family, double scale = 0.9, bool mirrored = false);

private:
    bool m_invertedX = false;
    bool m_drawEnabled = false;
};
