/*
 * Tests the card designs stored inside a database's document: how the thumbnail list indexes them,
 * how a chosen design is found and drawn, how one record renders at a given zoom, when search hits
 * are highlighted, and how QLabelPainter shows its pixmap. Each test gets a fresh ReportFixture
 * from init, pointed at a Coins.skn file under the fixture's home, and cleanup drops it. Designs
 * are built as byte arrays: designBytes saves a real CReportPE, hugePictureDesign and
 * handWrittenReport write headers directly, and plain text stands for a design that does not read.
 * What was drawn is judged by counting pixels with countColour.
 */
#include "cappsettings.h"
#include "cardlistrendering.h"
#include "clistwidget.h"
#include "cmanagerthumbnaildlg.h"
#include "creportcreator.h"
#include "creportpe.h"
#include "gridfixture.h"
#include "qlabelpainter.h"
#include "reportfilefixture.h"
#include "reportfixtures.h"
#include "viewlistitemwidget.h"

#include <QBuffer>
#include <QPainter>
#include <QtTest>

#include <memory>

namespace {

// A card design as the designer stores it: a page of w x h card units
// with a data item of field.
QByteArray designBytes(CDataFile *db, const QString &name, double w, double h,
                       const QString &field = QStringLiteral("title"))
{
    CReportPE doc(db, nullptr);
    doc.reportName = name;
    doc.currentPage->setPageSize(QSizeF(w, h));
    // The item starts 10 units in and spans the page width less 20, so a 150-wide page gets a 130
    // x 40 item.
    doc.addDataItem(QStringLiteral("Title"), QPoint(10, 10), QSize(int(w) - 20, 40))->fieldId
        = field;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    doc.save(out);
    return bytes;
}

// A PNG stream whose header announces a picture far beyond the limits.
QByteArray hugePictureDesign(const QString &name)
{
    QByteArray png;
    {
        // The buffer lives in its own scope, so it is closed before the PNG bytes are patched
        // below.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(1, 1, QImage::Format_RGB32).save(&buffer, "PNG");
    }
    // Width and height of the IHDR chunk.
    const quint32 side = 60000;
    // PNG stores each IHDR dimension as a big-endian 32-bit number at offsets 16 and 20; byte b
    // takes the bits from 24 - 8b down, so 60000 (0x0000EA60) becomes 00 00 EA 60 at both offsets.
    for (int at : { 16, 20 })
        for (int b = 0; b < 4; ++b)
            png[at + b] = char((side >> (24 - 8 * b)) & 0xff);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    // This is the same header handWrittenReport writes, at version 262, which the bare row also
    // uses and the list reads. The preview is written by hand as qint32 1 followed by the raw PNG,
    // the form QDataStream gives a non-null QImage at this stream version.
    out << quint32(27);
    out.writeRawData("KestrovanimbelReportFile->", 27);
    out << qint32(262) << name << qint32(1) << qint32(1);
    out.writeRawData(png.constData(), png.size());
    return bytes;
}

// Counts the pixels whose red, green and blue each lie within tolerance of colour; alpha is
// ignored. With black and tolerance 90, a pixel of (80, 80, 80) counts and one of (100, 0, 0) does
// not.
int countColour(const QImage &image, QRgb colour, int tolerance)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAbs(qRed(p) - qRed(colour)) <= tolerance
                && qAbs(qGreen(p) - qGreen(colour)) <= tolerance
                && qAbs(qBlue(p) - qBlue(colour)) <= tolerance)
                ++n;
        }
    return n;
}

} // namespace

// The stored card designs: the list with card indexes, one design rendered
// for a record, and the half-size preview label.
class TestCardDesigns : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listKeepsCardIndexes_data();
    void listKeepsCardIndexes();
    void chosenDesignIsDrawnByItsIndex();
    void renderOneRecord_data();
    void renderOneRecord();
    void searchHitsMarkedOnlyWhenAsked();
    void labelDrawsExtraPixmapAtHalfSize();

