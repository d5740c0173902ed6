// Add (Web) in a real workspace with the web import installed: the left
// bar's button and Ctrl+Shift+N open the window; a fetched hit opens the
// entry window as a new item, and OK there appends it.

#include "aweasomelistwidget.h"
#include "aweasomepushbutton.h"
#include "cadddlg.h"
#include "itemworkspace.h"
#include "webimportcommands.h"
#include "webimportfixture.h"
#include "webrules.h"

#include <QLineEdit>
#include <QtTest>

using namespace ItemFixture;

// Drives the web add window through a real workspace, with a local HTTP server answering the
// search, the thumbnail and the detail page. initTestCase writes a parser that points at that
// server into the local data folder, then installs the web import commands, which enables the add
// button. Each test registers a modal handler before the click or key press that opens the window,
// and checks the workspace once the window has closed. Both tests expect autosave to be paused
// while the window is open and resumed afterwards.
class TestAddFromWebWorkspace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void buttonAddsTheFetchedItem();
    void keysOpenTheWindowAndClosingAddsNothing();

private:
    TestSupport::KnHome m_home;
    HttpTestServer m_server;
    ItemWorkspace m_shell;
};

void TestAddFromWebWorkspace::initTestCase()
{
    QVERIFY(m_server.start());
    // A 20 ms poll keeps the wait for search results short; cleanupTestCase restores the default.
    CAddDlg::pollIntervalMs = 20;
    m_server.setBody("/search", WebImportFixture::hits({ m_server.url("/t.png").toString() },
                                                       { "Penny Black" }, { "7" }));
    m_server.setBody("/t.png", testPng(4, 3), "image/png");
    m_server.setBody("/pic.png", testPng(6, 5), "image/png");
    m_server.setBody("/detail/7", WebImportFixture::detail("Penny Black", "United Kingdom"));
    QVERIFY(m_shell.open(m_home, 5));
    const QString localData = QDir::cleanPath(m_shell.ws->settings()->getLocalDataPath());
    QVERIFY(TestSupport::writeFile(DbFolderPaths::localParserFile(localData),
                                   WebImportFixture::parser(m_server.origin())));
    // The button starts disabled and only install enables it, so checking before and after pins
    // down that step.
    QVERIFY(!m_shell.ws->m_pAddWebButton->isEnabled());
    WebImportCommands::install(*m_shell.ws);
    QVERIFY(m_shell.ws->m_pAddWebButton->isEnabled());
}

void TestAddFromWebWorkspace::cleanupTestCase()
{
    CAddDlg::pollIntervalMs = CAddDlg::PollIntervalMs;
}

void TestAddFromWebWorkspace::buttonAddsTheFetchedItem()
{
    CVirerezuz *ws = m_shell.ws;
    const int before = m_shell.db->doc.lines.size();
    bool paused = false;
    bool entryOpened = false;
    ModalTest::whenModal(
        [&](QWidget *modal) {
            auto *window = qobject_cast<CAddDlgWin *>(modal);
            CAddDlg *dlg = window->mainWidget;
            // Read inside the handler, while the window is still open, to see that autosave is
            // paused during the add.
            paused = ws->isAutosavePaused();
            QTest::keyClicks(dlg->titleBox(), "ab");
            // If the single hit does not show within 10 s, the window is closed so the test does
            // not sit on an open window; the checks after the click then fail.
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
            // Registered before the auto add click, which opens the entry window for the selected
            // hit as a new item; clicking OK there appends it.
            ItemTest::whenEntry([&](CEntryDlgWin *entry) {
                entryOpened = true;
                entry->mainWidget->okButton->click();
            });
            QTest::mouseClick(dlg->autoAddButton(), Qt::LeftButton);
        },
        [](QWidget *modal) { return qobject_cast<CAddDlgWin *>(modal) != nullptr; });
    // The handler is registered above because this click opens the window modally, and the checks
    // below run only after it has closed.
    QTest::mouseClick(ws->m_pAddWebButton, Qt::LeftButton);
    QVERIFY(paused);
    QVERIFY(entryOpened);
    // The item is appended, so it sits at index before, the old count.
    QCOMPARE(m_shell.db->doc.lines.size(), before + 1);
    QCOMPARE(title(*m_shell.db, before), QStringLiteral("Penny Black"));
    QCOMPARE(m_shell.db->doc.lines.at(before)->getListIdNameImg(Images, idOf(Images)).size(), 1);
    bool listed = false;
    // positionOfRow maps each grid row back to its document index; the new item must have a row.
    for (int row = 0; row < m_shell.grid()->rowCount(); ++row)
        listed = listed || m_shell.positionOfRow(row) == before;
    QVERIFY(listed);
    QVERIFY(!ws->isAutosavePaused());
}

void TestAddFromWebWorkspace::keysOpenTheWindowAndClosingAddsNothing()
{
    CVirerezuz *ws = m_shell.ws;
    const int before = m_shell.db->doc.lines.size();
    // Cleared first, so the check below shows that closing the window left the document
    // unmodified.
    m_shell.db->modified = false;
    bool paused = false;
    QString opened;
    ModalTest::whenModal([&](QWidget *modal) {
        opened = QString::fromLatin1(modal->metaObject()->className());
        paused = ws->isAutosavePaused();
        modal->close();
    });
    // Ctrl+Shift+N on the grid must open the same web add window as the button.
    QTest::keyClick(m_shell.grid(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(opened, QStringLiteral("CAddDlgWin"));
    QVERIFY(paused);
    QCOMPARE(m_shell.db->doc.lines.size(), before);
    QVERIFY(!m_shell.db->modified);
    // Closing the add window adds nothing, so no entry window may be left showing.
    QVERIFY(!m_shell.entry() || !m_shell.entry()->isVisible());
    QVERIFY(!ws->isAutosavePaused());
}

QTEST_MAIN(TestAddFromWebWorkspace)
#include "tst_addfromwebworkspace.moc"
