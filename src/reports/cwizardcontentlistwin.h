/*
 * Declares the host window of the checklist and cards wizard; content() lets the caller read
 * result and reportPath after the run.
 */
#pragma once

#include "dialoghostwindow.h"

class CAppSettings;
class CDataFile;
class CWizardContentList;

// The window of the checklist and cards wizard.
class CWizardContentListWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CWizardContentListWin(CDataFile *dataFile, CAppSettings *settings, int mode,
                          QWidget *parent = nullptr);

    CWizardContentList *content() const { return m_content; }

private:
    CWizardContentList *m_content = nullptr;
};
