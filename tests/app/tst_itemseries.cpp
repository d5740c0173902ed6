/*
 * Drives the workspace's series command against a small database and checks what it appends.
 * init() gives each test a fresh workspace, and openSource() builds two items in it, making the
 * second one the grid's current row; that second item holds pictures, an icon and a value.
 * cleanup() deletes the workspace and the db folder. A BoxDriver answers the modal boxes by title:
 * fillSeries() types into the series box, and an Error handler presses OK so that refused input
 * returns. The tests then compare the item list, the modified flag, the grid's row count and the
 * image files with what the box asked for.
 */
#include "cvirerezuz.h"

#include "cappsettings.h"
#include "cdatafile.h"
#include "cdatafile_fieldvalues.h"
#include "cdatagrid.h"
#include "clistwidget.h"
#include "itembatchfixture.h"
#include "itemseries.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QtTest>

// The series generator: numbered copies of the current item, through the
// workspace's command with its "Generate Series" box.

using namespace ItemBatchFixture;

namespace {

// The positions 0 to 4 here are the indexes the tests pass to every get and set call below (title
// 0, id 1, images 2, thumb 3, value 4), so reordering this list means changing each of those
// indexes.
const QVector<DF::sdtype> kFields = {
    field(DF::TypeString, QStringLiteral("title")),
    field(DF::TypeString, QStringLiteral("id")),
    field(DF::TypeImageList, QStringLiteral("images")),
    field(DF::TypeIcon, QStringLiteral("thumb")),
    field(DF::TypeNumber, QStringLiteral("value")),
};

// Fills the series box (title, prefix, suffix, start, end, in screen order)
// and presses OK.
BoxDriver::Handler fillSeries(const QStringList &texts)
{
    // The handler pairs the box's line edits with the texts by position and stops at the shorter
    // list, so a short list leaves the remaining edits as the box filled them; pressing OK
    // afterwards lets the command read what was typed.
    return [texts](CInfoDlgWin *box) {
        const QList<QLineEdit *> edits = box->m_pInfoDlg->findChildren<QLineEdit *>();
        for (int i = 0; i < edits.size() && i < texts.size(); ++i)
            edits.at(i)->setText(texts.at(i));
        box->m_pInfoDlg->OnOk();
    };
}

// Reads a string field by position and field id, keeping the repeated TypeString argument out of
// the checks.
QString text(const DF::slinedata *record, const QString &id, int index)
{
    return record->getStringValue(index, DF::TypeString, id);
}

} // namespace

class TstItemSeries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void series_data();
    void series();
    void copiesHaveNoPicturesAndNoIcon();
    void picturesOfTheSourceAreNotStoredAgain();
    void cancelledBoxOrNoCurrentRowAddsNothing();

private:
    // The workspace with one source item holding three pictures, a thumb
    // icon and a value, made current in the grid.
    void openSource();

    // m_home lives for the whole run; init() rebuilds m_ws and m_source for every test, and
    // m_source points into the workspace's data file, so it is valid only until cleanup() deletes
    // m_ws.
    TestSupport::KnHome *m_home = nullptr;
    CVirerezuz *m_ws = nullptr;
    DF::slinedata *m_source = nullptr;
};

void TstItemSeries::initTestCase()
{
    // Writes the settings once inside the temporary home, before any workspace is made.
    m_home = new TestSupport::KnHome;
    CAppSettings settings;
    QVERIFY(settings.saveSettings());
}

void TstItemSeries::cleanupTestCase()
{
    delete m_home;
}

void TstItemSeries::init()
{
    m_ws = new CVirerezuz;
    openSource();
}

void TstItemSeries::cleanup()
{
    // The workspace goes first, then its db folder, so the next init() starts from an empty folder
    // rather than the previous test's items and pictures.
    delete m_ws;
    m_ws = nullptr;
    QDir(m_home->filePath(QStringLiteral("db"))).removeRecursively();
}

