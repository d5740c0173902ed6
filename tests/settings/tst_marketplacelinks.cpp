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
        QTest::newRow("query characters stay in the value")
            << int(MarketplaceLinks::EBayDe) << "a&b=c#d?e+f/g"
            << "https://www.ebay.de/sch/i.html?_nkw=a%26b%3Dc%23d%3Fe%2Bf%2Fg";
        QTest::newRow("non-Latin text") << int(MarketplaceLinks::Delcampe) << "Ölmühle €"
                                        << "https://www.delcampe.net/en_GB/collectables/"
                                           "search?term=%C3%96lm%C3%BChle%20%E2%82%AC";
        QTest::newRow("white space folded")
            << int(MarketplaceLinks::SW) << "  two\n words "
            << "https://www.stampworld.com/en/search/?q=two%20words";
    }
    void searchUrlEncodesTheText()
    {
        QFETCH(int, site);
        QFETCH(QString, text);
        QFETCH(QString, url);
        MarketplaceLinks links;
        const QUrl made = links.searchUrl(MarketplaceLinks::Site(site), text);
        QCOMPARE(made.toString(QUrl::FullyEncoded), url);
        QCOMPARE(QUrlQuery(made).queryItems(QUrl::FullyDecoded).size(), 1);
    }

    void blankTextGivesNoUrl()
    {
        MarketplaceLinks links;
        QVERIFY(!links.searchUrl(MarketplaceLinks::EBayFr, QStringLiteral("   ")).isValid());
    }

    void baseAddressesConfigurable()
    {
        qputenv("KN_EBAY_IT_URL", "http://127.0.0.1:8123/");
        MarketplaceLinks links;
        QCOMPARE(links.baseUrl(MarketplaceLinks::EBayIt), QStringLiteral("http://127.0.0.1:8123"));
        QCOMPARE(links.searchUrl(MarketplaceLinks::EBayIt, QStringLiteral("x")).toString(),
                 QStringLiteral("http://127.0.0.1:8123/sch/i.html?_nkw=x"));
        QCOMPARE(links.baseUrl(MarketplaceLinks::EBayEs), QStringLiteral("https://www.ebay.es"));

        links.setBaseUrl(MarketplaceLinks::EBayEs, QStringLiteral("https://mirror.example"));
        QCOMPARE(links.searchUrl(MarketplaceLinks::EBayEs, QStringLiteral("y")).host(),
                 QStringLiteral("mirror.example"));
        links.setBaseUrl(MarketplaceLinks::EBayEs, QString());
        QCOMPARE(links.baseUrl(MarketplaceLinks::EBayEs), QStringLiteral("https://www.ebay.es"));
    }

    void onlyWebAddressesOpen_data()
    {
        QTest::addColumn<QString>("base");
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
};

QTEST_GUILESS_MAIN(TestMarketplaceLinks)
#include "tst_marketplacelinks.moc"
