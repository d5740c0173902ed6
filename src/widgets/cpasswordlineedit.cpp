/*
 * Filters a password line edit's input at the key level. keyPressEvent tracks Control by its press
 * and release, checks the clipboard text on Control+V, and passes only the listed keys to
 * QLineEdit. A refused key or paste opens a warning box with show(), so the handler returns at
 * once without changing the text.
 */
#include "cpasswordlineedit.h"

#include "cappsettings.h"
#include "cappstyle.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

CPasswordLineEdit::CPasswordLineEdit(CAppSettings *settings, QWidget *parent)
    : QLineEdit(parent)
    , m_pSettings(settings)
{
    // Turning off drops and the context menu keeps pasting and dropping from getting past the
    // check in keyPressEvent.
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
}

bool CPasswordLineEdit::isAllowedText(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Compares code units with ASCII ranges, so accented letters and other scripts fail; empty
        // text passes.
        const bool ok = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        if (!ok)
            return false;
    }
    return true;
}

bool CPasswordLineEdit::isAllowedKey(int key)
{
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return true;
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Enter:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_AltGr:
        return true;
    default:
        return false;
    }
}

void CPasswordLineEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Control)
        m_controlKeyDown = true;

    // The whole clipboard text is checked before QLineEdit pastes it; an empty clipboard passes.
    if (key == Qt::Key_V && m_controlKeyDown) {
        const QString pasted = QApplication::clipboard()->text();
        if (!isAllowedText(pasted)) {
            refuse();
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Keys outside the list, such as space and punctuation, never reach QLineEdit.
    if (!isAllowedKey(key)) {
        refuse();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CPasswordLineEdit::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Control)
        m_controlKeyDown = false;
    QWidget::keyReleaseEvent(event);
}

void CPasswordLineEdit::refuse()
{
    auto *box = new QMessageBox(this);
    box->setStyleSheet(QStringLiteral("font-size: 12px; color:"));
    box->setText(QStringLiteral("Incorrect password\nUse English letters and Digits"));
    box->setIcon(QMessageBox::Warning);
    box->setModal(true);
    // Closed boxes go away rather than piling up on the edit.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *ok = box->addButton(QMessageBox::Ok);
    if (m_pSettings && m_pSettings->style)
        m_pSettings->style->setWidgetStyle(ok, DialogsID(5), WtAcceptButton);
    ok->setText(QStringLiteral("    OK     "));
    box->show();
}
