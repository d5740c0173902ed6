// The pure side of the web search tab: addresses, the pages built for the
// view, harvest results and Open URL.
#include "websearch.h"

#include <QRegularExpression>
#include <QtTest>

using namespace WebSearch;

namespace {

// Counts non-overlapping occurrences of part, so "<td " counts only opening cells and never
// matches "</td>".
int count(const QString &text, const QString &part)
{
    return text.count(part);
}

// The rows of a table page, each as its number of cells.
QList<int> rowsOf(const QString &page)
{
    // A page with no "<tr>" gives no rows; one "<tr>" with no cells gives the single entry 0 that
    // the "none" row expects.
    QList<int> rows;
    const int start = page.indexOf("<table>");
    const int end = page.indexOf("</table>");
    // Cuts from "<table>" up to, but not including, "</table>", so the closing tag never lands in
    // the last row's piece.
    const QString table = page.mid(start, end - start);
    // The piece before the first "<tr>" is the table's opening text, not a row, and is dropped.
    // For "<table><tr><td a><td b><tr><td c>" the rows come out as [2, 1].
    const QStringList pieces = table.split("<tr>").mid(1);
    for (const QString &row : pieces)
        rows.append(count(row, "<td "));
    return rows;
}

// Gives n distinct addresses p0.jpg to p(n-1).jpg, so a test can tell which of them reached the
// page and which were cut off.
QStringList pictureAddresses(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list.append(QString("https://pics.example/p%1.jpg").arg(i));
    return list;
}

} // namespace

// Runs without a GUI; every check here calls the WebSearch functions directly, with no web view or
// network.
class tst_WebSearch : public QObject
{
    Q_OBJECT

private slots:
    // The site column holds the Site value as an int. The addresses test uses it as an index into
    // its list of bases, so the rows rely on EBay, Amazon, Delcampe and Colnect being 0 to 3 in
    // that order.
    void addresses_data()
    {
        QTest::addColumn<int>("site");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("expected");
        // The Tracking {12, 34, 56} passed in addresses() shows up here: r1 after "p", r2 after
        // "m" and r3 after "l".
        const QString ebayTail = "&_sacat=See-All-Categories&_trksid=p12.c0.m34.l56";
        QTest::newRow("eBay") << int(EBay) << "Penny Black"
                              << "https://www.ebay.com/sch/i.html?_nkw=Penny+Black" + ebayTail;
        // A run of blanks in the phrase becomes a single '+', not one '+' per blank.
        QTest::newRow("two blanks, one plus")
            << int(EBay) << "Penny  Black"
            << "https://www.ebay.com/sch/i.html?_nkw=Penny+Black" + ebayTail;
        // '#' and '&' must be percent-encoded; left bare, they would start a fragment or a new
        // query parameter.
        QTest::newRow("signs of the query encoded")
            << int(Delcampe) << "Lot #5 & co"
            << "https://www.delcampe.net/items?searchString=Lot+%235+%26+co";
        // A literal '+' has to become %2B, since a bare '+' in the query already stands for a
        // blank.
        QTest::newRow("equals and plus") << int(Delcampe) << "a=b c+d"
                                         << "https://www.delcampe.net/items?searchString="
                                            "a%3Db+c%2Bd";
        // Letters outside ASCII are sent as their UTF-8 bytes, each percent-encoded: Ö is C3 96.
        QTest::newRow("letters beyond ASCII") << int(Delcampe) << "Ölmühle"
                                              << "https://www.delcampe.net/items?searchString="
                                                 "%C3%96lm%C3%BChle";
        QTest::newRow("Amazon") << int(Amazon) << "Inverted Jenny"
                                << "https://www.amazon.com/s/ref=nb_sb_noss?url=search-alias%3Daps"
                                   "&field-keywords=Inverted+Jenny";
        QTest::newRow("Colnect") << int(Colnect) << "Mauritius Post"
                                 << "https://colnect.com/en/varozo/list/item_name/Mauritius+Post";
    }
    void addresses()
    {
        QFETCH(int, site);
        QFETCH(QString, phrase);
        QFETCH(QString, expected);
        // The eBay base ends in '/' and the others do not, yet every expected address has exactly
        // one slash after the host. searchUrl therefore has to join base and path correctly in
        // both cases.
        const QStringList bases = { "https://www.ebay.com/", "https://www.amazon.com",
                                    "https://www.delcampe.net", "https://colnect.com" };
        const QUrl url = searchUrl(Site(site), bases.at(site), phrase, colnectCategory(),
                                   Tracking { 12, 34, 56 });
        QVERIFY(url.isValid());
        // FullyEncoded is the form that goes over the wire, so each character's encoding is
        // checked exactly as sent.
        QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
    }

