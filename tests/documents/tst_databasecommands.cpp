/*
 * Drives DatabaseCommands against a real saved database. init() writes a one-item database with an
 * image folder and reopens it, then replaces every workspace hook with a lambda that appends a
 * name to calls, answers questions from answer and runs dialogs through dialogStep. Each test runs
 * one command and compares the logged hook sequence, the questions asked, the files left on disk
 * and the modified flag. Dialog tests set dialogStep to fill the dialog's widgets and press OK,
 * Exit or Cancel inside runDialog. cleanup() drops the commands object before closing the store.
 */
#include "databasecommands.h"

#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "ccursettingsdlg.h"
#include "ccursettingsdlgwin.h"
#include "cdbstructuredlg.h"
#include "cdbstructuredlgwin.h"
#include "diskdatabase.h"
#include "opendatabase.h"
#include "scriptedprompts.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QtTest>

using namespace DiskDatabase;

// The commands run on a saved database with an image store; the hooks
// record what the workspace would be asked to do.
class TestDatabaseCommands : public QObject, private OpenDatabase
{
    Q_OBJECT

private:
    // Handed to settings in init() and reset there, so no scripted answer carries over from one
    // test to the next.
    ScriptedPrompts prompts;
    // Passed to DatabaseCommands as its workspace settings. init() gives it the same preview count
    // and quality as the document, so the dialog tests can tell changed values from unchanged
    // ones.
    CStorageSettings workspaceSettings;
    std::unique_ptr<DatabaseCommands> commands;
    // Hook names in the order the command invoked them; most tests compare the whole list.
    QStringList calls;
    // Each ask() as "title / text", so tests can check both the wording and how often a question
    // came.
    QStringList questions;
    // What ask() returns: the data rows use 0 for yes and -1 for no.
    int answer = 0;
    // Return value of the saveDocument hook; false lets a test make the save inside editTemplate
    // fail.
    bool saveWorks = true;
    QString dbPath;
    QString imageFolder;
    // Run by the runDialog hook with the dialog window while the command is still executing, so
    // anything it captures by reference is still alive.
    std::function<void(QWidget *)> dialogStep;

    // Replaces hook with a lambda that only logs name. It captures this, so the hooks must not run
    // after the test object is gone.
    void record(std::function<void()> &hook, const QString &name)
    {
        hook = [this, name] { calls.append(name); };
    }

