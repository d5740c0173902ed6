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
