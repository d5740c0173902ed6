/*
 * Tests the window that imports or syncs a collection from Colnect, against a local HTTP server
 * that serves an online list at /list and one detail page per id at /detail/<id>. Each test builds
 * a Collection fixture and serves some ids. It then opens the window through open(), which types
 * the login "me", and clicks Start. Afterwards it checks which detail pages were requested
 * (detailsAsked) and which record titles remain. init() installs a fresh BoxAnswers that answers
 * message boxes from a queue. cleanup() destroys the window before that answerer and resets
 * WebLimits, so shortened timeouts do not leak into the next test.
 */
#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "aweasomepushbutton.h"
#include "cgetmycollectiondlg.h"
#include "cinfodlgwin.h"
#include "modalhelpers.h"
#include "parsermapping.h"
#include "sanitizerslowdown.h"
#include "script.h"
#include "statictranslate.h"
#include "userprompts.h"
#include "webimportfixture.h"
#include "webrules.h"
#include "webtestmain.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

using namespace WebImportFixture;

// Upper bound, in milliseconds, for every qWaitFor and QTRY_*_WITH_TIMEOUT below;
// TestSupport::eventWait derives it from 15000.
const int kWait = TestSupport::eventWait(15000);

namespace {

// Answers every message box of the test as it comes: records its texts and
// presses the next answer of the queue (the first button when the queue is
// empty, or closes the box when there is no such button).
class BoxAnswers : public QObject
{
public:
    // A polling timer reaches a box that is shown as the active modal widget while the code that
    // opened it is still waiting; only events processed during that wait can get to it.
    BoxAnswers()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Only CInfoDlgWin boxes are handled; any other modal widget, such as the import
            // window in abortKeepsWhatCameAndRefreshes, casts to null and is left alone.
            auto *box = qobject_cast<CInfoDlgWin *>(QApplication::activeModalWidget());
            // A box that is not visible yet is skipped, so its labels are read only after it is
            // shown.
            if (!box || !box->isVisible())
                return;
            // Each entry has the form "title: text1 | text2", with labels in findChildren order
            // and empty labels dropped; linksField compares only the part before the first " | ".
            QStringList texts;
            for (QLabel *label : box->findChildren<QLabel *>())
                if (!label->text().isEmpty())
                    texts.append(label->text());
            seen.append(box->windowTitle() + ": " + texts.join(" | "));
            // One answer is taken per box, even when no button matches it.
            const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
            for (QAbstractButton *button : box->findChildren<QAbstractButton *>()) {
                // The match is case-insensitive and counts only visible buttons; returning after
                // the click keeps the box from also being closed.
                if (!answer.isEmpty() && button->isVisible()
                    && button->text().compare(answer, Qt::CaseInsensitive) == 0) {
                    button->click();
                    return;
                }
            }
            // With no queued answer or no matching button, the box is closed without any button
            // being pressed.
            box->close();
        });
        // Polling starts on construction, so the answerer that init() creates for each test is
        // active before any window opens.
        m_timer.start();
    }
    // Boxes in the order they appeared; tests check its size and its first entry.
    QStringList seen;
    // Queue consumed from the front, one answer per box seen.
    QStringList answers;

private:
    QTimer m_timer;
};

// The database's messages (through its settings' prompt interface), recorded.
class RecordingPrompts : public SilentPrompts
{
public:
    // Records "title: text" and returns 0 without showing anything, so the database's messages
    // stay countable in the test.
    int showInfoMessageBox(const QString &title, const QString &text) override
    {
        messages.append(title + QStringLiteral(": ") + text);
        return 0;
    }
    QStringList messages;
};

} // namespace

// QtTest calls initTestCase once, then init, a slot and cleanup around every test; each *_data
// slot supplies the rows that its slot fetches with QFETCH.
class TestColnectDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void importOnlyNew();
    void importEverything();
    void sync_data();
    void sync();
    void syncDeletesNothingUnderAFormulaPass();
    void fetchedLinkAlreadyStored_data();
    void fetchedLinkAlreadyStored();
    void linksField_data();
    void linksField();
    void progress();
    void listErrors_data();
    void listErrors();
    void abortKeepsWhatCameAndRefreshes();
    void countsBoxOnlyWhenSomethingWentWrong();
    void loginAndSourceRemembered();
    void geometryAndControls();

