#pragma once

#include "dialoghostwindow.h"

#include <QByteArray>

class CAppSettings;
class CDataFile;
class CNewFileDlg;

// The window of the new-collection wizard. Escape, Return and Enter do
// nothing: it ends through Create, Cancel or the window's close button.
class CNewFileDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CNewFileDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent, int mode,
                   QByteArray *templateBytes);

    CNewFileDlg *m_pContent = nullptr;
};
