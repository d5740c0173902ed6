/*
 * Drives the Add dialog (a CAddDlgWin holding a CAddDlg) against a local HTTP server that plays
 * the online catalogue. Typing into the title or code box makes the dialog poll and then send
 * /search, and the hits are listed with thumbnails. Auto-Add or a double click fetches the detail
 * page and builds newRecord with result code 1; Manual builds it from the typed text with code 0;
 * closing leaves -1. init shortens the poll interval and the WebLimits waits, and installs the
 * replies every test starts from: two PNGs, a 404, a stalling path, and one hit "Penny Black" with
 * id 7 and its detail page. Tests take ownership of newRecord through unique_ptr.
 */
#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "aweasomepushbutton.h"
#include "cadddlg.h"
#include "modalhelpers.h"
#include "sanitizerslowdown.h"
#include "script.h"
#include "statictranslate.h"
#include "webimportfixture.h"
#include "webrules.h"
#include "webtestmain.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace WebImportFixture;

// Upper bound for the waits in this file, passed through TestSupport::eventWait rather than used
// as a raw 10 s.
const int kWait = TestSupport::eventWait(10000);

class TestAddDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void searches_data();
    void searches();
    void localisationSearchesAgain();
    void emptyBoxesClearTheList();
    void fillShowsHits();
    void unequalListsListTheShortest();
    void actingDuringFill_data();
    void actingDuringFill();
    void autoAddWithoutHitDoesNothing();
    void fetchBuildsTheRecord();
    void fetchThatNeverEnds();
    void slowFetchWithinTheHostsWaitsBuildsTheRecord();
    void fetchAnswered500();
    void manual_data();
    void manual();
    void localisationPreselection_data();
    void localisationPreselection();
    void noParser();
    void geometry();

private:
    // A shown window on the collection.
    CAddDlgWin *open(Collection &collection);
    // Counts only requests to "/search", so thumbnail and detail fetches do not affect it.
    int searchCount() const { return m_server.count("/search"); }
    QByteArray lastSearch() const
    {
        // Each later /search request overwrites the target, so the last one is kept; with no
        // search the result is empty.
        QByteArray target;
        for (const HttpTestServer::Request &request : m_server.requests())
            target = request.path == "/search" ? request.target : target;
        return target;
    }
    // Real key clicks, so the box sees typing as a user would produce it.
    void typeTitle(CAddDlg *dlg, const QString &text) { QTest::keyClicks(dlg->titleBox(), text); }
    // Types a title and waits for its hits to be listed.
    bool typeAndList(CAddDlg *dlg, const QString &title, int hitCount);

    // Passed to every Collection a test builds.
    TestSupport::KnHome m_home;
    HttpTestServer m_server;
    // Kept by the test so that cleanup destroys the window after each test.
    std::unique_ptr<CAddDlgWin> m_window;
};

void TestAddDlg::initTestCase()
{
    QVERIFY(m_server.start());
}

void TestAddDlg::init()
{
    // A 20 ms tick keeps waits counted in ticks short.
    CAddDlg::pollIntervalMs = 20;
    // A thumbnail that never answers, such as /tstall, is given up on after 400 ms.
    WebLimits::imageWaitMs = 400;
    WebLimits::importItemWaitMs = 5000;
    m_server.clearRequests();
    m_server.setBody("/t1.png", testPng(4, 3), "image/png");
    m_server.setBody("/pic.png", testPng(6, 5), "image/png");
    HttpTestServer::Reply missing;
    missing.status = 404;
    m_server.setReply("/t404", missing);
    // A stalled reply never answers on its own.
    HttpTestServer::Reply stall;
    stall.stall = true;
    m_server.setReply("/tstall", stall);
    // The default search lists one hit: thumbnail /t1.png, name "Penny Black", id 7. Its detail is
    // served at /detail/7.
    m_server.setBody("/search",
                     hits({ m_server.url("/t1.png").toString() }, { "Penny Black" }, { "7" }));
    m_server.setBody("/detail/7", detail("Penny Black", "United Kingdom"));
}

void TestAddDlg::cleanup()
{
    // The window is destroyed first, then the statics are restored to their defaults.
    m_window.reset();
    WebLimits::reset();
    // PollIntervalMs holds the default interval that init overrides.
    CAddDlg::pollIntervalMs = CAddDlg::PollIntervalMs;
}

