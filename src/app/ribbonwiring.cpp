/*
 * Connects the ribbon's controls to the workspace's slots and records each connection as a
 * RibbonWire in m_ribbonWiring, whose fire callback replays the user's action. wireRibbon must run
 * first: it wires the Home page and the logo, sets m_bRibbonWired and wires the pages already
 * built; each later wireRibbonPage call wires one page and does nothing before that flag is set.
 * The Tools page also creates the style and layout entries in exclusive action groups, and
 * tickedStyle, tickedLayout and selectSavedStyleAndLayout work through them, falling back to
 * m_nTickedStyle and m_nTickedLayout while the entries don't exist.
 */
#include "cvirerezuz.h"

#include "applog.h"
#include "aweasomeaction.h"
#include "aweasomedropdownlist.h"
#include "aweasomefastsearch.h"
#include "aweasomelineedit.h"
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "ctab.h"
#include "statictranslate.h"

#include <QActionGroup>
#include <QPushButton>
#include <QToolButton>

#include <iterator>

// The ribbon only builds its controls; this file gives them their commands.
// Each row names a control, its signal's slot and how a user fires it. Rows
// whose slots belong to commands not built yet are not listed; the controls
// stay unconnected until those commands exist.

namespace {

// The Layout menu's entries; the position is the stored layout number.
const char *const kRibbonLayoutNames[]
    = { "Vertical Split", "Combined layout", "Vertical", "Horizontal" };

// The wire is returned even for a null button: nothing is connected, sender stays null and fire
// does nothing, so the list still holds a row for the control.
template<typename Slot>
RibbonWire clickWire(CVirerezuz *workspace, const char *control, AweasomePushButton *button,
                     const char *slotName, Slot slot)
{
    if (button)
        QObject::connect(button, &QAbstractButton::clicked, workspace, slot);
    // fire calls click(), which emits clicked and so reaches the slot through the same connection
    // a user's click uses.
    return { QString::fromLatin1(control), QString::fromLatin1(slotName), button, [button]() {
                if (button)
                    button->click();
            } };
}

// The QAction counterpart of clickWire: a null action still gives an unconnected row whose fire
// does nothing, and fire uses trigger() so the slot runs through the triggered connection.
template<typename Slot>
RibbonWire actionWire(CVirerezuz *workspace, const char *control, QAction *action,
                      const char *slotName, Slot slot)
{
    if (action)
        QObject::connect(action, &QAction::triggered, workspace, slot);
    return { QString::fromLatin1(control), QString::fromLatin1(slotName), action,
             [action]() {
                 if (action)
                     action->trigger();
             } };
}

} // namespace

