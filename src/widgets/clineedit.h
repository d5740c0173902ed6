#pragma once

#include <QLineEdit>

// Mass-edit marking of the entry form's editors. A holder widget carries the
// dynamic property "isMassEdit": "false" outside mass edit, "true" in mass
// edit before the user changed the value, "true|edited" after.
namespace MassEdit {
// True when the holder's mark is "true" or "true|edited".
bool isInMassEdit(const QWidget *holder);
// Sets the mark and refreshes the holder (its style sheet set to itself) so
// that rules selecting on the property apply again.
void setMark(QWidget *holder, const QString &mark);
} // namespace MassEdit

// The line edit of the entry form's editors: reports edits, presses and
// focus loss by signals, and marks its holder in mass edit. An edit, Delete
// or Backspace marks the holder "true|edited"; a left click with the Control
// key held marks it "true" again, taking the field out of the mass edit.
class CLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CLineEdit(QWidget *parent = nullptr);

    // The owning form's flag, true while the Control key is held. Null
    // counts as not held.
    bool *modifierFlag = nullptr;
    // The widget whose mark is read and set; the line edit itself unless
    // the creator gives another.
    QWidget *holder = nullptr;

signals:
    // The user changed the mass-edit mark.
    void signalMouseClickEv();
    // Any mouse press.
    void signalPopup();
    void focusOut();

public slots:
    void slotEditText();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QWidget *markedWidget();
    bool modifierHeld() const { return modifierFlag && *modifierFlag; }
};
