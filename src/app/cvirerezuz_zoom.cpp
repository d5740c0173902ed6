// The zoom popup's sliders: the grid's row height and the cards' scale.

#include "cvirerezuz.h"

#include "cappsettings.h"
#include "cdatagrid.h"
#include "clistview.h"
#include "clistwidget.h"
#include "pixlabel.h"
#include "viewcommands.h"

#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

void CVirerezuz::wireZoomSliders()
{
    if (!m_pListWidget)
        return;
    if (m_pListWidget->rowHeightSlider)
        connect(m_pListWidget->rowHeightSlider, &QSlider::valueChanged, this,
                &CVirerezuz::slotScaledGrid, Qt::UniqueConnection);
    if (m_pListWidget->cardScaleSlider)
        connect(m_pListWidget->cardScaleSlider, &QSlider::valueChanged, this,
                &CVirerezuz::slotScaledThumbs, Qt::UniqueConnection);
}

void CVirerezuz::slotScaledGrid(int value)
{
    // Putting the stored height on the slider (opening a database) is no
    // change.
    if (value == m_nRowHeight || !m_pListWidget)
        return;
    m_nRowHeight = value;
    const double scale = m_pSettings ? m_pSettings->textScale : 1.0;
    if (m_pViewCommands)
        m_pViewCommands->setRowHeight(value);
    if (CDataGrid *grid = m_pListWidget->grid) {
        QHeaderView *rows = grid->verticalHeader();
        const int height = int(value * scale);
        rows->setMinimumSectionSize(std::min(rows->minimumSectionSize(), height));
        // Every row has the default height: setting it sizes them all.
        rows->setDefaultSectionSize(height);
    }
    updateZoomLabel(m_pListWidget->rowHeightLabel, int(value * scale));
    if (m_pDataFile)
        m_pDataFile->modified = true;
}

void CVirerezuz::slotScaledThumbs(int value)
{
    if (!m_pListWidget || !m_pDataFile)
        return;
    if (value >= 91 && value <= 109) {
        value = 100;
        if (QSlider *slider = m_pListWidget->cardScaleSlider) {
            const QSignalBlocker blocker(slider);
            slider->setValue(100);
        }
    }
    if (m_pListWidget->zoomFactor)
        *m_pListWidget->zoomFactor = value / 100.0;
    if (m_pListWidget->cardView)
        m_pListWidget->cardView->reset();
    const QStringList &cards = m_pDataFile->doc.cardSettings;
    const int cardIndex = cards.isEmpty() ? -2 : cards.first().toInt();
    CListWidget::saveScaled(cardIndex, value, m_pDataFile);
    if (m_pListWidget->cardScaleLabel)
        m_pListWidget->cardScaleLabel->setText(QString::number(value) + QLatin1Char('%'));
    m_pDataFile->modified = true;
}