CAddDlgWin *TestAddDlg::open(Collection &collection)
{
    // The window works on the collection's database and settings.
    m_window = std::make_unique<CAddDlgWin>(collection.db.get(), &collection.settings, nullptr);
    m_window->show();
    return m_window.get();
}

bool TestAddDlg::typeAndList(CAddDlg *dlg, const QString &title, int hitCount)
{
    typeTitle(dlg, title);
    return QTest::qWaitFor(
        [&] {
            // The first row must not be the "Searching online ..." placeholder. A hitCount of 0
            // never satisfies the condition, so such a call would always wait out kWait and return
            // false.
            return dlg->resultList()->count() == hitCount && hitCount > 0
                && dlg->resultList()->item(0)->text() != tr_("Searching online ...");
        },
        kWait);
}

void TestAddDlg::searches_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("sent");

    // A search needs two characters in one box: "a" alone, or "a" and "1" in separate boxes, send
    // nothing, while "ab" or "12" send one search.
    QTest::newRow("one letter") << "a"
                                << "" << 0;
    QTest::newRow("one letter each") << "a"
                                     << "1" << 0;
    QTest::newRow("two letters") << "ab"
                                 << "" << 1;
    QTest::newRow("two-letter code") << ""
                                     << "12" << 1;
}

void TestAddDlg::searches()
{
    QFETCH(QString, title);
    QFETCH(QString, code);
    QFETCH(int, sent);
    Collection collection(m_home, m_server, true);
    CAddDlg *dlg = open(collection)->mainWidget;
    QTest::keyClicks(dlg->titleBox(), title);
    QTest::keyClicks(dlg->codeBox(), code);
    // Fewer than five ticks: nothing yet.
    QTest::qWait(CAddDlg::pollIntervalMs);
    // One tick after typing, no search has gone out yet.
    QCOMPARE(searchCount(), 0);
    if (sent)
        QTRY_COMPARE_WITH_TIMEOUT(searchCount(), sent, kWait);
    else
        QTest::qWait(30 * CAddDlg::pollIntervalMs);
    QCOMPARE(searchCount(), sent);
    if (sent) {
        const QByteArray target = lastSearch();
        // The default localisation is English, so the query carries "l=en".
        QVERIFY2(target.contains("l=en"), target.constData());
        // The row's non-empty box is what must appear, percent-encoded, in the query.
        QVERIFY(target.contains(QUrl::toPercentEncoding(title.isEmpty() ? code : title)));
    }
    // Standing texts send nothing more.
    QTest::qWait(20 * CAddDlg::pollIntervalMs);
    QCOMPARE(searchCount(), sent);
}

void TestAddDlg::localisationSearchesAgain()
{
    Collection collection(m_home, m_server, true);
    CAddDlg *dlg = open(collection)->mainWidget;
    QCOMPARE(dlg->localisationList()->currentText(), QStringLiteral("English"));
    typeTitle(dlg, "ab");
    // The first search goes out in English.
    QTRY_COMPARE_WITH_TIMEOUT(searchCount(), 1, kWait);
    dlg->localisationList()->setCurrentIndex(dlg->localisationList()->findText("Deutsch"));
    // Changing the localisation alone sends the same text again, now with "l=de".
    QTRY_COMPARE_WITH_TIMEOUT(searchCount(), 2, kWait);
    QVERIFY(lastSearch().contains("t=ab"));
    QVERIFY(lastSearch().contains("l=de"));
    // The new choice is written to the document's properties, yet the database is not marked
    // modified.
    QCOMPARE(collection.db->doc.props.value("parsersName"),
             QStringLiteral("Colnect[#]Varozo[#]Deutsch"));
    QVERIFY(!collection.db->modified);
}

void TestAddDlg::emptyBoxesClearTheList()
{
    Collection collection(m_home, m_server, true);
    CAddDlg *dlg = open(collection)->mainWidget;
    QVERIFY(typeAndList(dlg, "ab", 1));
    // Only the box holding text shows its clear button.
    QVERIFY(dlg->titleClearButton()->isVisible());
    QVERIFY(!dlg->codeClearButton()->isVisible());
    QTest::mouseClick(dlg->titleClearButton(), Qt::LeftButton);
    QCOMPARE(dlg->titleBox()->text(), QString());
    // Emptying the box empties the list, and no new search follows in the next ten ticks.
    QTRY_COMPARE_WITH_TIMEOUT(dlg->resultList()->count(), 0, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!dlg->titleClearButton()->isVisible(), kWait);
    QTest::qWait(10 * CAddDlg::pollIntervalMs);
    QCOMPARE(searchCount(), 1);
}

