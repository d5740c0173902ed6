/*
 * Draws Font Awesome glyphs as icons. initFontAwesome registers the font file from the resource
 * folder once per process and records its family in file-level globals that every glyph drawing
 * reads. QtAwesome::icon wraps a code and an options map in GlyphIconEngine, which picks a colour
 * for each icon mode and paints through drawGlyph. A QtAwesomeAnimation placed in the options
 * rotates the painter and repaints its widget on a timer.
 */
#include "qtawesome.h"

#include "knpaths.h"

#include <QFile>
#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace {

// One font registration per process.
int g_fontId = -1;
// Family name of the registered font; empty until initFontAwesome succeeds.
QString g_fontFamily;

// Each engine keeps its own copy of the options and of the mirroring and drawing flags taken when
// the icon was made, so later changes to the QtAwesome instance do not alter existing icons.
class GlyphIconEngine : public QIconEngine
{
public:
    GlyphIconEngine(int code, const QVariantMap &options, bool mirrored, bool drawEnabled)
        : m_code(code)
        , m_options(options)
        , m_mirrored(mirrored)
        , m_drawEnabled(drawEnabled)
    {
    }

    QIconEngine *clone() const override
    {
        // QIcon clones its engine when it detaches, so the copy must carry every field.
        return new GlyphIconEngine(m_code, m_options, m_mirrored, m_drawEnabled);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // With drawing disabled the icon keeps its size for layout but paints nothing; a negative
        // code paints nothing either.
        if (!m_drawEnabled || m_code < 0)
            return;
        // save and restore enclose the animation's rotation, which is applied to the caller's
        // painter.
        painter->save();
        // The animation pointer travels in the QVariant through Q_DECLARE_METATYPE; value<> gives
        // null when the key is missing or holds another type.
        if (auto *anim = m_options.value(QStringLiteral("anim")).value<QtAwesomeAnimation *>())
            anim->setup(*painter, rect);
        const double scale = m_options.value(QStringLiteral("scale-factor"), 0.9).toDouble();
        QtAwesome::drawGlyph(*painter, rect, m_code, colorFor(mode), QtAwesome::fontName(), scale,
                             m_mirrored);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // Transparent fill, so pixels the glyph does not cover show what lies behind.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

private:
    QColor option(const char *key) const
    {
        return m_options.value(QLatin1String(key)).value<QColor>();
    }

    // Active and Selected fall back to "color" when their own colour is missing. Disabled falls
    // back to a translucent dark grey (alpha 60 of 255), and Normal always uses "color".
    QColor colorFor(QIcon::Mode mode) const
    {
        const QColor normal = option("color");
        QColor c;
        switch (mode) {
        case QIcon::Active:
            c = option("color-active");
            break;
        case QIcon::Selected:
            c = option("color-selected");
            break;
        case QIcon::Disabled:
            c = option("color-disabled");
            if (!c.isValid())
                c = QColor(70, 70, 70, 60);
            break;
        case QIcon::Normal:
            break;
        }
        return c.isValid() ? c : normal;
    }

    int m_code;
    QVariantMap m_options;
    bool m_mirrored;
    bool m_drawEnabled;
};

} // namespace

QtAwesomeAnimation::QtAwesomeAnimation(QWidget *widget, int interval, double step)
    : QObject(widget)
    , m_widget(widget)
    , m_interval(interval)
    , m_step(step)
{
}

void QtAwesomeAnimation::setup(QPainter &painter, const QRect &rect)
{
    if (!m_timer) {
        // The timer is made on the first paint and starts then. Once stop() has run, later setup
        // calls do not restart it, because the timer already exists.
        m_timer = new QTimer(this);
        m_timer->setInterval(m_interval);
        connect(m_timer, &QTimer::timeout, this, &QtAwesomeAnimation::advance);
        m_timer->start();
    }
    // Translating to the centre, rotating and translating back turns the glyph about the
    // rectangle's centre instead of its top-left corner.
    const QPointF c = QRectF(rect).center();
    painter.translate(c);
    painter.rotate(m_angle);
    painter.translate(-c);
}

bool QtAwesomeAnimation::isRunning() const
{
    return m_timer && m_timer->isActive();
}

void QtAwesomeAnimation::stop()
{
    if (m_timer)
        m_timer->stop();
}

void QtAwesomeAnimation::advance()
{
    m_angle += m_step;
    // Keeps the angle in [0, 360): for example 359.5 plus a step of 1.0 gives 0.5.
    while (m_angle >= 360.0)
        m_angle -= 360.0;
    // m_widget is a QPointer, so a widget that has been destroyed is simply not updated.
    if (m_widget)
        m_widget->update();
}

QtAwesome::QtAwesome(QObject *parent)
    : QObject(parent)
{
}

QString QtAwesome::fontFilePath()
{
    return KnPaths::resourceFolder() + QStringLiteral("/fonts/fontawesome-4.7.0.ttf");
}

QString QtAwesome::fontName()
{
    return g_fontFamily;
}

bool QtAwesome::initFontAwesome()
{
    // g_fontId records the registration, so later calls return true without reading the file
    // again.
    if (g_fontId >= 0)
        return true;
    QFile file(fontFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    // An id below 0 means the data was not accepted as a font.
    if (id < 0 || families.isEmpty())
        return false;
    g_fontId = id;
    g_fontFamily = families.first();
    return true;
}

QIcon QtAwesome::icon(int code, const QVariantMap &options) const
{
    return QIcon(new GlyphIconEngine(code, options, m_invertedX, m_drawEnabled));
}

void QtAwesome::drawGlyph(QPainter &painter, const QRect &rect, int code, const QColor &color,
                          const QString &family, double scale, bool mirrored)
{
    if (code < 0 || rect.isEmpty())
        return;
    // Code points above 0xFFFF need two UTF-16 units, built from UCS-4; lower ones fit in a single
    // QChar.
    const QString glyph = code > 0xffff
        ? QString::fromUcs4(reinterpret_cast<const uint *>(&code), 1)
        : QString(QChar(ushort(code)));
    QFont font(family);
    // For example, a 20-pixel-high rectangle at scale 0.9 gives an 18-pixel font; the size is
    // never below 1.
    font.setPixelSize(qMax(1, qRound(rect.height() * scale)));
    painter.save();
    if (mirrored) {
        const QPointF c = QRectF(rect).center();
        painter.translate(c);
        // A negative horizontal scale about the centre line mirrors the glyph left to right.
        painter.scale(-1.0, 1.0);
        painter.translate(-c);
    }
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, glyph);
    painter.restore();
}