private:
    // Serves the online list and a detail (with the item's link) per id.
    void serve(const QStringList &ids, const QMap<QString, QString> &links = {});
    // A shown window; the run is started with the login "me".
    CGetMyCollectionDlgWin *open(Collection &collection, int mode);
    // Starts the run and waits for the window to close.
    bool runToEnd(CGetMyCollectionDlgWin *window);
    // Ids of the /detail/ requests in arrival order, duplicates kept, taken from the server's
    // request log.
    QStringList detailsAsked() const;

    // Passed to every Collection the tests build.
    TestSupport::KnHome m_home;
    // Shared by all tests; init() clears only its request log, and each test sets the bodies and
    // replies it needs.
    HttpTestServer m_server;
    // Owned here so cleanup() destroys the window even when a check returns early; open() replaces
    // it, destroying the previous window.
    std::unique_ptr<CGetMyCollectionDlgWin> m_window;
    // Recreated for each test so answers and seen boxes never carry over.
    std::unique_ptr<BoxAnswers> m_boxes;
};

void TestColnectDlg::initTestCase()
{
    // The parser's links are matched against the Colnect site's own address.
    qunsetenv("KN_COLNECT_URL");
    // A failed check in initTestCase stops every test, since nothing can run without the server.
    QVERIFY(m_server.start());
    // A 6x5 PNG served for the whole run.
    m_server.setBody("/pic.png", testPng(6, 5), "image/png");
}

void TestColnectDlg::init()
{
    // Default per-item wait for each test; abortKeepsWhatCameAndRefreshes and
    // countsBoxOnlyWhenSomethingWentWrong lower it so a held or stalled detail ends quickly, and
    // cleanup() resets it.
    WebLimits::importItemWaitMs = 5000;
    m_server.clearRequests();
    m_boxes = std::make_unique<BoxAnswers>();
}

void TestColnectDlg::cleanup()
{
    // The window goes before the box answerer, so the answerer is still there if closing the
    // window shows a box.
    m_window.reset();
    m_boxes.reset();
    WebLimits::reset();
}

void TestColnectDlg::serve(const QStringList &ids, const QMap<QString, QString> &links)
{
    // The same ids fill all three arguments of hits().
    m_server.setBody("/list", hits(ids, ids, ids));
    // Each detail carries title "Item <id>", country "Country <id>" and the link from links,
    // falling back to itemLink(id); serve({"102"}, {{"102", shared}}) makes /detail/102 carry the
    // shared link.
    for (const QString &id : ids)
        m_server.setBody("/detail/" + id.toUtf8(),
                         detail("Item " + id, "Country " + id, links.value(id, itemLink(id))));
}

CGetMyCollectionDlgWin *TestColnectDlg::open(Collection &collection, int mode)
{
    // No parent, so ownership stays with m_window alone.
    m_window = std::make_unique<CGetMyCollectionDlgWin>(collection.db.get(), mode, nullptr);
    m_window->show();
    // The login is typed after show(), so it overrides whatever login the window loaded.
    m_window->mainWidget->loginBox()->setText("me");
    return m_window.get();
}

bool TestColnectDlg::runToEnd(CGetMyCollectionDlgWin *window)
{
    // Returns false if the window is still visible after kWait; callers wrap it in QVERIFY.
    QTest::mouseClick(window->mainWidget->startButton(), Qt::LeftButton);
    return QTest::qWaitFor([window] { return !window->isVisible(); }, kWait);
}

QStringList TestColnectDlg::detailsAsked() const
{
    QStringList ids;
    for (const HttpTestServer::Request &request : m_server.requests())
        if (request.path.startsWith("/detail/"))
            ids.append(QString::fromUtf8(request.path.mid(8)));
    return ids;
}

void TestColnectDlg::importOnlyNew()
{
    Collection collection(m_home, m_server, true);
    // The stored link is the "de" form of item 101's address, yet the test expects 101 to count as
    // already stored and not be requested.
    collection.addRecord("Stored", itemLink("101", "de"));
    serve({ "101", "102", "103" });
    CGetMyCollectionDlgWin *window = open(collection, CGetMyCollectionDlg::ImportMode);
    // Only new is checked by default in import mode.
    QVERIFY(window->mainWidget->onlyNewBox()->isChecked());
    QVERIFY(runToEnd(window));
    QCOMPARE(detailsAsked(), QStringList({ "102", "103" }));
    QCOMPARE(collection.titles(), QStringList({ "Stored", "Item 102", "Item 103" }));
    // The appended record gets its country in column 2 and one image in column 3.
    CDataFile::slinedata *last = collection.db->doc.lines.last();
    QCOMPARE(last->getStringValue(2, CDataFile::TypeString, "country"),
             QStringLiteral("Country 103"));
    QCOMPARE(last->getListIdNameImg(3, "images").size(), 1);
    // A clean run shows no message box and marks both the database and the window as changed.
    QVERIFY(collection.db->modified);
    QVERIFY(window->mainWidget->changedRecords());
    QVERIFY(window->mainWidget->successFlag() != 0);
    QVERIFY(m_boxes->seen.isEmpty());
}

