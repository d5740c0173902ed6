#pragma once

#include <QLineEdit>

class QClipboard;

// A line edit for a pasted code (a licence or transfer code): when it gets
// the focus it takes a clipboard text of 22 to 64 characters as its own.
// Other clipboard texts are left alone and never logged or shown.
class PasteLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit PasteLineEdit(QWidget *parent = nullptr);

    void setAutoPaste(bool autoPaste) { m_autoPaste = autoPaste; }
    bool autoPaste() const { return m_autoPaste; }
    // Empties the clipboard.
    void clearKeyboardBuffer();

    static constexpr int kMinimumLength = 22;
    static constexpr int kMaximumLength = 64;

signals:
    void textPastedAutoSignal();

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    QClipboard *m_clipboard;
    bool m_autoPaste = true;
};
