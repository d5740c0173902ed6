// The card chooser under the ribbon's Cards pair: the stored card designs,
// the choice of the one card mode draws, and the card-scale entry.

#include "cvirerezuz.h"

#include "aweasomeaction.h"
#include "aweasomedoublebuttonvertical.h"
#include "aweasomemenuactionwidget.h"
#include "aweasomepopupmenu.h"
#include "cardrendering.h"
#include "cdatafile.h"
#include "clistview.h"
#include "clistwidget.h"
#include "ctab.h"
#include "thumbsets.h"
#include "viewcommands.h"

#include <QGuiApplication>
#include <QScreen>

void CVirerezuz::OnThumbSelSet()
{
    if (!m_pTab || !m_pListWidget || !m_pDataFile || !m_pTab->m_pCardsDouble)
        return;
    if (!m_pCardsMenu) {
        m_pCardsMenu = new AweasomePopupMenu(this);
        m_pCardSetMenu = new CardSetMenu(m_pCardsMenu, this);
        connect(m_pCardSetMenu, &CardSetMenu::choiceTriggered, this, &CVirerezuz::OnCatChange);
    }
    CardRendering *rendering = m_pListWidget->cardRendering();
    const QList<ListedCard> cards
        = rendering ? rendering->listedCards(m_pDataFile) : QList<ListedCard>();
    const int current
        = ThumbSets::currentChoice(m_pDataFile->doc.cardSettings, m_pDataFile->doc.cards.size());
    QWidget *pair = m_pTab->m_pCardsDouble;
    const QScreen *screen = pair->screen() ? pair->screen() : QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->availableGeometry().height() : 768;
    m_pCardSetMenu->rebuild(m_pTab->m_pCardsManagerAction, m_pTab->m_pCardsScaleAction, cards,
                            current, screenHeight);
    m_pCardsMenu->popup(
        ThumbSets::popupPosition(pair->mapToGlobal(QPoint(0, 0)), pair->width(), m_pTab->height()));
}

void CVirerezuz::OnCatChange()
{
    if (!m_pDataFile || !m_pCardSetMenu)
        return;
    ThumbSets::storeChoice(m_pDataFile->doc.cardSettings, m_pCardSetMenu->checkedCardIndex());
    m_pDataFile->modified = true;
    if (m_pViewCommands)
        m_pViewCommands->OnThumb();
}

void CVirerezuz::slotPopupScaleThumbsWrapper()
{
    // The entry keeps its hovered look once its menu has closed otherwise.
    if (m_pTab && m_pTab->m_pCardsScaleAction)
        if (AweasomeMenuActionWidget *row = m_pTab->m_pCardsScaleAction->getWidget())
            row->leaveEvent();
    if (m_pListWidget)
        m_pListWidget->slotPopupScaleThumbs();
}

void CVirerezuz::slotOnThumbSet()
{
    if (!m_reportCommands)
        return;
    stopTmr();
    const bool modified = m_reportCommands->openCardsManager();
    // The chosen card is already right (a deletion moves it along): the
    // cards are only drawn again.
    if (modified && m_pListWidget && m_pListWidget->cardView && m_pListWidget->cardView->isVisible()
        && m_pViewCommands)
        m_pViewCommands->OnThumb();
    startTmr();
}
