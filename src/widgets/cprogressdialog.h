#pragma once

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;
class QWindow;

// The program's progress box: a small window-modal tool window with a label,
// a bar showing a percentage with a chosen number of decimals, an extra text
// line and a cancelled flag. Long loops on the GUI thread feed it with
// setValueWait, which lets the window repaint.
class CProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CProgressDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    CProgressDialog(const QString &labelText, const QString &cancelButtonText, int minimum,
                    int maximum, QWidget *parent = nullptr,
                    Qt::WindowFlags flags = Qt::WindowFlags());

    void setLabelText(const QString &text);
    void setRange(int minimum, int maximum);
    int value() const;
    void setDecimalPlaces(int places) { m_nDecimalPlaces = places; }
    // Decimals for a run of n steps: 0 up to 100, 1 up to 1000, 2 up to
    // 10000 and so on.
    void calcDecimalSpaces(int n);
    // Hides the built-in button and marks the work as one that cannot be
    // cancelled: a close request is then refused without cancelling.
    void hideCancelButton();

    // The percentage text for a value: value / maximum × 100 with the given
    // decimals; "nan" for 0 over a maximum of 0 (the bar's text is then left
    // as it was), 0 for any other value over a maximum of 0.
    static QString percentText(double value, int maximum, int decimals);

    // The width the box needs to show its main label (w - 10 wide) and its
    // extra line (w - 100 wide) whole, and, unless its width is fixed, its
    // title whole in a title bar as Qt's style draws one, with a system
    // menu, minimise, maximise and close buttons beside it (what window
    // managers commonly give a box).
    int widthForText() const;
    // The width of the title's label in such a title bar of a box of width w.
    int titleLabelWidth(int w) const;

    // setValueWait lets the event loop run only when this much time has
    // passed since it last ran, so that a loop calling it once per item
    // spends its time on the items, not on waiting.
    static constexpr int kEventInterval = 8;

    QProgressBar *m_pProgressBar = nullptr;
    QPushButton *m_pCancelButton = nullptr;
    QLabel *m_pLabel = nullptr;
    QLabel *m_pAdvLabel = nullptr;
    // Set by cancel() for the rest of the dialog's life.
    bool m_bCanceled = false;
    int m_nDecimalPlaces = 1;

signals:
    void canceled();
    // The window is on screen: callers start their work on it.
    void showEventFinished();

public slots:
    void cancel();
    void setValue(double val);
    void setValue(int val);
    // Sets the value, then runs the event loop for milisec milliseconds. Waits
    // of up to kEventInterval ms are skipped while the loop ran less than
    // kEventInterval ms ago; longer waits always run. A value set in a
    // skipped wait is painted when the loop runs next.
    void setValueWait(double val, int milisec);
    void setValueWait(double val);
    void setAdvStr(const QString &str);
    void setMaximum(int val);
    void setMinimum(int val);

public:
    // A window-modal box blocks its owner's window; one without an owner
    // would block nothing, so it blocks the whole program instead.
    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // The box ends only when its owner ends the work: a close request from
    // the window manager (Alt+F4, the title bar) or Escape is taken as
    // Cancel (unless the work cannot be cancelled) and the box stays, so
    // the window under it stays blocked while the work runs.
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    void requestCancel();
    bool blocks(const QWindow *window) const;
    // The keyboard back to the box when the window manager gives it to a
    // window the box blocks (under X, when a question asked during the work
    // closes, or while the box comes up): there Qt drops every key, Escape
    // included, although the box is on top.
    void takeBackFocus(QWindow *focused);
    // Widens the box when a text does not fit; buttons a caller placed in
    // its right half move with the right edge, and a placed box keeps its
    // centre.
    void fitText();

    QElapsedTimer m_sinceEvents;
    bool m_cancelOffered = true;
    // The window the box stands over had the keyboard when the box showed.
    bool m_ownerHadKeyboard = false;
    // The box has held the keyboard since it showed.
    bool m_heldKeyboard = false;
    // Its hide hands the keyboard to the window the box stood over.
    bool m_handBackKeyboard = false;
};