    // Writes a small file for each picture id into the store's image folder. A QVERIFY failure
    // here returns only from this helper, but the test is already marked as failed.
    void addPictures(const QList<int> &ids)
    {
        for (int id : ids)
            QVERIFY(TestSupport::writeFile(imageFolder + pictureName(id), "jpeg"));
    }

private slots:
    void init()
    {
        // Every later step needs the store, settings and home that openStore() sets up.
        QVERIFY(openStore());
        prompts = ScriptedPrompts();
        settings->setPrompts(&prompts);
        db = newDatabase();
        addHeader(*db);
        db->doc.docName = QStringLiteral("Coins");
        addItem(*db, QStringLiteral("one"), { 0x1A });
        dbPath = home->filePath(QStringLiteral("x/coins.skn"));
        // imageFolder is read only after this save, from the store's settings as they stand once
        // the database is saved and open.
        QVERIFY(saveAsOpen(*db, dbPath));
        // The open database is the only one listed, so the trash count sees only its references
        // until a test lists another.
        settings->databases = QStringList { dbPath };
        imageFolder = storage->getSettings()->getDocFolder();
        db->genLocalData();
        // Cleared after setup so a test's check of modified reflects only the command it ran.
        db->modified = false;

        workspaceSettings = CStorageSettings();
        // Count 1 and quality 2 equal the document values set below; in the structure dialog these
        // are combo rows 0 and 1, since a stored value is the row plus one.
        workspaceSettings.previewImages = 1;
        workspaceSettings.previewQuality = 2;
        workspaceSettings.titleField = 0;
        db->doc.previewImages = 1;
        db->doc.previewQuality = 2;
        commands = std::make_unique<DatabaseCommands>(db.get(), settings.get(), storage.get(),
                                                      &workspaceSettings, nullptr);
        calls.clear();
        questions.clear();
        answer = 0;
        saveWorks = true;
        dialogStep = nullptr;
        // Most hooks only log their name; a few also return a value the test controls or keep the
        // text they were given.
        DatabaseCommands::Hooks &h = commands->hooks();
        record(h.pauseAutosave, QStringLiteral("pause"));
        record(h.resumeAutosave, QStringLiteral("resume"));
        record(h.followFastEdit, QStringLiteral("fastEdit"));
        record(h.refreshViews, QStringLiteral("views"));
        record(h.fillGrid, QStringLiteral("grid"));
        record(h.rebuildEntryDialog, QStringLiteral("entry"));
        record(h.rebuildCategoryTree, QStringLiteral("tree"));
        record(h.localize, QStringLiteral("localize"));
        record(h.showCurrentRowAgain, QStringLiteral("row"));
        record(h.updateStatistics, QStringLiteral("stats"));
        record(h.refreshStatistics, QStringLiteral("statsRefresh"));
        record(h.clearCurrentCell, QStringLiteral("noCell"));
        record(h.resetPreview, QStringLiteral("preview"));
        record(h.showWelcomeText, QStringLiteral("welcome"));
        record(h.rebuildLayoutMenu, QStringLiteral("layoutMenu"));
        record(h.refillSortLists, QStringLiteral("sortLists"));
        record(h.rememberEntryMaximized, QStringLiteral("maximized"));
        // The status text is logged with the name, so tests can compare exact status messages.
        h.replaceLastStatus
            = [this](const QString &text) { calls.append(QStringLiteral("last ") + text); };
        // Logs and then returns saveWorks, which lets a test make the save fail.
        h.saveDocument = [this] {
            calls.append(QStringLiteral("save"));
            return saveWorks;
        };
        h.loadDocument = [this] {
            calls.append(QStringLiteral("load"));
            return true;
        };
        h.rebuildThumbnails = [this](bool newIds) {
            calls.append(newIds ? QStringLiteral("thumbs+ids") : QStringLiteral("thumbs"));
        };
        h.addStatus
            = [this](const QString &text) { calls.append(QStringLiteral("status ") + text); };
        // Returns false on a database with no items, which is what leads to the noCell step in the
        // empty refresh test.
        h.selectFirstItem = [this] {
            calls.append(QStringLiteral("first"));
            return !db->doc.lines.isEmpty();
        };
        h.ask = [this](const QString &title, const QString &text) {
            questions.append(title + QStringLiteral(" / ") + text);
            return answer;
        };
        h.openUrl
            = [this](const QUrl &url) { calls.append(QStringLiteral("open ") + url.toString()); };
        // A command that opens a dialog the test did not script fails the test here; the QVERIFY
        // returns only from this lambda.
        h.runDialog = [this](QWidget *window) {
            QVERIFY(dialogStep);
            dialogStep(window);
        };
    }
    void cleanup()
    {
        // The commands object goes first, so it is gone before close() ends the store it was built
        // with pointers from.
        commands.reset();
        close();
    }

