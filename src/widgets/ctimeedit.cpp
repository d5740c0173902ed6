/*
 * A time editor that uses its own CLineEdit and marks itself in the form's mass edit. A time
 * change marks it edited. A Control-click resets the mark. Losing focus emits focusOut.
 */
#include "ctimeedit.h"

#include "clineedit.h"

#include <QMouseEvent>

CTimeEdit::CTimeEdit(bool *modifierFlag_, QWidget *parent)
    : QTimeEdit(parent)
    , modifierFlag(modifierFlag_)
{
    lineEditMarked = new CLineEdit(this);
    // The line edit shares the form's modifier flag and knows its holder, so its own slotEditText
    // can mark edits.
    lineEditMarked->holder = this;
    lineEditMarked->modifierFlag = modifierFlag;
    connect(lineEditMarked, &QLineEdit::textEdited, lineEditMarked, &CLineEdit::slotEditText,
            Qt::UniqueConnection);
    setLineEdit(lineEditMarked);
    connect(this, &QDateTimeEdit::dateTimeChanged, this, &CTimeEdit::slotDataSet);
}

void CTimeEdit::slotDataSet()
{
    // Only a field in mass edit carries the edited mark; outside mass edit
    // the mark stays "false".
    if (modifierHeld() || !MassEdit::isInMassEdit(this))
        return;
    // A change made while the modifier is held does not mark the field as edited.
    MassEdit::setMark(this, QStringLiteral("true|edited"));
}

void CTimeEdit::mousePressEvent(QMouseEvent *event)
{
    // The mark is set before the base handler runs, so it is already in place when the click moves
    // the cursor.
    if (event->button() == Qt::LeftButton && modifierHeld() && MassEdit::isInMassEdit(this))
        MassEdit::setMark(this, QStringLiteral("true"));
    QTimeEdit::mousePressEvent(event);
}

void CTimeEdit::focusOutEvent(QFocusEvent *event)
{
    emit focusOut();
    QTimeEdit::focusOutEvent(event);
}
