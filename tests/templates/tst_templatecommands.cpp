// The library's commands installed into a real workspace: New through the
// wizard from the database manager and from the command, and the category
// manager command, the entry form, and the Replace command.

#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cdbcreatormanager.h"
#include "cdbcreatormanagerwin.h"
#include "ccategorymanager.h"
#include "ccatmanagerdlg.h"
#include "cdatafile.h"
#include "centrydlg.h"
#include "centrydlgwin.h"
#include "checkboxcelistwidget.h"
#include "checkboxlistwidgetitem.h"
#include "checkuserwaits.h"
#include "cnewfiledlg.h"
#include "copenfiledlg.h"
#include "copenfiledlgwin.h"
#include "creplacefielddialog.h"
#include "diskdatabase.h"
#include "ctab.h"
#include "ribbonwiring.h"
#include "cvirerezuz.h"
#include "databasecommands.h"
#include "entrycommands.h"
#include "folderprompts.h"
#include "kn.h"
#include "modalhelpers.h"
#include "sanitizerslowdown.h"
#include "templatecommands.h"
#include "templatefixtures.h"
#include "testsupport.h"
#include "userprompts.h"

#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QDirIterator>
#include <QImage>
#include <QLineEdit>
#include <QToolButton>
#include <QPushButton>
#include <QtTest>

// Each test builds its own KN window and installs TemplateCommands into its workspace; only the
// test home made in initTestCase is shared.
class TestTemplateCommands : public QObject
{
    Q_OBJECT

private slots:
    // checkUserWaits runs first, then the home is made and default settings are saved into it
    // before any window is built.
    void initTestCase();
    // managerNewAsksForTheFolder: New pressed in the database manager asks for a folder; with none
    // given, the wizard does not open.
    void managerNewAsksForTheFolder();
    void newCreatesTheStampCollection();
    void existingDatabaseAsTemplate();
    void categoryManagerMarksModified();
    void entryFormInstalled();
    void defaultValuesEditor();
    void tagsEditorRunsTheValueListManager();
    void replaceButtonRunsTheDialog_data();
    void replaceButtonRunsTheDialog();

private:
    // Owns the test home; every path a test writes is taken from its filePath.
    std::unique_ptr<TestSupport::KnHome> m_home;
};

void TestTemplateCommands::initTestCase()
{
    TestSupport::checkUserWaits();
    m_home = std::make_unique<TestSupport::KnHome>();
    CAppSettings settings;
    settings.saveSettings();
}

void TestTemplateCommands::managerNewAsksForTheFolder()
{
    KN window;
    CVirerezuz *ws = window.workspace();
    TemplateCommands::install(*ws);
    // A local prompt recorder; the workspace is given its address and is reset to nullptr at the
    // end before the recorder is destroyed.
    TestSupport::FolderPrompts prompts;
    ws->settings()->setPrompts(&prompts);
    // The manager runs inside the workspace in a nested loop; its top bar's
    // New ends that run and runs the New command, and with no folder chosen
    // the page comes back, where the driver closes it.
    int step = 0;
    // New runs the chooser first; its standard template asks for the folder.
    int choosers = 0;
    // Polls every 30 ms while OnOpenDoc runs its nested loop. Each tick either answers the chooser
    // or advances `step` once the manager window is idle.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // The chooser is modal, so it is handled first; its generate button is clicked and the
        // tick ends.
        if (auto *chooser
            = qobject_cast<CDBCreatorManagerWin *>(QApplication::activeModalWidget())) {
            ++choosers;
            chooser->m_pContent->m_pGenButton->click();
            return;
        }
        auto *win = window.findChild<COpenFileDlgWin *>();
        // Waits until the manager window is visible, no modal is up and its page has finished
        // loading.
        if (!win || !win->isVisible() || QApplication::activeModalWidget()
            || win->page()->isLoading())
            return;
        if (step == 0 && ws->m_pDbNewButton) {
            ws->m_pDbNewButton->click();
            step = 1;
        } else if (step == 1 && !prompts.folderTitles.isEmpty()) {
            step = 2;
            win->close();
        }
    });
    driver.start(30);
    window.show();
    // Returns only after the driver closes the manager window.
    ws->OnOpenDoc(false);
    // The long wait scales through eventWait, and the timer keeps driving the loop until step
    // reaches 2.
    QTRY_VERIFY_WITH_TIMEOUT(step == 2, TestSupport::eventWait(20000));
    // No folder chosen: the wizard does not open, and nothing changed.
    QCOMPARE(choosers, 1);
    QCOMPARE(prompts.folderTitles, QStringList({ "Add DataBase" }));
    // Autosave must not be left paused by the abandoned New.
    QVERIFY(!ws->isAutosavePaused());
    ws->settings()->setPrompts(nullptr);
}

