#pragma once

#include "dialoghostwindow.h"

#include <QDialog>

class CAppSettings;
class CDBStructureDlg;
class CDataFile;

// The window of the database settings. Escape, Return and Enter do nothing:
// the dialog ends through its buttons or the window's close button.
class CDBStructureDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CDBStructureDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    CDBStructureDlg *content() const { return m_content; }
    // The field index of the chosen title field; 0 without a choice.
    int getTitleFieldName() const;

private:
    CDBStructureDlg *m_content = nullptr;
};
