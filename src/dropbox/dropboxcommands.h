#pragma once

#include "cdropboxmanagerdlg.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CAppSettings;
class CDataFile;
class CDropBoxManager;
class CProgressDialog;
class QDialog;
#include <QLineEdit>
class QPushButton;

// The workspace's Dropbox commands: importing through the Dropbox Manager
// and sending the open database, with the sign-in window of a send. The
// workspace gives its parts through the context and forwards its slots here.
class DropboxCommands : public QObject
{
    Q_OBJECT

public:
    struct Context
    {
        CDataFile *db = nullptr;
        CAppSettings *settings = nullptr;
        // Parent of the windows and message boxes.
        QWidget *owner = nullptr;
        // The workspace's progress dialog and its own Cancel button.
        std::function<CProgressDialog *()> progressDialog;
        std::function<QPushButton *()> progressCancelButton;
        // Opens the file the data file names, without asking to save.
        std::function<void()> openDocument;
        std::function<void()> saveDocument;
        std::function<void()> pauseAutosave;
        std::function<void()> resumeAutosave;
        // Where a packet becomes a new database; empty: only remembered
        // databases can be imported into.
        std::function<DropboxPlaceChooser()> placeChooser;
        // Called with the manager window before it is run (tests).
        std::function<void(CDropBoxManagerDlgWin *)> managerBuilt;
    };

    explicit DropboxCommands(Context context, QObject *parent = nullptr);

    Context &context() { return m_ctx; }
    // The engine of the sends, made on the first send.
    CDropBoxManager *engine() const { return m_engine; }
    QDialog *loginWindow() const { return m_login; }
    QLineEdit *codeField() const { return m_codeField; }

    // A database is open when its record template has a field.
    bool isDatabaseOpen() const;

public slots:
    // Runs the Dropbox Manager; true when an import was started.
    bool onSyncDropBox();
    void OnSendDropBox();
    void outMessageBox(const QString &mes);
    void dropBoxTokenExpired(const QString &link);
    void regDropBox();
    void cancelConnectWrapper();

private:
    Context m_ctx;
    CDropBoxManager *m_engine = nullptr;
    QPointer<QDialog> m_login;
    QPointer<QLineEdit> m_codeField;
};
