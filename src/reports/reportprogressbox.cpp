/*
 * Shows the report progress box between begin and end and keeps whether the user cancelled. begin
 * replaces any open box, resets the cancel flag and builds a new window-modal dialog over the
 * parent window. The dialog's own cancel and the extra button both end in its canceled signal,
 * which sets m_canceled. The dialog and button are held by QPointer, so the other methods do
 * nothing when no box is open or it was destroyed.
 */
#include "reportprogressbox.h"

#include "cappsettings.h"
#include "cappstyle.h"
#include "cprogressdialog.h"
#include "dialoghostwindow.h"
#include "statictranslate.h"

#include <QPushButton>

ReportProgressBox::ReportProgressBox(CAppSettings *settings)
    : m_settings(settings)
{
}

ReportProgressBox::~ReportProgressBox()
{
    // A box still open at destruction goes with it; with none open this deletes null.
    delete m_dialog.data();
}

void ReportProgressBox::begin(const QString &label, int minimum, int maximum)
{
    // Only one box at a time: an open one is closed first.
    end();
    m_canceled = false;
    auto *dialog
        = new CProgressDialog(label, tr_("Cancel"), minimum, maximum, m_parent.data());
    if (m_settings && m_settings->style)
        dialog->setStyleSheet(m_settings->style->progressBarSheet);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFixedSize(kWidth, kHeight);
    auto *cancel = new QPushButton(tr_("Cancel"), dialog);
    cancel->setFixedSize(80, 23);
    cancel->move(160, 82);
    if (m_settings && m_settings->style)
        m_settings->style->setWidgetStyle(cancel, DlgSettings, WtRejectButton);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &CProgressDialog::cancel);
    // The dialog is the connection's context, so the connection ends with the dialog.
    QObject::connect(dialog, &CProgressDialog::canceled, dialog, [this] { m_canceled = true; });
    m_dialog = dialog;
    m_cancel = cancel;
    DialogHostWindow::centreOverOwner(dialog, dialog->size());
    dialog->show();
}

void ReportProgressBox::setLabelText(const QString &label)
{
    if (m_dialog)
        m_dialog->setLabelText(label);
}

void ReportProgressBox::setValue(double value)
{
    if (m_dialog)
        m_dialog->setValueWait(value);
}

void ReportProgressBox::hideCancelButton()
{
    if (m_dialog)
        m_dialog->hideCancelButton();
    if (m_cancel)
        m_cancel->hide();
}

bool ReportProgressBox::wasCanceled() const
{
    // m_canceled outlives end(), so a cancel still reads true after the box is gone, until the
    // next begin.
    return m_canceled || (m_dialog && m_dialog->m_bCanceled);
}

void ReportProgressBox::end()
{
    if (!m_dialog)
        return;
    CProgressDialog *dialog = m_dialog;
    // The pointers are cleared first, so calls made while the box closes see no box. The dialog is
    // deleted once control returns to the event loop.
    m_dialog = nullptr;
    m_cancel = nullptr;
    dialog->close();
    dialog->deleteLater();
}
