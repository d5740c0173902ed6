#include "copenfiledlgwin.h"

#include "appwindowhooks.h"
#include "copenfiledlg.h"

#include <QKeyEvent>
#include <QResizeEvent>

COpenFileDlgWin::COpenFileDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QDialog(parent)
{
    ASCreateWindow(this);
    m_page = new COpenFileDlg(dataFile, settings, this);
}

COpenFileDlgWin::~COpenFileDlgWin()
{
    delete m_page;
}

void COpenFileDlgWin::resize(const QSize &size)
{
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

void COpenFileDlgWin::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