void TestAddDlg::fillShowsHits()
{
    Collection collection(m_home, m_server, true);
    // Three hits whose thumbnails succeed, return 404 and stall. The names, as C++ literals, hold
    // one and two backslashes.
    m_server.setBody("/search",
                     hits({ m_server.url("/t1.png").toString(), m_server.url("/t404").toString(),
                            m_server.url("/tstall").toString() },
                          { "A\\b", "C\\\\d", "E" }, { "1", "2", "3" }));
    CAddDlg *dlg = open(collection)->mainWidget;
    QVERIFY(typeAndList(dlg, "ab", 3));
    // The stalled thumbnail must have been requested before the icons are checked.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.count("/tstall"), 1, kWait);
    const auto pictures = [dlg] {
        QList<bool> shown;
        for (int row = 0; row < dlg->resultList()->count(); ++row)
            shown.append(!dlg->resultList()->item(row)->icon().isNull());
        return shown;
    };
    // The first picture comes; the stalled one ends with its short wait.
    QTRY_COMPARE_WITH_TIMEOUT(pictures(), QList<bool>({ true, false, false }), kWait);
    // Past the image wait, the stalled row must still have no icon.
    QTest::qWait(WebLimits::imageWaitMs + 200);
    QStringList names;
    for (int row = 0; row < dlg->resultList()->count(); ++row)
        names.append(dlg->resultList()->item(row)->text());
    // The backslashes are gone from the listed names: "A\b" becomes "Ab" and "C\\d" becomes "Cd".
    QCOMPARE(names, QStringList({ "Ab", "Cd", "E" }));
    QCOMPARE(pictures(), QList<bool>({ true, false, false }));
}

void TestAddDlg::unequalListsListTheShortest()
{
    Collection collection(m_home, m_server, true);
    m_server.setBody("/search",
                     hits({ m_server.url("/t1.png").toString() }, { "A", "B" }, { "1", "2", "3" }));
    CAddDlg *dlg = open(collection)->mainWidget;
    QVERIFY(typeAndList(dlg, "ab", 1));
    QTest::qWait(5 * CAddDlg::pollIntervalMs);
    QCOMPARE(dlg->resultList()->count(), 1);
    QCOMPARE(dlg->resultList()->item(0)->text(), QStringLiteral("A"));
}

void TestAddDlg::actingDuringFill_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    // Auto-Add and a double click fetch the hit and give result 1; Manual gives 0.
    QTest::newRow("Auto-Add") << "auto" << 1;
    QTest::newRow("double click") << "double" << 1;
    QTest::newRow("Manual") << "manual" << 0;
}

void TestAddDlg::actingDuringFill()
{
    QFETCH(QString, action);
    QFETCH(int, result);
    // The longer image wait keeps the fill held at the stalled second thumbnail while the action
    // runs.
    WebLimits::imageWaitMs = 1500;
    Collection collection(m_home, m_server, true);
    m_server.setBody("/search",
                     hits({ m_server.url("/t1.png").toString(), m_server.url("/tstall").toString(),
                            m_server.url("/t1.png").toString() },
                          { "Penny Black", "B", "C" }, { "7", "8", "9" }));
    CAddDlgWin *window = open(collection);
    CAddDlg *dlg = window->mainWidget;
    // The user acts while the fill waits on the second thumbnail.
    int listedThen = -1;
    QMetaObject::Connection acting
        = connect(&m_server, &HttpTestServer::requestReceived, this, [&](const QByteArray &path) {
              if (path != "/tstall")
                  return;
              QTimer::singleShot(50, this, [&] {
                  listedThen = dlg->resultList()->count();
                  dlg->resultList()->setCurrentRow(0);
                  if (action == "auto")
                      QTest::mouseClick(dlg->autoAddButton(), Qt::LeftButton);
                  else if (action == "manual")
                      QTest::mouseClick(dlg->manualButton(), Qt::LeftButton);
                  else
                      emit dlg->resultList()->itemDoubleClicked(dlg->resultList()->item(0));
              });
          });
    typeTitle(dlg, "ab");
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kWait);
    disconnect(acting);
    // Only the first hit had been listed when the user acted.
    QCOMPARE(listedThen, 1);
    QCOMPARE(dlg->resultCode(), result);
    // The third thumbnail was never asked for.
    QCOMPARE(m_server.count("/t1.png"), 1);
    // The detail page is fetched only when the action picks the hit.
    QCOMPARE(m_server.count("/detail/7"), result == 1 ? 1 : 0);
    // The test takes ownership of the record so it is deleted when the test ends.
    std::unique_ptr<CDataFile::slinedata> record(dlg->newRecord);
    QVERIFY(record);
    // A fetched record takes the hit's title; a manual one takes the typed "ab".
    QCOMPARE(record->getStringValue(0, CDataFile::TypeString, "title"),
             result == 1 ? QStringLiteral("Penny Black") : QStringLiteral("ab"));
}

