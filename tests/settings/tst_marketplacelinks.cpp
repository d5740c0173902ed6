/*
 * Checks MarketplaceLinks, which turns text into search addresses for a fixed set of sites, each
 * identified by a Site index below SiteCount. Plain searches go through searchUrl, whose base
 * comes from a built-in default, an environment override or setBaseUrl. Item searches start from
 * words produced by splitWords and category text, and some also take tracking numbers. The tested
 * searches return an invalid QUrl when the base is not a web address or, for searchUrl, when the
 * text is blank. init() clears every site's environment variable before each slot, so overrides
 * never carry from one test into the next.
 */
#include "marketplacelinks.h"

#include <QUrlQuery>
#include <QtTest>

class TestMarketplaceLinks : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        for (int s = 0; s < MarketplaceLinks::SiteCount; ++s)
            qunsetenv(MarketplaceLinks::environmentVariable(MarketplaceLinks::Site(s)));
    }

    void searchUrlEncodesTheText_data()
    {
        QTest::addColumn<int>("site");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url");
        QTest::newRow("eBay US") << int(MarketplaceLinks::EBayCom) << "Penny Black"
                                 << "https://www.ebay.com/sch/i.html?_nkw=Penny%20Black";
        QTest::newRow("eBay UK") << int(MarketplaceLinks::EBayCoUk) << "1840"
                                 << "https://www.ebay.co.uk/sch/i.html?_nkw=1840";
        // Each of & = # ? + / is percent-encoded instead of acting as a query sign.
        QTest::newRow("query characters stay in the value")
            << int(MarketplaceLinks::EBayDe) << "a&b=c#d?e+f/g"
            << "https://www.ebay.de/sch/i.html?_nkw=a%26b%3Dc%23d%3Fe%2Bf%2Fg";
        QTest::newRow("non-Latin text") << int(MarketplaceLinks::Delcampe) << "Ölmühle €"
                                        << "https://www.delcampe.net/en_GB/collectables/"
                                           "search?term=%C3%96lm%C3%BChle%20%E2%82%AC";
        // Leading, trailing and inner runs of white space, a newline among them, collapse into
        // single blanks encoded as %20.
        QTest::newRow("white space folded")
            << int(MarketplaceLinks::SW) << "  two\n words "
            << "https://www.bidstart.com/search_results.php?keywords=two%20words";
    }
    void searchUrlEncodesTheText()
    {
        QFETCH(int, site);
        QFETCH(QString, text);
        QFETCH(QString, url);
        MarketplaceLinks links;
        const QUrl made = links.searchUrl(MarketplaceLinks::Site(site), text);
        // FullyEncoded shows every escape, so the comparison fixes the exact characters of the
        // address.
        QCOMPARE(made.toString(QUrl::FullyEncoded), url);
        // Exactly one query item shows that no character in the text split it into further keys.
        QCOMPARE(QUrlQuery(made).queryItems(QUrl::FullyDecoded).size(), 1);
    }

    void blankTextGivesNoUrl()
    {
        MarketplaceLinks links;
        // Text made only of blanks yields an invalid QUrl instead of an empty search.
        QVERIFY(!links.searchUrl(MarketplaceLinks::EBayFr, QStringLiteral("   ")).isValid());
    }

    void baseAddressesConfigurable()
    {
        // The override's trailing slash is dropped: baseUrl returns the address without it, and
        // the search path follows after a single slash.
        qputenv("KN_EBAY_IT_URL", "http://127.0.0.1:8123/");
        MarketplaceLinks links;
        QCOMPARE(links.baseUrl(MarketplaceLinks::EBayIt), QStringLiteral("http://127.0.0.1:8123"));
        QCOMPARE(links.searchUrl(MarketplaceLinks::EBayIt, QStringLiteral("x")).toString(),
                 QStringLiteral("http://127.0.0.1:8123/sch/i.html?_nkw=x"));
        // Only the site whose variable is set changes; the other sites keep their defaults.
        QCOMPARE(links.baseUrl(MarketplaceLinks::EBayEs), QStringLiteral("https://www.ebay.es"));

        links.setBaseUrl(MarketplaceLinks::EBayEs, QStringLiteral("https://mirror.example"));
        QCOMPARE(links.searchUrl(MarketplaceLinks::EBayEs, QStringLiteral("y")).host(),
                 QStringLiteral("mirror.example"));
        // Setting an empty base clears the override and brings the default back.
        links.setBaseUrl(MarketplaceLinks::EBayEs, QString());
        QCOMPARE(links.baseUrl(MarketplaceLinks::EBayEs), QStringLiteral("https://www.ebay.es"));
    }

    void onlyWebAddressesOpen_data()
    {
        QTest::addColumn<QString>("base");
        // Schemes other than a web one, or no scheme at all, must give an invalid address.
        QTest::newRow("file") << "file:///etc";
        QTest::newRow("javascript") << "javascript:alert(1)";
        QTest::newRow("no scheme") << "www.ebay.com";
    }
    void onlyWebAddressesOpen()
    {
        QFETCH(QString, base);
        MarketplaceLinks links;
        links.setBaseUrl(MarketplaceLinks::EBayCom, base);
        QVERIFY(!links.searchUrl(MarketplaceLinks::EBayCom, QStringLiteral("z")).isValid());
    }

    // The item menu's searches: (kind, item text, category text) -> address.
    void itemSearches_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("url");
        // The tail the ebay kind appends: the category key, then a tracking value that the numbers
        // {12, 3, 4567} passed below turn into p12.c0.m3.l4567.
        const QString ebayTail = "&_sacat=See-All-Categories&_trksid=p12.c0.m3.l4567";
        // Words are joined by '+' behind the fixed word varozo; the two blanks leave no empty
        // word.
        QTest::newRow("eBay, two blanks between words")
            << "ebay" << "w1  w2" << QString()
            << "https://www.ebay.com/sch/i.html?_nkw=varozo+w1+w2" + ebayTail;
        // Empty item text adds no words, and the category words follow directly.
        QTest::newRow("eBay, empty words, category words")
            << "ebay" << "" << "Great  Britain"
            << "https://www.ebay.com/sch/i.html?_nkw=varozo+Great+Britain" + ebayTail;
        QTest::newRow("eBay, query signs encoded")
            << "ebay" << "A&B #1 c+d" << "x=y"
            << "https://www.ebay.com/sch/i.html?_nkw=varozo+A%26B+%231+c%2Bd+x%3Dy" + ebayTail;
        QTest::newRow("Delcampe, category behind the words")
            << "delcampe" << "Penny Black" << "Great Britain"
            << "https://www.delcampe.net/items?searchString=Penny+Black+Great+Britain";
        // The delcampe kind takes the raw text, so each blank becomes '+' and two blanks give
        // '++'.
        QTest::newRow("Delcampe, two blanks kept, signs encoded")
            << "delcampe" << "a  b&c" << QString()
            << "https://www.delcampe.net/items?searchString=a++b%26c";
        // Empty text with a category still gets the joining blank, hence the leading '+'.
        QTest::newRow("Delcampe, only the category")
            << "delcampe" << "" << "Ships"
            << "https://www.delcampe.net/items?searchString=+Ships";
        // The leading blank survives as an empty first word and gives a leading '+', while the
        // inner double blank leaves no empty word; '#' in the category is encoded as %23.
        QTest::newRow("SW, empty first word kept")
            << "sw" << " w1  w2" << "cat #2"
            << "https://www.bidstart.com/search_results.php?keywords=+w1+w2+cat+%232"
               "&category=1&advsrc=&submitsearch=";
        QTest::newRow("SW, one word")
            << "sw" << "Jenny" << QString()
            << "https://www.bidstart.com/search_results.php?keywords=Jenny"
               "&category=1&advsrc=&submitsearch=";
    }
    void itemSearches()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, category);
        QFETCH(QString, url);
        MarketplaceLinks links;
        const QStringList words = MarketplaceLinks::splitWords(text);
        // An empty category is passed on as an empty list instead of being split.
        const QStringList categoryWords
            = category.isEmpty() ? QStringList() : MarketplaceLinks::splitWords(category);
        QUrl made;
        // The kinds take different inputs: ebay takes word lists and tracking numbers, delcampe
        // the raw texts, and the last kind the word lists alone.
        if (kind == "ebay")
            made = links.ebayItemSearch(MarketplaceLinks::EBayCom, words, categoryWords,
                                        { 12, 3, 4567 });
        else if (kind == "delcampe")
            made = links.delcampeItemSearch(text, category);
        else
            made = links.swItemSearch(words, categoryWords);
        QVERIFY(made.isValid());
        QCOMPARE(made.toString(QUrl::FullyEncoded), url);
        // What the browser is handed: the same address, its keys intact.
        QCOMPARE(QUrl(made.toString(), QUrl::TolerantMode).toString(QUrl::FullyEncoded), url);
        // Reading _sacat back as a value shows the tail was parsed as its own key and was not
        // absorbed into _nkw.
        if (kind == "ebay")
            QCOMPARE(QUrlQuery(made).queryItemValue("_sacat"), QStringLiteral("See-All-Categories"));
    }

    void itemSearchesNeedAWebBase()
    {
        MarketplaceLinks links;
        links.setBaseUrl(MarketplaceLinks::EBayFr, QStringLiteral("javascript:alert(1)"));
        links.setBaseUrl(MarketplaceLinks::Delcampe, QStringLiteral("file:///etc"));
        // The invalid base alone must make the result invalid, even with empty categories and
        // default tracking numbers.
        QVERIFY(!links.ebayItemSearch(MarketplaceLinks::EBayFr, { "x" }, {}, {}).isValid());
        QVERIFY(!links.delcampeItemSearch(QStringLiteral("x"), QString()).isValid());
        // Only the eBay sites make eBay searches.
        QVERIFY(!links.ebayItemSearch(MarketplaceLinks::SW, { "x" }, {}, {}).isValid());
        // A hundred draws check that r1 and r3 stay within 0 to 9998 and r2 within 0 to 998.
        for (int i = 0; i < 100; ++i) {
            const MarketplaceLinks::TrackingNumbers t = MarketplaceLinks::drawTrackingNumbers();
            QVERIFY(t.r1 >= 0 && t.r1 < 9999 && t.r2 >= 0 && t.r2 < 999 && t.r3 >= 0
                    && t.r3 < 9999);
        }
    }
};

QTEST_GUILESS_MAIN(TestMarketplaceLinks)
#include "tst_marketplacelinks.moc"