void TestColnectDlg::importEverything()
{
    Collection collection(m_home, m_server, true);
    collection.addRecord("Stored", itemLink("101"));
    serve({ "101", "102" });
    CGetMyCollectionDlgWin *window = open(collection, CGetMyCollectionDlg::ImportMode);
    // Unchecking only new makes the stored item 101 be fetched and appended again beside "Stored".
    QTest::mouseClick(window->mainWidget->onlyNewBox(), Qt::LeftButton);
    QVERIFY(!window->mainWidget->onlyNewBox()->isChecked());
    QVERIFY(runToEnd(window));
    QCOMPARE(detailsAsked(), QStringList({ "101", "102" }));
    QCOMPARE(collection.titles(), QStringList({ "Stored", "Item 101", "Item 102" }));
}

void TestColnectDlg::sync_data()
{
    // A "#id" entry becomes itemLink(id, "fr"); any other entry is stored as the link itself, and
    // records are titled R0, R1 and so on.
    QTest::addColumn<QStringList>("stored"); // links of the records ("#id": an item link)
    QTest::addColumn<QStringList>("online");
    QTest::addColumn<QStringList>("kept"); // titles of the stored records left
    QTest::addColumn<QStringList>("fetched");

    // The only record's item is still online, so nothing is deleted and nothing is fetched.
    QTest::newRow("online key stays")
        << QStringList { "#101" } << QStringList { "101" } << QStringList { "R0" } << QStringList();
    // Both records of 101 stay; only 102 is new and fetched.
    QTest::newRow("two records of one key")
        << QStringList { "#101", "#101" } << QStringList { "101", "102" }
        << QStringList { "R0", "R1" } << QStringList { "102" };
    // R0's item 999 is not online and is deleted; R1's item 101 stays.
    QTest::newRow("key missing online deleted")
        << QStringList { "#999", "#101" } << QStringList { "101" } << QStringList { "R1" }
        << QStringList();
    // Online 102 and 101 keep R4 and R1; the four records of 901 to 904 are deleted, and nothing
    // is fetched since both online ids are already claimed.
    QTest::newRow("several missing keys deleted")
        << QStringList { "#901", "#101", "#902", "#903", "#102", "#904" }
        << QStringList { "102", "101" } << QStringList { "R1", "R4" } << QStringList();
    // An id listed twice is still wanted as long as fewer records claim it;
    // the second result of an id brings a link already appended.
    QTest::newRow("ids listed twice")
        << QStringList { "#102" } << QStringList { "101", "102", "101", "102" }
        << QStringList { "R0" } << QStringList { "101", "102", "101", "102" };
    // A record with an empty link is neither deleted nor counted as claiming 101.
    QTest::newRow("empty link stays") << QStringList { "" } << QStringList { "101" }
                                      << QStringList { "R0" } << QStringList { "101" };
    // Links that are not item addresses keep their records, and 101 is still fetched.
    QTest::newRow("no item address stays")
        << QStringList { "https://example.org/stamp/5", "typed by hand" } << QStringList { "101" }
        << QStringList { "R0", "R1" } << QStringList { "101" };
}

void TestColnectDlg::sync()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, online);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, fetched);
    Collection collection(m_home, m_server, true);
    // Every stored record gets "Kept country", so a sync that overwrote a kept record would show
    // here.
    for (int k = 0; k < stored.size(); ++k) {
        const QString link
            = stored.at(k).startsWith('#') ? itemLink(stored.at(k).mid(1), "fr") : stored.at(k);
        CDataFile::slinedata *record = collection.addRecord(QStringLiteral("R%1").arg(k), link);
        record->setStringValue(2, "Kept country", CDataFile::TypeString, "country");
    }
    serve(online);
    CGetMyCollectionDlgWin *window = open(collection, CGetMyCollectionDlg::SyncMode);
    QVERIFY(runToEnd(window));
    QCOMPARE(detailsAsked(), fetched);
    // Kept titles come first, then one "Item id" per distinct fetched id; fetched 101, 102, 101,
    // 102 appends only Item 101 and Item 102.
    QStringList expected = kept;
    QStringList appended = fetched;
    appended.removeDuplicates();
    for (const QString &id : qAsConst(appended))
        expected.append("Item " + id);
    QCOMPARE(collection.titles(), expected);
    // Kept records are left as they were, not refreshed from the online details.
    for (int k = 0; k < kept.size(); ++k)
        QCOMPARE(
            collection.db->doc.lines.at(k)->getStringValue(2, CDataFile::TypeString, "country"),
            QStringLiteral("Kept country"));
    // Modified exactly when a record was deleted or an item was fetched; "online key stays"
    // expects false.
    QCOMPARE(collection.db->modified, kept.size() != stored.size() || !fetched.isEmpty());
}

