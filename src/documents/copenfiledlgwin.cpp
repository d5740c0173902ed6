/*
 * Hosts the database manager page in a dialog window that creates and deletes the page and resizes
 * it to the window's new size on each resize event.
 */
#include "copenfiledlgwin.h"

#include "copenfiledlg.h"

#include <QResizeEvent>

COpenFileDlgWin::COpenFileDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : DialogHostWindow(parent)
{
    m_page = new COpenFileDlg(dataFile, settings, this);
}

COpenFileDlgWin::~COpenFileDlgWin()
{
    delete m_page;
}

void COpenFileDlgWin::resize(const QSize &size)
{
    // Only forwards to QDialog; the page follows through resizeEvent.
    QDialog::resize(size);
}

void COpenFileDlgWin::resize(int w, int h)
{
    QDialog::resize(w, h);
}

void COpenFileDlgWin::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (m_page)
        m_page->resize(event->size());
}
