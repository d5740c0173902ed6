// The workspace's CSV commands and the thumbnail rebuild: the slots forward
// to CsvCommands and refresh the views after an import.

#include "cvirerezuz.h"

#include "aweasomeaction.h"
#include "cappsettings.h"
#include "ccategorylist.h"
#include "cdatagrid.h"
#include "recordgridmodel.h"
#include "clistview.h"
#include "clistwidget.h"
#include "cstorage.h"
#include "csvcommands.h"
#include "databasecommands.h"
#include "ctab.h"
#include "userprompts.h"
#include "viewcommands.h"

namespace {

// Points running at the CSV command for as long as it runs, so that the
// progress box's Stop reaches it.
class RunningCsv
{
public:
    RunningCsv(CsvCommands *&slot, CsvCommands *commands)
        : m_slot(slot)
    {
        m_slot = commands;
    }
    ~RunningCsv() { m_slot = nullptr; }

private:
    CsvCommands *&m_slot;
};

} // namespace

// The ribbon's CSV entries are connected with the ribbon (ribbonwiring.cpp);
// here a thumbnail made in the background redraws its record, and the zoom
// sliders reach their handlers.
void CVirerezuz::wireCsvCommands()
{
    if (m_pStorage)
        connect(m_pStorage, &CStorage::thumbnailReady, this, &CVirerezuz::repaintRecord);
    wireZoomSliders();
}

void CVirerezuz::OnExportCSV()
{
    if (!m_pDataFile || !m_pSettings)
        return;
    CsvCommands commands(m_pDataFile, m_pSettings->prompts());
    if (m_csvSaveChooser)
        commands.setSaveFileChooser(m_csvSaveChooser);
    RunningCsv running(m_pRunningCsv, &commands);
    commands.runExportAll(this, m_pSettings);
}

void CVirerezuz::OnExportCSVSel()
{
    OnExportCSVSel(false);
}

void CVirerezuz::OnExportCSVSel(bool isVisible)
{
    if (!m_pDataFile || !m_pSettings || !m_pListWidget || !m_pListWidget->grid)
        return;
    CsvCommands commands(m_pDataFile, m_pSettings->prompts());
    if (m_csvSaveChooser)
        commands.setSaveFileChooser(m_csvSaveChooser);
    RunningCsv running(m_pRunningCsv, &commands);
    commands.runExportRows(this, m_pSettings, m_pListWidget->grid, isVisible);
}

void CVirerezuz::OnExportCSVVisible()
{
    OnExportCSVSel(true);
}

void CVirerezuz::onStopReport()
{
    if (m_pRunningCsv)
        m_pRunningCsv->requestStop();
    if (m_reportCommands)
        m_reportCommands->stopReport();
}

void CVirerezuz::OnImportCSV()
{
    if (!m_pDataFile || !m_pSettings)
        return;
    stopTmr();
    bool imported = false;
    {
        CsvCommands commands(m_pDataFile, m_pSettings->prompts());
        if (m_csvOpenChooser)
            commands.setOpenFileChooser(m_csvOpenChooser);
        RunningCsv running(m_pRunningCsv, &commands);
        imported = commands.runImport(this, m_pSettings);
    }
    if (imported) {
        m_pDataFile->modified = true;
        if (m_pViewCommands)
            m_pViewCommands->UpdateList(true, false, QString());
        if (m_pCategoryList)
            m_pCategoryList->updateMenu(m_pDataFile);
        if (m_pViewCommands && m_pListWidget && m_pListWidget->cardView
            && m_pListWidget->cardView->isVisible())
            m_pViewCommands->OnThumb();
        updateControlStatus(false, false);
        m_pDataFile->OnChectDBToUStaticID();
        if (const auto &reload = databaseCommands()->hooks().reloadStatistics)
            reload();
        // The thumbnails once, after the views were refreshed.
        addThumbToCash(true);
    }
    startTmr();
}

void CVirerezuz::addThumbToCash(bool newUid)
{
    if (!m_pDataFile || !m_pSettings)
        return;
    UserPrompts *prompts = m_pSettings->prompts();
    CsvCommands::rebuildThumbnails(m_pDataFile, newUid, prompts ? prompts->progress() : nullptr);
    if (m_pListWidget && m_pListWidget->grid)
        m_pListWidget->grid->viewport()->update();
    if (m_pListWidget && m_pListWidget->cardView)
        m_pListWidget->cardView->viewport()->update();
}

// A thumbnail made in the background is ready: the grid row and the card of
// that record are drawn again.
void CVirerezuz::repaintRecord(int position)
{
    if (!m_pListWidget || !m_pDataFile || position < 0
        || position >= m_pDataFile->doc.lines.size() || !m_pDataFile->doc.lines.at(position))
        return;
    // Only rows on screen need painting: look among them alone, so that a
    // flood of thumbnails costs nothing per row of a large grid.
    if (CDataGrid *grid = m_pListWidget->grid) {
        const RecordGridModel *model = grid->gridModel();
        const int top = qMax(0, grid->rowAt(0));
        int bottom = grid->rowAt(grid->viewport()->height() - 1);
        if (bottom < 0)
            bottom = grid->rowCount() - 1;
        for (int row = top; row <= bottom; ++row) {
            if (model->recordIndexOfRow(row) != position)
                continue;
            const QRect first = grid->visualRect(model->index(row, 0));
            grid->viewport()->update(
                QRect(0, first.top(), grid->viewport()->width(), first.height()));
        }
    }
    if (m_pListWidget->cardView)
        m_pListWidget->cardView->viewport()->update();
}
