#pragma once

#include "dialoghostwindow.h"

#include <QPointer>
#include <QRect>
#include <QSize>

class CAppSettings;
class CEntryDlg;
class CStorage;

// The window of the entry form. Unlike the other dialogs it keeps the
// system title bar with its maximize and close buttons, and Escape closes it.
class CEntryDlgWin : public DialogHostWindow
{
    Q_OBJECT

public:
    CEntryDlgWin(QWidget *parent, CStorage *storage, CAppSettings *settings, bool hideEditTemplate);
    ~CEntryDlgWin() override;

    // The form. The fast-edit panel may take it over and free it before
    // the window goes; the pointer then reads null.
    QPointer<CEntryDlg> mainWidget;

    // Where a window of geometry window goes before a run on a screen of
    // the given size: too high for the screen, it is made 200 px lower than
    // the screen and centred; reaching below 60 % of the screen, it is
    // centred; reaching the right edge, it takes the screen's whole width
    // from x 0.
    static QRect fitOnScreen(const QRect &window, const QSize &screen);

    // Runs the window modally, fitted on the screen unless it was maximized.
    int execWrapper();
    void resize(int w, int h);
    void resize(const QSize &size) { resize(size.width(), size.height()); }
    void showMaximized();
    // Remembers whether the window is maximized now, and returns it.
    bool updateWasMaximized();
    bool wasMaximized() const { return m_wasMaximized; }
    bool getNeedUpdateSizeToNotSeeScroll() const { return m_needRefit; }
    void setNeedUpdateSizeToNotSeeScroll(bool need) { m_needRefit = need; }
    void setDoOnOkNotExit(bool write);
    // Takes the content back (the fast-edit panel may have borrowed it).
    void restoreMainWidget();
    // Grows the window so that the current page needs no scrolling.
    void updateSizeToNotSeeScroll();

protected:
    void keyPressEvent(QKeyEvent *event) override;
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
