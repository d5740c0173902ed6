#include "cvirerezuz.h"

#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cinfodlgwin.h"
#include "csettingsdlgwin.h"
#include "ccategorylist.h"
#include "ctab.h"
#include "databasecommands.h"
#include "filehelpers.h"
#include "helpactions.h"
#include "makersite.h"
#include "statictranslate.h"

#include <QDesktopServices>
#include <QTimer>

// The help page's commands and the preferences command.

void CVirerezuz::OnManual()
{
    QDesktopServices::openUrl(HelpActions::manualUrl(m_pSettings));
    // Also reached by the left bar's Help button, which does not build the
    // help page.
    if (m_pTab && m_pTab->m_pUserGuideButton.ifBuilt())
        m_pTab->m_pUserGuideButton.ifBuilt()->leaveEventWrapper();
}

void CVirerezuz::OnSupport()
{
    QDesktopServices::openUrl(HelpActions::supportUrl(HelpActions::supportMailAddress()));
}

void CVirerezuz::OnRequest()
{
    OnRequest(false);
}

void CVirerezuz::OnRequest(bool isContact)
{
    QDesktopServices::openUrl(
        HelpActions::requestUrl(HelpActions::supportMailAddress(), isContact));
}

void CVirerezuz::OnContact()
{
    OnRequest(true);
    if (m_pTab && m_pTab->m_pContactButton.ifBuilt())
        m_pTab->m_pContactButton.ifBuilt()->leaveEventWrapper();
}

void CVirerezuz::OnAbout()
{
    const int result = CInfoDlgWin::showCustomMessageBox(
        StaticTranslate::t(QStringLiteral("About")), HelpActions::aboutText(getKNVER()),
        StaticTranslate::t(QStringLiteral("Visit")) + QStringLiteral(" Tavrin"), m_pSettings,
        m_pSettings->imagesPath + QStringLiteral("logo.png"), this, QString());
    if (result == 0)
        QDesktopServices::openUrl(MakerSite::webSiteUrl(m_pSettings));
}

void CVirerezuz::OnLogo()
{
    OnAbout();
}

void CVirerezuz::OnPreferences()
{
    stopTmr();
    const bool applied = runPreferences();
    startTmr();
    // The rebuilt entry window takes the fast-edit panel back.
    if (applied)
        if (const auto &follow = databaseCommands()->hooks().followFastEdit)
            follow();
}

bool CVirerezuz::runPreferences()
{
    auto *window = new CSettingsDlgWin(m_pSettings, m_pDataFile, this);
    window->exec();
    const int result = window->getResult();
    delete window;
    if (result != 0)
        return false;
    // The entry window, the styles, the preview's layouts and size, the
    // category panel and the statistics panel follow the new scale.
    rebuildEntryDialog();
    initStyle();
    if (m_pItemPreview) {
        m_pItemPreview->loadMenuTemplates();
        m_pItemPreview->updateSize();
    }
    if (m_pCategoryList)
        m_pCategoryList->sizeUpdate();
    if (const auto &statistics = databaseCommands()->hooks().updateStatistics)
        statistics();
    update();
    return true;
}
