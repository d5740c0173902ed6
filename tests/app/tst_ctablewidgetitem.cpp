/*
 * Tests the search form of CTableWidgetItem. When the data file's document properties hold both
 * "Ignore diaeresis" and "searchedString", getTextNoModified returns the text with diacritics
 * folded, while text() keeps the original. Fixtures are shared across tests as in the ribbon
 * tests, and init empties the properties before each test, so every test sets only the options it
 * needs. The last tests cover PixLabel's settings pointer and the text written by updateZoomLabel.
 */
#include "cappsettings.h"
#include "cdatafile.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "ctablewidgetitem.h"
#include "cvirerezuz.h"
#include "pixlabel.h"
#include "testsupport.h"

#include <QtTest>

class TstCTableWidgetItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void searchFormFollowsOptions_data();
    void searchFormFollowsOptions();
    void foldsOnceSearchTextArrives();
    void constructorTextFoldedAtOnce();
    void copyTakesDisplayText();
    void foldedFormIsKeptUntilNewText();
    void withoutDataFileNeverFolds();
    void askingAddsNoProperties();
    void pixLabelCarriesSettings();
    void zoomLabelText_data();
    void zoomLabelText();

private:
    TestSupport::KnHome *m_home = nullptr;
    CAppSettings *m_settings = nullptr;
    CStorage *m_storage = nullptr;
    CDataFile *m_data = nullptr;
};

void TstCTableWidgetItem::initTestCase()
{
    m_home = new TestSupport::KnHome;
    m_settings = new CAppSettings;
    m_storage = new CStorage(nullptr, CStorageSettings());
    m_data = new CDataFile(m_storage, m_settings, false);
}

void TstCTableWidgetItem::cleanupTestCase()
{
    delete m_data;
    delete m_storage;
    delete m_settings;
    delete m_home;
}

void TstCTableWidgetItem::init()
{
    // init runs before each test function and each data row, so options never leak from one case
    // into the next.
    m_data->doc.props.clear();
}

void TstCTableWidgetItem::searchFormFollowsOptions_data()
{
    QTest::addColumn<QString>("ignore");
    QTest::addColumn<QString>("searched");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("ready");
    // Ready is true only when both options are set. Empty text with both options set still counts
    // as ready, and stays empty.
    QTest::newRow("both set: folded") << "1"
                                      << "e"
                                      << "Éléphant"
                                      << "elephant" << true;
    QTest::newRow("no search text: unchanged") << "1"
                                               << ""
                                               << "Éléphant"
                                               << "Éléphant" << false;
    QTest::newRow("diacritics kept: unchanged") << ""
                                                << "e"
                                                << "Éléphant"
                                                << "Éléphant" << false;
    QTest::newRow("empty text stays empty") << "1"
                                            << "e"
                                            << ""
                                            << "" << true;
}

void TstCTableWidgetItem::searchFormFollowsOptions()
{
    QFETCH(QString, ignore);
    QFETCH(QString, searched);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(bool, ready);
    // An empty column means the property is left out entirely, not inserted with an empty value.
    if (!ignore.isEmpty())
        m_data->doc.props.insert(QStringLiteral("Ignore diaeresis"), ignore);
    if (!searched.isEmpty())
        m_data->doc.props.insert(QStringLiteral("searchedString"), searched);
    CTableWidgetItem item(m_data);
    item.setText(text);
    // Both sides are lower-cased, so only the folding of diacritics is checked, not case.
    QCOMPARE(item.getTextNoModified().toLower(), expected.toLower());
    QCOMPARE(item.isSearchFormReady(), ready);
    QCOMPARE(item.text(), text);
    QCOMPARE(item.getPlainText(), text);
}

void TstCTableWidgetItem::foldsOnceSearchTextArrives()
{
    m_data->doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
    CTableWidgetItem item(m_data);
    item.setText(QStringLiteral("Ärger"));
    QCOMPARE(item.getTextNoModified(), QStringLiteral("Ärger"));
    QVERIFY(!item.isSearchFormReady());
    // The options may arrive after the text; the next call to getTextNoModified folds it then.
    m_data->doc.props.insert(QStringLiteral("searchedString"), QStringLiteral("a"));
    QCOMPARE(item.getTextNoModified().toLower(), QStringLiteral("arger"));
    QVERIFY(item.isSearchFormReady());
}

