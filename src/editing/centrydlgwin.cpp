#include "centrydlgwin.h"

#include "aweasomelistwidget.h"
#include "ccamwidget.h"
#include "centrydlg.h"
#include "editinglog.h"
#include "filehelpers.h"
#include "iconengine.h"
#include "scrollarea.h"

#include <QCloseEvent>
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
    setProperty("CEntryDlgWin_", true);
    mainWidget = new CEntryDlg(this, storage, settings, hideEditTemplate);
    setMinimumSize(600, 470);
    mainWidget->setMinimumSize(600, 470);
    mainWidget->setStyleSheet(mainWidget->styleSheet()
                              + QStringLiteral(" CEntryDlg { background-color: white; } "));
}

int CEntryDlgWin::execWrapper()
{
    if (!m_wasMaximized) {
        const QSize screen = CEntryDlg::screenSize();
        const QSize fitted = size().boundedTo(screen);
        resize(fitted.width(), fitted.height());
        centreOverOwner(this, fitted);
    }
    if (mainWidget) {
        const QFont iconFont = IconEngine::getFont();
        for (QPushButton *button : mainWidget->arrowButtons) {
            button->setFont(iconFont);
            button->setStyleSheet(
                button->styleSheet()
                + QStringLiteral(
                    "QPushButton[QPushButton_2q3443=true] { font-size: 15pt; font-family: '")
                + iconFont.family() + QStringLiteral("' }"));
        }
    }
    return exec();
}

void CEntryDlgWin::resize(int w, int h)
{
    QWidget::resize(w, h);
    qCDebug(lcEditing) << "CEntryDlgWin::resize(int w, int h)  " << w << h;
}

void CEntryDlgWin::updateWasMaximized()
{
    m_wasMaximized = isMaximized();
}

void CEntryDlgWin::setDoOnOkNotExit(bool write)
{
    if (mainWidget)
        mainWidget->doOnOkNotExit = write;
}

void CEntryDlgWin::showEvent(QShowEvent *event)
{
    if (mainWidget) {
        mainWidget->resize(m_lastW, m_lastH);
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
    if (mainWidget->parentWidget() != this)
        mainWidget->setParent(this);
    for (QPushButton *button :
         { mainWidget->okButton, mainWidget->cancelButton, mainWidget->applyButton,
           mainWidget->prevButton, mainWidget->nextButton, mainWidget->editTemplateButton })
        button->show();
    mainWidget->show();
    resize(mainWidget->width(), mainWidget->height());
}

void CEntryDlgWin::closeEvent(QCloseEvent *event)
{
    if (mainWidget) {
        mainWidget->currentRecord = nullptr;
        if (mainWidget->camera)
            mainWidget->camera->OnStopCam();
    }
    setFocus(Qt::OtherFocusReason);
    QDialog::closeEvent(event);
}

void CEntryDlgWin::resizeEvent(QResizeEvent *event)
{
    if (m_needRefit) {
        updateSizeToNotSeeScroll();
        wait(1);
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
    if (stack && area->width() < stack->width())
        w = stack->width() + mainWidget->tabList->width() + 20;
    if (stack && area->height() < stack->height())
        h = stack->height() + 40;
    resize(w, h);
}
