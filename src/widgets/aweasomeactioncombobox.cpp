/*
 * Makes combo items whose row only QWidgetAction deletes, with an optional signal that names the
 * item on each trigger.
 */
#include "aweasomeactioncombobox.h"

AweasomeActionComboBox::AweasomeActionComboBox(const QString &text, const QFont &font,
                                               QWidget *parent)
    : AweasomeAction(text, font, parent)
{
    // With this flag false, the base destructor does not delete the row and leaves it to
    // QWidgetAction.
    isAweasomeAction = false;
}

void AweasomeActionComboBox::setEmitOwnTrigger(bool emitOwn)
{
    if (emitOwn) {
        if (ownTrigger != kOwnTriggerOn) {
            connect(this, &QAction::triggered, this, &AweasomeActionComboBox::emitThislTriggered);
            ownTrigger = kOwnTriggerOn;
        }
        return;
    }
    // Disconnecting when no connection exists does nothing, so switching off twice is harmless.
    disconnect(this, &QAction::triggered, this, &AweasomeActionComboBox::emitThislTriggered);
    ownTrigger = -1;
}

void AweasomeActionComboBox::emitThislTriggered()
{
    emit signalTriggered_(this);
}