void TestAddDlg::autoAddWithoutHitDoesNothing()
{
    Collection collection(m_home, m_server, true);
    CAddDlgWin *window = open(collection);
    CAddDlg *dlg = window->mainWidget;
    // With nothing listed, Auto-Add leaves the window open and the result code at -1.
    QTest::mouseClick(dlg->autoAddButton(), Qt::LeftButton);
    QVERIFY(window->isVisible());
    QCOMPARE(dlg->resultCode(), -1);

    // The placeholder line of a search whose answer has not come.
    HttpTestServer::Reply held;
    // The search is held unanswered, so the placeholder row stays listed.
    held.hold = true;
    held.body = hits({}, {}, {});
    m_server.setReply("/search", held);
    typeTitle(dlg, "ab");
    QTRY_COMPARE_WITH_TIMEOUT(searchCount(), 1, kWait);
    QCOMPARE(dlg->resultList()->count(), 1);
    QCOMPARE(dlg->resultList()->item(0)->text(), tr_("Searching online ..."));
    dlg->resultList()->setCurrentRow(0);
    // Auto-Add on the placeholder fetches nothing, builds no record and keeps the boxes enabled.
    QTest::mouseClick(dlg->autoAddButton(), Qt::LeftButton);
    QTest::qWait(5 * CAddDlg::pollIntervalMs);
    QVERIFY(window->isVisible());
    QVERIFY(dlg->titleBox()->isEnabled());
    QCOMPARE(m_server.count("/detail/7"), 0);
    QVERIFY(!dlg->newRecord);
    // Releases the held search so the request does not stay open after the test.
    m_server.release("/search");
}

void TestAddDlg::fetchBuildsTheRecord()
{
    Collection collection(m_home, m_server, true);
    // The typed title goes to the notes through the mapping.
    collection.db->doc.props.insert("parserSetting", "2[,]Input Title[,]notes");
    HttpTestServer::Reply held;
    held.hold = true;
    held.body = detail("Penny Black", "United Kingdom");
    // The detail is held so the dialog's state during the fetch can be checked before the reply
    // comes.
    m_server.setReply("/detail/7", held);
    CAddDlgWin *window = open(collection);
    CAddDlg *dlg = window->mainWidget;
    QSignalSpy next(dlg, &CAddDlg::signalNextStep);
    QVERIFY(typeAndList(dlg, "ab", 1));
    dlg->resultList()->setCurrentRow(0);
    QTest::mouseClick(dlg->autoAddButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.count("/detail/7"), 1, kWait);
    // During the fetch the inputs and Auto-Add are disabled and polling stops, while Settings
    // stays usable.
    QVERIFY(!dlg->titleBox()->isEnabled());
    QVERIFY(!dlg->autoAddButton()->isEnabled());
    QVERIFY(dlg->settingsButton()->isEnabled());
    QVERIFY(!dlg->isPolling());
    QCOMPARE(dlg->resultList()->count(), 1);
    QCOMPARE(dlg->resultList()->item(0)->text(), tr_("Downloading item info ..."));
    m_server.release("/detail/7");
    // After the reply the window hides with result 1 and one signalNextStep.
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kWait);
    QCOMPARE(dlg->resultCode(), 1);
    QCOMPARE(next.count(), 1);
    std::unique_ptr<CDataFile::slinedata> record(dlg->newRecord);
    QVERIFY(record);
    // Title comes from column 0, country from column 2 and notes from column 4. The notes hold the
    // typed "ab" through the mapping.
    QCOMPARE(record->getStringValue(0, CDataFile::TypeString, "title"),
             QStringLiteral("Penny Black"));
    QCOMPARE(record->getStringValue(2, CDataFile::TypeString, "country"),
             QStringLiteral("United Kingdom"));
    QCOMPARE(record->getStringValue(4, CDataFile::TypeText, "notes"), QStringLiteral("ab"));
    const QList<idNameImg> pictures = record->getListIdNameImg(3, "images");
    QCOMPARE(pictures.size(), 1);
    // The one image stored is 6x5, the size of /pic.png as served in init.
    QCOMPARE(collection.store->getImage(pictures.first().id)->size(), QSize(6, 5));
    // The record is handed out in newRecord and is not added to the document's lines.
    QCOMPARE(collection.db->doc.lines.size(), 0);
}

