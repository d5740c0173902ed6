#include "aweasomecheckbox.h"

#include "stylesheetrules.h"

#include <QVariant>

AweasomeCheckBox::AweasomeCheckBox(QWidget *parent)
    : QCheckBox(parent)
{
    init();
}

AweasomeCheckBox::AweasomeCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{
    init();
}

void AweasomeCheckBox::init()
{
    setProperty("AweasomeCheckBox_", true);
    StyleSheetRules::appendTo(
        this,
        QStringLiteral("AweasomeCheckBox[AweasomeCheckBox_=true]:hover { background: #ECECEC }"));
    // The dialogs make check boxes transparent, and the native square then
    // takes its outline from that transparent background: unchecked, the
    // box drew nothing and read as a plain label. The empty square gets its
    // own outline.
    StyleSheetRules::appendTo(
        this,
        QStringLiteral("AweasomeCheckBox[AweasomeCheckBox_=true]::indicator:unchecked { "
                       "width: 11px; height: 11px; border: 1px solid #7a7a7a; "
                       "border-radius: 2px; background: white; }"));
}

void AweasomeCheckBox::mousePressEvent(QMouseEvent *event)
{
    if (!isEnabled()) {
        QAbstractButton::mousePressEvent(event);
        return;
    }
    // The base handling is left out so that the release does not toggle
    // the box a second time.
    setEnabled(false);
    setChecked(!isChecked());
    setEnabled(true);
    emit clicked(isChecked());
}
