#include "cdbstructuredlgwin.h"

#include "appwindowhooks.h"
#include "aweasomecombobox.h"
#include "cdbstructuredlg.h"

#include <QKeyEvent>

CDBStructureDlgWin::CDBStructureDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QDialog(parent)
{
    ASCreateWindow(this);
    m_content = new CDBStructureDlg(dataFile, settings, this);
}

int CDBStructureDlgWin::getTitleFieldName() const
{
    if (!m_content || !m_content->titleFieldBox())
        return 0;
    AweasomeComboBox *box = m_content->titleFieldBox();
    if (box->currentIndex() < 0)
        return 0;
    return box->currentData().toInt();
}

void CDBStructureDlgWin::keyPressEvent(QKeyEvent *event)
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
