// The entry form's values: loading a record, writing it back, Apply and
// Cancel.
#include "centrydlg.h"

#include "aweasomelistwidget.h"
#include "cwebpage.h"
#include "cwview.h"

#include "editinglog.h"
#include <QGraphicsScene>
#include <QListWidget>

#include <QDateTime>

void CEntryDlg::updateLayout(CDataFile *dataFile, CDataFile::slinedata *record, bool, int id,
                             bool massEdit, bool firstTab, bool)
{
    if (!record)
        return;
    currentRecord = record;
    recordPosition = id;
    isMassEdit = massEdit;
    data = dataFile;
    if (firstTab && tabList && tabList->count() > 0)
        tabList->setCurrentRow(0);
    OnChangeTab(nullptr, nullptr);
}

void CEntryDlg::OnOk()
{
    OnOk(false);
}

void CEntryDlg::OnOk(bool noExit)
{
    ctrlHeld = false;
    enterHeld = false;
    if (!data) {
        qCDebug(lcEditing) << "ERR 32144698541 data == NULL";
        return;
    }
    if (!currentRecord) {
        emit itemUpdated(nullptr);
        if (!noExit) {
            runEnd = RunEnd::Ok;
            closeHost();
        }
        return;
    }
    result = 0;
    currentRecord->time = QDateTime::currentDateTimeUtc();
    emit itemUpdated(currentRecord);
    if (!noExit) {
        runEnd = RunEnd::Ok;
        closeHost();
    }
}

void CEntryDlg::OnApply()
{
    OnOk(true);
    backupLineData();
}

void CEntryDlg::OnOkNotExit()
{
    if (doOnOkNotExit)
        OnOk(true);
}

void CEntryDlg::OnCancel()
{
    restoreLineData();
    runEnd = RunEnd::Cancel;
    closeHost();
}

void CEntryDlg::OnExit()
{
    if (searchPage)
        searchPage->triggerAction(QWebEnginePage::Stop);
    runEnd = RunEnd::Cancel;
    closeHost();
}

void CEntryDlg::OnFormulaUpdated() { }
void CEntryDlg::backupLineData() { }
void CEntryDlg::restoreLineData() { }
void CEntryDlg::freeBackup() { }

CEntryDlg::~CEntryDlg()
{
    // The scene owns the web view through its proxy; a view not in a scene
    // is the dialog's alone.
    delete scene;
    delete m_wview.data();
    delete resizeTimer;
    delete searchPage;
    freeBackup();
}