void TestTemplateCommands::newCreatesTheStampCollection()
{
    KN window;
    CVirerezuz *ws = window.workspace();
    TemplateCommands::install(*ws);
    TestSupport::FolderPrompts prompts;
    // Folder prompts are answered with this directory, which must exist beforehand.
    prompts.folder = m_home->filePath("new");
    QVERIFY(QDir().mkpath(prompts.folder));
    ws->settings()->setPrompts(&prompts);
    bool sawWizard = false;
    // Any modal that is not the wizard is closed. The wizard's proposed file name is checked, a
    // collection name is set and Create is clicked.
    ModalTest::whenModal([&sawWizard](QWidget *modal) {
        auto *wizard = modal->findChild<CNewFileDlg *>();
        if (!wizard) {
            modal->close();
            return;
        }
        sawWizard = true;
        QCOMPARE(wizard->fileNameEdit->text(), QStringLiteral("mystampcollection"));
        wizard->collectionNameEdit->setText(QStringLiteral("My stamps"));
        wizard->createButton->click();
    });
    ws->OnNewDoc(false);
    QVERIFY(sawWizard);
    // The database file lives inside a directory of the same name.
    const QString path = prompts.folder + "/mystampcollection.skn/mystampcollection.skn";
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(ws->dataFile()->doc.docName, QStringLiteral("My stamps"));
    // The header row count is compared with the count New is expected to write.
    QCOMPARE(ws->dataFile()->doc.docHeader.size(), 28);
    QCOMPARE(ws->dataFile()->cFileName, QStringLiteral("mystampcollection.skn"));
    ws->settings()->setPrompts(nullptr);
}

