/*
 * Hosts the value-list manager in a dialog window and runs it modally for a single Tags field. The
 * window only creates the content and forwards resizes, and runValueListManager sets up that
 * content before exec.
 */
#include "ccatmanagerdlgwin.h"

#include "appwindowhooks.h"
#include "aweasomecombobox.h"
#include "ccatmanagerdlg.h"

CCatManagerDlgWin::CCatManagerDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : DialogHostWindow(parent)
{
    m_pContent = new CCatManagerDlg(dataFile, settings, this);
}

void CCatManagerDlgWin::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    DialogHostWindow::resizeEvent(event);
}

void runValueListManager(CDataFile *dataFile, CAppSettings *settings, QWidget *parent,
                         int fieldIndex)
{
    // The window lives on the stack, so the content goes with it once exec returns.
    CCatManagerDlgWin window(dataFile, settings, parent);
    window.content()->setCurrentCat(fieldIndex);
    // The field is chosen before the chooser is disabled, so the user can only work on that field.
    window.content()->fieldBox()->setEnabled(false);
    window.exec();
}
