#pragma once

#include "dialoghostwindow.h"

class CAppSettings;
class CEntryDlg;
class CStorage;

// The window of the entry form. Unlike the other dialogs it keeps the
// system title bar with its maximize and close buttons.
class CEntryDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CEntryDlgWin(QWidget *parent, CStorage *storage, CAppSettings *settings, bool hideEditTemplate);

    CEntryDlg *mainWidget = nullptr;

    // Runs the window modally, fitted on the screen unless it was maximized.
    int execWrapper();
    void resize(int w, int h);
    void updateWasMaximized();
    bool wasMaximized() const { return m_wasMaximized; }
    bool getNeedUpdateSizeToNotSeeScroll() const { return m_needRefit; }
    void setNeedUpdateSizeToNotSeeScroll(bool need) { m_needRefit = need; }
    void setDoOnOkNotExit(bool write);
    // Takes the content back (the fast-edit panel may have borrowed it).
    void restoreMainWidget();
    // Grows the window so that the current page needs no scrolling.
    void updateSizeToNotSeeScroll();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CAppSettings *m_settings = nullptr;
    bool m_hideEditTemplate = false;
    bool m_needRefit = false;
    bool m_wasMaximized = false;
    int m_lastW = 0;
    int m_lastH = 0;
};
