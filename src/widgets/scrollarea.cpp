/*
 * Builds the scroll-bar tint sheets, puts them on widgets, and turns key presses into signals.
 * Each setScrollBarStylesheet form first marks a bar with the tint property and then gives it a
 * rule that selects on that property. The background of that rule comes from getScrollBackground.
 * The getters that take CAppSettings chain down to the four-argument colour form, passing size 12.
 * keyPressEvent never calls QScrollArea's handler.
 */
#include "scrollarea.h"

#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "stylesheetrules.h"
#include "widgetslog.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QListWidget>
#include <QScrollBar>

namespace {
// This one name both marks the tinted bars and appears in the tint rule's selector, so the two can
// never disagree.
const char kScrollProperty[] = "scroll_idProperty";

void tintBar(QScrollBar *bar, const QString &sheet)
{
    if (!bar)
        return;
    // The property is set before the sheet, so the attribute selector already matches when Qt
    // applies the sheet. A property changed afterwards does not restyle the bar on its own.
    bar->setProperty(kScrollProperty, true);
    bar->setStyleSheet(sheet);
}

void tintBars(QAbstractScrollArea *area, CAppSettings *settings, const QString &name)
{
    if (!area)
        return;
    // A single sheet serves both bars.
    const QString sheet = ScrollArea::getScrollBarStylesheet(settings, name);
    tintBar(area->verticalScrollBar(), sheet);
    tintBar(area->horizontalScrollBar(), sheet);
}

QString rgb(const QColor &c)
{
    return AweasomePushButton::colorRgbStr(c);
}
} // namespace

ScrollArea::ScrollArea(CAppSettings *settings, const QString &parentClassName, QWidget *parent)
    : QScrollArea(parent)
    , m_pSettings(settings)
    , m_parentClassName(parentClassName)
{
    // The area tints its own bars as soon as it is built, through the QScrollArea overload.
    setScrollBarStylesheet(static_cast<QScrollArea *>(this), settings, parentClassName);
}

void ScrollArea::addStylesheet(const QString &rule)
{
    StyleSheetRules::appendTo(this, rule);
}

void ScrollArea::setScrollBarStylesheet(QScrollArea *area, CAppSettings *settings,
                                        const QString &name)
{
    tintBars(area, settings, name);
}

void ScrollArea::setScrollBarStylesheet(QListWidget *list, CAppSettings *settings,
                                        const QString &name)
{
    tintBars(list, settings, name);
}

void ScrollArea::setScrollBarStylesheet(QAbstractItemView *view, CAppSettings *settings,
                                        const QString &name)
{
    tintBars(view, settings, name);
}

void ScrollArea::setScrollBarStylesheet(QScrollBar *bar, CAppSettings *settings,
                                        const QString &name)
{
    if (bar)
        tintBar(bar, getScrollBarStylesheet(settings, name));
}

QString ScrollArea::getScrollBarStylesheet(CAppSettings *settings, const QString &name)
{
    // 12 goes on as the size, which none of the sheet builders reads.
    return getScrollBarStylesheet(settings, 12, name);
}

QString ScrollArea::getScrollBarStylesheet(CAppSettings *settings, int size, const QString &name)
{
    return getScrollBarStylesheet(getScrollBackground(settings), size,
                                  QString::fromLatin1(kScrollProperty), name);
}

QString ScrollArea::getScrollBarStylesheet(const QColor &color, int, const QString &propertyName,
                                           const QString &)
{
    // Only bars whose property equals the string "true" match. The colour text comes from
    // AweasomePushButton::colorRgbStr.
    return QStringLiteral(" QScrollBar[") + propertyName
        + QStringLiteral("=\"true\"] { background: ") + rgb(color)
        + QStringLiteral("; border-radius: 0px;}");
}

QString ScrollArea::getScrollBarStylesheet(const QColor &color, int, const QString &)
{
    return QStringLiteral(" QScrollBar { background: ") + rgb(color)
        + QStringLiteral(";  border-radius: 0px; }");
}

QString ScrollArea::getScrollBarStylesheet(const QColor &groove, const QColor &handle, int size,
                                           const QString &name)
{
    // Every rule after the plain one starts with name followed by a space. That makes it a
    // descendant selector, so the groove and handle colours reach only scroll bars inside widgets
    // that name selects.
    const QString g = rgb(groove);
    const QString h = rgb(handle);
    // The plain rule is already closed: a second brace here would make Qt
    // drop the whole sheet.
    return getScrollBarStylesheet(groove, size, name) + QStringLiteral("          ") + name
        + QStringLiteral(" QScrollBar:horizontal { background: ") + g
        + QStringLiteral("; border-radius: 0px;}") + name
        + QStringLiteral(" QScrollBar:vertical {background: ") + g
        + QStringLiteral("; border-radius: 0px;}") + name
        + QStringLiteral(" QScrollBar::handle:vertical { background: ") + h
        + QStringLiteral("; border: none; border-radius: 0px; }") + name
        + QStringLiteral(" QScrollBar::handle:horizontal { background: ") + h
        + QStringLiteral("; border: none;  border-radius: 0px;   }") + name
        + QStringLiteral(" QScrollBar:up-arrow:vertical, ") + name
        + QStringLiteral(" QScrollBar::down-arrow:vertical { border-radius: 0px; } ") + name
        + QStringLiteral(" QScrollBar:up-arrow:horizontal, ") + name
        + QStringLiteral(" QScrollBar::down-arrow:horizontal { border-radius: 0px; } ");
}

QString ScrollArea::getScrollBarStylesheet(int, const QString &)
{
    return QString();
}

QColor ScrollArea::getScrollBackground(CAppSettings *settings)
{
    const QColor theme
        = settings && settings->style ? settings->style->currentColor : QColor(Qt::white);
    // Only the hue of the theme colour survives, so any red theme gives fromHsv(0, 20, 254).
    // Without settings or a style, white is used; its hue is -1, which gives an achromatic
    // near-white.
    return QColor::fromHsv(theme.hsvHue(), 20, 254, 255);
}

QString ScrollArea::getScrollBackgroundStr(CAppSettings *settings)
{
    const QString text = rgb(getScrollBackground(settings));
    qCDebug(lcWidgets) << "res  " << text;
    return text;
}

void ScrollArea::keyPressEvent(QKeyEvent *event)
{
    // Arrows, Return/Enter and Delete each raise their own signal, and other keys raise none of
    // these three.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        emit signalKeyPressed(event);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit enterPressedSignal();
        break;
    case Qt::Key_Delete:
        emit deletePressedSignal();
        break;
    default:
        break;
    }
    // This signal carries every key, the ones handled above included, but only once
    // setNeedEmitkeyPressEventSignal(true) has been called. The base handler is never called, so
    // the event keeps its accepted state and does not travel on to the parent.
    if (m_needEmitKeyPressEventSignal)
        emit keyPressEventSignal(event);
}

void ScrollArea::focusInEvent(QFocusEvent *event)
{
    // Calls QWidget's handler directly, passing over the scroll-area classes between.
    QWidget::focusInEvent(event);
}

void ScrollArea::paintEvent(QPaintEvent *event)
{
    QAbstractScrollArea::paintEvent(event);
}

void ScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
}