    // Each row gives the picture files written, the reply to the question, the count the question
    // must name, and which pictures must still exist. 0x1A is used by item one, 0x3C by the
    // template and 0x4D by an icon, so 0x2B is the only unreferenced file when it is present.
    void trashAsksAndDeletesOnlyUnreferenced_data()
    {
        QTest::addColumn<QList<int>>("pictures");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("left");
        QTest::newRow("yes deletes the unreferenced")
            << QList<int> { 0x1A, 0x2B, 0x3C, 0x4D } << 0 << 1 << QList<int> { 0x1A, 0x3C, 0x4D };
        QTest::newRow("no keeps everything") << QList<int> { 0x1A, 0x2B, 0x3C, 0x4D } << -1 << 1
                                             << QList<int> { 0x1A, 0x2B, 0x3C, 0x4D };
        QTest::newRow("nothing to delete still asks")
            << QList<int> { 0x1A, 0x3C, 0x4D } << 0 << 0 << QList<int> { 0x1A, 0x3C, 0x4D };
    }
    // Besides the files on disk, the command must call no hook and must leave modified false.
    void trashAsksAndDeletesOnlyUnreferenced()
    {
        QFETCH(QList<int>, pictures);
        QFETCH(int, answer);
        QFETCH(int, count);
        QFETCH(QList<int>, left);
        // 0x3C is only in the template record, 0x4D only in an Icon value.
        db->doc.defLine->setListIdNameImg(ImagesField, { idNameImg(0x3C, QStringLiteral("t")) },
                                          QStringLiteral("images"));
        // addItem returns the new record so that its Icon field can be set.
        CDataFile::slinedata *item = addItem(*db, QStringLiteral("two"));
        CDataFile::SDTIcon icon = item->getSdtIcon(IconField, QStringLiteral("icon"));
        icon.integer = 0x4D;
        item->setSdtIcon(IconField, icon, QStringLiteral("icon"));
        addPictures(pictures);
        // this-> is needed because the fetched local shadows the member that ask() returns.
        this->answer = answer;

        commands->imagesTrash();

        // The question comes exactly once in every row, even when the count is 0.
        QCOMPARE(questions,
                 QStringList { QStringLiteral("Question / You have %1 images in Trash\r\n"
                                              "Would you like to delete them?")
                                   .arg(count) });
        for (int id : pictures)
            QCOMPARE(QFileInfo::exists(imageFolder + pictureName(id)), left.contains(id));
        QVERIFY(calls.isEmpty());
        QVERIFY(!db->modified);
    }

    // A second database file in the same folder is listed next to the open one. Picture 0x40 is
    // used by no record of the open database, yet the question counts 0 images and the file stays.
    void trashKeepsPicturesOfADatabaseSharingTheFolder()
    {
        addPictures({ 0x1A, 0x40 });
        const QString twin = home->filePath(QStringLiteral("x/coins.2019.skn"));
        QVERIFY(writeDatabase(twin, QStringLiteral("other-id"), QStringLiteral("twin")));
        settings->databases.append(twin);
        commands->imagesTrash();
        QCOMPARE(questions.size(), 1);
        QVERIFY(questions.at(0).contains(QStringLiteral("You have 0 images")));
        QVERIFY(QFileInfo::exists(imageFolder + pictureName(0x40)));
    }

    // From the database path x/coins.skn the folder is x/coins/custom-files/. It is created only
    // by showUserFiles, and a second call, with the folder already there, opens it again.
    void userFilesFolderMadeAndShown()
    {
        const QString folder = home->filePath(QStringLiteral("x/coins/custom-files/"));
        QCOMPARE(DatabaseCommands::userFilesFolder(*db), folder);
        QVERIFY(!QFileInfo::exists(folder));
        commands->showUserFiles();
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(calls,
                 QStringList { QStringLiteral("open ") + QUrl::fromLocalFile(folder).toString() });
        commands->showUserFiles();
        QCOMPARE(calls.size(), 2);
    }

    // Row 1 of the date box gives dd/MM/yyyy. An accepted dialog returns true and sets modified,
    // and the entry, row, grid and stats refreshes run between pause and resume, with fastEdit
    // last.
    void curSettingsOkUpdatesViews()
    {
        db->doc.dateFormat = QStringLiteral("MM/dd/yyyy");
        dialogStep = [](QWidget *window) {
            auto *win = qobject_cast<CCurSettingsDlgWin *>(window);
            QVERIFY(win);
            win->content()->dateBox()->setCurrentIndex(1);
            win->content()->OnOk();
        };
        QVERIFY(commands->curSettings());
        QCOMPARE(db->doc.dateFormat, QStringLiteral("dd/MM/yyyy"));
        QVERIFY(db->modified);
        QCOMPARE(calls,
                 (QStringList { "pause", "entry", "status Currency, Date Settings updated...",
                                "row", "grid", "stats", "resume", "fastEdit" }));
    }

