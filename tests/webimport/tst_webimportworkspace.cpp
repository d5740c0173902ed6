// The web import in a real workspace: the left bar's Add (Web) and
// Ctrl+Shift+N open the add-from-web window, a fetched hit opens the entry
// window as a new item and OK there appends it; the ribbon's Colnect entries
// import and synchronise, and the grid follows.

#include "aweasomeaction.h"
#include "aweasomelistwidget.h"
#include "aweasomepushbutton.h"
#include "cadddlg.h"
#include "cgetmycollectiondlg.h"
#include "checkuserwaits.h"
#include "cinfodlgwin.h"
#include "ctab.h"
#include "itemworkspace.h"
#include "webimportcommands.h"
#include "webimportfixture.h"
#include "webrules.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace ItemFixture;

// The slots run in declaration order after initTestCase and share one home folder, one HTTP test
// server and one opened workspace, so records appended by an earlier slot are still in the
// collection in later slots.
class TestWebImportWorkspace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void buttonAddsTheFetchedItem();
    void keysOpenTheWindowAndClosingAddsNothing();
    void colnectImportAndSyncFromTheRibbon();
    void commandsThatCannotRunSayWhy_data();
    void commandsThatCannotRunSayWhy();

private:
    TestSupport::KnHome m_home;
    HttpTestServer m_server;
    ItemWorkspace m_shell;
};

void TestWebImportWorkspace::initTestCase()
{
    TestSupport::checkUserWaits();
    // The parser's links are matched against the Colnect site's own address.
    qunsetenv("KN_COLNECT_URL");
    // The server is started and checked first; the thumbnail URL in the search reply and the
    // origin written into the parser both come from this server.
    QVERIFY(m_server.start());
    // Shortens the add window's poll interval for the whole run; cleanupTestCase puts back
    // CAddDlg::PollIntervalMs.
    CAddDlg::pollIntervalMs = 20;
    // The search reply holds one hit, "Penny Black" with id "7", whose thumbnail is /t.png on this
    // server; its detail, /detail/7, carries no link.
    m_server.setBody(
        "/search",
        WebImportFixture::hits({ m_server.url("/t.png").toString() }, { "Penny Black" }, { "7" }));
    m_server.setBody("/t.png", testPng(4, 3), "image/png");
    m_server.setBody("/pic.png", testPng(6, 5), "image/png");
    m_server.setBody("/detail/7", WebImportFixture::detail("Penny Black", "United Kingdom"));
    // The list reply holds ids 21 and 22 in all three arrays; each gets a detail titled "Online
    // 21" or "Online 22" whose third element is its Colnect item link, which the ribbon test later
    // expects to find appended.
    m_server.setBody("/list",
                     WebImportFixture::hits({ "21", "22" }, { "21", "22" }, { "21", "22" }));
    for (const char *id : { "21", "22" })
        m_server.setBody(QByteArray("/detail/") + id,
                         WebImportFixture::detail(QStringLiteral("Online %1").arg(id), "France",
                                                  WebImportFixture::itemLink(id)));
    // The parser file is written after opening because its folder comes from the opened
    // workspace's local data path.
    QVERIFY(m_shell.open(m_home, 5));
    const QString localData = QDir::cleanPath(m_shell.ws->settings()->getLocalDataPath());
    QVERIFY(TestSupport::writeFile(DbFolderPaths::localParserFile(localData),
                                   WebImportFixture::parser(m_server.origin())));
    // Add (Web) is disabled until WebImportCommands::install runs, and these two checks pin both
    // states.
    QVERIFY(!m_shell.ws->m_pAddWebButton->isEnabled());
    WebImportCommands::install(*m_shell.ws);
    QVERIFY(m_shell.ws->m_pAddWebButton->isEnabled());
}

void TestWebImportWorkspace::cleanupTestCase()
{
    CAddDlg::pollIntervalMs = CAddDlg::PollIntervalMs;
}

