// The workspace's commands on many items at once: the series generator,
// items from dropped pictures and the field calculator. The slots forward to
// ItemSeries, ItemsFromImages and FieldCalculator and answer their requests
// to refresh the views.

#include "cvirerezuz.h"

#include "ccategorylist.h"
#include "cdatafile.h"
#include "cdatagrid.h"
#include "cinfodlgwin.h"
#include "clistview.h"
#include "clistwidget.h"
#include "cstatuswidget.h"
#include "cthumbicontasks.h"
#include "fieldcalculator.h"
#include "itempreviewpane.h"
#include "itemseries.h"
#include "itemsfromimages.h"
#include "statictranslate.h"
#include "viewcommands.h"


FieldCalculator *CVirerezuz::fieldCalculator()
{
    // The calculator is looked up among the workspace's direct children. The first call creates it
    // with the workspace as parent, and each later call finds that same object, so the refresh
    // callback is installed only once.
    auto *calculator = findChild<FieldCalculator *>(QString(), Qt::FindDirectChildrenOnly);
    if (calculator)
        return calculator;
    calculator = new FieldCalculator(m_pDataFile, m_pSettings, this);
    // After a calculation the list is reloaded, the card view is regenerated only when it is
    // visible, and then the preview's details and statistics are refreshed.
    calculator->setRefresh([this] {
        if (m_pViewCommands)
            m_pViewCommands->UpdateList(true, false, QString());
        if (m_pViewCommands && m_pListWidget && m_pListWidget->cardView
            && m_pListWidget->cardView->isVisible())
            m_pViewCommands->OnThumb();
        if (m_pItemPreview) {
            m_pItemPreview->updateDetails();
            m_pItemPreview->slotStatsRefresh();
        }
    });
    return calculator;
}

ItemsFromImages *CVirerezuz::itemsFromImages()
{
    // Same find-or-create as fieldCalculator, so the item creator and its refresh callback also
    // exist only once per workspace.
    auto *command = findChild<ItemsFromImages *>(QString(), Qt::FindDirectChildrenOnly);
    if (command)
        return command;
    command = new ItemsFromImages(m_pDataFile, m_pStorage, m_pSettings, this);
    // After new items, the list, the category menu, the thumbnails, the control status, the status
    // line and the preview's statistics are all brought up to date.
    command->setRefresh([this] {
        if (m_pViewCommands)
            m_pViewCommands->UpdateList(true, false, QString());
        if (m_pCategoryList)
            m_pCategoryList->updateMenu(m_pDataFile);
        if (m_pListWidget)
            m_pListWidget->updateThumbs(m_pDataFile);
        updateControlStatus(false, false);
        if (m_pStatusWidget)
            m_pStatusWidget->addStatus(tr_("Item added"));
        if (m_pItemPreview)
            m_pItemPreview->slotStatsRefresh();
    });
    return command;
}

void CVirerezuz::wireItemBatchCommands()
{
    // Without a list widget nothing is wired. The ribbon wiring entry records a label, the target
    // slot's name, the sender and a trigger that emits the drop signal with an empty list, which
    // reaches itemsFromImages()->run.
    if (!m_pListWidget)
        return;
    CListWidget *list = m_pListWidget;
    connect(list, &CListWidget::pleaseCrateItemsFromImages, this,
            qOverload<const QStringList &>(&CVirerezuz::createItemFromImage));
    m_ribbonWiring.append({ QStringLiteral("m_pListWidget: dropped pictures"),
                            QStringLiteral("createItemFromImage"), list, [list]() {
                                if (list)
                                    emit list->pleaseCrateItemsFromImages(QStringList());
                            } });
}

void CVirerezuz::OnAddSItem()
{
    // The series starts from the grid's current row. The row's record id is mapped to its position
    // in doc.lines, and the command stops silently when there is no current row, the id is not
    // found, the position is out of range or recordsMayChange reports false.
    CDataGrid *grid = m_pListWidget ? m_pListWidget->grid : nullptr;
    if (!grid || !m_pDataFile)
        return;
    int id = 0;
    const int row = grid->currentRow();
    if (row < 0 || !grid->recordIdOfRow(row, &id))
        return;
    const int position = m_pDataFile->getIndex(id);
    if (position < 0 || position >= m_pDataFile->doc.lines.size()
        || !m_pDataFile->recordsMayChange())
        return;
    QStringList values;
    // Any dialog result other than 0 ends the command before anything changes.
    if (CInfoDlgWin::showReqSeries(m_pSettings, values, this) != 0)
        return;
    const ItemSeries::Request request = ItemSeries::fromBoxValues(values);
    // Only an invalid request reaches the error box; a valid one is generated from the record's
    // position, and the list, the views, the controls and the status line are refreshed
    // afterwards.
    if (!ItemSeries::isValid(request)) {
        CInfoDlgWin::showInfoMessageBox(tr_("Error"), tr_("Incorrect series!"), m_pSettings, this);
        return;
    }
    ItemSeries::generate(*m_pDataFile, position, request);
    if (m_pViewCommands)
        m_pViewCommands->UpdateList(true, false, QString());
    refreshViews();
    updateControlStatus(false, false);
    if (m_pStatusWidget)
        m_pStatusWidget->addStatus(tr_("Series generated"));
}

void CVirerezuz::createItemFromImage(const QStringList &images)
{
    itemsFromImages()->run(images);
}

int CVirerezuz::createItemFromImage(const QString &imagePath, int threadId)
{
    Q_UNUSED(threadId)
    // On its own, the item's thumbnail task ends before the call returns.
    CThumbIconTasks tasks(m_pStorage);
    const int position = itemsFromImages()->createItem(imagePath, tasks);
    tasks.waitForDone();
    return position;
}

void CVirerezuz::OnFieldCalculator()
{
    fieldCalculator()->run();
}

void CVirerezuz::OnShowFormulaEditor()
{
    fieldCalculator()->editFormula();
}

void CVirerezuz::setFormulaScriptEditor(std::function<bool(QString *, QWidget *)> editor)
{
    fieldCalculator()->setScriptEditor(std::move(editor));
}
