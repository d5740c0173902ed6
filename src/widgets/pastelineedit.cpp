#include "pastelineedit.h"

#include <QApplication>
#include <QClipboard>

PasteLineEdit::PasteLineEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_clipboard(QApplication::clipboard())
{
}

void PasteLineEdit::clearKeyboardBuffer()
{
    if (m_clipboard)
        m_clipboard->clear(QClipboard::Clipboard);
}

void PasteLineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (!m_autoPaste || !m_clipboard)
        return;
    // The clipboard may hold anything the user copied elsewhere (a
    // password, say): only a text of a code's length is taken, and nothing
    // else of it is kept, logged or shown.
    const QString text = m_clipboard->text(QClipboard::Clipboard);
    if (text.size() < kMinimumLength || text.size() > kMaximumLength)
        return;
    setText(text);
    emit textPastedAutoSignal();
}
