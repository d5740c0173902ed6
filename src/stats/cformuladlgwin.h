/*
 * Declares the host window that creates a CFormulaDlg from the same data file, settings and field
 * index, with itself as parent; content() hands that dialog out.
 */
#pragma once

#include "dialoghostwindow.h"

class CAppSettings;
class CDataFile;
class CFormulaDlg;

// The window of the formula editor.
class CFormulaDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CFormulaDlgWin(CDataFile *dataFile, CAppSettings *settings, int fieldIndex,
                   QWidget *parent = nullptr);

    CFormulaDlg *content() const { return m_content; }

private:
    CFormulaDlg *m_content = nullptr;
};
