// The workspace's filter, tags and fast-search commands: the slots forward
// to FilterCommands, and its requests to refresh the views, pause autosave
// and give the search box its focus back are answered here.

#include "cvirerezuz.h"

#include "aweasomefastsearch.h"
#include "aweasomelineedit.h"
#include "ccategorylist.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "clistview.h"
#include "clistwidget.h"
#include "ctab.h"
#include "filtercommands.h"
#include "itempreviewpane.h"
#include "viewcommands.h"

void CVirerezuz::createSearchCommands()
{
    if (!m_pFilterCommands)
        m_pFilterCommands = new FilterCommands(m_pSettings, m_pDataFile, this);
}

void CVirerezuz::wireSearchCommands()
{
    createSearchCommands();
    FilterCommands *commands = m_pFilterCommands;
    connect(commands, &FilterCommands::autosavePauseRequested, this, &CVirerezuz::stopTmr);
    connect(commands, &FilterCommands::autosaveResumeRequested, this, &CVirerezuz::startTmr);
    connect(commands, &FilterCommands::controlStatusUpdate, this,
            qOverload<bool, bool>(&CVirerezuz::updateControlStatus));
    connect(commands, &FilterCommands::viewsRefreshRequested, this, [this] {
        if (m_pViewCommands)
            m_pViewCommands->UpdateList(true, false, QString());
        refreshViews();
        updateControlStatus(false, false);
    });
    connect(commands, &FilterCommands::searchRefillRequested, this,
            [this](bool showProgress, const QString &title) {
                // A search changes what is shown, not the database: the
                // tree's rebuild must not leave it marked modified.
                const bool wasModified = m_pDataFile && m_pDataFile->modified;
                if (m_pViewCommands)
                    m_pViewCommands->UpdateList(true, showProgress, title);
                if (m_pCategoryList && m_pListWidget && m_pListWidget->grid
                    && m_pListWidget->grid->rowCount() == 0)
                    m_pCategoryList->OnItemChanged(nullptr, 0);
                refreshViews();
                // The refill keeps the current item: its page is made again
                // here, or it keeps the marks of the search before.
                if (m_pItemPreview)
                    m_pItemPreview->updateDetails();
                if (m_pDataFile)
                    m_pDataFile->modified = wasModified;
            });
    connect(commands, &FilterCommands::searchBoxFocusRequested, this, [this] {
        if (m_pTab && m_pTab->m_pFastSearch && m_pTab->m_pFastSearch->m_pLineEdit)
            m_pTab->m_pFastSearch->m_pLineEdit->setFocus(Qt::OtherFocusReason);
    });
    // The Filter and TAGs buttons and the search box are connected with the
    // ribbon (ribbonwiring.cpp).
}

// The cards when they are shown and the category tree's menu, after the
// grid was refilled.
void CVirerezuz::refreshViews()
{
    if (m_pViewCommands && m_pListWidget && m_pListWidget->cardView
        && m_pListWidget->cardView->isVisible())
        m_pViewCommands->OnThumb();
    if (m_pCategoryList)
        m_pCategoryList->updateMenu(m_pDataFile);
}

void CVirerezuz::OnFilter()
{
    createSearchCommands();
    m_pFilterCommands->OnFilter();
}

void CVirerezuz::OnTagsTrig()
{
    createSearchCommands();
    m_pFilterCommands->OnTagsTrig();
}

void CVirerezuz::slotOnSearch(const QString &text)
{
    createSearchCommands();
    m_pFilterCommands->slotOnSearch(text);
}

void CVirerezuz::slotOnSearchSetting()
{
    createSearchCommands();
    QString text;
    if (m_pTab && m_pTab->m_pFastSearch && m_pTab->m_pFastSearch->m_pLineEdit)
        text = m_pTab->m_pFastSearch->m_pLineEdit->text();
    m_pFilterCommands->slotOnSearchSetting(text);
}
