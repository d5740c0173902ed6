/*
 * Checks LinkOpener::openLink, which decides whether a link handed over by a page or preview
 * reaches the desktop. QDesktopServices routes every scheme the rows use to the OpenedUrls object,
 * so each open is recorded in m_opened.urls instead of starting a program, and init empties that
 * list before every row. The links rows pair an address with whether it opens while the prompts
 * decline every question; fileOutsideAsksFirst checks that a file outside the image folder opens
 * only after a yes.
 */
#include "linkopener.h"
#include "openedurls.h"
#include "scriptedprompts.h"
#include "testsupport.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <QtTest>

// The one rule for links that pages and previews hand to the desktop.
class TestLinkOpener : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init() { m_opened.urls.clear(); }
    void links_data();
    void links();
    void fileOutsideAsksFirst_data();
    void fileOutsideAsksFirst();

private:
    // Schemes that must be refused get a handler too, so a wrong open is recorded and fails the
    // count check instead of reaching the real desktop.
    const QStringList m_schemes { "http",       "https", "ftp",          "mailto", "file",
                                  "javascript", "data",  "custom-files", "foo",    "qrc" };
    TestSupport::KnHome m_home;
    QString m_folder; // the database's image folder
    OpenedUrls m_opened;
};

void TestLinkOpener::initTestCase()
{
    m_folder = m_home.filePath(QStringLiteral("John's coins"));
    // The image and the custom file lie inside the image folder; outside.txt lies one level up in
    // the home, the target of the escaping rows.
    QVERIFY(TestSupport::writeFile(m_folder + QStringLiteral("/1.jpg"), "jpg"));
    QVERIFY(TestSupport::writeFile(m_folder + QStringLiteral("/custom-files/note.pdf"), "pdf"));
    QVERIFY(TestSupport::writeFile(m_home.filePath(QStringLiteral("outside.txt")), "x"));
    for (const QString &scheme : m_schemes)
        QDesktopServices::setUrlHandler(scheme, &m_opened, "open");
}

void TestLinkOpener::cleanupTestCase()
{
    for (const QString &scheme : m_schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void TestLinkOpener::links_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("opens");

    const QString folder = QDir(m_home.path()).absoluteFilePath(QStringLiteral("John's coins"));
    QTest::newRow("http") << QUrl("http://example.org/a") << true;
    QTest::newRow("https") << QUrl("https://example.org/a?b=c") << true;
    QTest::newRow("ftp") << QUrl("ftp://ftp.example.org/pub/a.zip") << true;
    QTest::newRow("ftp without host") << QUrl("ftp:///pub/a.zip") << false;
    QTest::newRow("mailto") << QUrl("mailto:a@example.org") << true;
    QTest::newRow("file inside") << QUrl::fromLocalFile(folder + "/1.jpg") << true;
    // A host of localhost counts as this machine and opens, while any other host is refused in the
    // next row.
    QTest::newRow("file inside on localhost")
        << QUrl("file://localhost" + QUrl::fromLocalFile(folder + "/1.jpg").path()) << true;
    QTest::newRow("file on another machine")
        << QUrl("file://server" + QUrl::fromLocalFile(folder + "/1.jpg").path()) << false;
    QTest::newRow("custom file") << QUrl("custom-files:///note.pdf") << true;
    // Two parent steps from the custom-files folder lead to outside.txt in the home, so the mapped
    // path leaves the image folder.
    QTest::newRow("custom file escaping") << QUrl("custom-files:///../../outside.txt") << false;
    QTest::newRow("missing file inside") << QUrl::fromLocalFile(folder + "/none.jpg") << false;
    QTest::newRow("parent step") << QUrl::fromLocalFile(folder + "/../outside.txt") << false;
    QTest::newRow("javascript") << QUrl("javascript:alert(1)") << false;
    QTest::newRow("data") << QUrl("data:text/html,<script>x</script>") << false;
    QTest::newRow("unknown scheme") << QUrl("foo://bar") << false;
    QTest::newRow("qrc") << QUrl("qrc:/x") << false;
    QTest::newRow("web without host") << QUrl("http:///x") << false;
    QTest::newRow("relative") << QUrl("a/b.jpg") << false;
}

void TestLinkOpener::links()
{
    QFETCH(QUrl, url);
    QFETCH(bool, opens);
    ScriptedPrompts prompts; // declines every question
    QCOMPARE(LinkOpener::openLink(url, m_folder, &prompts), opens);
    QCOMPARE(m_opened.urls.size(), opens ? 1 : 0);
    if (opens && url.scheme() == QLatin1String("file"))
        QCOMPARE(m_opened.urls.first(), QUrl::fromLocalFile(url.path()));
    else if (opens && url.scheme() != QLatin1String("custom-files"))
        QCOMPARE(m_opened.urls.first(), url);
    if (opens && url.scheme() == QLatin1String("custom-files"))
        QCOMPARE(m_opened.urls.first().toLocalFile(),
                 m_folder + QStringLiteral("/custom-files/note.pdf"));
}

void TestLinkOpener::fileOutsideAsksFirst_data()
{
    QTest::addColumn<QString>("address");
    const QString path = m_home.filePath(QStringLiteral("outside.txt"));
    QTest::newRow("file URL") << QUrl::fromLocalFile(path).toString();
    // The Text editor's link to a file left where it lies: "file:///" and
    // the absolute path. Its path reads "//..." and was once opened as the
    // address of a machine.
    QTest::newRow("dropped file linked in place")
        << QStringLiteral("file:///") + QUrl::fromLocalFile(path).path(QUrl::FullyEncoded);
}

void TestLinkOpener::fileOutsideAsksFirst()
{
    QFETCH(QString, address);
    const QUrl link(address, QUrl::TolerantMode);
    const QString path = m_home.filePath(QStringLiteral("outside.txt"));
    const QUrl outside = QUrl::fromLocalFile(path);
    ScriptedPrompts prompts;
    QVERIFY(!LinkOpener::openLink(link, m_folder, &prompts));
    // One question is asked, and it ends with a line holding the full local path so the user sees
    // which file; declined, nothing opens.
    QCOMPARE(prompts.confirmQuestions.size(), 1);
    QVERIFY2(prompts.confirmQuestions.first().endsWith(QLatin1Char('\n') + path),
             qPrintable(prompts.confirmQuestions.first()));
    QCOMPARE(m_opened.urls.size(), 0);

    prompts.confirmAnswer = true;
    QVERIFY(LinkOpener::openLink(link, m_folder, &prompts));
    // Both rows, the form with four slashes included, arrive as the same plain local file URL.
    QCOMPARE(m_opened.urls, QList<QUrl>({ outside }));

    // Without prompts nobody can say yes.
    QVERIFY(!LinkOpener::openLink(link, m_folder, nullptr));
    // The count stays at the one open from the yes above, since the list is cleared only between
    // rows.
    QCOMPARE(m_opened.urls.size(), 1);
}

QTEST_MAIN(TestLinkOpener)
#include "tst_linkopener.moc"
