/*
 * Builds the formula editor's host window and puts a new CFormulaDlg inside it as its content.
 */
#include "cformuladlgwin.h"

#include "cformuladlg.h"

CFormulaDlgWin::CFormulaDlgWin(CDataFile *dataFile, CAppSettings *settings, int fieldIndex,
                               QWidget *parent)
    : DialogHostWindow(parent)
{
    m_content = new CFormulaDlg(dataFile, settings, fieldIndex, this);
}