// The chooser's "Use existing DB as Template" with the real wizard: the new
// database is the chosen one's records and pictures under a new identity.
void TestTemplateCommands::existingDatabaseAsTemplate()
{
    // The source database is Coins.skn, with its pictures in the Coins directory beside it.
    const QString source = m_home->filePath("e2e/src/Coins.skn");
    QVERIFY(QDir().mkpath(m_home->filePath("e2e/src/Coins")));
    {
        // Built and saved inside this block, so the source file is complete before the workspace
        // sees it.
        CDataFile db(nullptr, nullptr, false);
        db.doc.cfuid = QStringLiteral("feedc0de");
        db.doc.docName = QStringLiteral("Coins");
        DiskDatabase::addHeader(db);
        for (int i = 1; i <= 3; ++i) {
            DiskDatabase::addItem(db, QStringLiteral("coin %1").arg(i), { i });
            QImage picture(40, 30, QImage::Format_RGB32);
            picture.fill(QColor(40 * i, 80, 120));
            // Picture names are "img" plus the number zero-padded to 8 digits, e.g.
            // img00000001.jpg.
            QVERIFY(picture.save(
                m_home->filePath(QStringLiteral("e2e/src/Coins/img%1.jpg").arg(i, 8, 10,
                                                                                QLatin1Char('0'))),
                "JPG"));
        }
        QVERIFY(db.saveToFile(source, false, true));
    }
    // Kept to show at the end that the copy left the source byte for byte the same.
    const QByteArray sourceBytes = TestSupport::readFile(source);

    KN window;
    CVirerezuz *ws = window.workspace();
    TemplateCommands::install(*ws);
    TestSupport::FolderPrompts prompts;
    prompts.folder = m_home->filePath("e2e/new");
    QVERIFY(QDir().mkpath(prompts.folder));
    ws->settings()->setPrompts(&prompts);
    QStringList fileTitles;
    // Replaces the file dialog: records the title it was asked with and always returns the source
    // path.
    TemplateCommands::setDatabaseFileChooser(
        *ws, [&](QWidget *, const QString &title, const QString &, const QString &) {
            fileTitles.append(title);
            return source;
        });
    bool sawWizard = false;
    // Outer handler, matched only by the chooser window. It registers the wizard handler before
    // clicking the chooser's database button, since that click opens the wizard modally.
    ModalTest::whenModal(
        [&](QWidget *modal) {
            ModalTest::whenModal(
                [&](QWidget *wizardWindow) {
                    auto *wizard = wizardWindow->findChild<CNewFileDlg *>();
                    sawWizard = true;
                    wizard->fileNameEdit->setText(QStringLiteral("mycopy"));
                    wizard->collectionNameEdit->setText(QStringLiteral("My copy"));
                    wizard->createButton->click();
                },
                [](QWidget *w) { return w->findChild<CNewFileDlg *>() != nullptr; });
            qobject_cast<CDBCreatorManagerWin *>(modal)->m_pContent->m_pDbButton->click();
        },
        [](QWidget *w) { return qobject_cast<CDBCreatorManagerWin *>(w) != nullptr; });
    // Returns after the chooser and the wizard have closed.
    ws->slotCreatDBDialog();
    QVERIFY(sawWizard);
    QCOMPARE(fileTitles, QStringList { "Add DataBase" });

    const QString path = prompts.folder + "/mycopy.skn/mycopy.skn";
    // On failure the recorded prompt messages are printed.
    QVERIFY2(QFileInfo::exists(path), qPrintable(prompts.messages.join('|')));
    CDataFile *db = ws->dataFile();
    QCOMPARE(QFileInfo(db->cFilePath + '/' + db->cFileName).absoluteFilePath(),
             QFileInfo(path).absoluteFilePath());
    QCOMPARE(db->doc.docName, QStringLiteral("My copy"));
    // The copy must not keep the source's identity.
    QVERIFY(db->doc.cfuid != QStringLiteral("feedc0de"));
    QCOMPARE(db->doc.lines.size(), 3);
    const QString images = prompts.folder + "/mycopy.skn/mycopy";
    for (int i = 1; i <= 3; ++i) {
        const QString name = QStringLiteral("img%1.jpg").arg(i, 8, 10, QLatin1Char('0'));
        // Each picture is copied unchanged into the new database's picture directory.
        QCOMPARE(TestSupport::readFile(images + '/' + name),
                 TestSupport::readFile(m_home->filePath("e2e/src/Coins/" + name)));
    }
    // The chosen database is untouched, the buffers are empty again.
    QCOMPARE(TestSupport::readFile(source), sourceBytes);
    // The template buffers used for the copy are emptied once it is done.
    QVERIFY(ws->documents()->templateBuffer().isEmpty());
    QVERIFY(ws->documents()->templateFiles().isEmpty());
    ws->settings()->setPrompts(nullptr);
}

void TestTemplateCommands::categoryManagerMarksModified()
{
    KN window;
    CVirerezuz *ws = window.workspace();
    TemplateCommands::install(*ws);
    // Names a and b, with one record ticked on name 1 ("b").
    TemplateFixtures::fillTagsDatabase(*ws->dataFile(), { "a", "b" }, { { 1 } });
    // Cleared so that only the manager can set it.
    ws->dataFile()->modified = false;
    bool sawManager = false;
    ModalTest::whenModal([&sawManager](QWidget *modal) {
        auto *manager = modal->findChild<CCatManagerDlg *>();
        sawManager = manager != nullptr;
        if (manager)
            manager->OnAZSelCat(true);
        modal->close();
    });
    ws->OnCategoryManager();
    QVERIFY(sawManager);
    QVERIFY(ws->dataFile()->modified);
    // Sorted Z-A, the names become b, a.
    QCOMPARE(ws->dataFile()->doc.docHeader.at(1).values, QVector<QString>({ "b", "a" }));
    // The record's tag 1 ("b") is remapped to 0, where "b" now sits.
    QCOMPARE(TemplateFixtures::itemIds(*ws->dataFile()), QList<QList<int>>({ { 0 } }));
}

