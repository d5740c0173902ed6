#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>

// The modal window that hosts a dialog's content widget. It runs the window
// hook when it is made and ignores Escape, Return and Enter, so that only the
// content's own buttons (clicked, or pressed with the space bar) and the
// window's close button end the dialog.
class DialogHostWindow : public QDialog
{
    Q_OBJECT

public:
    explicit DialogHostWindow(QWidget *parent = nullptr);

    // Moves host so that a window of size stands centred over its owner's
    // window, or over the primary screen when it has no owner; never past
    // the top or left edge.
    static void centreOverOwner(QWidget *host, const QSize &size);
    // The rule itself: the top-left corner of a window of size centred over
    // owner (a window's geometry), or over desktop (the available desktop
    // geometry) when owner is null; each coordinate at least 0.
    static QPoint centredPosition(const QRect &owner, const QSize &size, const QRect &desktop);

    // On (the default): Escape, Return and Enter do nothing in the window,
    // also while a push button of it holds the focus. Off: the keys keep
    // their ordinary dialog meaning (Escape rejects, Return presses the
    // focused or default button).
    void setDialogKeysIgnored(bool ignored) { m_dialogKeysIgnored = ignored; }
    bool dialogKeysIgnored() const { return m_dialogKeysIgnored; }

    // Runs the dialog as QDialog does, as a wait for the user (UserWait):
    // the time it stands open is no formula pass's.
    int exec() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchFocusedButton(QWidget *focused);

    bool m_dialogKeysIgnored = true;
};
