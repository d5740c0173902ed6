/*
 * Exercises CLocationWidget: a latitude field, a longitude field and a map button. The tests check
 * the layout at several widths, the map address built from numbers or strings, that a button click
 * hands exactly one address to QDesktopServices, and how the isMassEdit mark moves between the
 * widget and its two fields. initTestCase creates a CAppSettings pointing at a test host and
 * registers UrlRecorder as the https and http handler, so opened addresses are collected rather
 * than shown; cleanupTestCase unregisters it. Each test builds its own widget, passing a pointer
 * to a local bool as the first argument where Control matters and nullptr elsewhere.
 */
#include "cappsettings.h"
#include "clineedit.h"
#include "clocationwidget.h"
#include "testsupport.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

namespace {

// Takes the addresses the program hands to the system browser.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Addresses in the order they were opened; each test that counts them clears the list first.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by the slot name "open" given at registration, so it has to stay
    // a slot with this signature.
    void open(const QUrl &url) { urls << url; }
};

} // namespace

class TestCLocationWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void layout_data();
    void layout();
    void urlFromNumbers_data();
    void urlFromNumbers();
    void mapButtonOpensService();
    void emptyFieldsStillOpen();
    void readyCopiesMark_data();
    void readyCopiesMark();
    void editMarksBothFields();
    void controlClickTakesMarkBack();
    void noMarksOutsideMassEdit();

private:
    TestSupport::KnHome m_home;
    CAppSettings *m_settings = nullptr;
    UrlRecorder m_recorder;
};

void TestCLocationWidget::initTestCase()
{
    m_settings = new CAppSettings(this);
    // The button tests below expect this host, while urlFromNumbers expects
    // defaultMapServiceUrl(), because the static genLocationURL is expected to use the default.
    m_settings->mapServiceUrl = QStringLiteral("https://maps.example.test");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_recorder, "open");
}

void TestCLocationWidget::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void TestCLocationWidget::layout_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("fieldWidth");
    QTest::addColumn<int>("longitudeX");
    QTest::addColumn<int>("buttonX");
    // The button always sits at width - 16 and is 16 wide, and each field gets (width - 22) / 2
    // with a 3-pixel gap after it. For 222 that gives fields of 100, the longitude field at 103
    // and the button at 206; for 223 the odd pixel goes to the gap before the button (207); for 60
    // the fields are 19 wide.
    QTest::newRow("222") << 222 << 100 << 103 << 206;
    QTest::newRow("odd width") << 223 << 100 << 103 << 207;
    QTest::newRow("narrow") << 60 << 19 << 22 << 44;
}

void TestCLocationWidget::layout()
{
    QFETCH(int, width);
    QFETCH(int, fieldWidth);
    QFETCH(int, longitudeX);
    QFETCH(int, buttonX);
    CLocationWidget w(nullptr, m_settings, nullptr);
    w.resize(width, 24);
    w.show();
    QCOMPARE(w.pLatEdit()->geometry(), QRect(0, 0, fieldWidth, 24));
    QCOMPARE(w.pLonEdit()->geometry(), QRect(longitudeX, 0, fieldWidth, 24));
    QCOMPARE(w.pActionButton()->geometry(), QRect(buttonX, 0, 16, 24));
    QCOMPARE(w.pActionButton()->text(), QStringLiteral("m"));
    QCOMPARE(w.pActionButton()->toolTip(), QStringLiteral("Show Map"));
}

void TestCLocationWidget::urlFromNumbers_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QString>("query");
    // Each coordinate appears with six significant digits and no trailing zeros: 48.85837 gives
    // "48.8584", 151.215297 gives "151.215" and 10.0 gives "10".
    QTest::newRow("six digits") << 48.85837 << 2.294481 << "48.8584,2.29448";
    QTest::newRow("negative") << -33.856784 << 151.215297 << "-33.8568,151.215";
    QTest::newRow("whole") << 10.0 << -20.0 << "10,-20";
}

void TestCLocationWidget::urlFromNumbers()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(QString, query);
    QCOMPARE(CLocationWidget::genLocationURL(latitude, longitude),
             CAppSettings::defaultMapServiceUrl() + QStringLiteral("/maps?f=q&q=") + query);
    // The string overload, given the two halves of the same query split at the comma, must produce
    // the identical address.
    QCOMPARE(CLocationWidget::genLocationURL(query.section(QLatin1Char(','), 0, 0),
                                             query.section(QLatin1Char(','), 1, 1)),
             CAppSettings::defaultMapServiceUrl() + QStringLiteral("/maps?f=q&q=") + query);
}

