#pragma once

#include <QDialog>

// A dialog of the program that is neither hosted (DialogHostWindow) nor a
// box (CInfoDlgWin), such as the colour dialog: exec() runs it as a wait
// for the user (UserWait), so the time it stands open is no formula pass's.
// The stock dialogs (message boxes, file and print dialogs) run the same way
// through execStock.
class UserWaitDialog : public QDialog
{
    Q_OBJECT

public:
    using QDialog::QDialog;

    int exec() override;

    // Runs a dialog of Qt's own as a wait for the user: dialog->exec().
    static int execStock(QDialog *dialog);
};