// A sync's deletion comes from a parser piece, which advances on network
// replies; the wait of a formula pass serves them. Under the pass it would
// free records whose results are still on their way: it is refused, the user
// is told, and every item gets its own result. Once the pass is over, the
// sync deletes them.
void TestColnectDlg::syncDeletesNothingUnderAFormulaPass()
{
    Collection collection(m_home, m_server, true);
    RecordingPrompts prompts;
    collection.settings.setPrompts(&prompts);
    CDataFile &db = *collection.db;
    // A formula column that busy-waits 60 ms per record; over twelve records the pass lasts about
    // 720 ms, long enough for the 300 ms timer below to fire inside it.
    CDataFile::sdtype formula;
    formula.type = CDataFile::TypeFormula;
    formula.id = QStringLiteral("r");
    formula.values
        = { QStringLiteral("var t = Date.now(); while (Date.now() - t < 60) {} f_title + '!'") };
    db.doc.docHeader.append(formula);
    // Index of the new formula column, read back per record below.
    const int r = db.doc.docHeader.size() - 1;
    // The default line's fields are freed and rebuilt from the header, which now includes the
    // formula.
    CDataFile::freeFields(db.doc.defLine->getFields());
    db.doc.defLine->clearFields();
    db.construcDataLine(db.doc.defLine);
    // Twelve records; the online list keeps the items of the even ones.
    QStringList online;
    QStringList even;
    for (int k = 0; k < 12; ++k) {
        const QString id = QString::number(100 + k);
        collection.addRecord(QStringLiteral("R%1").arg(k), itemLink(id, "fr"));
        if (k % 2 == 0) {
            online.append(id);
            even.append(QStringLiteral("R%1").arg(k));
        }
    }
    // Never shown; the test drives the sync directly through onlineItemsToFetch.
    CGetMyCollectionDlgWin window(&db, CGetMyCollectionDlg::SyncMode, nullptr);
    window.mainWidget->setLinksField(collection.linksIndex);
    // Snapshot of the record pointers, proving afterwards that none was freed or reordered.
    const QVector<CDataFile::slinedata *> records = db.doc.lines.toVector();
    int tried = 0;
    QTimer::singleShot(300, [&] {
        ++tried;
        window.mainWidget->onlineItemsToFetch(online);
    });
    // Blocks until every record's formula is done; the timer's call is expected to run during this
    // pass.
    db.calcFormulaAll();
    // Exactly one attempt, so the attempt happened inside the pass.
    QCOMPARE(tried, 1);
    QCOMPARE(db.doc.lines.toVector(), records);
    // Every record got its own result, e.g. "R3!" for R3.
    for (int k = 0; k < 12; ++k)
        QCOMPARE(records.at(k)->getSdtFormula(r, QStringLiteral("r")).textResult,
                 QStringLiteral("R%1!").arg(k));
    QVERIFY(!window.mainWidget->changedRecords());
    QVERIFY(!db.modified);
    // The refused attempt produced exactly one message.
    QCOMPARE(prompts.messages.size(), 1);
    QVERIFY2(prompts.messages.first().contains(QLatin1String("cannot be changed while")),
             qPrintable(prompts.messages.first()));

    // After the pass the same list deletes the odd records, leaving R0, R2 up to R10.
    window.mainWidget->onlineItemsToFetch(online);
    QCOMPARE(collection.titles(), even);
    QVERIFY(window.mainWidget->changedRecords());
    // The successful sync adds no message.
    QCOMPARE(prompts.messages.size(), 1);
}

void TestColnectDlg::fetchedLinkAlreadyStored_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("titles");
    // An import with only new: the stored record's link comes back with
    // another item.
    QTest::newRow("import") << int(CGetMyCollectionDlg::ImportMode) << QStringList { "Stored" };
    // A sync: the second item carries the link the first appended.
    QTest::newRow("sync") << int(CGetMyCollectionDlg::SyncMode)
                          << QStringList { "Stored", "Item 102" };
}