    // An empty phrase, or a base that is not http or https, yields an invalid QUrl, which callers
    // treat as nothing to search. A loopback base with a port must still be accepted, because the
    // tab tests serve their result pages from 127.0.0.1.
    void emptyPhraseOrBadBaseSearchesNothing()
    {
        QVERIFY(!searchUrl(EBay, "https://www.ebay.com", QString()).isValid());
        QVERIFY(queryWords(QString()).isEmpty());
        QVERIFY(!searchUrl(EBay, "file:///etc", "x").isValid());
        QVERIFY(!searchUrl(EBay, "javascript:alert(1)", "x").isValid());
        QVERIFY(!searchUrl(EBay, QString(), "x").isValid());
        QVERIFY(searchUrl(EBay, "http://127.0.0.1:8123", "x").isValid());
    }

    void trackingNumbersStayInRange()
    {
        // The numbers are random, so 200 draws are used to reach the bounds. r1 and r3 lie in [0,
        // 9999) and r2 in [0, 999).
        for (int i = 0; i < 200; ++i) {
            const Tracking t = drawTracking();
            QVERIFY(t.r1 >= 0 && t.r1 < 9999);
            QVERIFY(t.r2 >= 0 && t.r2 < 999);
            QVERIFY(t.r3 >= 0 && t.r3 < 9999);
        }
        const QString address
            = searchUrl(EBay, "https://www.ebay.com", "x", QString(), drawTracking()).toString();
        // The tracking parameter has to come last, in the shape p<r1>.c0.m<r2>.l<r3>, even when
        // the category is empty.
        QVERIFY(
            QRegularExpression("_trksid=p\\d+\\.c0\\.m\\d+\\.l\\d+$").match(address).hasMatch());
    }

    // The phrase is escaped for <, >, " and &, so markup typed into the search box appears as
    // text. The eBay busy page uses a size attribute on its font tag, while Amazon's uses a style
    // attribute.
    void busyPageEscapesThePhrase()
    {
        const QString page = busyPage(EBay, "<script>alert(\"x\")</script> & co");
        QVERIFY(page.startsWith("<html><body><font size=\"5\">Processing request: \""));
        QVERIFY(!page.contains("<script>"));
        QVERIFY(page.contains("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; co"));
        QVERIFY(page.endsWith("\"</font></body></html>"));
        QVERIFY(busyPage(Amazon, "x")
                    .startsWith(
                        "<html><body><font style=\"font-size: 15pt\">Processing request: \"x\""));
        QCOMPARE(failurePage(), QString("<html><body>Unable to complete request!</body></html>"));
    }