// With no ribbon tab this returns before setting m_bRibbonWired, so every later wireRibbonPage
// call does nothing too.
void CVirerezuz::wireRibbon()
{
    CTab *tab = m_pTab;
    if (!tab)
        return;
    using W = CVirerezuz;

    // Home page: the Details popup's layout entries, the preview pane's
    // modes and the statistics manager.
    m_ribbonWiring.append(actionWire(this, "m_pLayoutManagerAction", tab->m_pLayoutManagerAction,
                                     "OnLayoutManager", &W::OnLayoutManager));
    m_ribbonWiring.append(actionWire(this, "m_pLayoutMenuAction", tab->m_pLayoutMenuAction,
                                     "OnLayoutMenu", &W::OnLayoutMenu));
    m_ribbonWiring.append(
        clickWire(this, "m_pDetailsButton", tab->m_pDetailsButton, "OnDetails", &W::OnDetails));
    m_ribbonWiring.append(
        clickWire(this, "m_pStatButton", tab->m_pStatButton, "OnStat", &W::OnStat));
    m_ribbonWiring.append(actionWire(this, "m_pStatManagerAction", tab->m_pStatManagerAction,
                                     "OnStatManager", &W::OnStatManager));
    m_ribbonWiring.append(clickWire(this, "m_pRefreshButton", tab->m_pRefreshButton,
                                    "OnStatsRefresh", &W::OnStatsRefresh));
    // Home page: fast edit of the current item (cvirerezuz_items.cpp).
    m_ribbonWiring.append(clickWire(this, "m_pEditButton", tab->m_pEditButton, "OnFastEdit",
                                    qOverload<>(&W::OnFastEdit)));

    // Home page: filters and the fast search (cvirerezuz_search.cpp).
    m_ribbonWiring.append(
        clickWire(this, "m_pFilterButton", tab->m_pFilterButton, "OnFilter", &W::OnFilter));
    m_ribbonWiring.append(
        clickWire(this, "m_pTagsButton", tab->m_pTagsButton, "OnTagsTrig", &W::OnTagsTrig));
    // The fast search gives two rows, its search button for the search settings and its line edit
    // for the search itself; without the widget neither row exists.
    if (AweasomeFastSearch *search = tab->m_pFastSearch) {
        m_ribbonWiring.append(clickWire(this, "m_pFastSearch: search button",
                                        search->getAwesomeBtn_search(), "slotOnSearchSetting",
                                        &W::slotOnSearchSetting));
        // textEdited is emitted for a user's edits, not for setText, so text put in by code starts
        // no search.
        QLineEdit *edit = search->m_pLineEdit;
        if (edit)
            connect(edit, &QLineEdit::textEdited, this, &W::slotOnSearch);
        // fire emits textEdited with the current text, which runs slotOnSearch again without
        // changing the text.
        m_ribbonWiring.append({ QStringLiteral("m_pFastSearch: line edit"),
                                QStringLiteral("slotOnSearch"), edit, [edit]() {
                                    if (edit)
                                        emit edit->textEdited(edit->text());
                                } });
    }
    // The hidden logo button.
    if (m_pLogoButton) {
        // Connected directly, since the logo is a QPushButton rather than the button type
        // clickWire takes.
        QPushButton *logo = m_pLogoButton;
        connect(logo, &QAbstractButton::clicked, this, &W::OnLogo);
        m_ribbonWiring.append({ QStringLiteral("logo"), QStringLiteral("OnLogo"), logo,
                                [logo]() { logo->click(); } });
    }
    // Set only after the Home page is wired; wireRibbonPage checks it, so a page built earlier is
    // wired by the loop below instead.
    m_bRibbonWired = true;
    qCDebug(lcApp) << "ribbon wired:" << m_ribbonWiring.size() << "connections";
    // The other pages are wired as the ribbon builds them; any built already
    // are wired now.
    for (int page : { CTab::PageFile, CTab::PageSome, CTab::PageTools, CTab::PageHelp })
        if (tab->isPageBuilt(page))
            wireRibbonPage(page);
}