private:
    // Rebuilt by init and reset by cleanup for every test, so cards, settings and filters set in
    // one test do not carry into the next.
    std::unique_ptr<ReportFixture> m_fx;
};

void TestCardDesigns::init()
{
    m_fx = std::make_unique<ReportFixture>();
    QVERIFY(m_fx->open());
    m_fx->db->setCFilePath(m_fx->home->filePath(QStringLiteral("Coins")));
    m_fx->db->setCFileName(QStringLiteral("Coins.skn"));
    m_fx->db->genLocalData();
}

void TestCardDesigns::cleanup()
{
    m_fx.reset();
}

// kinds: per stored design, "ok", "263" (a newer version), "bare" (no
// preview), "damaged" (another format) or "huge" (a preview announcing a
// picture beyond the limits).
void TestCardDesigns::listKeepsCardIndexes_data()
{
    // For each row, indexes lists the cardIndex values getThimbSet is expected to return, in
    // order. noImage tells, for each listed entry, whether its preview equals noimage.png from the
    // images folder.
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<QList<int>>("indexes");
    QTest::addColumn<QList<bool>>("noImage");

    QTest::newRow("a newer version is not listed")
        << QStringList { "ok", "263" } << QList<int> { 0 } << QList<bool> { false };
    QTest::newRow("no preview shows noimage")
        << QStringList { "bare" } << QList<int> { 0 } << QList<bool> { true };
    QTest::newRow("the second does not read: the third keeps index 2")
        << QStringList { "ok", "damaged", "ok" } << QList<int> { 0, 2 }
        << QList<bool> { false, false };
    QTest::newRow("a huge preview counts as none")
        << QStringList { "huge", "ok" } << QList<int> { 0, 1 } << QList<bool> { true, false };
}

void TestCardDesigns::listKeepsCardIndexes()
{
    QFETCH(QStringList, kinds);
    QFETCH(QList<int>, indexes);
    QFETCH(QList<bool>, noImage);

    CDataFile *db = m_fx->db.get();
    // Design k is named after its position k, so the name check below ties each listed entry to
    // the bytes it came from; any kind not matched gets the damaged bytes.
    for (int k = 0; k < kinds.size(); ++k) {
        const QString name = QStringLiteral("Design %1").arg(k);
        const QString &kind = kinds.at(k);
        if (kind == QLatin1String("ok"))
            db->doc.cards << designBytes(db, name, 150, 100);
        else if (kind == QLatin1String("263"))
            db->doc.cards << ReportFileFixture::handWrittenReport(263, name, QImage());
        else if (kind == QLatin1String("bare"))
            db->doc.cards << ReportFileFixture::handWrittenReport(262, name, QImage());
        else if (kind == QLatin1String("huge"))
            db->doc.cards << hugePictureDesign(name);
        else
            db->doc.cards << QByteArray("not a card design");
    }
    const QList<QByteArray> before = db->doc.cards;
    // Designs that are skipped do not renumber the rest: with ok, damaged, ok the list holds
    // indexes 0 and 2, not 0 and 1.
    const QList<CManagerThumbnailDlg::sDBFile> list = CManagerThumbnailDlg::getThimbSet(db);
    QList<int> listed;
    for (const CManagerThumbnailDlg::sDBFile &entry : list) {
        listed << entry.cardIndex;
        QCOMPARE(entry.name, QStringLiteral("Design %1").arg(entry.cardIndex));
        // Entries listed from the database carry no file path, and every one has some preview, if
        // only noimage.
        QVERIFY(entry.path.isEmpty());
        QVERIFY(!entry.preview.isNull());
    }
    QCOMPARE(listed, indexes);
    const QImage noImagePicture(m_fx->settings->imagesPath + QStringLiteral("noimage.png"));
    QVERIFY(!noImagePicture.isNull());
    for (int i = 0; i < list.size(); ++i)
        QCOMPARE(list.at(i).preview == noImagePicture, noImage.at(i));
    // The chooser gets the same pairs; the unlisted bytes stay.
    CardListRendering rendering(m_fx->storage.get());
    const QList<ListedCard> cards = rendering.listedCards(db);
    QCOMPARE(cards.size(), list.size());
    for (int i = 0; i < cards.size(); ++i)
        QCOMPARE(cards.at(i).cardIndex, list.at(i).cardIndex);
    QCOMPARE(db->doc.cards, before);
}

