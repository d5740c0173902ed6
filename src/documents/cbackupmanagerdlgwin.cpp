#include "cbackupmanagerdlgwin.h"

#include "appwindowhooks.h"
#include "cbackupmanagerdlg.h"

#include <QKeyEvent>

CBackupManagerDlgWin::CBackupManagerDlgWin(CDataFile *dataFile, CAppSettings *settings,
                                           QWidget *parent)
    : QDialog(parent)
{
    ASCreateWindow(this);
    m_content = new CBackupManagerDlg(dataFile, settings, this);
}

void CBackupManagerDlgWin::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
