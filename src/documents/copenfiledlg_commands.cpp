// Commands, keyboard and reordering of the database manager page.

#include "copenfiledlg.h"

#include "cappsettings.h"
#include "cbackupmanagerdlg.h"
#include "cbackupmanagerdlgwin.h"
#include "cdatafile.h"
#include "celistwidget.h"
#include "cinfodlgwin.h"
#include "documentslog.h"
#include "filehelpers.h"
#include "filemanager.h"
#include "knpaths.h"
#include "materializeitemdelegate.h"
#include "scrollarea.h"
#include "statictranslate.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidgetItem>
#include <QScrollBar>
#include <QUrl>

void COpenFileDlg::closeHost()
{
    if (QWidget *host = parentWidget())
        host->close();
    else
        close();
}

void COpenFileDlg::OnOpen()
{
    int r = -1;
    if (!currentEntryValid(&r))
        return;
    const sDBFileExt entry = entries.at(r);
    if (!entry.readable) {
        // A database whose file is missing or cannot be read: say so instead
        // of handing the workspace a path it cannot open. A name that is not
        // a regular file (a FIFO, a device, a folder) is refused as every
        // open refuses it.
        const QFileInfo info(entry.path);
        const QString text = info.exists() && !info.isFile()
            ? tr_("Can't open file!")
            : tr_("The database file cannot be read!");
        CInfoDlgWin::showInfoMessageBox(tr_("Error"), text, m_pSettings, this);
        return;
    }
    if (entry.accessMode != 0) {
        QString password;
        if (CInfoDlgWin::showReqPasswordDlg(m_pSettings, password, this) != 0)
            return;
        // The check compares with this database's own stored password; an
        // empty one would make the database layer check the open database's
        // password instead, so a lock without a stored word needs none.
        const bool accepted = entry.password.isEmpty()
            || (m_pDataFile && m_pDataFile->checkPassword(password, entry.password));
        if (!accepted) {
            CInfoDlgWin::showInfoMessageBox(tr_("Error"), tr_("Wrong password!"), m_pSettings,
                                            this);
            return;
        }
    }
    chosenPath = entry.path;
    resultCode = ResultOpen;
    closeHost();
}

void COpenFileDlg::OnThumbItemDoubleClicked(QListWidgetItem *item)
{
    const int row = list->row(item);
    if (row < 0)
        return;
    list->setCurrentRow(row);
    OnOpen();
    lastOpenedRow = row;
}

void COpenFileDlg::openSelectedDB()
{
    const auto selected = list->selectedItems();
    if (selected.size() == 1)
        emit list->itemDoubleClicked(selected.first());
}

void COpenFileDlg::OnNew()
{
    resultCode = ResultNew;
    closeHost();
}

void COpenFileDlg::OnDelete()
{
    int r = -1;
    if (!currentEntryValid(&r))
        return;
    const QString text
        = tr_("Are You sure?") + QStringLiteral("\r\n") + tr_("Do You want to delete?");
    if (CInfoDlgWin::showAskMessageBox(tr_("Question"), text, m_pSettings, this) != 0)
        return;
    const QString path = entries.at(r).path;
    m_pSettings->removeDatabase(path);
    delete list->takeItem(r);
    if (r < rowTable.size())
        rowTable.remove(r);
    entries.removeAt(r);
    if (lastOpenedRow == r)
        lastOpenedRow = -1;
    else if (lastOpenedRow > r)
        --lastOpenedRow;
    // Later cards move up: their entry index moves with them.
    refreshRows();
    setIsMousePressedFalse(true);
    relayout();
    onSelectItem();
}

void COpenFileDlg::OnBrowse()
{
    const QString answer
        = m_pSettings->prompts()->chooseFolder(tr_("Add DataBase"), KnPaths::documentsFolder());
    if (answer.isEmpty())
        return;
    const QString folder = duCheckDir(answer);
    if (folder.isEmpty())
        return;
    const QStringList before = m_pSettings->databases;
    m_pSettings->findDatabases(folder);
    // The search adds both forms of every entry (folder/E/E and folder/E):
    // of the new paths, keep only the ones that are files, so that the
    // saved list does not gain paths the pass would drop again.
    QStringList &remembered = m_pSettings->databases;
    for (int i = remembered.size() - 1; i >= 0; --i) {
        if (!before.contains(remembered.at(i)) && !QFileInfo(remembered.at(i)).isFile())
            remembered.removeAt(i);
    }
    m_pSettings->saveSettings();
    loadDBPreviews(false, false);
}