// page is one of CTab's page numbers; any other value reaches the default branch, adds nothing and
// logs zero connections.
void CVirerezuz::wireRibbonPage(int page)
{
    CTab *tab = m_pTab;
    if (!tab || !m_bRibbonWired)
        return;
    using W = CVirerezuz;
    // Kept so the log at the end counts only this page's rows.
    const int before = m_ribbonWiring.size();
    switch (page) {
    // Adds the six report entries to the report list, then wires them and the page's file actions.
    case CTab::PageFile: {
        // Report entries; their commands come with the reports.
        const QString reports[] = {
            StaticTranslate::t(QStringLiteral("Advanced Report")),
            StaticTranslate::t(QStringLiteral("Checklist Wizard")),
            StaticTranslate::t(QStringLiteral("Cards Wizard")),
            StaticTranslate::t(QStringLiteral("PDF List Report")),
            StaticTranslate::t(QStringLiteral("Full report")) + QStringLiteral(" (")
                + StaticTranslate::t(QStringLiteral("for all visible items")) + QLatin1Char(')'),
            StaticTranslate::t(QStringLiteral("HTML Report")) + QStringLiteral(" (")
                + StaticTranslate::t(QStringLiteral("browsable collection")) + QLatin1Char(')'),
        };
        // m_reportActions gets the entries in the array's order, which the indices below rely on:
        // 0 Advanced Report, 1 Checklist Wizard, 2 Cards Wizard, 3 PDF List Report, 4 Full report,
        // 5 HTML Report.
        for (const QString &report : reports)
            m_reportActions.append(tab->m_pReportList->addAction(report));

        // value() returns null for an index not in the list, which gives an unconnected row rather
        // than an out-of-range access.
        m_ribbonWiring.append(actionWire(this, "m_pReportList: Advanced Report",
                                         m_reportActions.value(0), "OnTACT", &W::OnTACT));
        m_ribbonWiring.append(actionWire(this, "m_pReportList: PDF List Report",
                                         m_reportActions.value(3), "genPDFReport",
                                         &W::genPDFReport));
        m_ribbonWiring.append(actionWire(this, "m_pReportList: Full report",
                                         m_reportActions.value(4), "OnGenFullPDFReport",
                                         &W::OnGenFullPDFReport));
        m_ribbonWiring.append(actionWire(this, "m_pReportList: HTML Report",
                                         m_reportActions.value(5), "genHTMLReport",
                                         &W::genHTMLReport));
        m_ribbonWiring.append(clickWire(this, "m_pPrintButton", tab->m_pPrintButton,
                                        "OnPrintPreview", &W::OnPrintPreview));
        // The rows' order in m_ribbonWiring follows these calls, not the entries' order in the
        // list.
        m_ribbonWiring.append(actionWire(this, "m_pReportList: Checklist Wizard",
                                         m_reportActions.value(1), "slotOnContentList",
                                         qOverload<>(&W::slotOnContentList)));
        m_ribbonWiring.append(actionWire(this, "m_pReportList: Cards Wizard",
                                         m_reportActions.value(2), "slotOnCards", &W::slotOnCards));
        // Save As and Save Template, each connected exactly once.
        disconnect(tab->m_pSaveAsAction, &QAction::triggered, this, nullptr);
        // The disconnect above removes every triggered connection from this action to the
        // workspace, so wiring this page again still leaves a single connection.
        m_ribbonWiring.append(actionWire(this, "m_pSaveAsAction", tab->m_pSaveAsAction,
                                         "OnSaveCopy", qOverload<>(&W::OnSaveCopy)));
        disconnect(tab->m_pSaveTemplateAction, &QAction::triggered, this, nullptr);
        m_ribbonWiring.append(actionWire(this, "m_pSaveTemplateAction", tab->m_pSaveTemplateAction,
                                         "OnSaveTemplate", &W::OnSaveTemplate));
        // CSV transfer (cvirerezuz_csv.cpp).
        m_ribbonWiring.append(actionWire(this, "m_pImportCsvAction", tab->m_pImportCsvAction,
                                         "OnImportCSV", &W::OnImportCSV));
        m_ribbonWiring.append(actionWire(this, "m_pExportCsvAction", tab->m_pExportCsvAction,
                                         "OnExportCSV", &W::OnExportCSV));
        m_ribbonWiring.append(actionWire(this, "m_pExportVisibleCsvAction",
                                         tab->m_pExportVisibleCsvAction, "OnExportCSVVisible",
                                         &W::OnExportCSVVisible));
        // Colnect import and sync (cvirerezuz_webimport.cpp).
        m_ribbonWiring.append(actionWire(this, "m_pImportColnectAction",
                                         tab->m_pImportColnectAction, "onImportColnect",
                                         &W::onImportColnect));
        m_ribbonWiring.append(actionWire(this, "m_pSyncColnectAction", tab->m_pSyncColnectAction,
                                         "onSyncColnect", &W::onSyncColnect));
        // Dropbox transfer (cvirerezuz_dropbox.cpp).
        m_ribbonWiring.append(actionWire(this, "m_pImportDropboxAction",
                                         tab->m_pImportDropboxAction, "onSyncDropBox",
                                         &W::onSyncDropBox));
        m_ribbonWiring.append(actionWire(this, "m_pSendDropboxAction", tab->m_pSendDropboxAction,
                                         "OnSendDropBox", &W::OnSendDropBox));
        break;
    }
    case CTab::PageSome: {
        // The commands whose dialogs exist.
        m_ribbonWiring.append(clickWire(this, "m_pDefaultValuesButton", tab->m_pDefaultValuesButton,
                                        "OnDataDefValues", &W::OnDataDefValues));
        m_ribbonWiring.append(clickWire(this, "m_pEditTemplateButton", tab->m_pEditTemplateButton,
                                        "OnEditTemplate", qOverload<>(&W::OnEditTemplate)));
        m_ribbonWiring.append(clickWire(this, "m_pDbSettingsButton", tab->m_pDbSettingsButton,
                                        "OnChangeStructure", qOverload<>(&W::OnChangeStructure)));
        m_ribbonWiring.append(clickWire(this, "m_pCurrencyDateButton", tab->m_pCurrencyDateButton,
                                        "OnCurSettings", &W::OnCurSettings));
        m_ribbonWiring.append(clickWire(this, "m_pTrashButton", tab->m_pTrashButton,
                                        "OnImagesTrash", &W::OnImagesTrash));
        m_ribbonWiring.append(clickWire(this, "m_pUserFilesButton", tab->m_pUserFilesButton,
                                        "OnShowUserFiles", &W::OnShowUserFiles));
        m_ribbonWiring.append(clickWire(this, "m_pRefreshDbButton", tab->m_pRefreshDbButton,
                                        "OnRefreshAll", &W::OnRefreshAll));
        m_ribbonWiring.append(clickWire(this, "m_pReplaceButton", tab->m_pReplaceButton,
                                        "OnFieldReplace", &W::OnFieldReplace));
        m_ribbonWiring.append(clickWire(this, "m_pCalculateButton", tab->m_pCalculateButton,
                                        "OnFieldCalculator", &W::OnFieldCalculator));
        // The series generator's tool button, the workspace's own, sits on
        // this page.
        createSeriesButton();
        // createSeriesButton is called first; the row is added only when it has produced a button.
        if (m_pSeriesButton) {
            QToolButton *series = m_pSeriesButton;
            connect(series, &QAbstractButton::clicked, this, &W::OnAddSItem);
            m_ribbonWiring.append({ QStringLiteral("Series"), QStringLiteral("OnAddSItem"), series,
                                    [series]() { series->click(); } });
        }
        break;
    }
    case CTab::PageTools: {
        // Style entries, one per theme, in theme order.
        m_pStyleGroup = new QActionGroup(this);
        // Exclusive, so at most one theme entry is ticked; tickedStyle returns the first ticked
        // one it finds.
        m_pStyleGroup->setExclusive(true);
        // Entries are added in themeNames order; selectSavedStyleAndLayout and tickedStyle use
        // positions in m_styleActions as theme indices.
        const QStringList themes = m_pSettings->style->themeNames;
        for (const QString &theme : themes) {
            AweasomeAction *action = tab->m_pStyleList->addAction(
                fa::check, StaticTranslate::t(theme) + QStringLiteral("  "));
            // An entry the list doesn't create is left out of the group, the list and the wiring.
            if (!action)
                continue;
            m_pStyleGroup->addAction(action);
            action->setCheckable(true);
            // Entries start unticked; the saved choice is ticked at the end of this page.
            action->setChecked(false);
            m_styleActions.append(action);
            connect(action, &QAction::triggered, this, &CVirerezuz::OnStyleChange);
            m_ribbonWiring.append({ QStringLiteral("m_pStyleList: ") + theme,
                                    QStringLiteral("OnStyleChange"), action,
                                    [action]() { action->trigger(); } });
        }

        // Layout entries: the position is the stored layout number.
        m_pLayoutGroup = new QActionGroup(this);
        m_pLayoutGroup->setExclusive(true);
        // The four names of kRibbonLayoutNames, whose positions are the stored layout numbers;
        // each is translated for display while the row keeps the untranslated name.
        for (const char *layout : kRibbonLayoutNames) {
            AweasomeAction *action = tab->m_pLayoutList->addAction(
                fa::check, StaticTranslate::t(QString::fromLatin1(layout)) + QStringLiteral("  "));
            if (!action)
                continue;
            m_pLayoutGroup->addAction(action);
            action->setCheckable(true);
            action->setChecked(false);
            m_layoutActions.append(action);
            connect(action, &QAction::triggered, this, &CVirerezuz::OnLayoutChange);
            m_ribbonWiring.append({ QStringLiteral("m_pLayoutList: ") + QString::fromLatin1(layout),
                                    QStringLiteral("OnLayoutChange"), action,
                                    [action]() { action->trigger(); } });
        }
        m_ribbonWiring.append(clickWire(this, "m_pPreferencesButton", tab->m_pPreferencesButton,
                                        "OnPreferences", &W::OnPreferences));
        // The update check and the add-on update.
        m_ribbonWiring.append(clickWire(this, "m_pCheckUpdatesButton", tab->m_pCheckUpdatesButton,
                                        "onUpdate", &W::onUpdate));
        m_ribbonWiring.append(clickWire(this, "m_pUpdateScriptsButton", tab->m_pUpdateScriptsButton,
                                        "onForcedUpdate", &W::onForcedUpdate));
        // The database's password and backups (cvirerezuz_documents.cpp).
        connect(tab->m_pPasswordButton, &QAbstractButton::clicked, this, &W::OnSetPassword);
        // The password and backup buttons are connected without a RibbonWire, so m_ribbonWiring
        // has no row or fire for them.
        connect(tab->m_pBackupButton, &QAbstractButton::clicked, this, &W::manualBackupNow);
        connect(tab->m_pBackupManagerButton, &QAbstractButton::clicked, this, &W::OnBackupManager);
        // The theme and layout ticked before the entries existed.
        if (m_nTickedStyle >= 0 && m_nTickedStyle < m_styleActions.size())
            m_styleActions.at(m_nTickedStyle)->setChecked(true);
        // Example: selectSavedStyleAndLayout stored m_nTickedLayout 2 before this page existed, so
        // the third entry, Vertical, is ticked here; setChecked emits no triggered, so
        // OnLayoutChange, already run then, is not called again. A value outside the entries ticks
        // nothing.
        if (m_nTickedLayout >= 0 && m_nTickedLayout < m_layoutActions.size())
            m_layoutActions.at(m_nTickedLayout)->setChecked(true);
        break;
    }
    case CTab::PageHelp:
        m_ribbonWiring.append(clickWire(this, "m_pUserGuideButton", tab->m_pUserGuideButton,
                                        "OnManual", &W::OnManual));
        m_ribbonWiring.append(
            clickWire(this, "m_pAboutButton", tab->m_pAboutButton, "OnAbout", &W::OnAbout));
        m_ribbonWiring.append(
            clickWire(this, "m_pContactButton", tab->m_pContactButton, "OnContact", &W::OnContact));
        // OnRequest is overloaded, so qOverload<> picks the version without arguments for the
        // connection.
        m_ribbonWiring.append(clickWire(this, "m_pFeatureRequestButton",
                                        tab->m_pFeatureRequestButton, "OnRequest",
                                        qOverload<>(&W::OnRequest)));
        m_ribbonWiring.append(clickWire(this, "m_pBugReportButton", tab->m_pBugReportButton,
                                        "OnSupport", &W::OnSupport));
        break;
    default:
        break;
    }
    qCDebug(lcApp) << "ribbon page" << page << "wired:" << m_ribbonWiring.size() - before
                   << "connections";
}

