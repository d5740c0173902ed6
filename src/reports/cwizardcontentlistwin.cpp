/*
 * Opens the checklist and cards wizard as a host window holding one CWizardContentList.
 */
#include "cwizardcontentlistwin.h"

#include "cwizardcontentlist.h"

CWizardContentListWin::CWizardContentListWin(CDataFile *dataFile, CAppSettings *settings,
                                             int mode, QWidget *parent)
    : DialogHostWindow(parent)
{
    // The content is created with this window as its parent, so its initStyle titles, sizes and
    // centres this window.
    m_content = new CWizardContentList(dataFile, settings, mode, this);
}
