#include "ccursettingsdlgwin.h"

#include "appwindowhooks.h"
#include "ccursettingsdlg.h"

#include <QKeyEvent>

CCurSettingsDlgWin::CCurSettingsDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QDialog(parent)
{
    ASCreateWindow(this);
    m_content = new CCurSettingsDlg(dataFile, settings, this);
}

void CCurSettingsDlgWin::keyPressEvent(QKeyEvent *event)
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
