#pragma once

#include <QLineEdit>

class CAppSettings;

// A line edit for new passwords: only English letters and digits can be
// typed or pasted, and text cannot be dropped or pasted from a context menu.
// Any other key or paste is refused with a warning box that belongs to the
// edit.
class CPasswordLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    CPasswordLineEdit(CAppSettings *settings, QWidget *parent = nullptr);

    // True when every character is an ASCII letter or digit.
    static bool isAllowedText(const QString &text);
    // True for the keys that may reach the line edit (letters, digits,
    // editing and navigation keys; see the source).
    static bool isAllowedKey(int key);

public slots:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void refuse();

    CAppSettings *m_pSettings;
    bool m_controlKeyDown = false;
};
