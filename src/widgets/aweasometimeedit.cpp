/*
 * A CTimeEdit with the same glyph arrows as the spin box. Its constructors chain to the full one,
 * which splits the icons between AweasomeComboBoxAbstract and fa_iconTop, but only collects the
 * style text in timeDefaultStyle instead of applying it. setStyleSheet appends instead of
 * replacing, and painting and hover handling mirror the spin box.
 */
#include "aweasometimeedit.h"
#include "aweasomearrows.h"

AweasomeTimeEdit::AweasomeTimeEdit(const QString &parentClassName, bool *modifierFlag,
                                   CAppSettings *settings, QWidget *parent)
    : AweasomeTimeEdit(parentClassName, modifierFlag, settings, kAweasomeArrowUp, kAweasomeArrowDown,
                       QColor(QLatin1String(kAweasomeArrowColor)), parent)
{
}

AweasomeTimeEdit::AweasomeTimeEdit(const QString &parentClassName, bool *modifierFlag,
                                   CAppSettings *settings, fa::icon up, fa::icon down,
                                   QWidget *parent)
    : AweasomeTimeEdit(parentClassName, modifierFlag, settings, up, down,
                       QColor(QLatin1String(kAweasomeArrowColor)), parent)
{
}

AweasomeTimeEdit::AweasomeTimeEdit(const QString &parentClassName, bool *modifierFlag,
                                   CAppSettings *settings, fa::icon up, fa::icon down,
                                   const QColor &color, QWidget *parent)
    : CTimeEdit(modifierFlag, parent)
    , AweasomeComboBoxAbstract(nullptr, down, color, settings, parentClassName)
    , fa_iconTop(up)
{
    setAttribute(Qt::WA_MouseTracking);
    setProperty("AweasomeTimeEdit_", true);
    const QString &p = parentClassName;
    const QString self = QStringLiteral(" QTimeEdit[AweasomeTimeEdit_=true]");
    // The first block hard-codes the underline. The last block repeats the selector with the
    // themed colour, and at equal specificity the later rule wins, so the themed border-bottom is
    // the one shown.
    timeDefaultStyle = p + self
        + QStringLiteral(" { background: white; border: none; border-bottom: 1px solid "
                         "#6086C5; border-radius: 0px; }");
    timeDefaultStyle += p + self + QStringLiteral("::up-button { image: none; } ") + p + self
        + QStringLiteral("::down-button { image: none; } ");
    timeDefaultStyle += p + self + QStringLiteral("::up-button:hover { background: #ECECEC  } ") + p
        + self + QStringLiteral("::down-button:hover {  background: #ECECEC } ");
    timeDefaultStyle += p + self
        + QStringLiteral(" { border: none; border-radius: 0px; border-bottom: 1px solid ")
        + comboThemedRgb(settings, QStringLiteral("6086C5")) + QStringLiteral("; } ");
    paddingIconLeft = 1;
}

// Hides QWidget::setStyleSheet rather than overriding it, since that function is not virtual. A
// call through a QWidget pointer replaces the sheet instead of appending.
void AweasomeTimeEdit::setStyleSheet(const QString &text)
{
    QWidget::setStyleSheet(styleSheet() + text);
}

void AweasomeTimeEdit::paintEvent(QPaintEvent *event)
{
    CTimeEdit::paintEvent(event);
    // Glyphs are drawn after the base paint so they sit on top of it.
    paintSpinGlyphs(this, fa_iconTop);
}

void AweasomeTimeEdit::enterEvent(QEvent *event)
{
    CTimeEdit::enterEvent(event);
    AweasomeComboBoxAbstract::enterEvent();
    // Repaint so the changed hover state becomes visible; leaveEvent does the same.
    update();
}

void AweasomeTimeEdit::leaveEvent(QEvent *event)
{
    CTimeEdit::leaveEvent(event);
    AweasomeComboBoxAbstract::leaveEvent();
    update();
}