void TestColnectDlg::fetchedLinkAlreadyStored()
{
    QFETCH(int, mode);
    QFETCH(QStringList, titles);
    Collection collection(m_home, m_server, true);
    const QString shared = QStringLiteral("https://example.org/shared");
    // Import: item 102's detail brings back the stored link, so nothing is appended. Sync: 102 and
    // 103 share one new link, so 103 adds nothing after 102.
    if (mode == CGetMyCollectionDlg::ImportMode) {
        collection.addRecord("Stored", shared);
        serve({ "102" }, { { "102", shared } });
    } else {
        collection.addRecord("Stored", shared); // no item address: stays
        serve({ "102", "103" },
              { { "102", "https://example.org/new" }, { "103", "https://example.org/new" } });
    }
    CGetMyCollectionDlgWin *window = open(collection, mode);
    QVERIFY(runToEnd(window));
    QCOMPARE(collection.titles(), titles);
}

void TestColnectDlg::linksField_data()
{
    QTest::addColumn<int>("mode");
    // Rows with -1 build no "links" field at all.
    QTest::addColumn<int>("linksType"); // -1: no "links" field
    QTest::addColumn<QString>("mapping"); // "": the default mapping
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("boxes"); // titles and texts seen
    QTest::addColumn<bool>("ran");
    QTest::addColumn<QString>("storedLinks"); // the mapping's Links field afterwards

    const int import = CGetMyCollectionDlg::ImportMode;
    const int sync = CGetMyCollectionDlg::SyncMode;
    // The exact box a row expects, in BoxAnswers' "title: first text" form.
    const QString notSet = tr_("Question") + ": " + tr_("Links field is not set!");
    const QString missing = tr_("Links field is missing!");
    // A Category links field is accepted without a box, and the default mapping ends up naming
    // "links".
    QTest::newRow("category links field") << sync << int(CDataFile::TypeCategory) << ""
                                          << QStringList() << QStringList() << true << "links";
    // A Date links field refuses to run without any box.
    QTest::newRow("date links field") << sync << int(CDataFile::TypeDate) << "" << QStringList()
                                      << QStringList() << false << "links";
    QTest::newRow("authors links field import")
        << import << int(CDataFile::TypeAuthors) << "" << QStringList() << QStringList() << false
        << "links";
    // The mapping's Links entry is empty; "Set Default" fills it with "links" and the run goes on,
    // while "Cancel" leaves it empty and stops.
    QTest::newRow("entry empty, set default")
        << sync << int(CDataFile::TypeString) << "2[,]Links[,]" << QStringList { "Set Default" }
        << QStringList { notSet } << true << "links";
    QTest::newRow("entry empty, cancel")
        << sync << int(CDataFile::TypeString) << "2[,]Links[,]" << QStringList { "Cancel" }
        << QStringList { notSet } << false << "";
    // Without a links field, a sync is refused with an error, but an import asks and can go on.
    QTest::newRow("no links field, sync")
        << sync << -1 << "2[,]Links[,]" << QStringList()
        << QStringList { tr_("Error") + ": " + missing } << false << "";
    QTest::newRow("no links field, import continues")
        << import << -1 << "2[,]Links[,]" << QStringList { "Continue" }
        << QStringList { tr_("Question") + ": " + missing } << true << "";
    QTest::newRow("no links field, import cancelled")
        << import << -1 << "2[,]Links[,]" << QStringList { "Cancel" }
        << QStringList { tr_("Question") + ": " + missing } << false << "";
}

