#include "cimgadjwin.h"

#include "cimgadj.h"

#include <QShowEvent>
#include <QTimer>

CImgAdjWin::CImgAdjWin(QWidget *parent, CStorage *storage, CAppSettings *settings)
    : DialogHostWindow(parent)
{
    m_pImgAdj = new CImgAdj(this, storage, settings);
    centreOverOwner(this, size());
}

void CImgAdjWin::showEvent(QShowEvent *event)
{
    DialogHostWindow::showEvent(event);
    // A picture that failed to load has already ended the dialog; a run
    // started afterwards ends at once.
    if (m_pImgAdj && m_pImgAdj->hasEnded())
        QTimer::singleShot(0, this, &QWidget::close);
}