// With the second design unreadable, choosing the third draws the third.
void TestCardDesigns::chosenDesignIsDrawnByItsIndex()
{
    CDataFile *db = m_fx->db.get();
    db->doc.cards
        = { designBytes(db, QStringLiteral("Narrow"), 150, 100), QByteArray("not a card design"),
            designBytes(db, QStringLiteral("Wide"), 300, 100) };
    const QList<CManagerThumbnailDlg::sDBFile> listed = CManagerThumbnailDlg::getThimbSet(db);
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.at(1).cardIndex, 2);
    // cardSettings holds the design's cardIndex as text, here "2", not its position 1 among the
    // listed entries. The card width then comes from the Wide page: int(300 / 1.334) = 224.
    db->doc.cardSettings = QStringList { QString::number(listed.at(1).cardIndex) };
    CDataFile::FILTERS_OP search;
    QWidget workspace;
    auto *splitter = new QWidget(&workspace);
    auto *list = new CListWidget(m_fx->storage.get(), m_fx->settings.get(), db, &search, splitter);
    GridFixture::fillGrid(*list->grid, *db);
    CardListRendering::install(list, m_fx->storage.get());
    list->updateThumbs(db);
    QVERIFY(list->cardWindow());
    QCOMPARE(list->cardWindow()->content()->m_pReportPE->reportName, QStringLiteral("Wide"));
    QCOMPARE(*list->cardWidth, int(300 / 1.334));
}

void TestCardDesigns::renderOneRecord_data()
{
    // size is the expected image. At scale 1.0 without big fonts, the 200 x 100 card gives int(200
    // / 1.334 * 2) = 299 by int(100 / 1.334 * 2) = 149; at 1.5 with big fonts it gives 224 x 112.
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("bigFont");
    QTest::addColumn<QSize>("size");

    // A card of 200 x 100 units.
    QTest::newRow("zoom doubled") << 0 << 1.0 << false
                                  << QSize(int(200 / 1.334 * 2), int(100 / 1.334 * 2));
    QTest::newRow("zoom as given with big fonts")
        << 1 << 1.5 << true << QSize(int(200 / 1.334 * 1.5), int(100 / 1.334 * 1.5));
    // Positions 2 and -1 lie outside the fixture's two records and must give a blank 10 x 10
    // image.
    QTest::newRow("position past the records") << 2 << 1.0 << false << QSize(10, 10);
    QTest::newRow("negative position") << -1 << 1.0 << false << QSize(10, 10);
}

void TestCardDesigns::renderOneRecord()
{
    QFETCH(int, position);
    QFETCH(double, scale);
    QFETCH(bool, bigFont);
    QFETCH(QSize, size);

    CDataFile *db = m_fx->db.get();
    // The positions in the data rows assume exactly two records.
    QCOMPARE(db->doc.lines.size(), 2);
    // A window for index -1 is made before any design is stored; reset deletes it when the window
    // for design 0 takes its place.
    std::unique_ptr<CReportCreatorWin> window(
        CardListRendering(m_fx->storage.get()).makeCardWindow(db, -1));
    db->doc.cards = { designBytes(db, QStringLiteral("Card"), 200, 100) };
    window.reset(CardListRendering(m_fx->storage.get()).makeCardWindow(db, 0));
    const QImage image
        = CManagerThumbnailDlg::slotPrintReport(position, db, window.get(), scale, false, bigFont);
    QCOMPARE(image.size(), size);
    // Pixels within 90 of black on every channel count as dark. The record's title must give more
    // than 20 of them; a blank 10 x 10 image must give none.
    const int dark = countColour(image.convertToFormat(QImage::Format_RGB32), qRgb(0, 0, 0), 90);
    if (size == QSize(10, 10))
        QCOMPARE(dark, 0);
    else
        QVERIFY2(dark > 20, "the record's title is drawn");
}

