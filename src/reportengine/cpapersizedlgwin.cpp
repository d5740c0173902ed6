/*
 * Builds the paper-size dialog as the host's child content, passing the block choice and mode
 * through.
 */
#include "cpapersizedlgwin.h"

#include "cpapersizedlg.h"

CPaperSizeDlgWin::CPaperSizeDlgWin(CAppSettings *settings, QWidget *parent, bool blockFlag,
                                   int mode)
    : DialogHostWindow(parent)
{
    m_content = new CPaperSizeDlg(settings, this, blockFlag, mode);
}
