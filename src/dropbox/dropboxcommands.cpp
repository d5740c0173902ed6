/*
 * Runs the Dropbox commands for a main window through the callbacks and pointers in a Context.
 * onSyncDropBox warns before overwriting an open database, pauses autosave around a modal manager
 * window, and reports whether an import started. OnSendDropBox keeps one engine across calls and
 * borrows the workspace's progress box while the engine's master sync runs, then unhooks the box
 * and restores its size. An expired token during a send raises a sign-in window whose Done
 * exchanges the typed code.
 */
#include "dropboxcommands.h"

#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "cdropboxmanager.h"
#include "cinfodlgwin.h"
#include "cprogressdialog.h"
#include "dialoghostwindow.h"
#include "statictranslate.h"
#include "userwaitdialog.h"

#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

DropboxCommands::DropboxCommands(Context context, QObject *parent)
    : QObject(parent), m_ctx(std::move(context))
{
}

bool DropboxCommands::isDatabaseOpen() const
{
    // A database counts as open only when its definition line has at least one field, so an empty
    // document brings no overwrite warning.
    return m_ctx.db && m_ctx.db->doc.defLine && m_ctx.db->doc.defLine->fieldsSize() > 0;
}

bool DropboxCommands::onSyncDropBox()
{
    if (isDatabaseOpen()) {
        const int answer = CInfoDlgWin::showAskMessageBox(
            tr_("Warning"),
            tr_("Your current database will be overwritten!") + QStringLiteral("\r\n")
                + tr_("Would you like to proceed with previous DB restoration?"),
            m_ctx.settings, m_ctx.owner);
        // Any answer but the first button (0) abandons the command before autosave is paused.
        if (answer != 0)
            return false;
    }
    if (m_ctx.pauseAutosave)
        m_ctx.pauseAutosave();
    auto *window = new CDropBoxManagerDlgWin(m_ctx.db, m_ctx.settings, m_ctx.owner);
    CDropBoxManagerDlg *content = window->content();
    content->setOpenDocument(m_ctx.openDocument);
    if (m_ctx.placeChooser)
        content->setPlaceChooser(m_ctx.placeChooser());
    // Lets the caller reach the window before it runs.
    if (m_ctx.managerBuilt)
        m_ctx.managerBuilt(window);
    // When the first listing reported no need, the window is never shown, yet it is still deleted
    // below.
    if (content->getNeedParentExec())
        window->exec();
    if (m_ctx.resumeAutosave)
        m_ctx.resumeAutosave();
    // Read before the window, and the content with it, is deleted.
    const bool imported = content->importStarted();
    delete window;
    return imported;
}

void DropboxCommands::OnSendDropBox()
{
    if (m_ctx.db && m_ctx.db->modified) {
        const int answer = CInfoDlgWin::showAskMessageBox(
            tr_("Warning"), tr_("Would you like to save changes before sending?"), m_ctx.settings,
            m_ctx.owner);
        // Saves only on the first button; any other answer sends without saving.
        if (answer == 0 && m_ctx.saveDocument)
            m_ctx.saveDocument();
    }
    if (!m_engine) {
        // Made on the first send and kept for later ones, so its connections are made once.
        m_engine = new CDropBoxManager(m_ctx.owner ? static_cast<QObject *>(m_ctx.owner)
                                                   : static_cast<QObject *>(this));
        connect(m_engine, &CDropBoxManager::complite, this, &DropboxCommands::outMessageBox);
        connect(m_engine, &CDropBoxManager::error, this, &DropboxCommands::outMessageBox);
        connect(m_engine, &CDropBoxManager::signalTokenExpired, this,
                &DropboxCommands::dropBoxTokenExpired);
    }
    // Runs on every send, so the engine works on the current data file.
    m_engine->init(m_ctx.db);
    if (m_ctx.pauseAutosave)
        m_ctx.pauseAutosave();

    CProgressDialog *dialog = m_ctx.progressDialog ? m_ctx.progressDialog() : nullptr;
    QPushButton *cancel = m_ctx.progressCancelButton ? m_ctx.progressCancelButton() : nullptr;
    QList<QMetaObject::Connection> links;
    // The box widens while it runs when its space line does not fit; it is
    // the workspace's, so it gets its size and button back afterwards.
    const QSize boxSize = dialog ? dialog->size() : QSize();
    const QPoint cancelPos = cancel ? cancel->pos() : QPoint();
    if (dialog) {
        // Clears a cancel left over from an earlier use of the shared box.
        dialog->m_bCanceled = false;
        dialog->setEnabled(true);
        dialog->setLabelText(tr_("Uploading") + QStringLiteral("..."));
        dialog->setRange(0, 100);
        dialog->setAdvStr(QString());
        if (cancel) {
            cancel->show();
            // Every connection is collected so all can be cut after the send, leaving the box
            // unhooked from this engine.
            links << connect(cancel, &QPushButton::clicked, m_engine,
                             &CDropBoxManager::cancelConnect);
        }
        links << connect(dialog, &CProgressDialog::canceled, m_engine,
                         &CDropBoxManager::cancelConnect);
        links << connect(m_engine, &CDropBoxManager::progressDropBoxManager, dialog,
                         qOverload<double>(&CProgressDialog::setValue));
        links << connect(m_engine, &CDropBoxManager::setAdvString, dialog,
                         &CProgressDialog::setAdvStr);
        dialog->setValue(0.0);
        DialogHostWindow::centreOverOwner(dialog, dialog->size());
        dialog->show();
    }
    // Everything after this call undoes the set-up above.
    m_engine->msterSyncCyrBD();
    if (m_ctx.resumeAutosave)
        m_ctx.resumeAutosave();
    for (const QMetaObject::Connection &link : qAsConst(links))
        disconnect(link);
    if (dialog) {
        dialog->hide();
        dialog->setAdvStr(QString());
        // A box whose minimum and maximum widths are equal has a fixed width that resize cannot
        // change, so the saved width is fixed again.
        if (dialog->minimumWidth() == dialog->maximumWidth())
            dialog->setFixedWidth(boxSize.width());
        else
            dialog->resize(boxSize);
        if (cancel)
            cancel->move(cancelPos);
    }
}

