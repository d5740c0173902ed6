/*
 * Gives the program's own prompts by passing each question to its dialogs: the CInfoDlgWin message
 * and page-settings boxes, the readable file dialogs, Qt's print dialog and the desktop services.
 * promptsOrDialogs takes given prompts first. Otherwise it makes the dialog prompts once into the
 * caller's pointer and returns that same object on later calls. The progress box is made on first
 * request, kept for later reports and deleted with the prompts.
 */
#include "reportprompts.h"

#include "cinfodlgwin.h"
#include "reportprogressbox.h"
#include "readablefiledialog.h"
#include "userwaitdialog.h"

#include <QDesktopServices>
#include <QPrintDialog>
#include <QUrl>

ReportPrompts *promptsOrDialogs(ReportPrompts *given, std::unique_ptr<ReportPrompts> &own,
                                CAppSettings *settings)
{
    if (given)
        return given;
    if (!own)
        own = std::make_unique<DialogReportPrompts>(settings);
    return own.get();
}

DialogReportPrompts::DialogReportPrompts(CAppSettings *settings)
    : m_settings(settings)
{
}

DialogReportPrompts::~DialogReportPrompts()
{
    delete m_progress;
}

int DialogReportPrompts::askPrintChoice(QWidget *parent)
{
    // The dialog's number is returned as is; callers compare it with the PrintChoice values.
    return CInfoDlgWin::showAskMessagePrint(m_settings, parent);
}

bool DialogReportPrompts::askPageSettings(const QString &title, QPrinter *printer, QWidget *parent)
{
    // Only 0 counts as confirmed; any other result counts as cancel.
    return CInfoDlgWin::showAskPageSettings(title, m_settings, parent, printer) == 0;
}

bool DialogReportPrompts::runPrintDialog(const QString &title, QPrinter *printer, QWidget *parent)
{
    QPrintDialog dialog(printer, parent);
    dialog.setWindowTitle(title);
    // Only Accepted gives true; a rejected or closed dialog gives false.
    return UserWaitDialog::execStock(&dialog) == QDialog::Accepted;
}

QString DialogReportPrompts::askSaveFile(const QString &title, const QString &folder,
                                         const QString &filter, QWidget *parent)
{
    return ReadableFileDialog::getSaveFileName(parent, title, folder, filter);
}

QString DialogReportPrompts::askOpenFile(const QString &title, const QString &folder,
                                         const QString &filter, QWidget *parent)
{
    return ReadableFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString DialogReportPrompts::askFolder(const QString &title, const QString &folder, QWidget *parent)
{
    return ReadableFileDialog::getExistingDirectory(parent, title, folder);
}

bool DialogReportPrompts::askYesNo(const QString &title, const QString &text, QWidget *parent)
{
    // Only 0 is yes; closing the box counts as no.
    return CInfoDlgWin::showAskMessageBox(title, text, m_settings, parent) == 0;
}

void DialogReportPrompts::showMessage(const QString &title, const QString &text, QWidget *parent)
{
    CInfoDlgWin::showInfoMessageBox(title, text, m_settings, parent);
}

void DialogReportPrompts::openWithDesktop(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

ProgressSink *DialogReportPrompts::progress(QWidget *parent)
{
    // The same box serves every report. Its parent is set again at each call, so it opens over the
    // latest caller's window.
    if (!m_progress)
        m_progress = new ReportProgressBox(m_settings);
    m_progress->setParentWindow(parent);
    return m_progress;
}