    // Exit discards the typed currency: the command returns false, nothing is modified, and only
    // pause, resume and fastEdit are logged.
    void curSettingsCancelChangesNothing()
    {
        dialogStep = [](QWidget *window) {
            auto *win = qobject_cast<CCurSettingsDlgWin *>(window);
            QVERIFY(win);
            win->content()->currencyBox()->setEditText(QStringLiteral("EUR"));
            win->content()->OnExit();
        };
        QVERIFY(!commands->curSettings());
        QVERIFY(!db->modified);
        QCOMPARE(calls, (QStringList { "pause", "resume", "fastEdit" }));
    }

    // With true no dialog is expected: dialogStep is null, so any runDialog call would fail the
    // test. The document's stored preview count, quality and title field are copied into the
    // workspace and store settings.
    void changeStructureStoredValues()
    {
        db->doc.previewImages = 3;
        db->doc.previewQuality = 1;
        db->doc.titleField = 2;
        commands->changeStructure(true);
        QVERIFY(db->modified);
        QCOMPARE(workspaceSettings.previewImages, 3);
        QCOMPARE(workspaceSettings.previewQuality, 1);
        QCOMPARE(storage->getSettings()->titleField, 2);
        QCOMPARE(calls,
                 (QStringList { "pause", "thumbs", "views", "entry", "resume", "fastEdit" }));
    }

    // Combo row r stores r + 1. Rows 0 and 1 give the 1 and 2 init() already set, so thumbs is
    // logged only once. A new count adds a second thumbs and views, and a new quality rebuilds the
    // thumbnails with new ids.
    void changeStructureDialogRoads_data()
    {
        QTest::addColumn<int>("previewRow");
        QTest::addColumn<int>("qualityRow");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("unchanged preview: no grid refill")
            << 0 << 1 << QStringList { "pause", "thumbs", "status Structure changed",
                                       "entry", "resume", "fastEdit" };
        QTest::newRow("changed count")
            << 2 << 1 << QStringList { "pause",  "thumbs",  "status Structure changed",
                                       "thumbs", "views",   "entry",
                                       "resume", "fastEdit" };
        QTest::newRow("changed quality: thumbnails twice, new ids")
            << 0 << 2 << QStringList { "pause",      "thumbs",  "status Structure changed",
                                       "thumbs+ids", "views",   "entry",
                                       "resume",     "fastEdit" };
    }
    void changeStructureDialogRoads()
    {
        QFETCH(int, previewRow);
        QFETCH(int, qualityRow);
        QFETCH(QStringList, expected);
        QVERIFY(!db->columns.isEmpty());
        // Set to a field the first column shows, so the title box finds a match and the title
        // field is not changed by the dialog.
        workspaceSettings.titleField = db->columns.at(0).fieldIndex;
        // Captures the fetched rows by reference, which holds because changeStructure runs the
        // lambda before this function returns.
        dialogStep = [&](QWidget *window) {
            auto *win = qobject_cast<CDBStructureDlgWin *>(window);
            QVERIFY(win);
            win->content()->previewCountBox()->setCurrentIndex(previewRow);
            win->content()->qualityBox()->setCurrentIndex(qualityRow);
            win->content()->OnOk();
        };
        commands->changeStructure(false);
        QCOMPARE(calls, expected);
        QVERIFY(db->modified);
        // Each stored value is the chosen row plus one.
        QCOMPARE(int(db->doc.previewImages), previewRow + 1);
        QCOMPARE(int(db->doc.previewQuality), qualityRow + 1);
    }

