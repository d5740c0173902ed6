#pragma once

#include "cprogressdialog.h"
#include "userprompts.h"

#include <QPointer>
#include <QPushButton>

class CAppSettings;
class CProgressDialog;
class QPushButton;
class QWidget;

// The report progress box: a CProgressDialog labelled "Generating
// report..." with the cancel text "Cancel", the style's progress-bar sheet,
// window-modal and fixed at 250 x 110, with an extra "Cancel" button of
// 80 x 23 at (160, 82) styled as a reject button. Either Cancel marks the
// run as cancelled; the report loops test wasCanceled() once per step.
class ReportProgressBox : public ProgressSink
{
public:
    explicit ReportProgressBox(CAppSettings *settings);
    ~ReportProgressBox() override;

    // The window the next box is shown over.
    void setParentWindow(QWidget *parent) { m_parent = parent; }

    void begin(const QString &label, int minimum, int maximum) override;
    void setLabelText(const QString &label) override;
    void setValue(double value) override;
    void hideCancelButton() override;
    bool wasCanceled() const override;
    void end() override;

    // The box of the running report and its extra Cancel button; null
    // outside begin() ... end().
    CProgressDialog *dialog() const { return m_dialog; }
    QPushButton *cancelButton() const { return m_cancel; }

    static constexpr int kWidth = 250;
    static constexpr int kHeight = 110;

private:
    CAppSettings *m_settings;
    QPointer<QWidget> m_parent;
    QPointer<CProgressDialog> m_dialog;
    QPointer<QPushButton> m_cancel;
    bool m_canceled = false;
};