void TestColnectDlg::linksField()
{
    QFETCH(int, mode);
    QFETCH(int, linksType);
    QFETCH(QString, mapping);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, boxes);
    QFETCH(bool, ran);
    QFETCH(QString, storedLinks);
    // The fifth argument chooses the links field's type, or no such field for -1.
    Collection collection(m_home, m_server, true, true, linksType);
    // A stored record exists only for the Category row, to check that its link is recognised.
    if (linksType == CDataFile::TypeCategory)
        collection.addRecord("Stored", itemLink("101", "de"));
    if (!mapping.isEmpty())
        collection.db->doc.props.insert("parserSetting", mapping);
    serve({ "101", "102" });
    m_boxes->answers = answers;
    CGetMyCollectionDlgWin *window = open(collection, mode);
    CGetMyCollectionDlg *dlg = window->mainWidget;
    // Start is clicked directly rather than through runToEnd, since in some rows the window stays
    // open.
    QTest::mouseClick(dlg->startButton(), Qt::LeftButton);
    if (ran) {
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kWait);
    } else {
        // After 200 ms a refused run has left the window open, Start enabled and /list never
        // requested.
        QTest::qWait(200);
        QVERIFY(window->isVisible());
        QVERIFY(dlg->startButton()->isEnabled());
        QCOMPARE(m_server.count("/list"), 0);
    }
    QStringList seen;
    // Only the title and first text of each box are compared.
    for (const QString &box : m_boxes->seen)
        seen.append(box.section(" | ", 0, 0));
    QCOMPARE(seen, boxes);
    const QList<parserField> entries
        = ParserMapping::readMapping(collection.db->doc.props.value("parserSetting"));
    QCOMPARE(ParserMapping::getIdField(entries, "Links"), storedLinks);
    if (linksType == CDataFile::TypeCategory) {
        // Read like a String links value: the stored item is not fetched again.
        QCOMPARE(detailsAsked(), QStringList({ "102" }));
        QCOMPARE(collection.titles(), QStringList({ "Stored", "Item 102" }));
    }
    // An import that continued without a links field cannot tell stored items apart, so it fetches
    // both and unchecks only new.
    if (mode == CGetMyCollectionDlg::ImportMode && linksType < 0 && ran) {
        QCOMPARE(detailsAsked(), QStringList({ "101", "102" }));
        QVERIFY(!dlg->onlyNewBox()->isChecked());
    }
}

void TestColnectDlg::progress()
{
    Collection collection(m_home, m_server, true);
    CGetMyCollectionDlg *dlg = open(collection, CGetMyCollectionDlg::ImportMode)->mainWidget;
    // 42.37 is shown as "42.4%" with one decimal, while the bar's integer value is 42.
    dlg->progressSync(42.37, "3/7");
    QCOMPARE(dlg->progressText()->text(), QStringLiteral("3/7"));
    QCOMPARE(dlg->progressBar()->format(), QStringLiteral("42.4%"));
    QCOMPARE(dlg->progressBar()->value(), 42);
    // NaN updates the text but leaves the bar's format and value as they were.
    dlg->progressSync(std::nan(""), "4/7");
    QCOMPARE(dlg->progressText()->text(), QStringLiteral("4/7"));
    QCOMPARE(dlg->progressBar()->format(), QStringLiteral("42.4%"));
    QCOMPARE(dlg->progressBar()->value(), 42);
}

void TestColnectDlg::listErrors_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("cutShortBy");
    QTest::addColumn<QString>("message");

    // A 200 reply whose body the parser reads as a wrong login.
    QTest::newRow("wrong login") << 200 << QByteArray("No such virerezuz") << 0
                                 << tr_("Wrong login");
    QTest::newRow("empty list") << 200 << QByteArray("[]") << 0 << tr_("List is empty");
    // The same valid list body is rejected because of the status.
    QTest::newRow("500") << 500 << hits({ "101" }, { "101" }, { "101" }) << 0
                         << tr_("The request failed");
    // A valid list reply cut short by 5 fails like a server error.
    QTest::newRow("cut short") << 200 << hits({ "101" }, { "101" }, { "101" }) << 5
                               << tr_("The request failed");
}

void TestColnectDlg::listErrors()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, cutShortBy);
    QFETCH(QString, message);
    Collection collection(m_home, m_server, true);
    // A sync that succeeded would delete this record, since item 999 is not online; after the
    // failure it must still be there.
    collection.addRecord("Stored", itemLink("999"));
    HttpTestServer::Reply reply;
    reply.status = status;
    reply.body = body;
    reply.cutShortBy = cutShortBy;
    m_server.setReply("/list", reply);
    CGetMyCollectionDlgWin *window = open(collection, CGetMyCollectionDlg::SyncMode);
    CGetMyCollectionDlg *dlg = window->mainWidget;
    QTest::mouseClick(dlg->startButton(), Qt::LeftButton);
    // Exactly one error box appears.
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->seen.size(), 1, kWait);
    QCOMPARE(m_boxes->seen.first(), tr_("Error") + ": " + message);
    // The run ends with Start enabled again, the window open, no success flag and the collection
    // untouched.
    QTRY_VERIFY_WITH_TIMEOUT(dlg->startButton()->isEnabled(), kWait);
    QVERIFY(window->isVisible());
    QCOMPARE(dlg->successFlag(), 0);
    QCOMPARE(collection.titles(), QStringList({ "Stored" }));
    QVERIFY(!collection.db->modified);
}

