/*
 * Hosts the database settings page in a dialog window and reports its chosen title field.
 */
#include "cdbstructuredlgwin.h"

#include "aweasomecombobox.h"
#include "cdbstructuredlg.h"

CDBStructureDlgWin::CDBStructureDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : DialogHostWindow(parent)
{
    m_content = new CDBStructureDlg(dataFile, settings, this);
}

// The title-field box's item data as an int; 0 without page, box or selection.
int CDBStructureDlgWin::getTitleFieldName() const
{
    if (!m_content || !m_content->titleFieldBox())
        return 0;
    AweasomeComboBox *box = m_content->titleFieldBox();
    if (box->currentIndex() < 0)
        return 0;
    return box->currentData().toInt();
}
