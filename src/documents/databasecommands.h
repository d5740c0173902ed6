#pragma once

#include <QString>

#include <functional>

class CAppSettings;
class CDBStructureDlgWin;
class CDataFile;
class CStorage;
class CStorageSettings;
class QUrl;
class QWidget;

// The commands on the open database as a whole: its settings, its currency
// and date formats, the pictures no item refers to, its user files and a
// full refresh. The workspace's slots forward here and install the hooks
// through which a command reaches the views, the entry dialog, the status
// line and the autosave timer; a hook left empty is skipped, so that the
// commands run without a main window.
class DatabaseCommands
{
public:
    struct Hooks
    {
        std::function<void()> pauseAutosave;
        std::function<void()> resumeAutosave;
        // Shows the fast-edit panel again when it was active.
        std::function<void()> followFastEdit;
        // Remakes the thumbnails; newIds gives every Icon value a new id
        // first, so that each thumbnail is made anew at the new size.
        std::function<void(bool newIds)> rebuildThumbnails;
        // Grid refill, cards, group-by menu and command states.
        std::function<void()> refreshViews;
        // The grid refill alone.
        std::function<void()> fillGrid;
        std::function<void()> rebuildEntryDialog;
        std::function<void()> rebuildCategoryTree;
        // Translates the field titles, value lists and category values.
        std::function<void()> localize;
        // Renders the current grid row in the preview again.
        std::function<void()> showCurrentRowAgain;
        // Recomputes and repaints the statistics panel.
        std::function<void()> updateStatistics;
        std::function<void()> refreshStatistics;
        // Reloads the statistics settings of the database, lets the panel
        // paint and recomputes it (after opening and after an import).
        std::function<void()> reloadStatistics;
        std::function<void(const QString &text)> addStatus;
        // Selects the first grid row; false when there is none.
        std::function<bool()> selectFirstItem;
        std::function<void()> clearCurrentCell;
        // A question box: 0 for Yes.
        std::function<int(const QString &title, const QString &text)> ask;
        // Shows a folder in the file manager.
        std::function<void(const QUrl &url)> openUrl;
        // Runs a dialog window modally (exec by default); tests drive it.
        std::function<void(QWidget *window)> runDialog;

        // The dialogs of other subsystems, installed by them: the record
        // template editor (0 when it applied a new template), the entry
        // dialog on the template record, and the preview layout manager
        // (above 0 when layouts were changed).
        std::function<int()> runTemplateEditor;
        std::function<void()> runDefaultValuesEditor;
        std::function<int()> runLayoutManager;
        // The value-list manager of the Tags fields, run modally; it changes
        // the database in place.
        std::function<void()> runCategoryManager;
        // The field replace dialog, run modally; true when it ended accepted
        // (at least one text was replaced).
        std::function<bool()> runFieldReplace;
        // Saves the open database to its file (true when written) and loads
        // it again from there.
        std::function<bool()> saveDocument;
        std::function<bool()> loadDocument;
        // Replaces the newest status line.
        std::function<void(const QString &text)> replaceLastStatus;
        // The preview after a new template: fast-edit host sizing allowed,
        // welcome text and no record shown.
        std::function<void()> resetPreview;
        // The preview's welcome text alone.
        std::function<void()> showWelcomeText;
        // The preview's Layout menu.
        std::function<void()> rebuildLayoutMenu;
        // The ribbon's sort drop-downs.
        std::function<void()> refillSortLists;
        // The entry dialog remembers its maximized state.
        std::function<void()> rememberEntryMaximized;
    };

    DatabaseCommands(CDataFile *dataFile, CAppSettings *settings, CStorage *storage,
                     CStorageSettings *storageSettings, QWidget *dialogParent);

    Hooks &hooks() { return m_hooks; }

    // DB Settings. skipDialog true applies the stored preview values again.
    void changeStructure(bool skipDialog);
    // Edit Template: asks first on a database with fields (unless
    // isTemplate), runs the template editor and, when it applied a new
    // template, saves the database and loads it again. True when a new
    // template was applied.
    bool editTemplate(bool isTemplate);
    // Default Values: the entry dialog on the template record.
    void dataDefValues();
    // Layout: the preview layout manager. True when layouts were changed.
    bool layoutManager();
    // Category manager: the value-list manager, after which the database is
    // marked modified and the grid, category menu and entry dialog follow.
    void categoryManager();
    // Replace: asks first, because a replace cannot be undone, then runs the
    // field replace dialog and, when it replaced anything, refreshes
    // everything (refreshAll). True when texts were replaced.
    bool fieldReplace();
    // The warning of Replace, two lines.
    static QString replaceWarning();
    // Reads the layout list again; damaged layout strings are repaired
    // (force: every layout synchronised with the fields) and read once more.
    static bool reloadLayouts(CDataFile &dataFile, bool force);
    // The warning of Edit Template, four lines.
    static QString templateWarning();

    // Currency, Date. True when the user pressed OK.
    bool curSettings();
    // Trash: asks whether to delete the pictures no item refers to (also when
    // there are none) and deletes them on Yes. Returns the number deleted.
    int imagesTrash();
    // Files in database: makes the user-files folder and shows it.
    void showUserFiles();
    // Refresh DB: thumbnail cache purge, formula recalculation (one pass,
    // as an open), statistics and a full redisplay through
    // changeStructure(true), with autosave paused throughout. The pass shows
    // that it works (PassProgress). Refused as a change of the records is
    // (CDataFile::recordsMayChange): a pass holds them, or the press was
    // given during one.
    void refreshAll();

    // The question of the trash command for count pictures.
    static QString trashQuestion(int count);
    // The database's image folder + "/custom-files/": where the notes editor
    // copies attached files.
    static QString userFilesFolder(const CDataFile &dataFile);
    // Fills the title-field list of the settings dialog from the column list
    // and selects the last column showing titleField (the first when none).
    static void fillTitleFields(CDBStructureDlgWin *window, const CDataFile &dataFile,
                                int titleField);

private:
    void applyPreviewSettings(bool localize, bool newIds);
    void recalculateFormulas();
    void run(QWidget *window);
    void call(const std::function<void()> &hook) const
    {
        if (hook)
            hook();
    }

    CDataFile *m_pDataFile = nullptr;
    CAppSettings *m_pSettings = nullptr;
    CStorage *m_pStorage = nullptr;
    CStorageSettings *m_pStorageSettings = nullptr;
    QWidget *m_pDialogParent = nullptr;
    Hooks m_hooks;
};