void TestColnectDlg::abortKeepsWhatCameAndRefreshes()
{
    // A short per-item wait, so the run does not sit long on the held detail.
    WebLimits::importItemWaitMs = 400;
    Collection collection(m_home, m_server, true);
    serve({ "1", "2", "3", "4", "5" });
    // Item 3's detail is held until release(), keeping the run busy when Abort is clicked.
    HttpTestServer::Reply held;
    held.hold = true;
    held.body = detail("Item 3", "Country 3", itemLink("3"));
    m_server.setReply("/detail/3", held);
    int refreshes = 0;
    bool pausedInside = false;
    bool paused = false;
    // Counts the callbacks that run() makes around the window: autosave pause and resume, and
    // refreshes.
    ColnectCommands::Context context;
    context.data = collection.db.get();
    context.pauseAutosave = [&] { paused = true; };
    context.resumeAutosave = [&] { paused = false; };
    context.refreshAll = [&] { ++refreshes; };
    // 20 ms after /detail/3 is requested, the test checks that Start is disabled and Abort
    // enabled, then clicks Abort.
    QMetaObject::Connection aborting
        = connect(&m_server, &HttpTestServer::requestReceived, this, [&](const QByteArray &path) {
              if (path != "/detail/3")
                  return;
              QTimer::singleShot(20, this, [&] {
                  auto *window
                      = qobject_cast<CGetMyCollectionDlgWin *>(QApplication::activeModalWidget());
                  if (!window)
                      return;
                  QVERIFY(!window->mainWidget->startButton()->isEnabled());
                  QVERIFY(window->mainWidget->abortButton()->isEnabled());
                  QTest::mouseClick(window->mainWidget->abortButton(), Qt::LeftButton);
              });
          });
    // When the window becomes modal, the test records whether autosave was already paused, types
    // the login and starts the run.
    ModalTest::whenModal(
        [&](QWidget *modal) {
            auto *window = qobject_cast<CGetMyCollectionDlgWin *>(modal);
            pausedInside = paused;
            window->mainWidget->loginBox()->setText("me");
            QTest::mouseClick(window->mainWidget->startButton(), Qt::LeftButton);
        },
        [](QWidget *modal) { return qobject_cast<CGetMyCollectionDlgWin *>(modal) != nullptr; });
    // Returns only after the window is closed.
    ColnectCommands::run(context, false);
    // Disconnected before release, so releasing the held reply cannot trigger another abort.
    disconnect(aborting);
    m_server.release("/detail/3");
    QVERIFY(pausedInside);
    QVERIFY(!paused);
    // Only the items that came before the held one are kept, and the database is marked modified.
    QCOMPARE(collection.titles(), QStringList({ "Item 1", "Item 2" }));
    QVERIFY(collection.db->modified);
    // Exactly one refresh after the abort, and one box reporting it.
    QCOMPARE(refreshes, 1);
    QCOMPARE(m_boxes->seen.size(), 1);
    QVERIFY2(m_boxes->seen.first().contains(tr_("Synchronization was aborted")),
             qPrintable(m_boxes->seen.first()));
}

void TestColnectDlg::countsBoxOnlyWhenSomethingWentWrong()
{
    // A 300 ms per-item wait makes the stalled detail below time out quickly.
    WebLimits::importItemWaitMs = 300;
    Collection collection(m_home, m_server, true);
    serve({ "1", "2" });
    CGetMyCollectionDlgWin *window = open(collection, CGetMyCollectionDlg::ImportMode);
    QVERIFY(runToEnd(window));
    // A run where everything arrived shows no counts box.
    QVERIFY(m_boxes->seen.isEmpty());

    // The second item never answers.
    Collection second(m_home, m_server, true);
    HttpTestServer::Reply stall;
    // The stalled reply never answers, unlike a held one, which can be released.
    stall.stall = true;
    m_server.setReply("/detail/2", stall);
    window = open(second, CGetMyCollectionDlg::ImportMode);
    QVERIFY(runToEnd(window));
    // The timed-out item is not appended, and the single box reports "1 timed out".
    QCOMPARE(second.titles(), QStringList({ "Item 1" }));
    QCOMPARE(m_boxes->seen.size(), 1);
    QVERIFY2(m_boxes->seen.first().contains("1 timed out"), qPrintable(m_boxes->seen.first()));
}