// The workspace's rebuild makes the entry window anew for the open
// database; the default-values command has it remember its maximized state.
void TestTemplateCommands::entryFormInstalled()
{
    KN window;
    CVirerezuz *ws = window.workspace();
    TemplateCommands::install(*ws);
    // The first rebuild creates the entry window for the open database.
    ws->rebuildEntryDialog();
    QPointer<CEntryDlgWin> first = EntryCommands::entryWindow(*ws);
    QVERIFY(first);
    QCOMPARE(first->mainWidget->data, ws->dataFile());
    QCOMPARE(first->mainWidget->result, -1);
    QVERIFY(!first->mainWidget->hideEditTemplate);
    // The second rebuild deletes the first window, so the QPointer turns null, and makes a new
    // one.
    ws->rebuildEntryDialog();
    QVERIFY(!first);
    QVERIFY(EntryCommands::entryWindow(*ws));
    // The hook must be set before it is called.
    QVERIFY(ws->databaseCommands()->hooks().rememberEntryMaximized);
    ws->databaseCommands()->hooks().rememberEntryMaximized();
    // The window was never maximized, so the remembered state is false.
    QVERIFY(!EntryCommands::entryWindow(*ws)->wasMaximized());
}

// Default Values (the ribbon control) runs the entry form on the template
// record in a window of its own; each change is saved into that record.
void TestTemplateCommands::defaultValuesEditor()
{
    KN window;
    CVirerezuz *ws = window.workspace();
    TemplateCommands::install(*ws);
    CDataFile *db = ws->dataFile();
    TemplateFixtures::fillTagsDatabase(*db, { "a", "b" }, { { 1 } });
    db->doc.forms.append(qMakePair(QStringLiteral("Main"), QIcon()));
    // The template record's first field is "old" before editing.
    db->doc.defLine->setStringValue(0, QStringLiteral("old"), CDataFile::TypeString,
                                    QStringLiteral("title"));
    db->modified = false;
    bool wired = false;
    // The ribbon wiring table must link the Default Values control to OnDataDefValues.
    for (const RibbonWire &wire : ws->ribbonWiring())
        wired = wired
            || (wire.control == QLatin1String("m_pDefaultValuesButton")
                && wire.slot == QLatin1String("OnDataDefValues"));
    QVERIFY(wired);

    QString title;
    bool onTemplate = false;
    bool hidesEditTemplate = false;
    // The handler runs while the entry window is modal. It records what the form is showing, then
    // edits the first editor's line edit (its widget 1).
    ModalTest::whenModal([&](QWidget *modal) {
        auto *win = qobject_cast<CEntryDlgWin *>(modal);
        if (win) {
            title = win->windowTitle();
            // While the form is open the template record is current and has flag 1.
            onTemplate = win->mainWidget->currentRecord == db->doc.defLine
                && db->doc.defLine->flag == 1;
            hidesEditTemplate = win->mainWidget->hideEditTemplate;
            auto *edit = qobject_cast<QLineEdit *>(win->mainWidget->editors.at(0).widgets.at(1));
            edit->setText(QStringLiteral("new default"));
            // A focus-out commits the edit into the record.
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(edit, &out);
        }
        modal->close();
    });
    // Enabled first, since clicking a disabled button does nothing.
    ws->ribbon()->m_pDefaultValuesButton->setEnabled(true);
    ws->ribbon()->m_pDefaultValuesButton->click();
    QCOMPARE(title, QStringLiteral("Default Fields Values"));
    QVERIFY(onTemplate);
    QVERIFY(hidesEditTemplate);
    QCOMPARE(db->doc.defLine->getStringValue(0, CDataFile::TypeString, QStringLiteral("title")),
             QStringLiteral("new default"));
    // The flag returns to 0 once the form closes.
    QCOMPARE(db->doc.defLine->flag, quint8(0));
    QVERIFY(db->modified);
}

