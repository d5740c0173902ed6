// The zoom popup's sliders (the grid's row height and the cards' scale),
// and the ribbon's "List" and "Cards" view buttons.

#include "cvirerezuz.h"

#include "aweasomeaction.h"
#include "aweasomedoublebuttonvertical.h"
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "ccategorylist.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "clistview.h"
#include "clistwidget.h"
#include "ctab.h"
#include "pixlabel.h"
#include "viewcommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>

// Qt::UniqueConnection keeps a second call from connecting a slider, button or action to its slot
// twice.
void CVirerezuz::wireZoomSliders()
{
    // Without the record views nothing is wired, not even the ribbon's view buttons.
    if (!m_pListWidget)
        return;
    if (m_pListWidget->rowHeightSlider)
        connect(m_pListWidget->rowHeightSlider, &QSlider::valueChanged, this,
                &CVirerezuz::slotScaledGrid, Qt::UniqueConnection);
    if (m_pListWidget->cardScaleSlider)
        connect(m_pListWidget->cardScaleSlider, &QSlider::valueChanged, this,
                &CVirerezuz::slotScaledThumbs, Qt::UniqueConnection);

    CTab *tab = m_pTab;
    AweasomePushButton *cards
        = tab && tab->m_pCardsDouble ? tab->m_pCardsDouble->getButtonOne() : nullptr;
    m_pListWidget->setPopupAnchors(tab ? tab->m_pCardsDouble : nullptr,
                                   tab ? tab->m_pListArrow : nullptr);
    // The view buttons join the ribbon's connection table here: their
    // receivers exist only once the record views do.
    const auto addWire = [this](const char *control, const char *slot, AweasomePushButton *button,
                                auto *receiver, auto method) {
        // A button the ribbon lacks, or a receiver not made yet (the view commands), is left
        // unwired and out of the table.
        if (!button || !receiver)
            return;
        connect(button, &QAbstractButton::clicked, receiver, method, Qt::UniqueConnection);
        // Each table entry holds the control's name, the slot's name, the button and a call that
        // clicks it, so the ribbon can fire it as the user would.
        m_ribbonWiring.append({ QString::fromLatin1(control), QString::fromLatin1(slot), button,
                                [button] { button->click(); } });
    };
    if (tab) {
        addWire("m_pListButton", "OnList", tab->m_pListButton, this, &CVirerezuz::OnList);
        addWire("m_pListArrow", "slotPopupScaleGrid", tab->m_pListArrow, m_pListWidget,
                &CListWidget::slotPopupScaleGrid);
        // Without the cards' double button, cards is null and addWire skips this entry.
        addWire("m_pCardsDouble: upper", "OnThumb", cards, m_pViewCommands, &ViewCommands::OnThumb);
        addWire("m_pCardsDouble: arrow", "OnThumbSelSet",
                tab->m_pCardsDouble ? tab->m_pCardsDouble->getButtonTwo() : nullptr, this,
                &CVirerezuz::OnThumbSelSet);
        if (QAction *manager = tab->m_pCardsManagerAction) {
            connect(manager, &QAction::triggered, this, &CVirerezuz::slotOnThumbSet,
                    Qt::UniqueConnection);
            m_ribbonWiring.append({ QStringLiteral("m_pCardsManagerAction"),
                                    QStringLiteral("slotOnThumbSet"), manager,
                                    [manager] { manager->trigger(); } });
        }
        if (QAction *scale = tab->m_pCardsScaleAction) {
            connect(scale, &QAction::triggered, this, &CVirerezuz::slotPopupScaleThumbsWrapper,
                    Qt::UniqueConnection);
            m_ribbonWiring.append({ QStringLiteral("m_pCardsScaleAction"),
                                    QStringLiteral("slotPopupScaleThumbsWrapper"), scale,
                                    [scale] { scale->trigger(); } });
        }
    }
    if (m_pViewCommands) {
        // When the view commands switch to cards, the buttons show the reverse of what OnList
        // sets: List unticked, the cards' upper button ticked.
        connect(
            m_pViewCommands, &ViewCommands::cardModeShown, this,
            [this] {
                if (m_pTab && m_pTab->m_pListButton)
                    m_pTab->m_pListButton->setChecked(false);
                if (m_pTab && m_pTab->m_pCardsDouble)
                    m_pTab->m_pCardsDouble->getButtonOne()->setChecked(true);
            },
            Qt::UniqueConnection);
    }
}