// The list view marks search hits on the cards; the manager's preview does
// not.
void TestCardDesigns::searchHitsMarkedOnlyWhenAsked()
{
    CDataFile *db = m_fx->db.get();
    db->doc.cards = { designBytes(db, QStringLiteral("Notes"), 300, 100, QStringLiteral("notes")) };
    std::unique_ptr<CReportCreatorWin> window(
        CardListRendering(m_fx->storage.get()).makeCardWindow(db, 0));
    CDataFile::FILTERS_OP op;
    // The quick filter looks for bird in the notes field. activeFilter 1 makes it apply; setting
    // it back to 0 below leaves nothing marked even when marking is asked for.
    op.op = 1;
    op.fieldIndex = ReportFixture::Notes;
    op.value = QStringLiteral("bird");
    op.searchValue = QStringLiteral("bird");
    db->quickFilter.ops = { op };
    db->activeFilter = 1;
    // Hits are pixels within 4 per channel of this highlight colour; more than 30 means the word
    // was marked.
    const QRgb highlight = qRgb(0xF6, 0xCA, 0x29);
    const auto hits = [&](const QImage &image) {
        return countColour(image.convertToFormat(QImage::Format_RGB32), highlight, 4);
    };
    // Without the marking flag, slotPrintReport draws the manager's preview with no highlight.
    // With true, or through getThumbImage given the filter op, the same record is marked.
    const QImage preview = CManagerThumbnailDlg::slotPrintReport(0, db, window.get());
    const QImage marked = CManagerThumbnailDlg::slotPrintReport(0, db, window.get(), 1.0, true);
    viewListItemWidget surface(m_fx->storage.get());
    const QImage card = surface.getThumbImage(0, db, window.get(), 1.0, true, &op);
    QCOMPARE(hits(preview), 0);
    QVERIFY(hits(marked) > 30);
    QVERIFY(hits(card) > 30);
    db->activeFilter = 0;
    QCOMPARE(hits(CManagerThumbnailDlg::slotPrintReport(0, db, window.get(), 1.0, true)), 0);
}

void TestCardDesigns::labelDrawsExtraPixmapAtHalfSize()
{
    QLabelPainter label;
    // A 60 x 40 pixmap shown at half size is 30 x 20; centred in 100 x 80 it starts at ((100 - 30)
    // / 2, (80 - 20) / 2) = (35, 30).
    label.resize(100, 80);
    label.setStyleSheet(QStringLiteral("QLabel { background: white; border: none; }"));
    QPixmap pixmap(60, 40);
    pixmap.fill(Qt::red);
    label.setPixmap(pixmap);
    const QImage shown = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // 30 x 20 red pixels centred: (35, 30) to (65, 50).
    QCOMPARE(countColour(shown, qRgb(255, 0, 0), 10), 30 * 20);
    QCOMPARE(shown.pixel(50, 40), qRgb(255, 0, 0));
    // Columns 34 and 65 and row 29 are the white pixels just outside the red area, so the stated
    // end point is exclusive.
    QCOMPARE(shown.pixel(34, 40), qRgb(255, 255, 255));
    QCOMPARE(shown.pixel(65, 40), qRgb(255, 255, 255));
    QCOMPARE(shown.pixel(50, 29), qRgb(255, 255, 255));
}

QTEST_MAIN(TestCardDesigns)
#include "tst_carddesigns.moc"
