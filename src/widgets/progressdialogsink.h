#pragma once

#include "cprogressdialog.h"
#include "userprompts.h"

#include <QPointer>

class CProgressDialog;
class QWidget;

// The progress that the lower layers report to (ProgressSink), shown in a
// CProgressDialog: begin() opens a fresh box over the given window, each
// value goes through setValueWait so that the box repaints while the work
// runs on the GUI thread, and end() closes it once the input given to the
// blocked window meanwhile has been refused. beginBeside() opens the same
// box without blocking the window; its values are only set.
class ProgressDialogSink : public ProgressSink
{
public:
    explicit ProgressDialogSink(QWidget *window = nullptr);
    // The style sheet each new box gets (the style's progress-bar sheet).
    void setStyleSheet(const QString &sheet) { m_styleSheet = sheet; }
    ~ProgressDialogSink() override;

    void begin(const QString &label, int minimum, int maximum) override;
    void beginBeside(const QString &label, int minimum, int maximum) override;
    void setLabelText(const QString &label) override;
    void setValue(double value) override;
    void hideCancelButton() override;
    bool wasCanceled() const override;
    void end() override;

    // The box of the running operation; null outside begin() ... end().
    CProgressDialog *dialog() const { return m_dialog; }

private:
    QPointer<QWidget> m_window;
    QPointer<CProgressDialog> m_dialog;
    QString m_styleSheet;
    // The box blocks no window (beginBeside).
    bool m_beside = false;
};