void CVirerezuz::OnList()
{
    if (!m_pListWidget || !m_pDataFile)
        return;
    if (m_pListWidget->grid)
        m_pListWidget->grid->setFocus(Qt::OtherFocusReason);
    // The view choice is kept under dataViewer in the document's properties, so it is saved with
    // the database, which is marked modified below.
    m_pDataFile->doc.props.insert(QStringLiteral("dataViewer"), QStringLiteral("List"));
    if (m_pTab && m_pTab->m_pListButton)
        m_pTab->m_pListButton->setChecked(true);
    if (m_pTab && m_pTab->m_pCardsDouble)
        m_pTab->m_pCardsDouble->getButtonOne()->setChecked(false);
    if (m_pListWidget->grid)
        m_pListWidget->grid->show();
    if (m_pListWidget->backdrop)
        m_pListWidget->backdrop->show();
    if (m_pListWidget->cardView)
        m_pListWidget->cardView->hide();
    m_pDataFile->modified = true;
}

void CVirerezuz::slotScaledGrid(int value)
{
    // Putting the stored height on the slider (opening a database) is no
    // change.
    if (value == m_nRowHeight || !m_pListWidget)
        return;
    // The height is stored first, so the same value arriving again returns at the check above.
    m_nRowHeight = value;
    if (m_pViewCommands)
        m_pViewCommands->setRowHeight(value);
    OnRowList(false);
    const double scale = m_pSettings ? m_pSettings->textScale : 1.0;
    // The label shows the height times the text scale: a value of 20 at scale 1.5 shows 30.
    updateZoomLabel(m_pListWidget->rowHeightLabel, int(value * scale));
}

// The flag is not used. The row height is applied and the database marked modified.
void CVirerezuz::OnRowList(bool)
{
    if (m_pViewCommands)
        m_pViewCommands->applyRowHeight();
    if (m_pDataFile)
        m_pDataFile->modified = true;
}

void CVirerezuz::slotScaledThumbs(int value)
{
    if (!m_pListWidget || !m_pDataFile)
        return;
    // Values near 100 snap to it: 95 becomes 100 and a zoom factor of 1.0. The blocker keeps
    // moving the slider to 100 from running this slot again.
    if (value >= 91 && value <= 109) {
        value = 100;
        if (QSlider *slider = m_pListWidget->cardScaleSlider) {
            const QSignalBlocker blocker(slider);
            slider->setValue(100);
        }
    }
    // The factor is the percentage over 100: 120 gives 1.2.
    if (m_pListWidget->zoomFactor)
        *m_pListWidget->zoomFactor = value / 100.0;
    if (m_pListWidget->cardView)
        m_pListWidget->cardView->reset();
    const QStringList &cards = m_pDataFile->doc.cardSettings;
    // The scale is saved for the card set named first in cardSettings, or for -2 when there is
    // none.
    const int cardIndex = cards.isEmpty() ? -2 : cards.first().toInt();
    CListWidget::saveScaled(cardIndex, value, m_pDataFile);
    if (m_pListWidget->cardScaleLabel)
        m_pListWidget->cardScaleLabel->setText(QString::number(value) + QLatin1Char('%'));
    m_pDataFile->modified = true;
}

void CVirerezuz::fitRecordPanes()
{
    QSplitter *outer = m_pOuterSplitter;
    if (!outer || !m_pCategoryList)
        return;
    // Just made the content, the panes are laid out only when the pending
    // layouts run: they run now, so that the widths below are the real ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QList<int> sizes = outer->sizes();
    const int readable = m_pCategoryList->sizeHint().width();
    // Only a visible category pane narrower than its size hint is widened, taken from the right
    // pane: 150 and 850 with a hint of 200 become 200 and 800. qMax keeps the right pane from
    // going below 0.
    if (sizes.size() == 2 && sizes.at(0) > 0 && sizes.at(0) < readable) {
        sizes[1] = qMax(0, sizes.at(1) - (readable - sizes.at(0)));
        sizes[0] = readable;
        outer->setSizes(sizes);
    }
    // Beside a preview that asks for the whole width, the record list
    // would open a column wide.
    QSplitter *inner = m_pInnerSplitter;
    // The split below assumes exactly the record list and the preview.
    if (!inner || inner->count() != 2)
        return;
    const QList<int> panes = inner->sizes();
    const int total = panes.value(0) + panes.value(1);
    // A list under half the width gets the larger half: 300 and 700 become 500 and 500, and a
    // total of 1001 gives 501 and 500.
    if (total > 0 && panes.value(0) < total / 2)
        inner->setSizes({ total - total / 2, total / 2 });
}