void TestAddDlg::fetchThatNeverEnds()
{
    // Short download, image and piece limits make the failed fetch end quickly.
    WebLimits::downloadWaitMs = 100;
    WebLimits::imageWaitMs = 100;
    WebLimits::pieceRunMs = 100;
    Collection collection(m_home, m_server, true);
    m_server.setBody("/detail/7", detail("silent", ""));
    CAddDlgWin *window = open(collection);
    CAddDlg *dlg = window->mainWidget;
    QVERIFY(typeAndList(dlg, "ab", 1));
    dlg->resultList()->setCurrentRow(0);
    QTest::mouseClick(dlg->autoAddButton(), Qt::LeftButton);
    // The failure message replaces the row.
    QTRY_COMPARE_WITH_TIMEOUT(dlg->resultList()->item(0)->text(),
                              tr_("The item could not be downloaded."), kWait);
    QVERIFY(dlg->titleBox()->isEnabled());
    // After a failure the boxes are enabled again and polling resumes.
    QVERIFY(dlg->isPolling());
    // A late end builds nothing.
    emit dlg->scriptHost()->blockInterface(false);
    QVERIFY(window->isVisible());
    QCOMPARE(dlg->resultCode(), -1);
    QVERIFY(!dlg->newRecord);
    // A later search works.
    typeTitle(dlg, "c");
    QTRY_COMPARE_WITH_TIMEOUT(searchCount(), 2, kWait);
    QVERIFY(lastSearch().contains("t=abc"));
}

// Each request of the fetch answers within the host's wait for it, but all
// of them together take longer than one such wait: the window waits as long as
// the host may take, and the record is built.
void TestAddDlg::slowFetchWithinTheHostsWaitsBuildsTheRecord()
{
    // With 2000 ms waits each answer comes after 1300 ms, within one wait. The detail request and
    // the picture request together take 2600 ms, more than one import-item wait.
    const int waitMs = 2000;
    WebLimits::downloadWaitMs = waitMs;
    WebLimits::imageWaitMs = waitMs;
    WebLimits::importItemWaitMs = waitMs;
    Collection collection(m_home, m_server, true);
    // Both paths are held with real bodies and are released only by the timer below.
    for (const QByteArray path : { QByteArray("/detail/7"), QByteArray("/pic.png") }) {
        HttpTestServer::Reply held;
        held.hold = true;
        held.body = path == "/pic.png" ? testPng(6, 5) : detail("Penny Black", "United Kingdom");
        held.contentType = path == "/pic.png" ? "image/png" : "text/html; charset=utf-8";
        m_server.setReply(path, held);
    }
    // Each answer comes 0.65 waits after its request.
    connect(&m_server, &HttpTestServer::requestReceived, this, [this](const QByteArray &path) {
        if (path == "/detail/7" || path == "/pic.png")
            QTimer::singleShot(waitMs * 65 / 100, this, [this, path] { m_server.release(path); });
    });
    CAddDlgWin *window = open(collection);
    CAddDlg *dlg = window->mainWidget;
    QVERIFY(typeAndList(dlg, "ab", 1));
    dlg->resultList()->setCurrentRow(0);
    QTest::mouseClick(dlg->autoAddButton(), Qt::LeftButton);
    // Waits for either outcome, so a failure shows in the checks below rather than as a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible()
                                 || dlg->resultList()->item(0)->text()
                                     == tr_("The item could not be downloaded."),
                             30000);
    // Removes every connection from requestReceived to this test object, including the release
    // timer hook.
    disconnect(&m_server, &HttpTestServer::requestReceived, this, nullptr);
    QVERIFY(!window->isVisible());
    QCOMPARE(dlg->resultCode(), 1);
    std::unique_ptr<CDataFile::slinedata> record(dlg->newRecord);
    QVERIFY(record);
    QCOMPARE(record->getStringValue(0, CDataFile::TypeString, "title"),
             QStringLiteral("Penny Black"));
    QCOMPARE(record->getListIdNameImg(3, "images").size(), 1);
}