    void changeStructureTitleFieldFromColumns()
    {
        // No column shows field 7: the first column is chosen and stored.
        workspaceSettings.titleField = 7;
        db->doc.titleField = 7;
        QVERIFY(!db->columns.isEmpty());
        QStringList shown;
        dialogStep = [&](QWidget *window) {
            auto *win = qobject_cast<CDBStructureDlgWin *>(window);
            // The box lists one entry per column; because field 7 is shown by none of them, the
            // first entry is current.
            AweasomeComboBox *box = win->content()->titleFieldBox();
            for (int i = 0; i < box->count(); ++i)
                shown.append(box->itemText(i));
            QCOMPARE(box->currentIndex(), 0);
            win->content()->OnOk();
        };
        commands->changeStructure(false);
        QCOMPARE(shown.size(), db->columns.size());
        QCOMPARE(db->doc.titleField, db->columns.at(0).fieldIndex);
        QCOMPARE(workspaceSettings.titleField, db->columns.at(0).fieldIndex);
        // A changed title field also rebuilds the category tree.
        QVERIFY(calls.contains(QStringLiteral("tree")));
    }

    // Cancel applies nothing: quality row 2 would store 3, but the value stays 2. Unlike the
    // settings dialog, no fastEdit follows.
    void changeStructureCancelAppliesNothing()
    {
        dialogStep = [](QWidget *window) {
            auto *win = qobject_cast<CDBStructureDlgWin *>(window);
            win->content()->qualityBox()->setCurrentIndex(2);
            win->content()->OnCancel();
        };
        commands->changeStructure(false);
        QCOMPARE(calls, (QStringList { "pause", "resume" }));
        QVERIFY(!db->modified);
        QCOMPARE(int(db->doc.previewQuality), 2);
    }

    void refreshAllOnEmptyDatabaseEndsWithoutCell()
    {
        // The records are freed before the list is emptied, leaving a database with no items.
        qDeleteAll(db->doc.lines);
        QVERIFY(db->doc.lines.clear());
        commands->refreshAll();
        // Autosave is held off from before the formulas to the end.
        QCOMPARE(calls,
                 (QStringList { "pause", "statsRefresh", "pause", "thumbs", "views", "entry",
                                "resume", "fastEdit", "first", "noCell", "resume" }));
    }

    // With fields present, the warning is asked and a no stops everything. With the header and
    // template fields emptied, no question comes and the editor runs even though answer is -1.
    void editTemplateAsksOnADatabaseWithFields_data()
    {
        QTest::addColumn<bool>("emptyDatabase");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("editorRuns");
        QTest::newRow("yes") << false << 0 << true << true;
        QTest::newRow("no") << false << -1 << true << false;
        QTest::newRow("no fields: no warning") << true << -1 << false << true;
    }
    void editTemplateAsksOnADatabaseWithFields()
    {
        QFETCH(bool, emptyDatabase);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, editorRuns);
        if (emptyDatabase) {
            db->doc.docHeader.clear();
            CDataFile::freeFields(db->doc.defLine->getFields()); // clearFields does not free them
            db->doc.defLine->clearFields();
        }
        this->answer = answer;
        bool ran = false;
        // Returning -1 makes editTemplate return false and log only pause, resume, first and
        // fastEdit.
        commands->hooks().runTemplateEditor = [&] {
            ran = true;
            return -1;
        };
        QVERIFY(!commands->editTemplate(false));
        QCOMPARE(ran, editorRuns);
        QCOMPARE(questions.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(questions.at(0),
                     QStringLiteral("Question / Are You sure?\r\nDo You want to change "
                                    "template?\r\nMake sure you have reserve copy of your "
                                    "DB.\r\nYour data in modified fields will be permanently "
                                    "ERASED!"));
        // On a no, not even pause is logged.
        if (editorRuns)
            QCOMPARE(calls, (QStringList { "pause", "resume", "first", "fastEdit" }));
        else
            QVERIFY(calls.isEmpty());
    }

