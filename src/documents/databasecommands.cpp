/*
 * Runs the database menu commands against a CDataFile, its storage and the shared storage
 * settings: changing the structure, currency and date settings, emptying the image trash, opening
 * the user-files folder, refreshing, editing the template, categories, field replace, default
 * values and layouts. Most commands pause autosave, run a dialog or an editor hook, write the
 * outcome into the data file, then ask the hooks to rebuild views before resuming autosave. A set
 * hook in m_hooks takes the place of the default dialog, message box or desktop call. Preview and
 * title-field settings are kept alike in m_pStorageSettings, the storage's own settings and doc,
 * through applyPreviewSettings.
 */
#include "databasecommands.h"

#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "cappsettings.h"
#include "ccursettingsdlg.h"
#include "ccursettingsdlgwin.h"
#include "cdatafile.h"
#include "cdbstructuredlg.h"
#include "cdbstructuredlgwin.h"
#include "cinfodlgwin.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "dbfolderpaths.h"
#include "documentslog.h"
#include "passprogress.h"
#include "statictranslate.h"
#include "userprompts.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

DatabaseCommands::DatabaseCommands(CDataFile *dataFile, CAppSettings *settings, CStorage *storage,
                                   CStorageSettings *storageSettings, QWidget *dialogParent)
    : m_pDataFile(dataFile)
    , m_pSettings(settings)
    , m_pStorage(storage)
    , m_pStorageSettings(storageSettings)
    , m_pDialogParent(dialogParent)
{
}

// With no runDialog hook, only a QDialog is executed; any other widget is left unshown and the
// caller reads its result as it stands.
void DatabaseCommands::run(QWidget *window)
{
    if (m_hooks.runDialog) {
        m_hooks.runDialog(window);
        return;
    }
    if (auto *dialog = qobject_cast<QDialog *>(window))
        dialog->exec();
}

// Translated pieces joined with spaces around the count and CR LF before the question; a count of
// 3 gives "You have 3 images in Trash", then the question on its own line.
QString DatabaseCommands::trashQuestion(int count)
{
    return tr_("You have") + QLatin1Char(' ') + QString::number(count) + QLatin1Char(' ')
        + tr_("images in Trash") + QStringLiteral("\r\n") + tr_("Would you like to delete them?");
}

// The database's image folder, found from its path and file name joined by "/", with
// "custom-files/" beneath it.
QString DatabaseCommands::userFilesFolder(const CDataFile &dataFile)
{
    // The same folder the notes editor copies attached files into.
    return DbFolderPaths::imageFolderOf(dataFile.getCFilePath() + QLatin1Char('/')
                                        + dataFile.getCFileName())
        + QStringLiteral("/custom-files/");
}

// Each column's title is listed with its field index as item data. The entry whose index equals
// titleField is selected; if several match, the last one wins, and with no match the first entry
// is selected. An empty box is left without a selection.
void DatabaseCommands::fillTitleFields(CDBStructureDlgWin *window, const CDataFile &dataFile,
                                       int titleField)
{
    AweasomeComboBox *box = window->content()->titleFieldBox();
    box->clear();
    int chosen = 0;
    for (const CDataFile::snames &column : dataFile.columns) {
        box->addItem(column.title, column.fieldIndex);
        if (column.fieldIndex == titleField)
            chosen = box->count() - 1;
    }
    if (box->count() > 0)
        box->setCurrentIndex(chosen);
}

