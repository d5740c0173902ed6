/*
 * A QSpinBox whose Qt arrow images are blanked by style rules and whose glyphs are painted after
 * the normal paint. The two shorter constructors only fill in the default arrows and colour and
 * chain to the full one. The full constructor gives the down icon and colour to
 * AweasomeComboBoxAbstract and keeps the up icon in fa_iconTop for paintSpinGlyphs. Hover entry
 * and exit go to both bases and then request a repaint.
 */
#include "aweasomespinbox.h"
#include "aweasomearrows.h"

AweasomeSpinBox::AweasomeSpinBox(const QString &parentClassName, CAppSettings *settings,
                                 QWidget *parent)
    : AweasomeSpinBox(parentClassName, settings, kAweasomeArrowUp, kAweasomeArrowDown,
                      QColor(QLatin1String(kAweasomeArrowColor)), parent)
{
}

AweasomeSpinBox::AweasomeSpinBox(const QString &parentClassName, CAppSettings *settings,
                                 fa::icon up, fa::icon down, QWidget *parent)
    : AweasomeSpinBox(parentClassName, settings, up, down, QColor(QLatin1String(kAweasomeArrowColor)),
                      parent)
{
}

AweasomeSpinBox::AweasomeSpinBox(const QString &parentClassName, CAppSettings *settings,
                                 fa::icon up, fa::icon down, const QColor &color, QWidget *parent)
    : QSpinBox(parent)
    , AweasomeComboBoxAbstract(nullptr, down, color, settings, parentClassName)
    , fa_iconTop(up)
{
    // Mouse tracking makes Qt send move events even when no button is pressed.
    setAttribute(Qt::WA_MouseTracking);
    // The [AweasomeSpinBox_=true] selectors below match this property, so the rules reach only
    // these spin boxes under the parentClassName prefix.
    setProperty("AweasomeSpinBox_", true);
    const QString &p = parentClassName;
    const QString self = QStringLiteral(" QSpinBox[AweasomeSpinBox_=true]");
    // Each call appends to styleSheet(), so the three blocks build up in order.
    setStyleSheet(styleSheet() + p + self + QStringLiteral("::up-button { image: none; } ") + p
                  + self + QStringLiteral("::down-button { image: none; } "));
    setStyleSheet(styleSheet() + p + self
                  + QStringLiteral("::up-button:hover { background: #ECECEC  } ") + p + self
                  + QStringLiteral("::down-button:hover {  background: #ECECEC } "));
    setStyleSheet(styleSheet() + p + self
                  + QStringLiteral(" { border: none; border-radius: 0px; border-bottom: 1px solid ")
                  + comboThemedRgb(settings, QStringLiteral("6086C5")) + QStringLiteral("; } "));
    // Assigned in the body, after the base constructors ran, so it overrides whatever they set.
    paddingIconLeft = 1;
}

void AweasomeSpinBox::paintEvent(QPaintEvent *event)
{
    QSpinBox::paintEvent(event);
    paintSpinGlyphs(this, fa_iconTop);
}

void AweasomeSpinBox::enterEvent(QEvent *event)
{
    QSpinBox::enterEvent(event);
    AweasomeComboBoxAbstract::enterEvent();
    update();
}

void AweasomeSpinBox::leaveEvent(QEvent *event)
{
    QSpinBox::leaveEvent(event);
    AweasomeComboBoxAbstract::leaveEvent();
    update();
}