// Before the Tools page has built its entries this returns the remembered m_nTickedStyle;
// afterwards the position of the ticked entry, or -1 when none is ticked.
int CVirerezuz::tickedStyle() const
{
    if (m_styleActions.isEmpty())
        return m_nTickedStyle;
    for (int i = 0; i < m_styleActions.size(); ++i)
        if (m_styleActions.at(i)->isChecked())
            return i;
    return -1;
}

// Same rule for the layout entries, with m_nTickedLayout before they exist.
int CVirerezuz::tickedLayout() const
{
    if (m_layoutActions.isEmpty())
        return m_nTickedLayout;
    for (int i = 0; i < m_layoutActions.size(); ++i)
        if (m_layoutActions.at(i)->isChecked())
            return i;
    return -1;
}

// The saved theme and layout, ticked and applied as a user's choice of them
// would be (through their entries once those exist).
void CVirerezuz::selectSavedStyleAndLayout()
{
    // The index is checked against the theme names, not the entries, so it is accepted before the
    // Tools page exists.
    const int theme = m_pSettings->style->currentThemeIndex;
    if (theme >= 0 && theme < m_pSettings->style->themeNames.size()) {
        // Ticking first makes the entry the exclusive group's checked action, so the trigger below
        // leaves it ticked instead of toggling it off, and emits triggered as a user's pick does.
        if (theme < m_styleActions.size()) {
            m_styleActions.at(theme)->setChecked(true);
            m_styleActions.at(theme)->activate(QAction::Trigger);
        } else if (m_styleActions.isEmpty()) {
            m_nTickedStyle = theme;
            OnStyleChange();
        }
    }
    const int layout = m_pSettings->workspaceLayout;
    // Example: workspaceLayout 3 picks Horizontal; 4 or -1 is out of range and changes nothing.
    if (layout >= 0 && layout < int(std::size(kRibbonLayoutNames))) {
        if (layout < m_layoutActions.size()) {
            m_layoutActions.at(layout)->setChecked(true);
            m_layoutActions.at(layout)->activate(QAction::Trigger);
        } else if (m_layoutActions.isEmpty()) {
            m_nTickedLayout = layout;
            // OnLayoutChange runs here with no entry ticked; tickedLayout then reports
            // m_nTickedLayout.
            OnLayoutChange();
        }
    }
}