// With skipDialog, the values already in doc are copied into the storage settings and pushed back
// out unchanged, with no localizing and no new thumbnail ids; refreshAll uses this path.
void DatabaseCommands::changeStructure(bool skipDialog)
{
    qCDebug(lcDocuments) << "CVirerezuz::OnChangeStructure(bool skipDialog)";
    if (!m_pDataFile || !m_pSettings || !m_pStorageSettings) {
        qCDebug(lcDocuments) << "ERR" << 1 << (m_pDataFile ? "m_pSettings" : "m_pDataFile")
                             << "== NULL";
        return;
    }
    call(m_hooks.pauseAutosave);
    CDataFile::sdoc &doc = m_pDataFile->doc;
    if (skipDialog) {
        m_pDataFile->modified = true;
        m_pStorageSettings->previewImages = doc.previewImages;
        m_pStorageSettings->previewQuality = doc.previewQuality;
        m_pStorageSettings->titleField = doc.titleField;
        applyPreviewSettings(false, false);
        call(m_hooks.resumeAutosave);
        call(m_hooks.followFastEdit);
        return;
    }

    auto *window = new CDBStructureDlgWin(m_pDataFile, m_pSettings, m_pDialogParent);
    fillTitleFields(window, *m_pDataFile, m_pStorageSettings->titleField);
    run(window);
    CDBStructureDlg *dlg = window->content();
    // A result of -1 is a cancel: nothing is written, and only autosave is resumed.
    if (dlg->result() == -1) {
        delete window;
        call(m_hooks.resumeAutosave);
        return;
    }
    // The combo indexes start at 0, so index 0 gives one preview and quality 1.
    const int previewCount = dlg->previewCountBox()->currentIndex() + 1;
    const int quality = dlg->qualityBox()->currentIndex() + 1;
    const bool qualityChanged = quality != m_pStorageSettings->previewQuality;
    // A quality change counts as a preview change, and is passed on as newIds so that the
    // thumbnails are rebuilt with new ids.
    const bool previewChanged = previewCount != m_pStorageSettings->previewImages || qualityChanged;

    const int titleField = window->getTitleFieldName();
    qCDebug(lcDocuments) << "titleFieldName   " << titleField;
    const int oldTitleField = m_pStorageSettings->titleField;
    m_pStorageSettings->titleField = titleField;
    if (m_pStorage)
        m_pStorage->getSettings()->titleField = titleField;
    doc.titleField = titleField;
    // The category tree depends on the title field, so it is rebuilt only when that field differs
    // from before.
    if (titleField != oldTitleField)
        call(m_hooks.rebuildCategoryTree);

    // The localize option counts only while its box is visible in the dialog; a checked but hidden
    // box is ignored.
    const bool localize = dlg->localizeBox()->isVisibleTo(dlg) && dlg->localizeBox()->isChecked();
    // These thumbnails are rebuilt without new ids in every case; when the preview changed,
    // applyPreviewSettings rebuilds them a second time.
    if (m_hooks.rebuildThumbnails)
        m_hooks.rebuildThumbnails(false);
    if (m_hooks.addStatus)
        m_hooks.addStatus(tr_("Structure changed"));
    m_pDataFile->modified = true;

    // A preview change already covers localizing and the view refresh inside applyPreviewSettings.
    // A localize alone still refreshes the views. Otherwise only the entry dialog is rebuilt.
    if (previewChanged) {
        m_pStorageSettings->previewImages = previewCount;
        m_pStorageSettings->previewQuality = quality;
        m_pStorageSettings->titleField = window->getTitleFieldName();
        applyPreviewSettings(localize, qualityChanged);
    } else if (localize) {
        call(m_hooks.localize);
        call(m_hooks.refreshViews);
        call(m_hooks.rebuildEntryDialog);
    } else {
        call(m_hooks.rebuildEntryDialog);
    }
    // The window is deleted only here, because dlg is its content and is read up to this point.
    delete window;
    call(m_hooks.resumeAutosave);
    call(m_hooks.followFastEdit);
}

// m_pStorageSettings is the source. Its values are copied into the storage's settings and into
// doc, where the preview count and quality are narrowed to 8 bits. Localizing runs before the
// thumbnails, and the thumbnails before the views.
void DatabaseCommands::applyPreviewSettings(bool localize, bool newIds)
{
    CDataFile::sdoc &doc = m_pDataFile->doc;
    if (m_pStorage) {
        CStorageSettings *store = m_pStorage->getSettings();
        store->previewImages = m_pStorageSettings->previewImages;
        store->previewQuality = m_pStorageSettings->previewQuality;
        store->titleField = m_pStorageSettings->titleField;
    }
    doc.previewImages = qint8(m_pStorageSettings->previewImages);
    doc.previewQuality = quint8(m_pStorageSettings->previewQuality);
    doc.titleField = m_pStorageSettings->titleField;
    if (localize)
        call(m_hooks.localize);
    if (m_hooks.rebuildThumbnails)
        m_hooks.rebuildThumbnails(newIds);
    call(m_hooks.refreshViews);
    call(m_hooks.rebuildEntryDialog);
}

// Any result of 1 or more counts as applied; the return value reports the same.
bool DatabaseCommands::curSettings()
{
    qCDebug(lcDocuments) << "CVirerezuz::OnCurSettings()";
    if (!m_pDataFile || !m_pSettings) {
        qCDebug(lcDocuments) << "ERR" << 2 << (m_pDataFile ? "m_pSettings" : "m_pDataFile")
                             << "== NULL";
        return false;
    }
    call(m_hooks.pauseAutosave);
    auto *window = new CCurSettingsDlgWin(m_pDataFile, m_pSettings, m_pDialogParent);
    run(window);
    const int result = window->content()->result();
    delete window;
    if (result >= 1) {
        call(m_hooks.rebuildEntryDialog);
        if (m_hooks.addStatus)
            m_hooks.addStatus(tr_("Currency, Date Settings updated..."));
        call(m_hooks.showCurrentRowAgain);
        m_pDataFile->modified = true;
        call(m_hooks.fillGrid);
        call(m_hooks.updateStatistics);
    }
    call(m_hooks.resumeAutosave);
    call(m_hooks.followFastEdit);
    return result >= 1;
}