void DropboxCommands::outMessageBox(const QString &mes)
{
    CInfoDlgWin::showInfoMessageBox(tr_("Message"), mes, m_ctx.settings, m_ctx.owner);
}

void DropboxCommands::dropBoxTokenExpired(const QString &link)
{
    // Unlike the manager's window, this one neither pastes by itself nor opens the browser; the
    // link is only shown.
    auto *login = new UserWaitDialog(m_ctx.owner);
    m_login = login;
    login->setFixedSize(640, 225);
    login->setWindowTitle(tr_("Dropbox"));

    dropboxLoginLabel(login, link);

    auto *field = new QLineEdit(login);
    m_codeField = field;
    // 384 is 60% of 640, so the field is centred at x = 128, like the manager's.
    field->setGeometry((640 - 384) / 2, 150, 384, 15);
    field->setStyleSheet(QStringLiteral("qproperty-alignment: AlignCenter; "));

    auto *done = new QPushButton(tr_("Done"), login);
    auto *cancel = new QPushButton(tr_("Cancel"), login);
    done->setFixedSize(80, 23);
    cancel->setFixedSize(80, 23);
    cancel->move(640 / 2 - 83, 197);
    done->move(640 / 2 + 3, 197);
    if (m_ctx.settings && m_ctx.settings->style) {
        m_ctx.settings->style->setWidgetStyle(done, DlgSettings, WtAcceptButton);
        m_ctx.settings->style->setWidgetStyle(cancel, DlgSettings, WtRejectButton);
    }
    // In connection order, Done accepts the window before regDropBox sends the code, and no check
    // is made for an empty field.
    connect(done, &QPushButton::clicked, login, &QDialog::accept);
    connect(done, &QPushButton::clicked, this, &DropboxCommands::regDropBox);
    connect(cancel, &QPushButton::clicked, login, &QDialog::close);
    connect(cancel, &QPushButton::clicked, this, &DropboxCommands::cancelConnectWrapper);
    connect(login, &QDialog::rejected, this, &DropboxCommands::cancelConnectWrapper);
    login->exec();
}

// Sends the typed code with token requests switched off; the exchange's result is discarded.
void DropboxCommands::regDropBox()
{
    if (!m_engine || !m_codeField)
        return;
    m_engine->setTokenRequestAllowed(false);
    const QString code = m_codeField->text();
    m_engine->setCodeTokenObtain(code);
    m_engine->requestAccessToken(code, true);
}

// Takes no arguments, so it fits both clicked and rejected, and it forwards only when an engine
// exists.
void DropboxCommands::cancelConnectWrapper()
{
    if (m_engine)
        m_engine->cancelConnect();
}
