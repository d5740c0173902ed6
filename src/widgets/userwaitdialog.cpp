/*
 * Both methods hold a UserWait for the dialog's whole modal loop.
 */
#include "userwaitdialog.h"

#include "userwait.h"

int UserWaitDialog::exec()
{
    const UserWait wait;
    return QDialog::exec();
}

int UserWaitDialog::execStock(QDialog *dialog)
{
    const UserWait wait;
    return dialog->exec();
}