void COpenFileDlg::manualBackupNow()
{
    int r = -1;
    if (!currentEntryValid(&r))
        return;
    const QString answer
        = m_pSettings->prompts()->chooseFolder(tr_("Backup"), m_pSettings->backupFolder);
    if (answer.isEmpty())
        return;
    const QString folder = duCheckDir(answer);
    if (folder.isEmpty() || !m_pDataFile)
        return;
    m_pDataFile->manualBackup(entries.at(r).path, folder);
}

void COpenFileDlg::OnBckManager()
{
    auto *window = new CBackupManagerDlgWin(m_pDataFile, m_pSettings, this);
    window->content()->checkDir(QString());
    window->exec();
    delete window;
    loadDBPreviews(false, false);
}

void COpenFileDlg::onHelp()
{
    const QString site = m_pSettings ? m_pSettings->webSiteUrl : QString();
    QDesktopServices::openUrl(QUrl(site + QStringLiteral("/manual/")));
}

void COpenFileDlg::mousePressEvent(QMouseEvent *)
{
    if (linkHover && !selectedPath.isEmpty() && !pathLinkText.isEmpty()) {
        // The folder that holds the database, not the file.
        const QString folder = QFileInfo(selectedPath).absolutePath();
        if (!FileManager::revealFolder(folder))
            qCDebug(lcDocuments) << "could not reveal the database folder";
    } else if (iconHover && !list->selectedItems().isEmpty()) {
        emit list->itemDoubleClicked(list->selectedItems().first());
    }
    isMousePressed = true;
}

void COpenFileDlg::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    isMousePressed = false;
}

void COpenFileDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        OnOpen();
}

void COpenFileDlg::selectedRowChangedDown(int row)
{
    QScrollBar *bar = scrollArea->verticalScrollBar();
    bar->setValue(DbManagerLogic::scrollValueForDown(row, list->getSelectedColumn() == 0,
                                                     bar->value(), scrollArea->height()));
}

void COpenFileDlg::selectedRowChangedUp(int row)
{
    QScrollBar *bar = scrollArea->verticalScrollBar();
    bar->setValue(DbManagerLogic::scrollValueForUp(row, list->getSelectedColumn() == 0,
                                                   bar->value(), scrollArea->height()));
}

void COpenFileDlg::refreshRows()
{
    rowTable.clear();
    for (int i = 0; i < list->count() && i < entries.size(); ++i) {
        fillRow(list->item(i), i);
        rowTable.append(qMakePair(
            list->item(i), list->item(i)->data(MaterializeItemDelegate::TileTitleRole).toString()));
    }
}

void COpenFileDlg::OnMoved()
{
    selectedRow = -1;
    // A drop between two cards inserts a copy instead of overwriting a card;
    // the surplus goes and every card shows its own database again.
    const bool inserted = list->count() > entries.size();
    while (list->count() > entries.size())
        delete list->takeItem(list->count() - 1);

    if (!inserted && pressedRow >= 0 && pressedRow < list->count()) {
        const int k = list->item(pressedRow)->data(Qt::UserRole).toInt();
        int i = -1;
        for (int row = 0; row < list->count() && i < 0; ++row) {
            if (row != pressedRow && list->item(row)->data(Qt::UserRole).toInt() == k)
                i = row;
        }
        if (i >= 0) {
            const int a = qMin(i, pressedRow);
            const int b = qMax(i, pressedRow);
            const QString pathA = entries.at(a).path;
            const QString pathB = entries.at(b).path;
            DbManagerLogic::swapByMoves(entries, a, b);
            // The remembered list swaps the same two paths, wherever they are.
            const int da = m_pSettings->databases.indexOf(pathA);
            const int db = m_pSettings->databases.indexOf(pathB);
            if (da >= 0 && db >= 0)
                DbManagerLogic::swapByMoves(m_pSettings->databases, qMin(da, db), qMax(da, db));
            entries[a].sizeText = CDataFile::calcDbSize(entries.at(a).path);
            entries[b].sizeText = CDataFile::calcDbSize(entries.at(b).path);
            qCDebug(lcDocuments) << "swapped cards" << a << "and" << b;
        }
    }
    // Every card, the dropped-on one included, shows its entry again.
    refreshRows();
    list->reset();
    pressedRow = -1;
    update();
}
