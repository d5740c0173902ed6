#pragma once

#include "dialoghostwindow.h"

#include <QDialog>

class CAppSettings;
class CDataFile;
class COpenFileDlg;

// The window of the database manager page. The workspace creates it once and
// runs it each time it shows the page. Escape, Return and Enter do not end a
// run: the page's commands or the window's close button do.
class COpenFileDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    COpenFileDlgWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);
    ~COpenFileDlgWin() override;

    COpenFileDlg *page() const { return m_page; }

    void resize(const QSize &size);
    void resize(int w, int h);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    COpenFileDlg *m_page = nullptr;
};