void TstItemSeries::openSource()
{
    QVERIFY(setUp(*m_ws, m_home->filePath(QStringLiteral("db")), kFields));
    DF &db = *m_ws->dataFile();
    // An unrelated item comes first, so the source sits at index 1 and copies are appended from
    // index 2, as copiesHaveNoPicturesAndNoIcon expects.
    addItem(*m_ws, QStringLiteral("Other"));
    m_source = addItem(*m_ws, QStringLiteral("Penny"));
    m_source->setStringValue(1, QStringLiteral("GB-1"), DF::TypeString, QStringLiteral("id"));
    m_source->setDoubleValue(4, 2.5, QStringLiteral("value"));
    for (int i = 0; i < 3; ++i) {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 90, 200, 200));
        // Each picture goes through the workspace's image store, so it is a real file, and
        // imageFiles() counts three before any series runs.
        const idNameImg added = m_ws->storage()->addImage(&picture, QString::number(i));
        QVERIFY(added.id >= 0);
        m_source->appendListIdNameImg(2, added, QStringLiteral("images"));
    }
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(Qt::red);
    m_source->setSdtIcon(3, DF::SDTIcon(7, 1234, { icon }, QStringLiteral("thumb")),
                         QStringLiteral("thumb"));
    show(*m_ws);
    // Clearing the flag after setup lets the tests read db.modified as the series command's own
    // doing.
    db.modified = false;
    CDataGrid *grid = m_ws->listWidget()->grid;
    // The row is found by record id rather than assumed, since the grid's row order need not match
    // the list; without a current row the command adds nothing, as the last test shows.
    for (int row = 0; row < grid->rowCount(); ++row) {
        int id = -1;
        if (grid->recordIdOfRow(row, &id) && id == m_source->id)
            grid->setCurrentCell(row, 0);
    }
    QVERIFY2(grid->currentRow() >= 0, qPrintable(QString::number(grid->rowCount())));
}

void TstItemSeries::series_data()
{
    // The box column lists the five texts in the order fillSeries types them; titles and ids stay
    // empty in rows where only the count is checked.
    QTest::addColumn<QStringList>("box"); // title, prefix, suffix, start, end
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("refused");

    const QStringList tps = { "T", "P", "S" };
    // The title joins the title text, prefix, number and suffix ("T"+"P"+"1"+"S" gives "TP1S");
    // the id field gets the same without the title text ("P1S").
    QTest::newRow("1 to 3") << (tps + QStringList { "1", "3" })
                            << QStringList { "TP1S", "TP2S", "TP3S" }
                            << QStringList { "P1S", "P2S", "P3S" } << 3 << false;
    // 101 copies are accepted and 102 refused, so a range holds at most 101 numbers; equal or
    // reversed ends are refused too.
    QTest::newRow("1 to 101") << (tps + QStringList { "1", "101" }) << QStringList()
                              << QStringList() << 101 << false;
    QTest::newRow("1 to 102") << (tps + QStringList { "1", "102" }) << QStringList()
                              << QStringList() << 0 << true;
    QTest::newRow("5 to 5") << (tps + QStringList { "5", "5" }) << QStringList() << QStringList()
                            << 0 << true;
    QTest::newRow("3 to 1") << (tps + QStringList { "3", "1" }) << QStringList() << QStringList()
                            << 0 << true;
    // A start that is not a number counts as 0, so x to 3 gives numbers 0 to 3: four copies titled
    // "No 0" to "No 3" from an empty title and the prefix "No ". When both ends are not numbers
    // the range is 0 to 0, which is refused.
    QTest::newRow("start not a number")
        << QStringList { "", "No ", "", "x", "3" } << QStringList { "No 0", "No 1", "No 2", "No 3" }
        << QStringList { "No 0", "No 1", "No 2", "No 3" } << 4 << false;
    QTest::newRow("both not numbers")
        << QStringList { "T", "", "", "a", "b" } << QStringList() << QStringList() << 0 << true;
    // The ends sit near the limits of int, a span far beyond 101 numbers, so the range is refused.
    QTest::newRow("far apart") << QStringList { "T", "", "", "-2147483647", "2147483647" }
                               << QStringList() << QStringList() << 0 << true;
}

void TstItemSeries::series()
{
    QFETCH(QStringList, box);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, ids);
    QFETCH(int, count);
    QFETCH(bool, refused);

    DF &db = *m_ws->dataFile();
    const int before = db.doc.lines.size();
    // Only boxes with a handler are answered as listed; seen records each box shown, so a refused
    // range leaves the series box followed by the error box.
    BoxDriver driver;
    driver.on(QStringLiteral("Generate Series"), fillSeries(box));
    driver.on(QStringLiteral("Error"), [](CInfoDlgWin *w) { w->m_pInfoDlg->OnOk(); });
    m_ws->OnAddSItem();

    QCOMPARE(db.doc.lines.size(), before + count);
    QCOMPARE(db.modified, count > 0);
    QCOMPARE(driver.seen.size(), refused ? 2 : 1);
    if (refused)
        QVERIFY2(driver.seen.last() == QStringLiteral("Error: Incorrect series!"),
                 qPrintable(driver.seen.join(QLatin1Char('|'))));
    // Appended after the existing items, in ascending order, each a copy.
    QSet<qint32> recordIds;
    // Record ids must stay distinct across the old items and the copies, which the set size
    // proves.
    for (const DF::slinedata *item : db.doc.lines)
        recordIds.insert(item->id);
    QCOMPARE(recordIds.size(), db.doc.lines.size());
    for (int k = 0; k < count; ++k) {
        const DF::slinedata *item = db.doc.lines.at(before + k);
        if (!titles.isEmpty()) {
            QCOMPARE(text(item, QStringLiteral("title"), 0), titles.at(k));
            QCOMPARE(text(item, QStringLiteral("id"), 1), ids.at(k));
        }
        QCOMPARE(item->getDoubleValue(4, DF::TypeNumber, QStringLiteral("value")), 2.5);
        // Copies start with uid 0; only the check below gives them static ids, which must then be
        // distinct and non-zero.
        QCOMPARE(item->uid, qint64(0));
    }
    // The last of 101 copies being numbered 101 shows that the end number is included.
    if (count == 101)
        QCOMPARE(text(db.doc.lines.last(), QStringLiteral("title"), 0), QStringLiteral("TP101S"));
    // The grid shows the new items at once.
    QCOMPARE(m_ws->listWidget()->grid->rowCount(), db.doc.lines.size());
    // The next check gives every copy a static id of its own.
    db.OnChectDBToUStaticID();
    QSet<qint64> uids;
    for (const DF::slinedata *item : db.doc.lines)
        uids.insert(item->uid);
    QCOMPARE(uids.size(), db.doc.lines.size());
    QVERIFY(!uids.contains(0));
}