void TstCTableWidgetItem::constructorTextFoldedAtOnce()
{
    m_data->doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
    m_data->doc.props.insert(QStringLiteral("searchedString"), QStringLiteral("x"));
    CTableWidgetItem item(m_data, QStringLiteral("Čerň"));
    QVERIFY(item.isSearchFormReady());
    QCOMPARE(item.getTextNoModified().toLower(), QStringLiteral("cern"));
    // Text given to the constructor is folded at once, but getPlainText stays empty, unlike after
    // setText.
    QVERIFY(item.getPlainText().isEmpty());
}

void TstCTableWidgetItem::copyTakesDisplayText()
{
    m_data->doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
    m_data->doc.props.insert(QStringLiteral("searchedString"), QStringLiteral("x"));
    QTableWidgetItem other(QStringLiteral("Ñandú"));
    // Copying a plain QTableWidgetItem takes its display text and folds it.
    CTableWidgetItem item(m_data, other);
    QCOMPARE(item.text(), QStringLiteral("Ñandú"));
    QCOMPARE(item.getTextNoModified().toLower(), QStringLiteral("nandu"));
}

// The painter asks on every paint; once folded the form is kept even when
// the options change, until the next text.
void TstCTableWidgetItem::foldedFormIsKeptUntilNewText()
{
    m_data->doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
    m_data->doc.props.insert(QStringLiteral("searchedString"), QStringLiteral("x"));
    CTableWidgetItem item(m_data);
    item.setText(QStringLiteral("Öl"));
    // Removing the option after folding does not undo the fold. A new setText, made while the
    // option is absent, gives back the unfolded text.
    m_data->doc.props.remove(QStringLiteral("Ignore diaeresis"));
    QCOMPARE(item.getTextNoModified().toLower(), QStringLiteral("ol"));
    item.setText(QStringLiteral("Öl"));
    QCOMPARE(item.getTextNoModified(), QStringLiteral("Öl"));
}

void TstCTableWidgetItem::withoutDataFileNeverFolds()
{
    // With a null data file no option can be read, so the text is never folded and the form is
    // never ready.
    CTableWidgetItem item(nullptr, QStringLiteral("Éte"));
    item.setText(QStringLiteral("Été"));
    QCOMPARE(item.getTextNoModified(), QStringLiteral("Été"));
    QVERIFY(!item.isSearchFormReady());
}

void TstCTableWidgetItem::askingAddsNoProperties()
{
    CTableWidgetItem item(m_data, QStringLiteral("abc"));
    // Asking for the folded form must not insert any default into the properties.
    item.getTextNoModified();
    QVERIFY(m_data->doc.props.isEmpty());
}

void TstCTableWidgetItem::pixLabelCarriesSettings()
{
    PixLabel plain;
    QVERIFY(!plain.getSetting());
    PixLabel label(m_settings);
    QCOMPARE(label.getSetting(), m_settings);
    plain.setSetting(m_settings);
    QCOMPARE(plain.getSetting(), m_settings);
}

void TstCTableWidgetItem::zoomLabelText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("withSettings");
    QTest::addColumn<QString>("expected");
    // Values below 100 get two leading blanks and 100 gets none. Two trailing blanks always follow
    // " px", and having no settings does not change the format.
    QTest::newRow("99 gets two blanks") << 99 << true << "  99 px  ";
    QTest::newRow("100 none") << 100 << true << "100 px  ";
    QTest::newRow("22 without settings") << 22 << false << "  22 px  ";
}

void TstCTableWidgetItem::zoomLabelText()
{
    QFETCH(int, value);
    QFETCH(bool, withSettings);
    QFETCH(QString, expected);
    PixLabel label(withSettings ? m_settings : nullptr);
    updateZoomLabel(&label, value);
    QCOMPARE(label.text(), expected);
    // A null label is passed as well; the test expects the call to return normally.
    updateZoomLabel(nullptr, value);
}

QTEST_MAIN(TstCTableWidgetItem)
#include "tst_ctablewidgetitem.moc"