// The click on Add (Web) returns only when the modal window closes, so the step runs inside it: it
// types "ab", waits for the hit, selects it, then auto-add opens the entry window, whose OK
// appends the record.
void TestWebImportWorkspace::buttonAddsTheFetchedItem()
{
    CVirerezuz *ws = m_shell.ws;
    // The new record is expected at index before, that is, appended after every existing record.
    const int before = m_shell.db->doc.lines.size();
    bool paused = false;
    bool entryOpened = false;
    ModalTest::whenModal(
        [&](QWidget *modal) {
            auto *window = qobject_cast<CAddDlgWin *>(modal);
            CAddDlg *dlg = window->mainWidget;
            // Read inside the window because autosave is resumed once it closes, which the last
            // check confirms.
            paused = ws->isAutosavePaused();
            QTest::keyClicks(dlg->titleBox(), "ab");
            // If the hit never arrives within 10 s, the window is closed so the click returns and
            // the checks below fail instead of hanging.
            if (!QTest::qWaitFor(
                    [&] {
                        return dlg->resultList()->count() == 1
                            && dlg->resultList()->item(0)->text() == "Penny Black";
                    },
                    10000)) {
                window->close();
                return;
            }
            dlg->resultList()->setCurrentRow(0);
            // Registered before the auto-add click so it is already waiting when the entry window
            // appears.
            ItemTest::whenEntry([&](CEntryDlgWin *entry) {
                entryOpened = true;
                entry->mainWidget->okButton->click();
            });
            QTest::mouseClick(dlg->autoAddButton(), Qt::LeftButton);
        },
        [](QWidget *modal) { return qobject_cast<CAddDlgWin *>(modal) != nullptr; });
    QTest::mouseClick(ws->m_pAddWebButton, Qt::LeftButton);
    QVERIFY(paused);
    QVERIFY(entryOpened);
    QCOMPARE(m_shell.db->doc.lines.size(), before + 1);
    QCOMPARE(title(*m_shell.db, before), QStringLiteral("Penny Black"));
    // One image is expected on the new record, the picture the detail reply hands over.
    QCOMPARE(m_shell.db->doc.lines.at(before)->getListIdNameImg(Images, idOf(Images)).size(), 1);
    bool listed = false;
    // Rows map to record positions through positionOfRow, so the new record passes whatever row
    // the grid's order puts it in.
    for (int row = 0; row < m_shell.grid()->rowCount(); ++row)
        listed = listed || m_shell.positionOfRow(row) == before;
    QVERIFY(listed);
    QVERIFY(!ws->isAutosavePaused());
}

