#include "progressdialogsink.h"

#include "cprogressdialog.h"
#include "dialoghostwindow.h"

#include <QCoreApplication>

ProgressDialogSink::ProgressDialogSink(QWidget *window)
    : m_window(window)
{
}

ProgressDialogSink::~ProgressDialogSink()
{
    delete m_dialog.data();
}

void ProgressDialogSink::begin(const QString &label, int minimum, int maximum)
{
    end();
    m_dialog = new CProgressDialog(label, QString(), minimum, maximum, m_window);
    if (!m_styleSheet.isEmpty())
        m_dialog->setStyleSheet(m_styleSheet);
    // Over the window it belongs to, not at the screen's corner.
    DialogHostWindow::centreOverOwner(m_dialog, m_dialog->size());
    m_dialog->show();
}

void ProgressDialogSink::beginBeside(const QString &label, int minimum, int maximum)
{
    end();
    m_dialog = new CProgressDialog(label, QString(), minimum, maximum, m_window);
    m_beside = true;
    // The window keeps the keyboard: the input it gets meanwhile is its own.
    m_dialog->setWindowModality(Qt::NonModal);
    m_dialog->setAttribute(Qt::WA_ShowWithoutActivating);
    if (!m_styleSheet.isEmpty())
        m_dialog->setStyleSheet(m_styleSheet);
    DialogHostWindow::centreOverOwner(m_dialog, m_dialog->size());
    m_dialog->show();
}

void ProgressDialogSink::setLabelText(const QString &label)
{
    if (m_dialog)
        m_dialog->setLabelText(label);
}

void ProgressDialogSink::setValue(double value)
{
    if (!m_dialog)
        return;
    // Beside a window whose input waits, serving the events here would hand
    // that input to the window in the middle of the work.
    if (m_beside)
        m_dialog->setValue(value);
    else
        m_dialog->setValueWait(value);
}

void ProgressDialogSink::hideCancelButton()
{
    if (m_dialog)
        m_dialog->hideCancelButton();
}

bool ProgressDialogSink::wasCanceled() const
{
    return m_dialog && m_dialog->m_bCanceled;
}

void ProgressDialogSink::end()
{
    if (!m_dialog)
        return;
    CProgressDialog *dialog = m_dialog;
    m_dialog = nullptr;
    const bool beside = m_beside;
    m_beside = false;
    // Input given while the work kept the window busy waits in the queue:
    // delivered now, with the box still up, it is refused as aimed at the
    // blocked window; after the box went it would act on the window. A box
    // beside the window blocks nothing: the input stays for the window.
    if (dialog->isVisible() && !beside)
        QCoreApplication::processEvents();
    dialog->close();
    dialog->deleteLater();
}