void TestAddDlg::fetchAnswered500()
{
    Collection collection(m_home, m_server, true);
    HttpTestServer::Reply error;
    // A 500 status with a valid detail body still counts as a failed download.
    error.status = 500;
    error.body = detail("Penny Black", "United Kingdom");
    m_server.setReply("/detail/7", error);
    // Only the answer can end the fetch within the life of the test.
    WebLimits::importItemWaitMs = 24 * 3600 * 1000;
    CAddDlgWin *window = open(collection);
    CAddDlg *dlg = window->mainWidget;
    QVERIFY(typeAndList(dlg, "ab", 1));
    dlg->resultList()->setCurrentRow(0);
    QTest::mouseClick(dlg->autoAddButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(dlg->resultList()->item(0)->text(),
                              tr_("The item could not be downloaded."), kWait);
    QVERIFY(window->isVisible());
    // After the failure Manual remains available and no record exists.
    QVERIFY(dlg->manualButton()->isEnabled());
    QVERIFY(!dlg->newRecord);
}

void TestAddDlg::manual_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("ignore"); // "Ignore diaeresis"
    QTest::addColumn<bool>("titleAndId"); // the template has "title" and "id"
    QTest::addColumn<QString>("storedTitle");
    QTest::addColumn<QString>("searchForm");

    // Both boxes empty still produce a record, with an empty title.
    QTest::newRow("both empty") << ""
                                << ""
                                << "" << true << ""
                                << "";
    QTest::newRow("title and code") << "Café"
                                    << "X1"
                                    << "" << true << "Café"
                                    << "Café";
    // With "Ignore diaeresis" set to "1", the title is stored as typed, and its search form drops
    // the accent: "Café" becomes "Cafe".
    QTest::newRow("folded search form") << "Café"
                                        << "X1"
                                        << "1" << true << "Café"
                                        << "Cafe";
    // A template without title and id stores neither field.
    QTest::newRow("template without the fields") << "Café"
                                                 << "X1"
                                                 << "" << false << ""
                                                 << "";
}

void TestAddDlg::manual()
{
    QFETCH(QString, title);
    QFETCH(QString, code);
    QFETCH(QString, ignore);
    QFETCH(bool, titleAndId);
    QFETCH(QString, storedTitle);
    QFETCH(QString, searchForm);
    // The fourth argument picks a template with or without the title and id fields.
    Collection collection(m_home, m_server, true, titleAndId);
    if (!ignore.isEmpty())
        collection.db->doc.props.insert("Ignore diaeresis", ignore);
    CAddDlgWin *window = open(collection);
    CAddDlg *dlg = window->mainWidget;
    dlg->titleBox()->setText(title);
    dlg->codeBox()->setText(code);
    QTest::mouseClick(dlg->manualButton(), Qt::LeftButton);
    // Manual closes the window at once with result 0.
    QVERIFY(!window->isVisible());
    QCOMPARE(dlg->resultCode(), 0);
    std::unique_ptr<CDataFile::slinedata> record(dlg->newRecord);
    QVERIFY(record);
    // The notes sit at column 4 with the title and id fields and at column 2 without them. Only
    // the first template carries "Template note".
    const int notes = titleAndId ? 4 : 2;
    QCOMPARE(record->getStringValue(notes, CDataFile::TypeText, "notes"),
             titleAndId ? QStringLiteral("Template note") : QString());
    if (!titleAndId)
        return;
    QCOMPARE(record->getStringValue(0, CDataFile::TypeString, "title"), storedTitle);
    // getStringValueNoModified returns the search form rather than the stored title.
    QCOMPARE(record->getStringValueNoModified(0, CDataFile::TypeString, "title"), searchForm);
    QCOMPARE(record->getStringValue(1, CDataFile::TypeString, "id"), code);
}

void TestAddDlg::localisationPreselection_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("selected");
    // The stored setting's third part selects the localisation when the list offers it; an unknown
    // part falls back to English.
    QTest::newRow("offered") << "Colnect[#]Varozo[#]Deutsch"
                             << "Deutsch";
    QTest::newRow("not offered") << "Colnect[#]Varozo[#]Klingon"
                                 << "English";
    // With two parts, the second part selects the localisation; a single part gives English.
    QTest::newRow("two parts") << "Colnect[#]Français"
                               << "Français";
    QTest::newRow("one part") << "Colnect"
                              << "English";
}