// The question is asked even when the trash is empty (count 0). An answer of 0 is taken as yes.
// The count returned is of trash paths missing after the delete, so a path that was already gone
// counts as well.
int DatabaseCommands::imagesTrash()
{
    if (!m_pDataFile)
        return 0;
    const QStringList trash = m_pDataFile->getTrashImages();
    const QString title = tr_("Question");
    const QString text = trashQuestion(trash.size());
    const int answer = m_hooks.ask
        ? m_hooks.ask(title, text)
        : CInfoDlgWin::showAskMessageBox(title, text, m_pSettings, m_pDialogParent);
    if (answer != 0)
        return 0;
    m_pDataFile->deleteTrashImages(trash);
    int deleted = 0;
    for (const QString &path : trash) {
        if (!QFileInfo::exists(path))
            ++deleted;
    }
    return deleted;
}

// The folder is created first, so that opening it works on a database that has no attached files
// yet.
void DatabaseCommands::showUserFiles()
{
    if (!m_pDataFile)
        return;
    const QString folder = userFilesFolder(*m_pDataFile);
    QDir().mkpath(folder);
    const QUrl url = QUrl::fromLocalFile(folder);
    if (m_hooks.openUrl)
        m_hooks.openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

// The cache is cleared before the formulas are recomputed. The structure is then re-applied from
// doc so that the previews and views follow. When no item gets selected, or there is no
// selectFirstItem hook, the current cell is cleared.
void DatabaseCommands::refreshAll()
{
    if (!m_pStorage || !m_pDataFile) {
        qCDebug(lcDocuments) << "ERR" << 3 << (m_pDataFile ? "m_pStorage" : "m_pDataFile")
                             << "== NULL";
        return;
    }
    // It rewrites the formulas' results: not while a pass holds the
    // records, nor for a press given during one (a second refresh).
    if (!m_pDataFile->recordsMayChange())
        return;
    // An autosave or a queued open while the formulas are recomputed would
    // write or drop a database half recomputed.
    call(m_hooks.pauseAutosave);
    m_pStorage->fullRemoveCahce();
    recalculateFormulas();
    call(m_hooks.refreshStatistics);
    changeStructure(true);
    const bool selected = m_hooks.selectFirstItem && m_hooks.selectFirstItem();
    if (!selected)
        call(m_hooks.clearCurrentCell);
    call(m_hooks.resumeAutosave);
}

// There is no progress sink without settings or their prompts. The pass is given the record count
// as its total.
void DatabaseCommands::recalculateFormulas()
{
    // One pass, as an open: its time budget, and one message of what was
    // stopped or not computed. A pass that goes on shows the open's box,
    // beside the window: the window's input waits for the end of the work.
    ProgressSink *progress
        = m_pSettings && m_pSettings->prompts() ? m_pSettings->prompts()->progress() : nullptr;
    PassProgress shown(progress, tr_("Refreshing database..."), m_pDataFile->doc.lines.size());
    m_pDataFile->calcFormulaAll(shown.reporter());
}

QString DatabaseCommands::templateWarning()
{
    return tr_("Are You sure?") + QStringLiteral("\r\n") + tr_("Do You want to change template?")
        + QStringLiteral("\r\n") + tr_("Make sure you have reserve copy of your DB.")
        + QStringLiteral("\r\n") + tr_("Your data in modified fields will be permanently ERASED!");
}

// The list loaded here is only a check. When loading fails, old layout settings are converted and
// synced, and the result of a single second load is returned.
bool DatabaseCommands::reloadLayouts(CDataFile &dataFile, bool force)
{
    QList<CDataFile::layoutType> layouts;
    if (CDataFile::loadLayTemplList(&dataFile, &layouts))
        return true;
    dataFile.convertOldLaySet();
    dataFile.convertAndSyncLaySet(force);
    layouts.clear();
    return CDataFile::loadLayTemplList(&dataFile, &layouts);
}

// Only a database with records that is not a template asks first. With no template editor hook the
// result is -1 and nothing changes, but the first item is still selected.
bool DatabaseCommands::editTemplate(bool isTemplate)
{
    if (!m_pDataFile)
        return false;
    if (!m_pDataFile->isDocEmpty() && !isTemplate) {
        const QString title = tr_("Question");
        const QString text = templateWarning();
        const int answer = m_hooks.ask
            ? m_hooks.ask(title, text)
            : CInfoDlgWin::showAskMessageBox(title, text, m_pSettings, m_pDialogParent);
        if (answer != 0)
            return false;
    }
    call(m_hooks.pauseAutosave);
    const int result = m_hooks.runTemplateEditor ? m_hooks.runTemplateEditor() : -1;
    if (result == 0) {
        if (m_hooks.addStatus)
            m_hooks.addStatus(tr_("Template updated"));
        // The editor changed the database in memory. Loading the file again
        // is only right once that change is on disk: after a failed save the
        // file still holds the old template, and a reload would throw the
        // new one away. The views are rebuilt for the new template either way.
        const bool saved = m_hooks.saveDocument && m_hooks.saveDocument();
        if (saved && m_hooks.loadDocument) {
            m_hooks.loadDocument();
            if (m_hooks.replaceLastStatus)
                m_hooks.replaceLastStatus(tr_("Loading database...") + tr_("done"));
        }
        call(m_hooks.rebuildEntryDialog);
        // The reload released the records the category tree was built on:
        // the group-by menu and the tree are rebuilt with the grid, keeping
        // the grouping.
        call(m_hooks.refreshViews);
        call(m_hooks.resetPreview);
        // For a database, the layout settings are synced by force to the new template and the
        // layouts are reloaded the same way.
        if (!isTemplate) {
            m_pDataFile->convertAndSyncLaySet(true);
            call(m_hooks.refreshStatistics);
            reloadLayouts(*m_pDataFile, true);
            call(m_hooks.rebuildLayoutMenu);
        }
        call(m_hooks.refillSortLists);
    }
    call(m_hooks.resumeAutosave);
    if (m_hooks.selectFirstItem)
        m_hooks.selectFirstItem();
    call(m_hooks.followFastEdit);
    return result == 0;
}

void DatabaseCommands::categoryManager()
{
    if (!m_pDataFile)
        return;
    call(m_hooks.pauseAutosave);
    call(m_hooks.runCategoryManager);
    m_pDataFile->modified = true;
    call(m_hooks.refreshViews);
    call(m_hooks.rebuildEntryDialog);
    if (m_hooks.addStatus)
        m_hooks.addStatus(tr_("Categories updated"));
    call(m_hooks.resumeAutosave);
}

QString DatabaseCommands::replaceWarning()
{
    return tr_("Replace makes irreversible actions.") + QLatin1Char('\n')
        + tr_("Do You want to continue?");
}

// After a yes, a missing replace hook still gives false. A replace that ran goes through
// refreshAll, so formulas and views follow the new values.
bool DatabaseCommands::fieldReplace()
{
    if (!m_pDataFile)
        return false;
    const QString title = tr_("Warning");
    const QString text = replaceWarning();
    const int answer = m_hooks.ask
        ? m_hooks.ask(title, text)
        : CInfoDlgWin::showAskMessageBox(title, text, m_pSettings, m_pDialogParent);
    if (answer != 0 || !m_hooks.runFieldReplace)
        return false;
    const bool replaced = m_hooks.runFieldReplace();
    if (replaced)
        refreshAll();
    return replaced;
}

void DatabaseCommands::dataDefValues()
{
    if (!m_pDataFile)
        return;
    call(m_hooks.pauseAutosave);
    // The default record is marked with flag 1 before its editor runs.
    if (m_pDataFile->doc.defLine)
        m_pDataFile->doc.defLine->flag = 1;
    call(m_hooks.runDefaultValuesEditor);
    m_pDataFile->modified = true;
    call(m_hooks.rememberEntryMaximized);
    if (m_hooks.addStatus)
        m_hooks.addStatus(tr_("Default values set"));
    call(m_hooks.resumeAutosave);
}

bool DatabaseCommands::layoutManager()
{
    if (!m_pDataFile || !m_pSettings) {
        qCDebug(lcDocuments) << "ERR" << 4 << (m_pDataFile ? "m_pSettings" : "m_pDataFile")
                             << "== NULL";
        return false;
    }
    call(m_hooks.pauseAutosave);
    // Without a layout manager hook the result is 0, and nothing is reloaded.
    const int result = m_hooks.runLayoutManager ? m_hooks.runLayoutManager() : 0;
    if (result > 0) {
        reloadLayouts(*m_pDataFile, false);
        if (m_hooks.addStatus)
            m_hooks.addStatus(tr_("Layout updated..."));
        call(m_hooks.showCurrentRowAgain);
        m_pDataFile->modified = true;
        call(m_hooks.showWelcomeText);
    }
    // The layout menu is rebuilt whether or not the layouts changed.
    call(m_hooks.rebuildLayoutMenu);
    call(m_hooks.resumeAutosave);
    return result > 0;
}