    // The table is filled in rows of four cells. The cell count is the picture count rounded up to
    // a multiple of five and capped at 30, and cells beyond the pictures hold no <img>. For 7
    // pictures that gives 10 cells, laid out as 4, 4, 2.
    void cells_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("pictures");
        QTest::newRow("none") << 0 << QList<int> { 0 } << 0;
        QTest::newRow("three") << 3 << QList<int> { 4, 1 } << 3;
        QTest::newRow("five") << 5 << QList<int> { 4, 1 } << 5;
        QTest::newRow("seven") << 7 << QList<int> { 4, 4, 2 } << 7;
        // 31 addresses are cut to 30 pictures, laid out as 28 cells in seven rows and then a row
        // of 2. p30.jpg must not appear anywhere.
        QTest::newRow("thirty-one") << 31 << QList<int> { 4, 4, 4, 4, 4, 4, 4, 2 } << 30;
    }
    void cells()
    {
        QFETCH(int, n);
        QFETCH(QList<int>, rows);
        QFETCH(int, pictures);
        const QString page = tablePage(pictureAddresses(n));
        QVERIFY(page.startsWith("<html><body oncontextmenu=\"return false;\"><table><tr>"));
        QVERIFY(page.endsWith("</tr></table></body></html>"));
        QCOMPARE(rowsOf(page), rows);
        QCOMPARE(count(page, "<img "), pictures);
        // The class string has two blanks between its words and is matched exactly as written.
        QCOMPARE(count(page, "class=\"img  img_click_really_catch\""), pictures);
        if (pictures > 0) {
            // Each picture carries its index in i, starting at 0 for the first address, and the
            // last index is pictures - 1.
            QVERIFY(
                page.contains("src=\"https://pics.example/p0.jpg\" alt=\"Item image\" i=\"0\""));
            QVERIFY(page.contains(QString("i=\"%1\"").arg(pictures - 1)));
            QVERIFY(!page.contains(QString("p%1.jpg").arg(pictures)));
        }
    }

    // Worked examples: 1 picture needs 5 cells, 6 pictures need 10, and anything from 30 up is
    // held at 30.
    void cellCount_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("cells");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("1") << 1 << 5;
        QTest::newRow("6") << 6 << 10;
        QTest::newRow("30") << 30 << 30;
        QTest::newRow("100") << 100 << 30;
    }
    void cellCount()
    {
        QFETCH(int, n);
        QFETCH(int, cells);
        QCOMPARE(tableCellCount(n), cells);
    }

    // Each address is resolved against the page it came from. "/img/a.jpg" takes the page's host,
    // "//cdn…" takes its https scheme, and "HTTP" is lowercased. Only data:image survives among
    // data addresses; javascript, file, ftp and empty entries are dropped. The address with quotes
    // resolves as a relative path, so its quote becomes %22 and its blank %20. Surviving entries
    // keep their input order.
    void addressesAreResolvedAndChecked()
    {
        const QUrl page("https://www.delcampe.net/items?searchString=x");
        const QStringList kept = safeImageAddresses(
            { "/img/a.jpg", "//cdn.example/b.jpg", "https://pics.example/c.jpg",
              "HTTP://pics.example/d.jpg", "javascript:alert(1)", "file:///etc/passwd",
              "data:image/png;base64,iVBORw0KGgo=", "data:text/html,<script>x</script>",
              "ftp://pics.example/e.jpg", "", "x\" onerror=\"alert(1)" },
            page);
        QCOMPARE(kept,
                 (QStringList { "https://www.delcampe.net/img/a.jpg", "https://cdn.example/b.jpg",
                                "https://pics.example/c.jpg", "http://pics.example/d.jpg",
                                "data:image/png;base64,iVBORw0KGgo=",
                                "https://www.delcampe.net/x%22%20onerror=%22alert(1)" }));
    }

    // tablePage escapes its attribute values by itself, so it does not depend on
    // safeImageAddresses having run first.
    void attributesCannotBeBrokenOutOf()
    {
        // Even an address that was not made safe stays inside its attribute.
        const QString page = tablePage({ "x\" onerror=\"alert(1)", "a<b>&c" });
        QVERIFY(!page.contains("\" onerror"));
        QVERIFY(page.contains("src=\"x&quot; onerror=&quot;alert(1)\""));
        QVERIFY(page.contains("src=\"a&lt;b&gt;&amp;c\""));
    }

    void harvestResults_data()
    {
        QTest::addColumn<int>("site");
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<QStringList>("links");
        // The number 3 in "ahrefi" is not text and must be skipped, leaving only the two strings.
        const QString json
            = R"({"ahrefi":["a.jpg","b.jpg",3],"ahref":["/l1"],"ahreftext":["<b>T</b>"]})";
        QTest::newRow("eBay") << int(EBay) << QVariant(json) << QStringList { "a.jpg", "b.jpg" }
                              << QStringList { "/l1" };
        // Delcampe reads pictures only; its links stay empty even when the JSON has them.
        QTest::newRow("Delcampe takes no links")
            << int(Delcampe) << QVariant(json) << QStringList { "a.jpg", "b.jpg" } << QStringList();
        QTest::newRow("key missing")
            << int(Amazon) << QVariant(QString("{\"other\":[]}")) << QStringList() << QStringList();
        // A missing key, text that is not JSON, a value that is not a string, and a null QVariant
        // all give an empty harvest rather than an error.
        QTest::newRow("not JSON") << int(EBay) << QVariant(QString("ahrefi")) << QStringList()
                                  << QStringList();
        QTest::newRow("not text") << int(EBay) << QVariant(42) << QStringList() << QStringList();
        QTest::newRow("nothing") << int(EBay) << QVariant() << QStringList() << QStringList();
    }
    void harvestResults()
    {
        QFETCH(int, site);
        QFETCH(QVariant, result);
        QFETCH(QStringList, images);
        QFETCH(QStringList, links);
        const Harvest harvest = readHarvest(Site(site), result);
        QCOMPARE(harvest.images, images);
        QCOMPARE(harvest.links, links);
        // linkTexts runs parallel to links, one text per link.
        QCOMPARE(harvest.linkTexts.size(), links.size());
        // Colnect has no harvest script at all. This is checked on every data row, not only on a
        // Colnect row.
        QCOMPARE(harvestScript(Colnect), QString());
        QVERIFY(harvestScript(Site(site)).contains("qt.jQuery"));
    }

    void openUrl_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened");
        const QString start = "https://start.example/";
        QTest::newRow("empty") << "" << start;
        QTest::newRow("blanks") << "   " << start;
        QTest::newRow("no scheme") << "example.org/x"
                                   << "https://example.org/x";
        QTest::newRow("capital scheme") << "HTTP://h/x"
                                        << "HTTP://h/x";
        QTest::newRow("capital https") << "HTTPS://host"
                                       << "HTTPS://host";
        QTest::newRow("http") << "http://h/x"
                              << "http://h/x";
        QTest::newRow("file") << "file:///tmp/a.html"
                              << "file:///tmp/a.html";
    }
    void openUrl()
    {
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        QCOMPARE(openUrlAddress(typed, "https://start.example/"), opened);
    }
};

QTEST_GUILESS_MAIN(tst_WebSearch)
#include "tst_websearch.moc"
