/*
 * Keeps a holder widget's mass-edit mark in a dynamic property and lets CLineEdit change it from
 * user input. Typing, Delete or Backspace turn a mass-edit mark into "true|edited". A left press
 * while the shared modifier flag is set turns it back to "true". Each change emits
 * signalMouseClickEv so that the owner can follow it.
 */
#include "clineedit.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {
const char kMassEditProperty[] = "isMassEdit";
}

namespace MassEdit {

bool isInMassEdit(const QWidget *holder)
{
    if (!holder)
        return false;
    const QString mark = holder->property(kMassEditProperty).toString();
    return mark == QLatin1String("true") || mark == QLatin1String("true|edited");
}

void setMark(QWidget *holder, const QString &mark)
{
    if (!holder)
        return;
    holder->setProperty(kMassEditProperty, mark);
    // Setting the same style sheet again makes Qt apply the property selectors once more;
    // setProperty alone leaves the widget drawn as before.
    holder->setStyleSheet(holder->styleSheet());
}

} // namespace MassEdit

CLineEdit::CLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, &CLineEdit::slotEditText);
}

QWidget *CLineEdit::markedWidget()
{
    return holder ? holder : this;
}

void CLineEdit::slotEditText()
{
    QWidget *target = markedWidget();
    if (!MassEdit::isInMassEdit(target))
        return;
    MassEdit::setMark(target, QStringLiteral("true|edited"));
    emit signalMouseClickEv();
}

void CLineEdit::keyPressEvent(QKeyEvent *event)
{
    // A read-only edit leaves the mark unchanged on Delete and Backspace, but the key still goes
    // on to QLineEdit.
    if (!isReadOnly()) {
        const bool erase = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
        if (erase && !modifierHeld() && MassEdit::isInMassEdit(markedWidget())) {
            MassEdit::setMark(markedWidget(), QStringLiteral("true|edited"));
            emit signalMouseClickEv();
        }
    }
    QLineEdit::keyPressEvent(event);
}

void CLineEdit::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && modifierHeld()
        && MassEdit::isInMassEdit(markedWidget())) {
        MassEdit::setMark(markedWidget(), QStringLiteral("true"));
        emit signalMouseClickEv();
    }
    emit signalPopup();
    QLineEdit::mousePressEvent(event);
}

void CLineEdit::focusOutEvent(QFocusEvent *event)
{
    emit focusOut();
    QLineEdit::focusOutEvent(event);
}
