#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class CAppSettings;
class CInfoDlg;
class QPrinter;

// The modal message box window: a dialog with a title bar holding only a
// close button, hosting one CInfoDlg panel. Escape, Return and Enter do
// nothing, so a box ends only by its buttons or its close button.
//
// The static functions are the program's message and prompt boxes. Each
// builds, runs and deletes its own window and returns the panel's result
// code: 0 accept, -1 reject or window closed, and the further codes listed
// at each box. Edited values are written back only on acceptance unless a
// box says otherwise. Texts in quotes pass through the translation table;
// titles and texts given as arguments are shown as given.
class CInfoDlgWin : public QDialog
{
    Q_OBJECT

public:
    // scale 0 takes the settings' text scale, 1 lays the box out in plain
    // pixels; width is 400 or 500.
    CInfoDlgWin(CAppSettings *settings, QWidget *parent, double scale, int width);

    // Keeps the OK and Cancel captions in their own case instead of the
    // program's upper-case button captions.
    void cancelButtonOkCancelApperCase();

    // Runs the box as QDialog does, as a wait for the user (UserWait): the
    // time it stands open is no formula pass's.
    int exec() override;

    CInfoDlg *m_pInfoDlg = nullptr;

    // "Yes" 0, "No" -1. With askAgain the box shows "Do not ask me again" and
    // writes its tick to *askAgain whatever the ending; without it the check
    // box is hidden. centre: the box's lower edge sits on the parent's middle.
    static int showAskMessageBox(const QString &title, const QString &text, CAppSettings *settings,
                                 QWidget *parent, bool *askAgain = nullptr, bool centre = false);
    // "Yes" 0 (stores the edited folder as the settings' backup folder), "No" -1.
    static int showAskBokupFolder(const QString &title, CAppSettings *settings, QWidget *parent);
    // "Ok" 0 stores the four margins in the settings and the orientation in
    // the printer; "Cancel" -1 changes neither.
    static int showAskPageSettings(const QString &title, CAppSettings *settings, QWidget *parent,
                                   QPrinter *printer);
    // "Selected" 0, "Visible" -1, window closed -2.
    static int showAskMessagePrint(CAppSettings *settings, QWidget *parent);
    // "Shortcut" 0, "Copy" 1, "Close" -1; 100 is added to 0 or 1 when
    // "Do not ask me again" is ticked.
    static int showAskAddUserFiles(const QString &title, const QString &text,
                                   CAppSettings *settings, QWidget *parent);
    // "Update Now" 1, "Manual Download" 0, "Close" -1; "What's New?" opens
    // the change-log page and leaves the box open.
    static int showAskMessageUpdateInfo(const QString &title, const QString &text,
                                        CAppSettings *settings, QWidget *parent);
    // "Ok" 0, window closed -1.
    static int showInfoMessageBox(const QString &title, const QString &text, CAppSettings *settings,
                                  QWidget *parent);
    // First caption 0, second caption -1 ("Ok" when empty); a picture from
    // picturePath shows above the text when the path is not empty.
    static int showCustomMessageBox(const QString &title, const QString &text,
                                    const QString &firstCaption, CAppSettings *settings,
                                    const QString &picturePath, QWidget *parent,
                                    const QString &secondCaption = QString());
    // First caption 0, second caption -1 ("Cancel" when empty).
    static int showCustomMessageBox(const QString &title, const QString &text,
                                    const QString &firstCaption, CAppSettings *settings,
                                    QWidget *parent, const QString &secondCaption = QString());
    // "Ok" 0 writes the typed password.
    static int showReqPasswordDlg(CAppSettings *settings, QString &password, QWidget *parent);
    // "Ok" 0 writes the three edits back; the caller checks that the new
    // password and its repetition agree.
    static int showReqNewPasswordDlg(CAppSettings *settings, QString &oldPassword,
                                     QString &newPassword, QString &repeatPassword,
                                     QWidget *parent);
    // "Ok" 0 writes the name.
    static int showReqFilterNameDlg(CAppSettings *settings, QString &name, QWidget *parent);
    // "Ok" 0 writes the name, 101 when it was left empty (the empty name is
    // written too); "Cancel" -1.
    static int showEnterNameDlg(CAppSettings *settings, QString &name, QWidget *parent);
    // Starts with an empty search text; "Ok" 0 writes the text and the chosen
    // category index.
    static int showReqSearchDlg(CAppSettings *settings, QString &text,
                                const QStringList &categories, int &index, QWidget *parent);
    // Empties values first; "Ok" 0 appends title, prefix, start number, end
    // number and suffix, in this order.
    static int showReqSeries(CAppSettings *settings, QStringList &values, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
};
