/*
 * Tests the add-on refresh: it reads a parser index, fetches a newer or forced parser file, reads
 * a layouts index, and downloads the listed layouts and their resources into the preview-layout
 * folder. Each test starts from a fresh local HTTP server named through KN_UPDATE_SERVER_URL, a
 * local parser at version 1.2 and no bundled resources. It then builds a Rig whose host callbacks
 * count popup rebuilds and releases and record message boxes. runRefresh calls onUpdateAddOns and
 * waits for refreshEnded; the tests then check the requests the server saw, the files on disk and
 * lastFault.
 */
#include "addonindex.h"
#include "addonupdater.h"
#include "cappsettings.h"
#include "cprogressdialog.h"
#include "dbfolderpaths.h"
#include "fakedropbox.h"
#include "httptestserver.h"
#include "parserfixtures.h"
#include "sanitizerslowdown.h"
#include "testsupport.h"
#include "webrules.h"

#include <QDir>
#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

// Server paths of the refresh stages; layout files live under /skn/layouts2/ beside the layouts
// index.
const QByteArray kParserIndex = "/skn/desk-parsers/2/index.php";
const QByteArray kParserFile = "/skn/desk-parsers/2/parser.prs";
const QByteArray kLayoutsIndex = "/skn/layouts2/index.php";

QByteArray addOnParser(const QString &version)
{
    return parserFileBytes({ { "Init", { "var a = 1;" } } }, 0x00707273, 2, -1, version);
}

} // namespace

// The add-on refresh over a stand-in workspace: its add-on manager, progress
// dialog, popup rebuild and "Update Scripts" release, against a local server.
class TstAddOnUpdater : public QObject
{
    Q_OBJECT

    struct Rig
    {
        // Parent of the progress dialog and the network manager, so destroying the Rig destroys
        // both.
        std::unique_ptr<QWidget> window;
        std::unique_ptr<CAppSettings> settings;
        // Owned by window, not by the Rig.
        CProgressDialog *dialog = nullptr;
        std::unique_ptr<AddOnUpdater> updater;
        // Counts of the host's rebuildPopup and releaseUpdateScripts calls.
        int rebuilds = 0;
        int releases = 0;
        // Set when the progress dialog emits showEventFinished, so it records whether the dialog
        // was shown at all.
        bool dialogShown = false;
        QStringList shown; // "title|text" of the boxes
    };

    std::unique_ptr<TestSupport::KnHome> m_home;
    std::unique_ptr<HttpTestServer> m_server;

    std::unique_ptr<Rig> makeRig()
    {
        auto rig = std::make_unique<Rig>();
        rig->window = std::make_unique<QWidget>();
        rig->settings = std::make_unique<CAppSettings>();
        rig->settings->getLocalDataPath();
        // No parser comes with the program here unless a test puts one.
        rig->settings->templatesPath = m_home->filePath(QStringLiteral("resources/"));
        rig->dialog = new CProgressDialog(rig->window.get());
        Rig *r = rig.get();
        // r is captured rather than rig because the unique_ptr is moved out on return, while the
        // Rig object itself stays at the same address.
        connect(rig->dialog, &CProgressDialog::showEventFinished, [r] { r->dialogShown = true; });
        AddOnUpdater::Host host;
        host.window = rig->window.get();
        host.settings = rig->settings.get();
        auto *manager = new QNetworkAccessManager(rig->window.get());
        // Hands the updater the same manager on every call.
        host.manager = [manager] { return manager; };
        host.progressDialog = rig->dialog;
        host.rebuildPopup = [r] { ++r->rebuilds; };
        host.releaseUpdateScripts = [r] { ++r->releases; };
        host.info = [r](const QString &title, const QString &text) {
            r->shown.append(title + QLatin1Char('|') + text);
        };
        rig->updater = std::make_unique<AddOnUpdater>(host);
        // Two-second bounds for a stage and for a file's wait keep failing rows short; several
        // tests change them after makeRig.
        rig->updater->setStageTimeoutMs(2000);
        rig->updater->setFileWaitMs(2000);
        return rig;
    }

    // Read from a fresh CAppSettings on each call, so finding the folders needs no Rig.
    QString localData() const { return CAppSettings().getLocalDataPath(); }
    QString layouts() const
    {
        // Ends in a slash, so cutting its length off a full path leaves the relative name:
        // layouts() plus "a/r.css" gives "a/r.css".
        return QDir::cleanPath(DbFolderPaths::previewLayoutFolder(localData())) + QLatin1Char('/');
    }
    QString parserPath() const { return DbFolderPaths::localParserFile(localData()); }

