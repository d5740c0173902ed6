#include "cvirerezuz.h"

#include "applog.h"
#include "aweasomeaction.h"
#include "aweasomedoublebuttonvertical_popupmenu.h"
#include "aweasomedropdowncombobox.h"
#include "aweasomepopupmenucolumnar.h"
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "cprogressdialog.h"
#include "ctab.h"
#include "statictranslate.h"
#include "workspacestyle.h"

#include <QPushButton>
#include <QSplitter>

// Styling of the workspace: every call derives all sheets again from the
// style object, so restyling twice gives the same sheets as once.

void CVirerezuz::setSplitters(QSplitter *left, QSplitter *right)
{
    m_pLeftSplitter = left;
    m_pRightSplitter = right;
}

void CVirerezuz::initStyle()
{
    // The record views, category panel and item preview are not part of the
    // workspace yet; their markers and sheets are skipped.
    for (const char *path : { "listWidget", "catList", "itemPreview" })
        qCDebug(lcApp) << "ERR 966251" << path << "== NULL";

    if (m_pProgressDialog) {
        m_pProgressDialog->setStyleSheet(m_pSettings ? m_pSettings->style->progressBarSheet
                                                     : QString());
        // Made once: a second restyle must not stack a second button.
        if (!m_pProgressCancelButton) {
            m_pProgressCancelButton
                = new QPushButton(StaticTranslate::t(QStringLiteral("Cancel")), m_pProgressDialog);
            connect(m_pProgressCancelButton, &QPushButton::clicked, m_pProgressDialog,
                    &CProgressDialog::cancel);
        }
        if (m_pSettings && m_pSettings->style)
            m_pSettings->style->setWidgetStyle(m_pProgressCancelButton, DlgSettings,
                                               WtRejectButton);
        m_pProgressCancelButton->setFixedSize(80, 23);
        m_pProgressCancelButton->move(165, 60);
        m_pProgressDialog->setFixedSize(250, 110);
    } else {
        qCDebug(lcApp) << "ERR 1232121321 loadingBarData == NULL";
    }

    if (!m_pSettings || !m_pSettings->style) {
        qCDebug(lcApp) << (m_pSettings ? "ERR 1232121321 settings->appstyle == NULL"
                                       : "ERR 1232121321 settings == NULL");
        return;
    }
    const CAppStyle *style = m_pSettings->style;
    const double scale = m_pSettings->textScale;

    style->setWidgetStyle(this, DlgMainWindow, WtContent);
    style->setWidgetStyle(m_pLeftSplitter, DlgMainWindow, WtMainSplitter);
    style->setWidgetStyle(m_pRightSplitter, DlgMainWindow, WtMainSplitter);
    if (m_pTab)
        style->setWidgetStyle(m_pTab, DlgMainWindow, WtTabBar);

    if (m_pLeftBar)
        m_pLeftBar->setStyleSheet(QStringLiteral("background-color: ")
                                  + AweasomePushButton::colorRgbStr(
                                      style->generateStyleColor(QStringLiteral("444444"), 0))
                                  + QLatin1Char(';'));

    const QColor theme = style->currentColor;
    if (m_pTab) {
        const QColor hover = style->generateStyleColor(QStringLiteral("AAAAAA"), 0);
        m_pTab->setMenuItemBackgroundColorActive(hover);
        const bool white = theme == QColor(QStringLiteral("#ffffff"));
        m_pTab->setMenuButtonsIconColor(
            white ? CAppStyle::generateStyleColor(QColor(QStringLiteral("#c8dcff")),
                                                  QStringLiteral("777777"), 0)
                  : style->generateStyleColor(QStringLiteral("777777"), 0));

        if (m_pTab->m_pDetailsMenu)
            m_pTab->m_pDetailsMenu->setBorderColor(theme);
        if (m_pTab->m_pStatDouble && m_pTab->m_pStatDouble->getMenu())
            m_pTab->m_pStatDouble->getMenu()->setBorderColor(theme);
        for (AweasomeDropDownComboBox *combo : { m_pTab->m_pSortCombo, m_pTab->m_pSubSortCombo })
            if (combo && combo->getAlignMenu())
                combo->getAlignMenu()->setBorderColor(theme);
    }

    // The workspace's own sheet carries the scalable font size.
    setStyleSheet(WorkspaceStyle::scaleStyleSheet(styleSheet(), scale, false));
}

void CVirerezuz::OnStyleChange()
{
    for (int i = 0; i < m_styleActions.size(); ++i) {
        if (m_styleActions.at(i)->isChecked()) {
            OnApplyStyle(i, false);
            return;
        }
    }
}

void CVirerezuz::OnApplyStyle(int a, bool setchecked)
{
    if (setchecked && a >= 0 && a < m_styleActions.size())
        m_styleActions.at(a)->setChecked(true, true);
    m_pSettings->style->setGlobalStyle(a);
    initStyle();
    update();
    rebuildEntryDialog();
    if (m_pTab)
        m_pTab->rPaint();
    m_pDataFile->modified = true;
}

void CVirerezuz::rebuildEntryDialog()
{
    if (m_entryRebuild)
        m_entryRebuild();
}

void CVirerezuz::OnLayoutChange()
{
    int number = -1;
    for (int i = 0; i < m_layoutActions.size(); ++i) {
        if (m_layoutActions.at(i)->isChecked()) {
            number = i;
            break;
        }
    }
    if (number < 0)
        return;
    m_pSettings->workspaceLayout = number;
    WorkspaceStyle::applyLayout(number, m_pLeftSplitter, m_pRightSplitter);
    update();
}