void TstItemSeries::copiesHaveNoPicturesAndNoIcon()
{
    DF &db = *m_ws->dataFile();
    // Kept to show that the source's first picture id is unchanged after the copies are made.
    const QList<idNameImg> sourcePictures = m_source->getListIdNameImg(2, QStringLiteral("images"));
    BoxDriver driver;
    driver.on(QStringLiteral("Generate Series"), fillSeries({ "A", "", "", "1", "2" }));
    m_ws->OnAddSItem();
    // 1 to 2 gives two copies, appended at indices 2 and 3 after Other and the source.
    QCOMPARE(db.doc.lines.size(), 4);
    for (int k = 2; k < 4; ++k) {
        const DF::slinedata *copy = db.doc.lines.at(k);
        QCOMPARE(copy->getListIdNameImgSize(2, QStringLiteral("images")), 0);
        const DF::SDTIcon icon = copy->getSdtIcon(3, QStringLiteral("thumb"));
        QCOMPARE(icon.integer, 0);
        QCOMPARE(icon.iconUid, qint64(0));
        QVERIFY(icon.images.isEmpty());
    }
    // The source keeps its own.
    QCOMPARE(m_source->getListIdNameImg(2, QStringLiteral("images")).size(), 3);
    QCOMPARE(m_source->getListIdNameImg(2, QStringLiteral("images")).at(0).id,
             sourcePictures.at(0).id);
    QCOMPARE(m_source->getSdtIcon(3, QStringLiteral("thumb")).iconUid, qint64(1234));
    QCOMPARE(m_source->getSdtIcon(3, QStringLiteral("thumb")).images.size(), 1);
}

// Each copy's pictures used to be stored again and then dropped, leaving
// files that nothing refers to.
void TstItemSeries::picturesOfTheSourceAreNotStoredAgain()
{
    const QStringList before = imageFiles(*m_ws);
    QCOMPARE(before.size(), 3);
    BoxDriver driver;
    driver.on(QStringLiteral("Generate Series"), fillSeries({ "A", "", "", "1", "10" }));
    m_ws->OnAddSItem();
    // Two items plus ten copies; the image file list must not grow, because the copies carry no
    // pictures.
    QCOMPARE(m_ws->dataFile()->doc.lines.size(), 12);
    QCOMPARE(imageFiles(*m_ws), before);
}

void TstItemSeries::cancelledBoxOrNoCurrentRowAddsNothing()
{
    DF &db = *m_ws->dataFile();
    {
        // With no handler the driver still records the box and closes it, which the command treats
        // as cancel.
        BoxDriver driver; // closes the series box: cancelled
        m_ws->OnAddSItem();
        QCOMPARE(driver.seen.size(), 1);
    }
    QCOMPARE(db.doc.lines.size(), 2);
    // Clearing the current cell leaves the command without a source, so it returns before showing
    // any box.
    m_ws->listWidget()->grid->setCurrentCell(-1, -1);
    {
        BoxDriver driver;
        driver.on(QStringLiteral("Generate Series"), fillSeries({ "A", "", "", "1", "3" }));
        m_ws->OnAddSItem();
        QVERIFY(driver.seen.isEmpty());
    }
    QCOMPARE(db.doc.lines.size(), 2);
    // modified stays false, since openSource cleared it and neither call changed anything.
    QVERIFY(!db.modified);
}

QTEST_MAIN(TstItemSeries)
#include "tst_itemseries.moc"