void TestCLocationWidget::mapButtonOpensService()
{
    m_recorder.urls.clear();
    CLocationWidget w(nullptr, m_settings, nullptr);
    w.pLatEdit()->setText(QStringLiteral("48.8584"));
    // The "&z=3" tail checks that typed text is encoded into the q value and does not start a
    // second parameter.
    w.pLonEdit()->setText(QStringLiteral("2.29448&z=3"));
    QTest::mouseClick(w.pActionButton(), Qt::LeftButton);
    QCOMPARE(m_recorder.urls.size(), 1);
    const QUrl url = m_recorder.urls.first();
    // The host comes from the settings object given to the constructor.
    QCOMPARE(url.host(), QStringLiteral("maps.example.test"));
    QCOMPARE(url.path(), QStringLiteral("/maps"));
    // Whatever is typed stays inside the one query value.
    QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
             QStringLiteral("48.8584,2.29448&z=3"));
    QVERIFY(!QUrlQuery(url).hasQueryItem(QStringLiteral("z")));
}

void TestCLocationWidget::emptyFieldsStillOpen()
{
    m_recorder.urls.clear();
    CLocationWidget w(nullptr, m_settings, nullptr);
    QTest::mouseClick(w.pActionButton(), Qt::LeftButton);
    QCOMPARE(m_recorder.urls.size(), 1);
    // With both fields empty the button still opens an address whose q is just the comma.
    QCOMPARE(m_recorder.urls.first().toString(),
             QStringLiteral("https://maps.example.test/maps?f=q&q=,"));
}

void TestCLocationWidget::readyCopiesMark_data()
{
    QTest::addColumn<QVariant>("widgetMark");
    QTest::addColumn<QString>("fieldMark");
    // ready() copies the widget's mark into both fields, reducing "true|edited" to "true"; "false"
    // or no property at all gives "false". The latitude field is preset to "true|edited" to show
    // that ready() overwrites it.
    QTest::newRow("edited") << QVariant(QStringLiteral("true|edited")) << "true";
    QTest::newRow("mass edit") << QVariant(QStringLiteral("true")) << "true";
    QTest::newRow("not mass edit") << QVariant(QStringLiteral("false")) << "false";
    QTest::newRow("no property") << QVariant() << "false";
}

void TestCLocationWidget::readyCopiesMark()
{
    QFETCH(QVariant, widgetMark);
    QFETCH(QString, fieldMark);
    CLocationWidget w(nullptr, m_settings, nullptr);
    w.setProperty("isMassEdit", widgetMark);
    w.pLatEdit()->setProperty("isMassEdit", QStringLiteral("true|edited"));
    w.ready();
    QCOMPARE(w.pLatEdit()->property("isMassEdit").toString(), fieldMark);
    QCOMPARE(w.pLonEdit()->property("isMassEdit").toString(), fieldMark);
}

void TestCLocationWidget::editMarksBothFields()
{
    bool control = false;
    CLocationWidget w(&control, m_settings, nullptr);
    w.setProperty("isMassEdit", QStringLiteral("true"));
    w.ready();
    w.show();
    // Typing into only the longitude field marks the widget and both fields as edited.
    QTest::keyClicks(w.pLonEdit(), QStringLiteral("2.5"));
    QCOMPARE(w.property("isMassEdit").toString(), QStringLiteral("true|edited"));
    QCOMPARE(w.pLatEdit()->property("isMassEdit").toString(), QStringLiteral("true|edited"));
    QCOMPARE(w.pLonEdit()->property("isMassEdit").toString(), QStringLiteral("true|edited"));
}

void TestCLocationWidget::controlClickTakesMarkBack()
{
    bool control = false;
    CLocationWidget w(&control, m_settings, nullptr);
    w.setProperty("isMassEdit", QStringLiteral("true"));
    w.ready();
    w.show();
    // The first edit goes into the latitude field; then, with the shared flag set, a Control-click
    // on the other field reverts all three marks to "true".
    QTest::keyClicks(w.pLatEdit(), QStringLiteral("1"));
    control = true;
    QTest::mouseClick(w.pLonEdit(), Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(w.property("isMassEdit").toString(), QStringLiteral("true"));
    QCOMPARE(w.pLatEdit()->property("isMassEdit").toString(), QStringLiteral("true"));
    QCOMPARE(w.pLonEdit()->property("isMassEdit").toString(), QStringLiteral("true"));
}

void TestCLocationWidget::noMarksOutsideMassEdit()
{
    CLocationWidget w(nullptr, m_settings, nullptr);
    w.setProperty("isMassEdit", QStringLiteral("false"));
    w.ready();
    w.show();
    // Outside mass edit, neither typing nor a plain click changes any mark.
    QTest::keyClicks(w.pLatEdit(), QStringLiteral("12"));
    QTest::mouseClick(w.pLonEdit(), Qt::LeftButton);
    QCOMPARE(w.property("isMassEdit").toString(), QStringLiteral("false"));
    QCOMPARE(w.pLatEdit()->property("isMassEdit").toString(), QStringLiteral("false"));
}

QTEST_MAIN(TestCLocationWidget)
#include "tst_clocationwidget.moc"
