/*
 * Hosts the entry form in a window with its own title bar and gives each modal run a fresh start.
 * Before a run, execWrapper fits the window on the screen, unless updateWasMaximized found it
 * maximized, and restyles the form's arrow buttons with the icon font. showEvent resets the form's
 * result, takes the form back from the fast-edit panel if that panel borrowed it, and sizes the
 * window to the form. resizeEvent remembers each size for the next show, or grows the window to
 * fit the page while a refit is requested. closeEvent saves a pending editor value and stops the
 * camera.
 */
#include "centrydlgwin.h"

#include "aweasomelistwidget.h"
#include "ccamwidget.h"
#include "centrydlg.h"
#include "editinglog.h"
#include "eventwaits.h"
#include "iconengine.h"
#include "scrollarea.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStackedWidget>

CEntryDlgWin::CEntryDlgWin(QWidget *parent, CStorage *storage, CAppSettings *settings,
                           bool hideEditTemplate)
    : DialogHostWindow(parent)
    , m_settings(settings)
    , m_hideEditTemplate(hideEditTemplate)
{
    // The property lets style sheets select this window by attribute.
    setProperty("CEntryDlgWin_", true);
    setDialogKeysIgnored(false);
    mainWidget = new CEntryDlg(this, storage, settings, hideEditTemplate);
    // Window and form get the same minimum, so the form never asks for less room than the window
    // allows.
    setMinimumSize(600, 470);
    mainWidget->setMinimumSize(600, 470);
    mainWidget->setStyleSheet(mainWidget->styleSheet()
                              + QStringLiteral(" CEntryDlg { background-color: white; } "));
}

CEntryDlgWin::~CEntryDlgWin()
{
    // The form goes with the window when the window holds it; the fast-edit
    // panel may hold it instead and then frees it itself.
    if (mainWidget && mainWidget->parentWidget() == this)
        delete mainWidget;
    mainWidget = nullptr;
}

// Example: a 600×850 window on a 1280×900 screen is taller than 800, so its height becomes 700 and
// it is centred at (340, 100).
QRect CEntryDlgWin::fitOnScreen(const QRect &window, const QSize &screen)
{
    const int SW = screen.width();
    const int SH = screen.height();
    QRect r = window;
    auto centre = [&r, SW, SH] { r.moveTo((SW - r.width()) / 2, (SH - r.height()) / 2); };
    if (r.height() > SH - 100) {
        r.setHeight(SH - 200);
        centre();
    } else if (double(r.y() + r.height()) > 0.6 * double(SH)) {
        centre();
    }
    // This test runs on the already centred rectangle. Example: x 800 plus width 600 is 1400,
    // which reaches 1280, so the window gets x 0 and width 1280.
    if (r.x() + r.width() >= SW) {
        r.moveLeft(0);
        r.setWidth(SW);
    }
    return r;
}

int CEntryDlgWin::execWrapper()
{
    // This uses the state recorded by the last updateWasMaximized call, so that call must come
    // before this one to count.
    if (!m_wasMaximized) {
        const QRect now(x(), y(), width(), height());
        const QRect fitted = fitOnScreen(now, CEntryDlg::screenSize());
        // Size and position are applied only when they change, so an unchanged window gets no
        // extra resize or move events.
        if (fitted.size() != now.size())
            resize(fitted.width(), fitted.height());
        if (fitted.topLeft() != now.topLeft())
            move(fitted.topLeft());
    }
    if (mainWidget) {
        const QFont iconFont = IconEngine::getFont(false);
        // The buttons need the icon font to show their glyphs. Each run appends the same rule to
        // their style sheets again.
        for (QPushButton *button : mainWidget->arrowButtons) {
            button->setFont(iconFont);
            button->setStyleSheet(
                button->styleSheet()
                + QStringLiteral(
                    "QPushButton[QPushButton_2q3443=true] { font-size: 15pt; font-family: '")
                + IconEngine::getFontName() + QStringLiteral("' }"));
        }
    }
    return exec();
}

// This hides QWidget::resize rather than overriding it, so only calls through this class are
// logged.
void CEntryDlgWin::resize(int w, int h)
{
    QWidget::resize(w, h);
    qCDebug(lcEditing) << "CEntryDlgWin::resize(int w, int h)  " << size();
}

void CEntryDlgWin::showMaximized()
{
    qCDebug(lcEditing) << "CEntryDlgWin::showMaximized()";
    QDialog::showMaximized();
}

bool CEntryDlgWin::updateWasMaximized()
{
    m_wasMaximized = isMaximized();
    return m_wasMaximized;
}

void CEntryDlgWin::keyPressEvent(QKeyEvent *event)
{
    QDialog::keyPressEvent(event);
}

void CEntryDlgWin::setDoOnOkNotExit(bool write)
{
    if (mainWidget)
        mainWidget->doOnOkNotExit = write;
}

void CEntryDlgWin::showEvent(QShowEvent *event)
{
    if (mainWidget) {
        // The form is given the window's last remembered size and then lays itself out again
        // through a direct resizeEvent call with no event.
        mainWidget->resize(m_lastW, m_lastH);
        // Clears the outcome of the previous run so that it cannot be mistaken for this run's
        // outcome.
        mainWidget->result = -1;
        mainWidget->runEnd = CEntryDlg::RunEnd::None;
        mainWidget->resizeEvent(nullptr);
    }
    QDialog::showEvent(event);
    restoreMainWidget();
}

void CEntryDlgWin::restoreMainWidget()
{
    if (!mainWidget)
        return;
    // The fast-edit panel may have reparented the form, so it is moved back here first.
    if (mainWidget->parentWidget() != this)
        mainWidget->setParent(this);
    for (QPushButton *button :
         { mainWidget->okButton, mainWidget->cancelButton, mainWidget->applyButton,
           mainWidget->prevButton, mainWidget->nextButton, mainWidget->editTemplateButton })
        button->show();
    mainWidget->show();
    // Sizing the window to the form goes through resizeEvent, which records this size as the next
    // show's size.
    resize(mainWidget->width(), mainWidget->height());
}

void CEntryDlgWin::closeEvent(QCloseEvent *event)
{
    if (mainWidget) {
        // Closed by its title bar: what an editor left for a button holds
        // is written as a write on leaving would have.
        mainWidget->writeLeftEditor();
        mainWidget->currentRecord = nullptr;
        if (mainWidget->camera)
            mainWidget->camera->OnStopCam();
    }
    // Focus is moved to the window before it closes.
    setFocus(Qt::OtherFocusReason);
    QDialog::closeEvent(event);
}

void CEntryDlgWin::resizeEvent(QResizeEvent *event)
{
    // While a refit is requested, the size is neither recorded nor passed on to the form.
    if (m_needRefit) {
        updateSizeToNotSeeScroll();
        serveEventsFor(1);
        return;
    }
    m_lastW = width();
    m_lastH = height();
    if (mainWidget && event)
        mainWidget->resize(event->size());
}

void CEntryDlgWin::updateSizeToNotSeeScroll()
{
    if (!mainWidget || !mainWidget->scrollArea || !mainWidget->tabList)
        return;
    const QWidget *stack = mainWidget->pageStack;
    const QWidget *area = mainWidget->scrollArea;
    int w = width();
    int h = height();
    // Example: a 700 px page in a 500 px scroll area with a 150 px tab list gives a width of 870;
    // a 600 px tall page in a shorter area gives a height of 640.
    if (stack && area->width() < stack->width())
        w = stack->width() + mainWidget->tabList->width() + 20;
    if (stack && area->height() < stack->height())
        h = stack->height() + 40;
    resize(w, h);
}
