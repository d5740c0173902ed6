#pragma once

#include "dialoghostwindow.h"

class CAppSettings;
class CDataFile;
class CLoadTemplateDlg;
class TemplateWorkspace;

// The window of the on-line template gallery. Escape closes it. While no
// download has started, its destruction leads back to the database page.
class CLoadTemplateDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CLoadTemplateDlgWin(CDataFile *dataFile, CAppSettings *settings, TemplateWorkspace *workspace,
                        QWidget *parent);
    ~CLoadTemplateDlgWin() override;

    // Attaches (true) or detaches the open command run at destruction.
    void connectOnOpenDoc(bool connectIt) { m_openOnDestroy = connectIt; }

    CLoadTemplateDlg *m_pContent = nullptr;

signals:
    void closeDlgWin(bool);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TemplateWorkspace *m_pWorkspace = nullptr;
    bool m_openOnDestroy = true;
};
