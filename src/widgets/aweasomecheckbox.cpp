#include "aweasomecheckbox.h"

#include "stylesheetrules.h"

#include <QEvent>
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

namespace {

// The dialogs make check boxes transparent, and the native square then takes
// its outline from that transparent background: unchecked, the box drew
// nothing and read as a plain label. The empty square gets its own outline.
const QString &uncheckedRule()
{
    static const QString rule = QStringLiteral(
        "AweasomeCheckBox[AweasomeCheckBox_=true]::indicator:unchecked { "
        "width: 11px; height: 11px; border: 1px solid #7a7a7a; "
        "border-radius: 2px; background: white; }");
    return rule;
}

} // namespace

void AweasomeCheckBox::init()
{
    setProperty("AweasomeCheckBox_", true);
    StyleSheetRules::appendTo(
        this,
        QStringLiteral("AweasomeCheckBox[AweasomeCheckBox_=true]:hover { background: #ECECEC }"));
    StyleSheetRules::appendTo(this, uncheckedRule());
}

bool AweasomeCheckBox::event(QEvent *event)
{
    const bool handled = QCheckBox::event(event);
    // A dialog's style replaces the whole sheet, before the box is shown
    // (polished) or after (a style change); the outline comes back.
    if ((event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        && !styleSheet().contains(uncheckedRule()))
        StyleSheetRules::appendTo(this, uncheckedRule());
    return handled;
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