void TestColnectDlg::loginAndSourceRemembered()
{
    Collection collection(m_home, m_server, true);
    serve({ "1" });
    CGetMyCollectionDlgWin *window = open(collection, CGetMyCollectionDlg::ImportMode);
    CGetMyCollectionDlg *dlg = window->mainWidget;
    // The chosen source is stored at once in the "parsersName" property and changes as soon as the
    // language is switched.
    QCOMPARE(collection.db->doc.props.value("parsersName"),
             QStringLiteral("Colnect[#]Varozo[#]English"));
    dlg->localisationList()->setCurrentIndex(dlg->localisationList()->findText("Deutsch"));
    QCOMPARE(collection.db->doc.props.value("parsersName"),
             QStringLiteral("Colnect[#]Varozo[#]Deutsch"));
    dlg->loginBox()->setText("collector7");
    // Changing the login or language does not mark the database modified.
    QVERIFY(!collection.db->modified);
    QVERIFY(runToEnd(window));
    // The first request carries the typed login.
    QVERIFY(m_server.requests().first().target.contains("login=collector7"));
    // Cleared so the last check sees only what opening the next windows does.
    collection.db->modified = false;

    window = open(collection, CGetMyCollectionDlg::SyncMode);
    // open() types "me", so the remembered login is checked on a window built without open().
    QCOMPARE(window->mainWidget->loginBox()->text(), QStringLiteral("me")); // set by open()
    m_window = std::make_unique<CGetMyCollectionDlgWin>(collection.db.get(),
                                                        CGetMyCollectionDlg::SyncMode, nullptr);
    // The new window reads back the login and language of the last run without modifying the
    // database.
    QCOMPARE(m_window->mainWidget->loginBox()->text(), QStringLiteral("collector7"));
    QCOMPARE(m_window->mainWidget->localisationList()->currentText(), QStringLiteral("Deutsch"));
    QVERIFY(!collection.db->modified);
}

void TestColnectDlg::geometryAndControls()
{
    Collection collection(m_home, m_server, true);
    // Mode 0 is import and 1 is sync, as the expected titles show.
    for (int mode : { 0, 1 }) {
        CGetMyCollectionDlgWin *window = open(collection, mode);
        CGetMyCollectionDlg *dlg = window->mainWidget;
        QCOMPARE(window->size(), QSize(560, 180));
        QCOMPARE(dlg->size(), QSize(560, 180));
        QCOMPARE(window->windowTitle(),
                 mode ? tr_("Sync with Colnect") : tr_("Import from Colnect"));
        if (mode == 0) {
            QVERIFY(dlg->onlyNewBox()->isVisible());
            QVERIFY(dlg->onlyNewBox()->isChecked());
            // Without the only new box in sync mode, the wish list box moves up from y 145 to 123.
            QCOMPARE(dlg->onlyNewBox()->pos(), QPoint(10, 123));
            QCOMPARE(dlg->wishListBox()->pos(), QPoint(10, 145));
        } else {
            QVERIFY(!dlg->onlyNewBox()->isVisible());
            QCOMPARE(dlg->wishListBox()->pos(), QPoint(10, 123));
        }
        QVERIFY(!dlg->wishListBox()->isChecked());
        QCOMPARE(dlg->startButton()->geometry(), QRect(380, 140, 80, 25));
        QCOMPARE(dlg->abortButton()->geometry(), QRect(470, 140, 80, 25));
    }
    // While a run goes the seven controls are disabled and Abort is not.
    HttpTestServer::Reply held;
    held.hold = true;
    // The list reply is held, so the run stays in progress while the controls are checked.
    held.body = hits({}, {}, {});
    m_server.setReply("/list", held);
    CGetMyCollectionDlgWin *window = open(collection, CGetMyCollectionDlg::ImportMode);
    CGetMyCollectionDlg *dlg = window->mainWidget;
    QTest::mouseClick(dlg->startButton(), Qt::LeftButton);
    // Waiting for the list request proves the run has started.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.count("/list"), 1, kWait);
    for (QWidget *control : std::initializer_list<QWidget *> {
             dlg->categoryList(), dlg->localisationList(), dlg->settingsButton(), dlg->loginBox(),
             dlg->startButton(), dlg->onlyNewBox(), dlg->wishListBox() })
        QVERIFY(!control->isEnabled());
    QVERIFY(dlg->abortButton()->isEnabled());
    QTest::mouseClick(dlg->abortButton(), Qt::LeftButton);
    // Abort hides the window at once, with no wait.
    QVERIFY(!window->isVisible());
    // Released only after the run was aborted, so the held reply cannot complete the run.
    m_server.release("/list");
}

KN_WEB_TEST_MAIN(TestColnectDlg)
#include "tst_colnectdlg.moc"
