#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class CAppSettings;
class CDataFile;
class CDropBoxManager;
class CProgressDialog;
#include "pastelineedit.h"
#include "userwaitdialog.h"
class QLabel;
class QPushButton;
class QTableWidget;

// The sign-in window of the Dropbox Manager leaves this flag set when the
// user cancels it; the engine reads and clears it after a listing.
extern bool CDropBoxManagerDlg_loginWasCanceled;

// Asks where an imported packet becomes a new database: folder and file name
// (both preset), the packet's collection name shown read-only. False when the
// user cancelled.
using DropboxPlaceChooser = std::function<bool(QString *folder, QString *name,
                                               const QString &proposed,
                                               const QString &collection)>;

// The Dropbox Manager: the packets of the user's Dropbox folder in a table;
// Import, Delete (Delete or Backspace in the window), Logout and the sign-in
// window. Lists at once when built; the caller runs the host window only when
// getNeedParentExec() is true and reads importStarted() afterwards.
class CDropBoxManagerDlg : public QWidget
{
    Q_OBJECT

public:
    CDropBoxManagerDlg(CDataFile *file, CAppSettings *settings, QWidget *parent);

    // The flag; with clear set it is cleared after reading.
    static bool wasLoginCanceled(bool clear);
    static void setWasLoginCanceled(bool canceled);
    // The open database's row while it is selected.
    static QColor selectedOpenRowColour();

    bool getNeedParentExec() const { return m_needParentExec; }
    bool importStarted() const { return m_imported; }
    // Opens the file the data file now names, without asking to save.
    void setOpenDocument(std::function<void()> open) { m_openDocument = std::move(open); }
    void setPlaceChooser(DropboxPlaceChooser chooser) { m_placeChooser = std::move(chooser); }

    CDropBoxManager *engine() const { return m_engine; }
    QTableWidget *table() const { return m_table; }
    QPushButton *importButton() const { return m_importButton; }
    QPushButton *closeButton() const { return m_closeButton; }
    QPushButton *logoutButton() const { return m_logoutButton; }
    CProgressDialog *progressDialog() const { return m_progress; }
    QPushButton *progressCancelButton() const { return m_progressCancel; }
    QDialog *loginWindow() const { return m_login; }
    PasteLineEdit *codeField() const { return m_codeField; }
    bool autoPasteFailed() const { return m_autoPasteFailed; }

    void dellCurSync();

public slots:
    void setLoginWasCanceled();
    void OnExit();
    void OnLogOut();
    void OnSync();
    void OnAddRow(const QString &path, const QString &dataStr);
    void OnClear();
    void OnSelection();
    void OnMessage(const QString &mes);
    void OnAddDB(const QString &path);
    void openDoc(const QString &path);
    void progress(double val);
    void setProgresTitle(const QString &title);
    void setStrAdv(const QString &str);
    void lock();
    void tokenExpired(const QString &link);
    void requestPath(const QString &dbName, const QString &fileName);
    void regDropBox();
    void regDropBox(bool *success);
    void regDropBoxAutoPaste();

private:
    void addRowDetails(const QString &path, const QString &name, const QString &details,
                       bool current);
    void initStyle();
    void selectOpenDatabase();
    QWidget *hostWindow() const;
    // Sends the code of the login window; true when the service took it.
    bool submitCode(bool *success);

    bool m_needParentExec = true;
    bool m_imported = false;
    bool m_listing = true;
    bool m_autoPasteFailed = false;
    bool m_autoPasting = false;
    CDataFile *m_data = nullptr;
    CAppSettings *m_settings = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_importButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_logoutButton = nullptr;
    CDropBoxManager *m_engine = nullptr;
    CProgressDialog *m_progress = nullptr;
    QPushButton *m_progressCancel = nullptr;
    QPointer<QDialog> m_login;
    QPointer<PasteLineEdit> m_codeField;
    QMetaObject::Connection m_autoPasteConnection;
    QMetaObject::Connection m_rejectedConnection;
    std::function<void()> m_openDocument;
    DropboxPlaceChooser m_placeChooser;
};

// The window of the Dropbox Manager: a dialog with a title bar. Delete and
// Backspace delete the selected packet; every other key is ignored, so
// Escape does not close it.
class CDropBoxManagerDlgWin : public UserWaitDialog
{
    Q_OBJECT

public:
    CDropBoxManagerDlgWin(CDataFile *file, CAppSettings *settings, QWidget *parent);
    CDropBoxManagerDlg *content() const { return m_content; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    CDropBoxManagerDlg *m_content = nullptr;
};

// The login label's HTML around an authorisation link (escaped).
QString dropboxLoginHtml(const QString &link);
// The label of a login window (sized already) with that HTML, the link
// wrapped to the window's width and opened in the browser when clicked.
QLabel *dropboxLoginLabel(QDialog *login, const QString &link);