void TestWebImportWorkspace::keysOpenTheWindowAndClosingAddsNothing()
{
    CVirerezuz *ws = m_shell.ws;
    const int before = m_shell.db->doc.lines.size();
    // Cleared so the check below proves that opening and closing the window alone leaves the
    // collection unmodified.
    m_shell.db->modified = false;
    bool paused = false;
    QString opened;
    // With no filter, whichever modal window appears first is recorded and closed; the class name
    // check then shows it was the add-from-web window.
    ModalTest::whenModal([&](QWidget *modal) {
        opened = QString::fromLatin1(modal->metaObject()->className());
        paused = ws->isAutosavePaused();
        modal->close();
    });
    QTest::keyClick(m_shell.grid(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(opened, QStringLiteral("CAddDlgWin"));
    QVERIFY(paused);
    QCOMPARE(m_shell.db->doc.lines.size(), before);
    QVERIFY(!m_shell.db->modified);
    // Passes when no entry window exists at all or when one exists but is hidden.
    QVERIFY(!m_shell.entry() || !m_shell.entry()->isVisible());
    QVERIFY(!ws->isAutosavePaused());
}

void TestWebImportWorkspace::colnectImportAndSyncFromTheRibbon()
{
    CVirerezuz *ws = m_shell.ws;
    CDataFile *db = m_shell.db;
    CTab *tab = ws->ribbon();
    QVERIFY(tab->m_pImportColnectAction->isEnabled());
    QVERIFY(tab->m_pSyncColnectAction->isEnabled());
    // The notes hold the items' catalogue links.
    db->doc.props.insert("parserSetting", "2[,]Links[,]notes");
    const int stored = db->doc.lines.size();
    // The first record links to item 999, which the list reply lacks, so the confirmed sync must
    // remove it; its title is kept to check the grid afterwards.
    db->doc.lines.at(0)->setStringValue(Notes, WebImportFixture::itemLink("999"), C::TypeText,
                                        idOf(Notes));
    const QString gone = title(*db, 0);
    db->modified = false;
    // Rebuilt on every call so the QTRY checks see the grid as it refreshes.
    const auto gridTitles = [this] {
        QStringList titles;
        for (int row = 0; row < m_shell.grid()->rowCount(); ++row)
            titles.append(title(*m_shell.db, m_shell.positionOfRow(row)));
        return titles;
    };

    // Sync asks first; No changes nothing.
    QStringList opened;
    // Exactly one window, the question box, is expected; answering No must leave the count, the
    // modified flag and autosave untouched.
    ModalTest::whenModal([&](QWidget *modal) {
        opened.append(QString::fromLatin1(modal->metaObject()->className()));
        ModalTest::click(modal, QStringLiteral("No"));
    });
    tab->m_pSyncColnectAction->trigger();
    QCOMPARE(opened, QStringList({ "CInfoDlgWin" }));
    QCOMPARE(db->doc.lines.size(), stored);
    QVERIFY(!db->modified);
    QVERIFY(!ws->isAutosavePaused());

    // Import: the two online items are appended and listed.
    bool paused = false;
    // Shared by import and sync: records the autosave pause, types the login "me" and starts the
    // read.
    const auto runWindow = [&](QWidget *modal) {
        auto *window = qobject_cast<CGetMyCollectionDlgWin *>(modal);
        paused = ws->isAutosavePaused();
        window->mainWidget->loginBox()->setText("me");
        QTest::mouseClick(window->mainWidget->startButton(), Qt::LeftButton);
    };
    const auto isColnect
        = [](QWidget *modal) { return qobject_cast<CGetMyCollectionDlgWin *>(modal) != nullptr; };
    ModalTest::whenModal(runWindow, isColnect);
    tab->m_pImportColnectAction->trigger();
    QVERIFY(paused);
    QVERIFY(!ws->isAutosavePaused());
    // The two ids 21 and 22 yield two appended records.
    QCOMPARE(db->doc.lines.size(), stored + 2);
    QVERIFY(db->modified);
    QTRY_VERIFY(gridTitles().contains("Online 21") && gridTitles().contains("Online 22"));

    // Sync: Yes; the record whose item is no longer online goes.
    paused = false;
    // The handler for the Colnect window is registered before Yes is clicked so that it is already
    // waiting when Yes opens that window.
    ModalTest::whenModal([&](QWidget *modal) {
        ModalTest::whenModal(runWindow, isColnect);
        ModalTest::click(modal, QStringLiteral("Yes"));
    });
    tab->m_pSyncColnectAction->trigger();
    QVERIFY(paused);
    QVERIFY(!ws->isAutosavePaused());
    // stored + 2 after the import, minus the record linked to 999, gives stored + 1.
    QCOMPARE(db->doc.lines.size(), stored + 1);
    QTRY_VERIFY(!gridTitles().contains(gone));
    QVERIFY(gridTitles().contains("Online 21"));
}

// Commands the user pressed that cannot run say why in a box: the update
// commands with no server listening (the home points every service at a
// closed port), the web import without a parser file.
void TestWebImportWorkspace::commandsThatCannotRunSayWhy_data()
{
    // Each row names the command to trigger and a text the failure box must contain.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    QTest::newRow("Check for updates") << "Check for updates"
                                       << "The update check failed.";
    QTest::newRow("Update Scripts") << "Update Scripts"
                                    << "The add-ons could not be updated.";
    QTest::newRow("Add (Web)") << "Add (Web)"
                               << "No parser file was found: items cannot be added from the web.";
    QTest::newRow("Import from Colnect")
        << "Import from Colnect"
        << "No parser file was found: the Colnect collection cannot be read.";
}

void TestWebImportWorkspace::commandsThatCannotRunSayWhy()
{
    QFETCH(QString, command);
    QFETCH(QString, message);
    CVirerezuz *ws = m_shell.ws;
    CTab *tab = ws->ribbon();
    CAppSettings *settings = ws->settings();
    const QString localData = QDir::cleanPath(settings->getLocalDataPath());
    const QString parserFile = DbFolderPaths::localParserFile(localData);
    // Read before the web rows remove the file so it can be written back afterwards.
    const QByteArray parser = TestSupport::readFile(parserFile);
    const QString resources = settings->templatesPath;
    const bool web = command == "Add (Web)" || command == "Import from Colnect";
    if (web) {
        // Neither a local parser nor one that came with the program.
        QVERIFY(QFile::remove(parserFile));
        settings->templatesPath = m_home.filePath(QStringLiteral("no-resources/"));
    }
    QStringList boxes;
    // All label texts of the first info box are joined with '|' and the box is closed; contains()
    // then ignores any other labels.
    ModalTest::whenModal(
        [&](QWidget *modal) {
            QStringList texts;
            for (const QLabel *label : modal->findChildren<QLabel *>())
                texts.append(label->text());
            boxes.append(texts.join(QLatin1Char('|')));
            modal->close();
        },
        [](QWidget *modal) { return qobject_cast<CInfoDlgWin *>(modal) != nullptr; });
    if (command == "Check for updates")
        tab->m_pCheckUpdatesButton->click();
    else if (command == "Update Scripts")
        tab->m_pUpdateScriptsButton->click();
    else if (command == "Add (Web)")
        QTest::mouseClick(ws->m_pAddWebButton, Qt::LeftButton);
    else
        tab->m_pImportColnectAction->trigger();
    // The long timeout leaves room for the update commands' requests to fail before their box
    // appears.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 1, 30000);
    QVERIFY2(boxes.first().contains(message), qPrintable(boxes.first()));
    // Restored because each row runs afresh: the next web row checks its own QFile::remove, which
    // fails if the file is missing.
    if (web) {
        settings->templatesPath = resources;
        QVERIFY(TestSupport::writeFile(parserFile, parser));
    }
    // Autosave must be running again even after a command that failed.
    QVERIFY(!ws->isAutosavePaused());
}

QTEST_MAIN(TestWebImportWorkspace)
#include "tst_webimportworkspace.moc"