// The tags editor's Manager button runs the value-list manager on its field,
// and the editor shows the names the manager left.
void TestTemplateCommands::tagsEditorRunsTheValueListManager()
{
    KN window;
    CVirerezuz *ws = window.workspace();
    TemplateCommands::install(*ws);
    TemplateFixtures::fillTagsDatabase(*ws->dataFile(), { "a", "b" }, { { 1 } });
    bool control = false;
    // Built directly on the tag field, outside any entry window.
    CCategoryManager editor(&control, ws->dataFile(), ws->settings(), 1, nullptr, 1.0);
    editor.record = ws->dataFile()->doc.lines.first();
    // Names a and b, with "b" ticked.
    editor.setCategories({ "a", "b" }, { 1 }, true);
    bool sawManager = false;
    ModalTest::whenModal([&sawManager](QWidget *modal) {
        if (auto *manager = modal->findChild<CCatManagerDlg *>()) {
            sawManager = true;
            manager->OnAZSelCat(true);
        }
        modal->close();
    });
    // Runs the manager, whose handler sorts Z-A and closes it.
    editor.OnDeleteCat();
    QVERIFY(sawManager);
    // The names come back sorted Z-A, and the tick followed its name.
    QCOMPARE(editor.checkList()->item(0)->text().trimmed(), QStringLiteral("b"));
    QVERIFY(editor.checkList()->item(0)->getChecked());
}

// answer 0 accepts the warning and -1 declines it. A search for "zz" matches nothing, so the title
// stays "item 0" and nothing is refreshed or modified.
void TestTemplateCommands::replaceButtonRunsTheDialog_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("ran");
    QTest::addColumn<bool>("refreshed");
    QTest::addColumn<QString>("title");

    QTest::newRow("replaced") << 0 << "item" << true << true << "thing 0";
    QTest::newRow("nothing matched") << 0 << "zz" << true << false << "item 0";
    QTest::newRow("warning declined") << -1 << "item" << false << false << "item 0";
}

void TestTemplateCommands::replaceButtonRunsTheDialog()
{
    QFETCH(int, answer);
    QFETCH(QString, search);
    QFETCH(bool, ran);
    QFETCH(bool, refreshed);
    QFETCH(QString, title);
    KN window;
    CVirerezuz *ws = window.workspace();
    TemplateCommands::install(*ws);
    TemplateFixtures::fillTagsDatabase(*ws->dataFile(), { "a" }, { { 0 } });
    ws->dataFile()->modified = false;
    DatabaseCommands::Hooks &hooks = ws->databaseCommands()->hooks();
    QStringList asked;
    // Records each question as title/text and returns the row's answer.
    hooks.ask = [&](const QString &t, const QString &text) {
        asked << t + QLatin1Char('/') + text;
        return answer;
    };
    int refreshes = 0;
    // Either refresh hook counts as a refresh; selectFirstItem returns false.
    hooks.clearCurrentCell = [&] { ++refreshes; };
    hooks.selectFirstItem = [&] {
        ++refreshes;
        return false;
    };
    bool sawDialog = false;
    // Replaces the dialog's modal run. It clicks the first field, sets the search and the
    // replacement "thing", closes any message box Done shows, then clicks Done.
    hooks.runDialog = [&](QWidget *dialogWindow) {
        auto *dialog = qobject_cast<CReplaceFieldDialog *>(dialogWindow);
        sawDialog = dialog != nullptr;
        if (!dialog)
            return;
        // The dialog must be parented to the workspace.
        QCOMPARE(dialog->parentWidget(), ws);
        dialog->m_pFieldList->theItemClicked(dialog->m_pFieldList->item(0));
        dialog->m_pSearchEdit->setText(search);
        dialog->m_pReplacementEdit->setText(QStringLiteral("thing"));
        ModalTest::whenModal([](QWidget *box) { box->close(); });
        dialog->m_pDoneButton->click();
    };
    ws->ribbon()->m_pReplaceButton->setEnabled(true);
    ws->ribbon()->m_pReplaceButton->click();
    // The warning is asked exactly once, whatever the answer.
    QCOMPARE(asked,
             QStringList({ "Warning/Replace makes irreversible actions.\n"
                           "Do You want to continue?" }));
    // Declining the warning means the dialog never runs.
    QCOMPARE(sawDialog, ran);
    QCOMPARE(refreshes > 0, refreshed);
    // The database is marked modified only when something was replaced.
    QCOMPARE(ws->dataFile()->modified, refreshed);
    // "item 0" becomes "thing 0" only in the "replaced" row.
    QCOMPARE(ws->dataFile()->doc.lines.at(0)->getStringValue(0, CDataFile::TypeString,
                                                             QStringLiteral("title")),
             title);
}

QTEST_MAIN(TestTemplateCommands)
#include "tst_templatecommands.moc"
