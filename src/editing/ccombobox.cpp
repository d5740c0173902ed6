/*
 * Wraps AweasomeComboBox around a read-only CLineEdit that shares the form's command-key flag and
 * holder widget. The holder's "isMassEdit" property decides two things: whether slotOopen opens
 * the list, and whether a Command-click sets the holder back to plain "true".
 */
#include "ccombobox.h"

#include "clineedit.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QVariant>

CComboBox::CComboBox(bool popup, const QString &styleClassName, CAppSettings *settings,
                     bool *commandKeyDown, QWidget *parent, QWidget *holder)
    : AweasomeComboBox(popup, styleClassName, settings, parent)
    , m_commandKeyDown(commandKeyDown)
    , m_holder(holder ? holder : this)
{
    init();
}

CComboBox::CComboBox(bool popup, const QString &styleClassName, CAppSettings *settings,
                     bool *commandKeyDown, QWidget *parent, QWidget *holder,
                     const InitialLook &look)
    : AweasomeComboBox(popup, styleClassName, settings, look, parent)
    , m_commandKeyDown(commandKeyDown)
    , m_holder(holder ? holder : this)
{
    init();
}

void CComboBox::init()
{
    setEditable(true);
    m_edit = new CLineEdit(this);
    // The line edit gets the same flag pointer and holder, so it sees the key state the form
    // keeps, not a copy of it.
    m_edit->modifierFlag = m_commandKeyDown;
    m_edit->holder = m_holder;
    connect(m_edit, &QLineEdit::textEdited, this, &CComboBox::slotEditText);
    m_edit->setReadOnly(true);
    setLineEdit(m_edit);
    // Typing never adds an item to the list.
    setInsertPolicy(QComboBox::NoInsert);
    // qOverload picks the int form of highlighted, so each highlighted row reaches the line edit's
    // slot.
    connect(this, qOverload<int>(&QComboBox::highlighted), m_edit, &CLineEdit::slotEditText);
}

// The line edit marks the holder itself; nothing more to do here.
void CComboBox::slotEditText() { }

void CComboBox::slotOopen()
{
    // Once the form makes the line edit writable, this slot never opens the list.
    if (!m_edit->isReadOnly())
        return;
    const QString mark = m_holder->property("isMassEdit").toString();
    // With the key held, a mark of "true" or "true|edited" keeps the list shut; an empty mark or
    // "false" opens it.
    if (commandKeyHeld() && !mark.isEmpty() && mark != QLatin1String("false"))
        return;
    showPopup();
}

void CComboBox::mousePressEvent(QMouseEvent *event)
{
    const QString mark = m_holder->property("isMassEdit").toString();
    if ((mark == QLatin1String("true") || mark == QLatin1String("true|edited"))
        && event->button() == Qt::LeftButton && commandKeyHeld()) {
        m_holder->setProperty("isMassEdit", QStringLiteral("true"));
        // Setting the same sheet again makes Qt re-evaluate selectors that test the changed
        // property.
        m_holder->setStyleSheet(m_holder->styleSheet());
    }
    AweasomeComboBox::mousePressEvent(event);
}

void CComboBox::focusOutEvent(QFocusEvent *event)
{
    emit focusOut();
    AweasomeComboBox::focusOutEvent(event);
}