    // Every file under the home, relative to the preview-layout folder when
    // inside it, with its bytes.
    QMap<QString, QByteArray> layoutFiles() const
    {
        // QMap keeps the names sorted, so keys() compares directly with the sorted name lists in
        // the test rows.
        QMap<QString, QByteArray> files;
        QDirIterator it(layouts(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(path.mid(layouts().size()), TestSupport::readFile(path));
        }
        return files;
    }
    void putLayouts(const QMap<QString, QByteArray> &files)
    {
        // A failing QVERIFY inside this helper only returns from the helper; the test is still
        // marked failed.
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QVERIFY(TestSupport::writeFile(layouts() + it.key(), it.value()));
    }
    QStringList requestedPaths() const
    {
        QStringList paths;
        // Kept in the order the server received them; chains compares that order for the stage
        // requests.
        for (const HttpTestServer::Request &request : m_server->requests())
            paths.append(QString::fromLatin1(request.path));
        return paths;
    }
    static bool runRefresh(Rig &rig, bool forced)
    {
        // The spy is created before the call, so a refreshEnded emitted during onUpdateAddOns
        // itself is still caught.
        QSignalSpy ended(rig.updater.get(), &AddOnUpdater::refreshEnded);
        rig.updater->onUpdateAddOns(forced);
        // wait returns false if the signal came before waiting began, so an emission already
        // recorded also counts as ended.
        return ended.wait(TestSupport::eventWait(60000)) || !ended.isEmpty();
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TestSupport::KnHome>();
        QVERIFY(m_home->isValid());
        m_server = std::make_unique<HttpTestServer>();
        QVERIFY(m_server->start());
        // Points the updater at the local server; init repeats this for the new server it makes
        // for each test.
        qputenv("KN_UPDATE_SERVER_URL", m_server->origin().toUtf8());
    }
    void cleanupTestCase()
    {
        m_server.reset();
        m_home.reset();
    }
    void init()
    {
        // A new server per test gives an empty request log and no replies left over from the
        // previous test.
        m_server = std::make_unique<HttpTestServer>();
        QVERIFY(m_server->start());
        qputenv("KN_UPDATE_SERVER_URL", m_server->origin().toUtf8());
        // Clears downloaded add-ons and bundled resources, then writes the local parser at version
        // 1.2, which the index rows treat as current.
        QDir(DbFolderPaths::localAddOnFolder(localData())).removeRecursively();
        QDir(m_home->filePath(QStringLiteral("resources"))).removeRecursively();
        QVERIFY(TestSupport::writeFile(parserPath(), addOnParser("1.2")));
    }

    void indexPages()
    {
        // The explicit length keeps the embedded NUL, where a plain C string would stop; 38 bytes
        // end just before the final z. The name comes back as Fixture with the NUL dropped, read
        // from the third field after the version.
        const AddOnIndex::ParserEntry parser
            = AddOnIndex::parseParserIndex(QByteArray("x[,]1.2[,]Fix\0ture[,]parser.prs[,]y[n]z", 38));
        QVERIFY(parser.valid);
        QCOMPARE(parser.version, QStringLiteral("1.2"));
        QCOMPARE(parser.name, QStringLiteral("Fixture"));
        QCOMPARE(parser.fileName, QStringLiteral("parser.prs"));
        // Fewer than four fields, a file name with a parent step, or a control character each make
        // the entry invalid.
        QVERIFY(!AddOnIndex::parseParserIndex("x[,]1.2[,]Fixture").valid);
        QVERIFY(!AddOnIndex::parseParserIndex("x[,]1.2[,]Fixture[,]../parser.prs").valid);
        QVERIFY(!AddOnIndex::parseParserIndex("x[,]1.2[,]Fixture[,]parser\r.prs").valid);
        // Only the empty page followed by CRLF counts as offering no parser; without the line
        // break it does not.
        QVERIFY(AddOnIndex::offersNoParser("<html></html>\r\n"));
        QVERIFY(!AddOnIndex::offersNoParser("<html></html>"));

        // Entries split on [#], fields on [,] and resources on [|]. a.html keeps r1.png and
        // r2.css, losing ../../x and the name containing DEL; the literal is split after \x7f so
        // the hex escape does not swallow the 3. The empty entry and names with a parent step, a
        // folder, a non-html ending, a leading dot, a backslash, a tab or a newline are dropped.
        // b.html keeps no resources from its empty field.
        const QList<AddOnIndex::LayoutEntry> entries = AddOnIndex::parseLayoutsIndex(
            "a.html[,]r1.png[|]../../x[|]r2.css[|]r\x7f" "3.css[#][#]../evil.html[#]a/b.html"
            "[#]notes.txt[#].x.html[#].html[#]..\\c.html[#]c\td.html[#]e\nf.html[#]b.html[,][,]more");
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).fileName, QStringLiteral("a.html"));
        QCOMPARE(entries.at(0).resources, (QStringList { "r1.png", "r2.css" }));
        QCOMPARE(entries.at(0).baseName(), QStringLiteral("a"));
        QCOMPARE(entries.at(1).fileName, QStringLiteral("b.html"));
        QVERIFY(entries.at(1).resources.isEmpty());
        // Space, # and ? are percent-encoded, so the name becomes a single URL path segment.
        QCOMPARE(AddOnIndex::pathSegment(QStringLiteral("a b#?.html")), QStringLiteral("a%20b%23%3F.html"));
    }

    // (local layouts, parser index, layouts index, forced) -> requests, the
    // dialog, the layouts afterwards.
    void chains_data()
    {
        QTest::addColumn<QStringList>("local");
        QTest::addColumn<QByteArray>("parserIndex");
        QTest::addColumn<QByteArray>("layoutsIndex");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QStringList>("after");
        // Same version as the local 1.2 parser, so a plain refresh skips the parser file.
        const QByteArray current = "x[,]1.2[,]Fixture[,]parser.prs";
        // Up to date with every listed layout present: only the two indexes are fetched and no
        // dialog shows.
        QTest::newRow("current parser, layouts present")
            << QStringList { "a.html", "b.html" } << current << QByteArray("a.html[#]b.html")
            << false << QStringList { kParserIndex, kLayoutsIndex } << false
            << QStringList { "a.html", "b.html" };
        // Forced: the parser file and every layout are fetched again though nothing changed, and
        // the dialog shows.
        QTest::newRow("Update Scripts")
            << QStringList { "a.html", "b.html" } << current << QByteArray("a.html[#]b.html")
            << true
            << QStringList { kParserIndex, kParserFile, kLayoutsIndex, "/skn/layouts2/a.html",
                             "/skn/layouts2/b.html" }
            << true << QStringList { "a.html", "b.html" };
        // A first line with only three fields is no valid entry, so the refresh stops after the
        // parser index.
        QTest::newRow("first line of three fields")
            << QStringList { "a.html" } << QByteArray("x[,]1.2[,]Fixture[n]a[,]b[,]c[,]d")
            << QByteArray("a.html[#]b.html") << false << QStringList { kParserIndex } << false
            << QStringList { "a.html" };
        // No parser offered ends the refresh after the index even when forced, and no dialog
        // shows.
        QTest::newRow("no parser offered")
            << QStringList { "a.html" } << QByteArray("<html></html>\r\n")
            << QByteArray("a.html[#]b.html") << true << QStringList { kParserIndex } << false
            << QStringList { "a.html" };
        // With b.html missing, both listed layouts are fetched, a.html included.
        QTest::newRow("one layout missing")
            << QStringList { "a.html" } << current << QByteArray("a.html[#]b.html") << false
            << QStringList { kParserIndex, kLayoutsIndex, "/skn/layouts2/a.html",
                             "/skn/layouts2/b.html" }
            << true << QStringList { "a.html", "b.html" };
        // Resources go in a folder named after the layout's base name; the space in r 1.png is
        // sent as %20 but stored as written.
        QTest::newRow("resources only where listed")
            << QStringList() << current << QByteArray("a.html[,]r 1.png[|]r2.css[#]b.html")
            << false
            << QStringList { kParserIndex, kLayoutsIndex, "/skn/layouts2/a.html",
                             "/skn/layouts2/a/r%201.png", "/skn/layouts2/a/r2.css",
                             "/skn/layouts2/b.html" }
            << true << QStringList { "a.html", "a/r 1.png", "a/r2.css", "b.html" };
        // Version 1.3 is newer than the local 1.2, so the parser file is fetched; a.html is
        // present and is not fetched again.
        QTest::newRow("newer parser on the server")
            << QStringList { "a.html" } << QByteArray("x[,]1.3[,]Fixture[,]parser.prs")
            << QByteArray("a.html") << false
            << QStringList { kParserIndex, kParserFile, kLayoutsIndex } << true
            << QStringList { "a.html" };
    }
    void chains()
    {
        QFETCH(QStringList, local);
        QFETCH(QByteArray, parserIndex);
        QFETCH(QByteArray, layoutsIndex);
        QFETCH(bool, forced);
        QFETCH(QStringList, requests);
        QFETCH(bool, dialog);
        QFETCH(QStringList, after);
        // Each local layout holds old plus its name, so the check below tells kept files from
        // downloaded ones.
        for (const QString &name : local)
            putLayouts({ { name, "old " + name.toUtf8() } });
        m_server->setBody(kParserIndex, parserIndex);
        m_server->setBody(kParserFile, addOnParser("1.3"), "application/octet-stream");
        m_server->setBody(kLayoutsIndex, layoutsIndex);
        // Bodies for every layout path any row may ask for; rows that do not request them leave
        // them unused.
        for (const char *name : { "a.html", "b.html", "a/r%201.png", "a/r2.css" })
            m_server->setBody("/skn/layouts2/" + QByteArray(name), "new " + QByteArray(name));
        auto rig = makeRig();
        QVERIFY(runRefresh(*rig, forced));
        // The stages in order; the layout files may overlap.
        QStringList stages;
        for (const QString &path : requestedPaths())
            if (path.startsWith("/skn/desk-parsers/") || path == kLayoutsIndex)
                stages.append(path);
        // The row's expected requests, filtered the same way, give the stage order to compare.
        QStringList expectedStages = requests;
        expectedStages.erase(std::remove_if(expectedStages.begin(), expectedStages.end(),
                                            [](const QString &path) {
                                                return !path.startsWith("/skn/desk-parsers/")
                                                    && path != kLayoutsIndex;
                                            }),
                             expectedStages.end());
        QCOMPARE(stages, expectedStages);
        // The full set, layout files included, is compared with order ignored.
        QStringList made = requestedPaths();
        made.sort();
        requests.sort();
        QCOMPARE(made, requests);
        QCOMPARE(rig->dialogShown, dialog);
        // Whether or not it was shown, the dialog is closed once the refresh ends.
        QVERIFY(!rig->dialog->isVisible());
        QCOMPARE(layoutFiles().keys(), after);
        const bool downloaded = requests.contains("/skn/layouts2/a.html");
        // a.html holds the server's body only if this row downloaded it.
        if (after.contains("a.html"))
            QCOMPARE(layoutFiles().value("a.html"),
                     QByteArray(downloaded ? "new a.html" : "old a.html"));
        // The parser is 1.3 only in rows that requested the file; otherwise init's 1.2 stays.
        if (requests.contains(kParserFile))
            QCOMPARE(TestSupport::readFile(parserPath()), addOnParser("1.3"));
        else
            QCOMPARE(TestSupport::readFile(parserPath()), addOnParser("1.2"));
        // Layout requests carry the browsers' headers.
        for (const HttpTestServer::Request &request : m_server->requests()) {
            if (request.path.startsWith("/skn/layouts2/") && request.path != kLayoutsIndex)
                QVERIFY(request.headers.value("user-agent").startsWith("Mozilla/5.0"));
        }
        // The popup is rebuilt once exactly in the rows that reached the layouts index; no row
        // here releases Update Scripts.
        const bool rebuilt = requests.contains(kLayoutsIndex);
        QCOMPARE(rig->rebuilds, rebuilt ? 1 : 0);
        QCOMPARE(rig->releases, 0);
    }

    // A parser that came with the program, newer than the local one of the
    // same name, replaces it before the index is compared.
    void newerResourceParserFirst()
    {
        // A bundled parser at version 1.3 next to the local 1.2.
        QVERIFY(TestSupport::writeFile(m_home->filePath("resources/parsers/parser.prs"),
                                       addOnParser("1.3")));
        m_server->setBody(kParserIndex, "x[,]1.3[,]Fixture[,]parser.prs");
        m_server->setBody(kLayoutsIndex, "");
        auto rig = makeRig();
        QVERIFY(runRefresh(*rig, false));
        QCOMPARE(TestSupport::readFile(parserPath()), addOnParser("1.3"));
        // The bundled 1.3 is copied first, so the index's 1.3 is no longer newer and the parser
        // file is never requested.
        QCOMPARE(requestedPaths(), (QStringList { kParserIndex, kLayoutsIndex }));
    }

    // (what the server does, forced) -> the files afterwards.
    void failures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("forced");
        QTest::newRow("parser file not found") << "parser 404" << true;
        QTest::newRow("parser file an HTML page") << "parser html" << true;
        QTest::newRow("parser file cut short") << "parser cut" << true;
        QTest::newRow("parser file a parser cut short") << "parser partial" << true;
        QTest::newRow("layout not found") << "layout 404" << false;
        QTest::newRow("layout server error") << "layout 500" << false;
        QTest::newRow("resource not found") << "resource 404" << true;
        QTest::newRow("forced, failing half-way") << "layout 500" << true;
        QTest::newRow("layouts index fails") << "index 500" << true;
    }
    void failures()
    {
        QFETCH(QString, failure);
        QFETCH(bool, forced);
        // Local state for each row: a.html with its resource, c.html, and unlisted.html, which the
        // server's index does not list.
        const QMap<QString, QByteArray> before { { "a.html", "old a" },
                                                 { "a/r.css", "old r" },
                                                 { "c.html", "old c" },
                                                 { "unlisted.html", "old u" } };
        putLayouts(before);
        m_server->setBody(kParserIndex, "x[,]1.2[,]Fixture[,]parser.prs");
        // a.html lists one resource, r.css; b.html is missing locally, so every listed layout is
        // fetched. The index matches 1.2, so only forced rows fetch the parser file.
        m_server->setBody(kLayoutsIndex, "a.html[,]r.css[#]b.html[#]c.html");
        m_server->setBody(kParserFile, addOnParser("1.3"));
        for (const char *name : { "a.html", "a/r.css", "b.html", "c.html" })
            m_server->setBody("/skn/layouts2/" + QByteArray(name), "new " + QByteArray(name));
        HttpTestServer::Reply bad;
        // Each branch spoils one request; all others keep the bodies set above.
        if (failure == "parser 404") {
            bad.status = 404;
            m_server->setReply(kParserFile, bad);
        } else if (failure == "parser html") {
            m_server->setBody(kParserFile, "<html><body>Not here</body></html>");
        } else if (failure == "parser cut") {
            bad.body = addOnParser("1.3");
            bad.cutShortBy = 4;
            m_server->setReply(kParserFile, bad);
        } else if (failure == "parser partial") {
            // A complete reply whose body is a parser missing its last three bytes.
            const QByteArray whole = addOnParser("1.3");
            m_server->setBody(kParserFile, whole.left(whole.size() - 3));
        } else if (failure == "layout 404" || failure == "layout 500") {
            bad.status = failure.endsWith("404") ? 404 : 500;
            bad.body = "error page";
            m_server->setReply("/skn/layouts2/a.html", bad);
            m_server->setReply("/skn/layouts2/b.html", bad);
        } else if (failure == "resource 404") {
            bad.status = 404;
            m_server->setReply("/skn/layouts2/a/r.css", bad);
        } else if (failure == "index 500") {
            bad.status = 500;
            // A 500 status whose body reads like a valid index; it must not be used.
            bad.body = "a.html";
            m_server->setReply(kLayoutsIndex, bad);
        }
        auto rig = makeRig();
        QVERIFY(runRefresh(*rig, forced));
        const QMap<QString, QByteArray> files = layoutFiles();
        // A failed parser file leaves 1.2 in place while the layouts still update, and the forced
        // run removes the unlisted layout.
        if (failure.startsWith("parser")) {
            QCOMPARE(TestSupport::readFile(parserPath()), addOnParser("1.2"));
            QCOMPARE(files.value("a.html"), QByteArray("new a.html"));
            // Everything else went through: the unlisted layout goes.
            QVERIFY(!files.contains("unlisted.html"));
        } else if (failure.startsWith("layout")) {
            // A failed layout keeps the old a.html, writes no b.html and keeps unlisted.html, even
            // in the forced row; c.html still updates.
            QCOMPARE(files.value("a.html"), QByteArray("old a"));
            QVERIFY(!files.contains("b.html"));
            QCOMPARE(files.value("c.html"), QByteArray("new c.html"));
            QCOMPARE(files.value("unlisted.html"), QByteArray("old u"));
        } else if (failure == "resource 404") {
            // A failed resource keeps the old r.css, although its layout a.html was replaced.
            QCOMPARE(files.value("a.html"), QByteArray("new a.html"));
            QCOMPARE(files.value("a/r.css"), QByteArray("old r"));
            QCOMPARE(files.value("unlisted.html"), QByteArray("old u"));
        } else {
            // Only index 500 reaches here, and nothing on disk changes.
            QCOMPARE(files, before);
        }
    }

    // Names that are not plain file names are skipped: nothing is written
    // outside the preview-layout folder.
    void namesStayInTheLayoutFolder()
    {
        m_server->setBody(kParserIndex, "x[,]1.2[,]Fixture[,]parser.prs");
        // One good layout with one good resource, among names that leave the folder, name a
        // subfolder, do not end in .html or start with a dot.
        m_server->setBody(kLayoutsIndex, "../evil.html[#]a/b.html[#]notes.txt[#].x.html"
                                         "[#]ok.html[,]../../x[|]good.css");
        // The server would answer the bad names too, so any file they produced would show up
        // below.
        for (const char *name : { "ok.html", "ok/good.css", "evil.html", "a/b.html", "x" })
            m_server->setBody("/skn/layouts2/" + QByteArray(name), "body");
        // Every file under the home before the run, used afterwards to find files added outside
        // the layout folder.
        const QStringList before = [this] {
            QStringList all;
            QDirIterator it(QDir::cleanPath(m_home->path()), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                all.append(it.next());
            return all;
        }();
        auto rig = makeRig();
        QVERIFY(runRefresh(*rig, true));
        QCOMPARE(layoutFiles().keys(), (QStringList { "ok.html", "ok/good.css" }));
        QStringList added;
        QDirIterator it(QDir::cleanPath(m_home->path()), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!before.contains(path) && !path.startsWith(layouts()))
                added.append(path);
        }
        // The parser file was downloaded again (forced); nothing else.
        added.removeAll(parserPath());
        QCOMPARE(added, QStringList());
        // None of the refused names was even requested.
        for (const QString &path : requestedPaths())
            QVERIFY2(!path.contains("evil") && !path.endsWith("/x"), qPrintable(path));
    }

    void forcedRefreshRemovesUnlistedLayouts()
    {
        // old.html and old/pic.png are not in the index, so a forced refresh removes them.
        putLayouts({ { "a.html", "old a" }, { "old.html", "old" }, { "old/pic.png", "p" } });
        m_server->setBody(kParserIndex, "x[,]1.2[,]Fixture[,]parser.prs");
        m_server->setBody(kParserFile, addOnParser("1.2"));
        m_server->setBody(kLayoutsIndex, "a.html");
        m_server->setBody("/skn/layouts2/a.html", "new a");
        auto rig = makeRig();
        QVERIFY(runRefresh(*rig, true));
        QCOMPARE(layoutFiles(), (QMap<QString, QByteArray> { { "a.html", "new a" } }));
        // The emptied old folder is removed too, not just its file.
        QVERIFY(!QFileInfo::exists(layouts() + "old"));
    }

    // (request kind, hostile reply) -> "Update Scripts" ends with the message
    // of the bound that ended that request, and keeps nothing from it.
    void hostileReplies_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("hostile");
        QTest::addColumn<QString>("fault");
        // Four request kinds times four hostile replies give sixteen rows, and each fault starts
        // with the kind's name.
        const QList<QPair<const char *, QByteArray>> kinds {
            { "parser index", kParserIndex },
            { "parser file", kParserFile },
            { "layouts index", kLayoutsIndex },
            { "layout file a.html", "/skn/layouts2/a.html" },
        };
        for (const auto &kind : kinds) {
            const QString prefix = QString::fromLatin1(kind.first) + ": ";
            QTest::addRow("%s, endless", kind.first)
                << kind.second << "endless" << prefix + "reply larger than 65536 bytes";
            QTest::addRow("%s, compressed", kind.first)
                << kind.second << "compressed"
                << prefix + "reply encoded although none was asked for";
            QTest::addRow("%s, slow", kind.first)
                << kind.second << "slow" << prefix + "no whole reply within 1500 ms";
            QTest::addRow("%s, redirected to itself", kind.first)
                << kind.second << "self-redirect" << prefix + "redirect loop";
        }
    }
    void hostileReplies()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, hostile);
        QFETCH(QString, fault);
        putLayouts({ { "a.html", "old a" } });
        // Index at 1.3 and a forced run, so all four requests are made and any of them can be the
        // hostile one.
        m_server->setBody(kParserIndex, "x[,]1.3[,]Fixture[,]parser.prs");
        m_server->setBody(kParserFile, addOnParser("1.3"), "application/octet-stream");
        m_server->setBody(kLayoutsIndex, "a.html");
        m_server->setBody("/skn/layouts2/a.html", "new a");
        HttpTestServer::Reply reply;
        // A 4096-byte body repeated up to a 512 MiB limit, far past the 64 KiB cap set below.
        if (hostile == "endless") {
            reply.body = QByteArray(4096, 'x');
            reply.endless = true;
            reply.endlessLimit = 512LL * 1024 * 1024;
        } else if (hostile == "compressed") {
            // qCompress output labelled gzip although no encoding was asked for; the expected
            // fault names the encoding, not the size.
            reply.body = qCompress(QByteArray(1024 * 1024, '\0'));
            reply.contentEncoding = "gzip";
        } else if (hostile == "slow") {
            // 2000 bytes sent with a 20 ms drip; the expected fault is the 1500 ms bound set after
            // makeRig.
            reply.body = QByteArray(2000, 'x');
            reply.dripMs = 20;
        } else {
            // Redirects the path to itself.
            reply.status = 302;
            reply.location = path;
        }
        m_server->setReply(path, reply);
        // 64 * 1024 is the 65536 in the endless fault; the caps are lowered before makeRig.
        WebLimits::addOnIndexBytes = 64 * 1024;
        WebLimits::parserFileBytes = 64 * 1024;
        WebLimits::layoutFileBytes = 64 * 1024;
        auto rig = makeRig();
        rig->updater->setStageTimeoutMs(1500);
        rig->updater->setFileWaitMs(1500);
        QVERIFY(runRefresh(*rig, true));
        // Reset before the comparisons, which return on failure, so later tests never run with the
        // lowered caps.
        WebLimits::reset();
        QCOMPARE(rig->updater->lastFault(), fault);
        // "Update Scripts" was pressed: the user is told why.
        QCOMPARE(rig->shown,
                 QStringList { "Update Scripts|The add-ons could not be updated.\n" + fault });
        // Nothing from the failed request is kept.
        if (path == kParserIndex || path == kParserFile)
            QCOMPARE(TestSupport::readFile(parserPath()), addOnParser("1.2"));
        else
            QCOMPARE(layoutFiles(), (QMap<QString, QByteArray> { { "a.html", "old a" } }));
    }

    // (request kind, hops) -> a chain of redirects within the cap of five
    // arrives with each hop asked once; a sixth hop, or a return to an
    // address already asked, ends the refresh with its own fault.
    void redirectChains_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("hops"); // 0: a loop back to the first hop
        QTest::addColumn<QString>("fault");
        const QList<QPair<const char *, QByteArray>> kinds {
            { "parser index", kParserIndex },
            { "layout file a.html", "/skn/layouts2/a.html" },
        };
        for (const auto &kind : kinds) {
            const QString prefix = QString::fromLatin1(kind.first) + ": ";
            for (int hops = 1; hops <= 5; ++hops)
                QTest::addRow("%s, %d hops", kind.first, hops) << kind.second << hops << QString();
            QTest::addRow("%s, 6 hops", kind.first)
                << kind.second << 6 << prefix + "more than 5 redirects";
            QTest::addRow("%s, loop", kind.first) << kind.second << 0 << prefix + "redirect loop";
        }
    }
    void redirectChains()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, hops);
        QFETCH(QString, fault);
        putLayouts({ { "a.html", "old a" } });
        // Bodies for every stage; the row's own path gets its body back only at the end of the
        // chain.
        const QMap<QByteArray, QByteArray> bodies {
            { kParserIndex, "x[,]1.3[,]Fixture[,]parser.prs" },
            { kParserFile, addOnParser("1.3") },
            { kLayoutsIndex, "a.html" },
            { "/skn/layouts2/a.html", "new a" },
        };
        for (auto it = bodies.constBegin(); it != bodies.constEnd(); ++it)
            m_server->setBody(it.key(), it.value(), "application/octet-stream");
        // A loop uses two hops: path, /hop/1 and /hop/2, with /hop/2 sending back to /hop/1.
        const int chain = hops == 0 ? 2 : hops;
        QList<QByteArray> paths { path };
        // paths holds the row's path, then /hop/1 to /hop/chain. With 3 hops, path leads to
        // /hop/1, /hop/2 and /hop/3, which serves the body.
        for (int i = 1; i <= chain; ++i)
            paths << "/hop/" + QByteArray::number(i);
        for (int i = 0; i < chain; ++i)
            m_server->setRedirect(paths.at(i), paths.at(i + 1));
        // Closes the loop back to /hop/1, an address already asked.
        if (hops == 0)
            m_server->setRedirect(paths.last(), paths.at(1));
        else
            m_server->setBody(paths.last(), bodies.value(path), "application/octet-stream");
        auto rig = makeRig();
        QVERIFY(runRefresh(*rig, true));
        // One to five hops end with no fault; six hops or the loop end with the row's fault.
        QCOMPARE(rig->updater->lastFault(), fault);
        if (fault.isEmpty()) {
            QCOMPARE(TestSupport::readFile(parserPath()), addOnParser("1.3"));
            QCOMPARE(layoutFiles(), (QMap<QString, QByteArray> { { "a.html", "new a" } }));
        }
        // Each address is asked once; with 6 hops the sixth redirect is refused, so /hop/6 at
        // index 6 is never asked.
        for (int i = 0; i < paths.size(); ++i)
            QCOMPARE(m_server->count(paths.at(i)), hops == 6 && i == 6 ? 0 : 1);
    }

    // A redirect from the https server to a plain http address is not
    // followed: the rest of the refresh would go without TLS.
    void noRedirectFromHttpsToHttp()
    {
        HttpTestServer secure;
        // TLS with the test certificate and key.
        QVERIFY(secure.startTls(FakeDropbox::certificateFile(), FakeDropbox::keyFile()));
        m_server->setBody(kParserIndex, "x[,]1.2[,]Fixture[,]parser.prs");
        // Redirects to the same path on the plain http server, which would answer the index.
        secure.setRedirect(kParserIndex, m_server->url(QString::fromLatin1(kParserIndex))
                                             .toString()
                                             .toUtf8());
        // The test certificate is added to the default configuration so the TLS server is
        // accepted; the old default is restored right after the run, before any check can return
        // early.
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = before;
        trusting.addCaCertificates(QSslCertificate::fromPath(FakeDropbox::certificateFile()));
        QSslConfiguration::setDefaultConfiguration(trusting);
        auto rig = makeRig();
        // The rig's settings name the https server, and the count below shows the refresh started
        // there.
        rig->settings->updateServerUrl = secure.origin();
        const bool ended = runRefresh(*rig, false);
        QSslConfiguration::setDefaultConfiguration(before);
        QVERIFY(ended);
        // The https index is asked once, and its redirect is never followed to plain http.
        QCOMPARE(secure.count(kParserIndex), 1);
        QCOMPARE(m_server->count(kParserIndex), 0);
        QCOMPARE(rig->updater->lastFault(),
                 QStringLiteral("parser index: redirect from https to plain http"));
    }

    // The refresh the user asked for says why it cannot reach the server;
    // the one at start-up stays quiet.
    void refreshWithoutServer_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::newRow("Update Scripts") << true;
        QTest::newRow("at start-up") << false;
    }
    void refreshWithoutServer()
    {
        QFETCH(bool, forced);
        // An address from KnHome::closedAddress; the expected fault is a refused connection.
        const QString origin = QString::fromLatin1(TestSupport::KnHome::closedAddress());
        auto rig = makeRig();
        rig->settings->updateServerUrl = origin;
        QVERIFY(runRefresh(*rig, forced));
        const QString fault = "parser index: The server refused the connection";
        QCOMPARE(rig->updater->lastFault(), fault);
        // Only the forced refresh shows the message box.
        QCOMPARE(rig->shown,
                 forced ? QStringList { "Update Scripts|The add-ons could not be "
                                        "updated.\n"
                                        + fault }
                        : QStringList());
    }

    // "Update Scripts" while the layouts are being fetched ends that refresh
    // and starts a new one, which fetches everything again.
    void updateScriptsDuringLayoutsStartsAgain()
    {
        m_server->setBody(kParserIndex, "x[,]1.2[,]Fixture[,]parser.prs");
        m_server->setBody(kParserFile, addOnParser("1.2"), "application/octet-stream");
        m_server->setBody(kLayoutsIndex, "a.html[#]b.html");
        m_server->setBody("/skn/layouts2/b.html", "new b");
        int asked = 0;
        // Counts a.html requests; the first is held, so the first refresh waits on it.
        m_server->setHandler("/skn/layouts2/a.html", [&](const HttpTestServer::Request &) {
            HttpTestServer::Reply reply;
            reply.body = "new a";
            // The first one never comes of itself.
            reply.hold = ++asked == 1;
            return reply;
        });
        auto rig = makeRig();
        // A 60 s file wait keeps the held request from ending the first refresh by itself; the
        // forced restart is what ends it.
        rig->updater->setFileWaitMs(60000);
        bool pressed = false;
        // The dialog as context ties the connection to the rig, which is destroyed at the end of
        // the test while m_server outlives it.
        connect(m_server.get(), &HttpTestServer::requestReceived, rig->dialog,
                [&](const QByteArray &path) {
                    // Only the first a.html request presses Update Scripts, 50 ms later.
                    if (path != "/skn/layouts2/a.html" || pressed)
                        return;
                    pressed = true;
                    QTimer::singleShot(50, rig->dialog,
                                       [&] { rig->updater->onUpdateAddOns(true); });
                });
        QVERIFY(runRefresh(*rig, false));
        QVERIFY(pressed);
        // One parser index request per refresh; only the forced second refresh fetches the parser
        // file, since the index matches the local 1.2.
        QCOMPARE(m_server->count(kParserIndex), 2);
        // The new refresh is forced: the parser is fetched again.
        QCOMPARE(m_server->count(kParserFile), 1);
        // a.html is asked twice: held in the first refresh and answered in the second.
        QCOMPARE(asked, 2);
        QCOMPARE(layoutFiles(),
                 (QMap<QString, QByteArray> { { "a.html", "new a" }, { "b.html", "new b" } }));
        QCOMPARE(rig->updater->lastFault(), QString());
        QVERIFY(!rig->updater->isRunning());
    }

    // Files requested ahead wait for the server only from their turn on: a
    // queue of files that each arrive in time, one after another, all come in
    // although the later ones take longer than one wait since they were
    // requested.
    void filesSentAheadWaitFromTheirTurn()
    {
        const int waitMs = 3000;
        const QStringList names = { "a", "b", "c", "d" };
        m_server->setBody(kParserIndex, "x[,]1.2[,]Fixture[,]parser.prs");
        // The index lists a.html, b.html, c.html and d.html.
        m_server->setBody(kLayoutsIndex, (names.join(".html[#]") + ".html").toUtf8());
        for (const QString &name : names) {
            HttpTestServer::Reply held;
            held.body = "new " + name.toUtf8();
            // Held until released below.
            held.hold = true;
            m_server->setReply("/skn/layouts2/" + name.toUtf8() + ".html", held);
        }
        auto rig = makeRig();
        rig->updater->setFileWaitMs(waitMs);
        // Each file is let go 0.7 waits after the one before it.
        bool started = false;
        connect(m_server.get(), &HttpTestServer::requestReceived, rig->dialog,
                [&](const QByteArray &path) {
                    if (path != "/skn/layouts2/a.html" || started)
                        return;
                    started = true;
                    // Releases at 2100, 4200, 6300 and 8400 ms after a.html is asked (3000 * 7 /
                    // 10 * (i + 1)). d.html thus comes well over one 3000 ms wait after a.html's
                    // request, but only 2100 ms after c.html.
                    for (int i = 0; i < names.size(); ++i)
                        QTimer::singleShot(waitMs * 7 / 10 * (i + 1), rig->dialog, [&, i] {
                            m_server->release("/skn/layouts2/" + names.at(i).toUtf8() + ".html");
                        });
                });
        QVERIFY(runRefresh(*rig, false));
        QCOMPARE(rig->updater->lastFault(), QString());
        QMap<QString, QByteArray> expected;
        for (const QString &name : names)
            expected.insert(name + ".html", "new " + name.toUtf8());
        QCOMPARE(layoutFiles(), expected);
    }

    // Cancel during the layout downloads, or a stage that stalls: the refresh
    // ends, the dialog closes, "Update Scripts" is released and the popup
    // rebuilt; a forced refresh so ended keeps every layout.
    void cancelAndStall_data()
    {
        QTest::addColumn<bool>("stall");
        QTest::newRow("cancel") << false;
        QTest::newRow("stalled index") << true;
    }
    void cancelAndStall()
    {
        QFETCH(bool, stall);
        const QStringList names = { "a", "b", "c", "d", "e", "f", "g", "h" };
        // gone.html is not in the index; that it is kept shows a forced refresh ended this way
        // removes nothing.
        QMap<QString, QByteArray> before { { "gone.html", "old g" } };
        for (const QString &name : names)
            before.insert(name + ".html", "old " + name.toUtf8());
        putLayouts(before);
        m_server->setBody(kParserIndex, "x[,]1.2[,]Fixture[,]parser.prs");
        m_server->setBody(kParserFile, addOnParser("1.2"));
        HttpTestServer::Reply index;
        index.body = (names.join(".html[#]") + ".html").toUtf8();
        // In the stall row the index reply stalls, and the 400 ms stage bound ends the refresh
        // before any layout is requested.
        index.stall = stall;
        m_server->setReply(kLayoutsIndex, index);
        for (const QString &name : names)
            m_server->setBody("/skn/layouts2/" + name.toUtf8() + ".html", "new " + name.toUtf8());
        // b.html drips at 40 ms, so it is still under way when the cancel comes.
        HttpTestServer::Reply slow;
        slow.body = "new b";
        slow.dripMs = 40;
        m_server->setReply("/skn/layouts2/b.html", slow);
        auto rig = makeRig();
        // A stalled stage ends at its limit; a cancelled one lets the files
        // under way finish, however slowly a busy machine serves them.
        rig->updater->setStageTimeoutMs(stall ? 400 : 30000);
        if (!stall) {
            // Cancels 20 ms after b.html is requested.
            connect(m_server.get(), &HttpTestServer::requestReceived, rig->dialog,
                    [&](const QByteArray &path) {
                        if (path == "/skn/layouts2/b.html")
                            QTimer::singleShot(20, rig->dialog, &CProgressDialog::cancel);
                    });
        }
        QVERIFY(runRefresh(*rig, true));
        // QTRY lets the release, rebuild and hiding arrive after runRefresh has returned.
        QTRY_COMPARE(rig->releases, 1);
        QTRY_COMPARE(rig->rebuilds, 1);
        QTRY_VERIFY(!rig->dialog->isVisible());
        // And nothing more comes.
        QTest::qWait(100);
        QCOMPARE(rig->releases, 1);
        QCOMPARE(rig->rebuilds, 1);
        QVERIFY(!rig->dialog->isVisible());
        QVERIFY(!rig->updater->isRunning());
        // The files under way finish and are kept; the loop requests no
        // further file; nothing is removed.
        const QStringList requested = requestedPaths();
        // h.html, last in the index, is never asked for.
        QVERIFY(!requested.contains("/skn/layouts2/h.html"));
        // b.html is requested only in the cancel row; the stalled index lets no layout start.
        QCOMPARE(requested.contains("/skn/layouts2/b.html"), !stall);
        QMap<QString, QByteArray> expected = before;
        // Every requested file finished and holds the new body; everything else, gone.html
        // included, is as before.
        for (const QString &name : names) {
            if (requested.contains("/skn/layouts2/" + name + ".html"))
                expected.insert(name + ".html", "new " + name.toUtf8());
        }
        QCOMPARE(layoutFiles(), expected);
    }
};

QTEST_MAIN(TstAddOnUpdater)
#include "tst_addonupdater.moc"