    // Editor result 0 counts as success: the document is saved and reloaded from its file, then
    // the entry dialog, views, preview, statistics, layout menu and sort lists are rebuilt before
    // resuming.
    void editTemplateSavesThenReloads()
    {
        commands->hooks().runTemplateEditor = [] { return 0; };
        QVERIFY(commands->editTemplate(false));
        QCOMPARE(calls,
                 (QStringList { "pause", "status Template updated", "save", "load",
                                "last Loading database...done", "entry", "views", "preview",
                                "statsRefresh", "layoutMenu", "sortLists", "resume", "first",
                                "fastEdit" }));
    }

    // A reload after a failed save read the old template back from the file
    // and silently dropped the one just applied.
    void editTemplateFailedSaveDoesNotReload()
    {
        // Without the reload, the entry dialog is still rebuilt.
        saveWorks = false;
        commands->hooks().runTemplateEditor = [] { return 0; };
        QVERIFY(commands->editTemplate(false));
        QVERIFY(calls.contains(QStringLiteral("save")));
        QVERIFY(!calls.contains(QStringLiteral("load")));
        QVERIFY(!calls.contains(QStringLiteral("last Loading database...done")));
        QVERIFY(calls.contains(QStringLiteral("entry")));
    }

    // The template record's flag reads 1 while the editor runs, and modified is set even though
    // the editor changed nothing.
    void defaultValuesMarkTemplateAndSetModifiedAlways()
    {
        bool markedDuringRun = false;
        commands->hooks().runDefaultValuesEditor
            = [&] { markedDuringRun = db->doc.defLine->flag == 1; };
        commands->dataDefValues();
        QVERIFY(markedDuringRun);
        QVERIFY(db->modified);
        QCOMPARE(calls,
                 (QStringList { "pause", "maximized", "status Default values set", "resume" }));
    }

    // A positive manager result counts as a change: status, row, welcome text and menu are logged
    // and modified is set. A result of 0 only rebuilds the layout menu.
    void layoutManagerResults_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("changed") << 1 << QStringList { "pause",      "status Layout updated...",
                                                       "row",        "welcome",
                                                       "layoutMenu", "resume" };
        QTest::newRow("cancelled: menu rebuilt only")
            << 0 << QStringList { "pause", "layoutMenu", "resume" };
    }
    void layoutManagerResults()
    {
        QFETCH(int, result);
        QFETCH(QStringList, expected);
        // Captures result by value because the commands object keeps the hook.
        commands->hooks().runLayoutManager = [result] { return result; };
        QCOMPARE(commands->layoutManager(), result > 0);
        QCOMPARE(calls, expected);
        QCOMPARE(db->modified, result > 0);
    }

    // With one item, selectFirstItem succeeds, so the run ends with first and the outer resume,
    // with no noCell, and modified is set.
    void refreshAllSelectsFirstRow()
    {
        commands->refreshAll();
        QCOMPARE(calls.mid(calls.size() - 2), (QStringList { "first", "resume" }));
        QVERIFY(db->modified);
    }

    // The manager changes the database in place; the command then marks it
    // modified and brings the views and the entry dialog up to date, with
    // autosave held off meanwhile.
    void categoryManagerMarksModifiedAndRefreshes()
    {
        // record() overwrites the manager hook so that its place in the sequence shows.
        record(commands->hooks().runCategoryManager, QStringLiteral("manager"));
        commands->categoryManager();
        QCOMPARE(calls, QStringList({ "pause", "manager", "views", "entry",
                                      "status Categories updated", "resume" }));
        QVERIFY(db->modified);
    }
};

QTEST_MAIN(TestDatabaseCommands)
#include "tst_databasecommands.moc"
