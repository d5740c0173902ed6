/*
 * Builds menu rows as QWidgetActions that own an AweasomeMenuActionWidget and pass look and state
 * calls through to it. Every constructor ends in the fullest one, which stamps the action as
 * initialised, creates the row and wires triggered() to triggeredSlot. After that, getWidget is
 * the only route to the row. Each method checks the result for null, so calls are dropped when
 * there is no row. Checked state is kept both in the QAction and in the row, and the row's state
 * wins when it is read.
 */
#include "aweasomeaction.h"

#include "aweasomemenuactionwidget.h"

#include <QActionGroup>
#include <QFontMetrics>

// Plain text row: icon scale 1.0 and no glyph.
AweasomeAction::AweasomeAction(const QString &text, const QFont &font, QWidget *parent)
    : AweasomeAction(1.0, fa::none, text, font, parent)
{
}

AweasomeAction::AweasomeAction(fa::icon glyph, const QString &text, const QFont &font,
                               QWidget *parent)
    : AweasomeAction(1.0, glyph, text, font, parent)
{
}

AweasomeAction::AweasomeAction(double iconScale, fa::icon glyph, const QString &text,
                               const QFont &font, QWidget *parent)
    : QWidgetAction(parent)
{
    // Until this tag is set, isInited is false and getWidget returns null, so the tag must be set
    // before any call that reaches the row.
    m_tag = kTag;
    // The row is made without a parent; setDefaultWidget hands it to the action, which deletes it
    // unless the destructor has already done so.
    widget = new AweasomeMenuActionWidget(iconScale, glyph, text, font, nullptr);
    setDefaultWidget(widget);
    // triggeredSlot passes this on as triggeredSignal only after setNeedEmitTriggeredSignal(true);
    // the flag starts false.
    connect(this, &QAction::triggered, this, &AweasomeAction::triggeredSlot);
}

AweasomeAction::AweasomeAction(double iconScale, fa::icon glyph, const QString &text,
                               QActionGroup *group, const QFont &font, QWidget *parent)
    : AweasomeAction(iconScale, glyph, text, font, parent)
{
    // A null group leaves the action ungrouped.
    if (group)
        group->addAction(this);
}

AweasomeAction::~AweasomeAction()
{
    // QWidgetAction deletes a default widget that is still alive; deleting it
    // here first lets it go before the action's signals do.
    if (isAweasomeAction && isInited())
        delete getWidget();
}

AweasomeMenuActionWidget *AweasomeAction::getWidget() const
{
    if (!isInited())
        return nullptr;
    // The row may have been deleted with a menu it was placed in.
    return qobject_cast<AweasomeMenuActionWidget *>(defaultWidget());
}

void AweasomeAction::triggeredSlot()
{
    if (needEmitTriggeredSignal)
        emit triggeredSignal(this);
}

void AweasomeAction::rowPressed()
{
    // Reports QAction's own checked flag, not the row's, which is what isChecked would return.
    emit triggered(QAction::isChecked());
}

QString AweasomeAction::text() const
{
    const AweasomeMenuActionWidget *row = getWidget();
    return row ? row->getText() : QString();
}

int AweasomeAction::getTextPixelSize() const
{
    const AweasomeMenuActionWidget *row = getWidget();
    // The width is measured on each call with the row's current font, so a later setFontItem
    // changes the result.
    return row ? QFontMetrics(row->getFontItem()).horizontalAdvance(row->getText()) : 0;
}

QFont AweasomeAction::getFontItem() const
{
    const AweasomeMenuActionWidget *row = getWidget();
    return row ? row->getFontItem() : QFont();
}

void AweasomeAction::setFontItem(const QFont &font)
{
    if (AweasomeMenuActionWidget *row = getWidget())
        row->setFontItem(font);
}

void AweasomeAction::setIconScale(double scale)
{
    if (AweasomeMenuActionWidget *row = getWidget())
        row->setScaleIcon(scale);
}

double AweasomeAction::getIconScale() const
{
    const AweasomeMenuActionWidget *row = getWidget();
    // 1.0 is the neutral scale returned when there is no row.
    return row ? row->getScaleIcon() : 1.0;
}

int AweasomeAction::getIconSize() const
{
    const AweasomeMenuActionWidget *row = getWidget();
    // Returns -1 when there is no row.
    return row ? row->getIconSize() : -1;
}

void AweasomeAction::setEnableIconScaleFix(bool enable)
{
    if (AweasomeMenuActionWidget *row = getWidget())
        row->setEnableIconScaleFix(enable);
}

void AweasomeAction::setDisableIcon(bool disable)
{
    if (AweasomeMenuActionWidget *row = getWidget())
        row->setDisableIcon(disable);
}

void AweasomeAction::setHideIcon(bool hide)
{
    if (AweasomeMenuActionWidget *row = getWidget())
        row->setHideIcon(hide);
}

void AweasomeAction::setBackgroundColor(const QColor &color)
{
    if (AweasomeMenuActionWidget *row = getWidget())
        row->setBackgroundColor(color);
}

void AweasomeAction::setBackgroundColorActive(const QColor &color)
{
    if (AweasomeMenuActionWidget *row = getWidget())
        row->setBackgroundColorActive(color);
}

void AweasomeAction::moveWidget(int x, int y)
{
    if (AweasomeMenuActionWidget *row = getWidget())
        row->move(x, y);
}

void AweasomeAction::hideWidget()
{
    if (AweasomeMenuActionWidget *row = getWidget())
        row->hide();
}

void AweasomeAction::setMinimumHeight(int height)
{
    if (AweasomeMenuActionWidget *row = getWidget())
        row->setMinimumHeight(height);
}

void AweasomeAction::setCheckable(bool checkable)
{
    // QAction's flag is set even without a row, unlike setChecked, which then leaves both
    // untouched.
    QAction::setCheckable(checkable);
    if (AweasomeMenuActionWidget *row = getWidget())
        row->setCheckable(checkable);
}

void AweasomeAction::setChecked(bool checked)
{
    AweasomeMenuActionWidget *row = getWidget();
    if (!row)
        return;
    // Without a row nothing changes, not even QAction's own flag, so isChecked keeps reporting the
    // old base state.
    QAction::setChecked(checked);
    row->setChecked(checked);
}

void AweasomeAction::setChecked(bool checked, bool emitTriggered)
{
    // triggered(false) goes through the connection made in the constructor, so triggeredSignal
    // also follows when it is enabled. Unchecking never emits.
    setChecked(checked);
    if (checked && emitTriggered && getWidget())
        emit triggered(false);
}

bool AweasomeAction::isChecked() const
{
    const AweasomeMenuActionWidget *row = getWidget();
    // The row's check mark wins; QAction's flag is read only when there is no row.
    return row ? row->getChecked() : QAction::isChecked();
}