void TestAddDlg::localisationPreselection()
{
    QFETCH(QString, stored);
    QFETCH(QString, selected);
    Collection collection(m_home, m_server, true);
    collection.db->doc.props.insert("parsersName", stored);
    CAddDlg *dlg = open(collection)->mainWidget;
    QCOMPARE(dlg->localisationList()->currentText(), selected);
    // The source list shows "Varozo" in every row.
    QCOMPARE(dlg->sourceList()->currentText(), QStringLiteral("Varozo"));
    // Preselecting writes nothing.
    QCOMPARE(collection.db->doc.props.value("parsersName"), stored);
}

void TestAddDlg::noParser()
{
    // Without a parser every input, button and list is disabled; only Settings stays usable.
    Collection collection(m_home, m_server, false);
    CAddDlgWin *window = open(collection);
    CAddDlg *dlg = window->mainWidget;
    for (QWidget *control : std::initializer_list<QWidget *> {
             dlg->titleBox(), dlg->codeBox(), dlg->autoAddButton(), dlg->manualButton(),
             dlg->resultList(), dlg->sourceList(), dlg->localisationList() })
        QVERIFY(!control->isEnabled());
    QVERIFY(dlg->settingsButton()->isEnabled());
    dlg->titleBox()->setText("abc");
    // Text set while disabled sends no search, even after twenty ticks.
    QTest::qWait(20 * CAddDlg::pollIntervalMs);
    QCOMPARE(searchCount(), 0);
    QString opened;
    // The handler is installed before the click, because the settings dialog is modal and the
    // click does not return until it closes.
    ModalTest::whenModal([&](QWidget *modal) {
        opened = modal->windowTitle();
        modal->close();
    });
    QTest::mouseClick(dlg->settingsButton(), Qt::LeftButton);
    QCOMPARE(opened, QStringLiteral("Parser Settings"));
    // Closing without acting leaves result -1 and no record.
    QVERIFY(window->close());
    QCOMPARE(dlg->resultCode(), -1);
    QVERIFY(!dlg->newRecord);
}

void TestAddDlg::geometry()
{
    Collection collection(m_home, m_server, true);
    CAddDlgWin *window = open(collection);
    CAddDlg *dlg = window->mainWidget;
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The dialog and window are fixed at 685x410, with no maximize button.
    QCOMPARE(dlg->size(), QSize(685, 410));
    QCOMPARE(window->minimumSize(), QSize(685, 410));
    QCOMPARE(window->maximumSize(), QSize(685, 410));
    QCOMPARE(window->windowTitle(), tr_("Add"));
    QCOMPARE(dlg->titleBox()->geometry(), QRect(10, 30, 330, 24));
    QCOMPARE(dlg->resultList()->geometry(), QRect(10, 60, 665, 250));
    QCOMPARE(dlg->autoAddButton()->pos(), QPoint(10, 350));
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags.testFlag(Qt::Dialog));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    // The clear buttons show over non-empty boxes only.
    QVERIFY(!dlg->titleClearButton()->isVisible());
    dlg->codeBox()->setText("x");
    QTRY_VERIFY_WITH_TIMEOUT(dlg->codeClearButton()->isVisible(), kWait);
    QVERIFY(!dlg->titleClearButton()->isVisible());
    // 345 + 330 - 22 gives x 653 for the code box's clear button.
    QCOMPARE(dlg->codeClearButton()->pos(), QPoint(345 + 330 - 22, 32));

    // Dragging the content moves the window by the drag distance.
    const QPoint before = window->pos();
    QTest::mousePress(dlg, Qt::LeftButton, Qt::NoModifier, QPoint(300, 330));
    // Sent directly, with the left button held, so that it reaches the dialog as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(330, 350), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(dlg, &move);
    QTest::mouseRelease(dlg, Qt::LeftButton, Qt::NoModifier, QPoint(330, 350));
    // Pressing at (300, 330) and dragging to (330, 350) moves the window by (30, 20).
    QCOMPARE(window->pos(), before + QPoint(30, 20));
    QVERIFY(!dlg->grab().toImage().isNull());
}

// Sets shared OpenGL contexts and, unless QTWEBENGINE_CHROMIUM_FLAGS is already set, disables the
// GPU before the QApplication exists.
KN_WEB_TEST_MAIN(TestAddDlg)
#include "tst_adddlg.moc"
