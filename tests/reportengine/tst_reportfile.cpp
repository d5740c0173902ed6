/*
 * Checks the report document's byte layout, its reader and writer, and the document methods that
 * add items. The helpers in the anonymous namespace build byte streams field by field in Qt_4_6
 * stream format, following the layout for file versions 256 to 262, so that tests can compare them
 * with what CReportPE writes or feed them to its reader. The tests save and reload documents, load
 * older versions, and check that a refused load leaves the open document as it was. Other tests
 * check that extreme values are clamped and that all pictures share one pixel limit. Every
 * document borrows the database and settings of the fixture opened in initTestCase. Tests that
 * change shared state (database cards, a field title, ReportLimits) set it back before they
 * finish.
 */
#include "cdrawmode.h"
#include "crepage.h"
#include "crepageitem.h"
#include "creportpe.h"
#include "reportcompare.h"
#include "reportfileheader.h"
#include "reportfixtures.h"
#include "reportitems.h"

#include <QBuffer>
#include <QPainter>
#include <QtTest>

#include <memory>

namespace {

QImage solid(int w, int h, QRgb colour)
{
    // Thin wrapper so the tests below can call solid without the fixture prefix.
    return ReportFixture::solid(w, h, colour);
}

// Returns an empty array when save reports anything other than 0, so callers can check for failure
// with isEmpty.
QByteArray saved(CReportPE &doc)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Must use the same stream version as loaded and v12, or strings, fonts and images would be
    // encoded differently and the byte comparisons would fail.
    out.setVersion(QDataStream::Qt_4_6);
    if (doc.save(out) != 0)
        return QByteArray();
    return bytes;
}

// Passes the reader's result through unchanged: the tests expect 0 for a loaded document and -1
// for a refused one.
int loaded(CReportPE &doc, const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_6);
    return doc.load(in);
}

QDataStream &v12(QDataStream &s)
{
    // Every stream that builds or reads test bytes is set to this one format, so QColor, QFont and
    // QImage encode the same way as in saved.
    s.setVersion(QDataStream::Qt_4_6);
    return s;
}

void writeMagic(QDataStream &s, int version)
{
    // writeBytes writes a quint32 length (27) before the bytes, which is why a saved file begins
    // with 00 00 00 1b.
    s.writeBytes(ReportFile::magic, 27);
    s << qint32(version);
}

// The beginning of a current-version document up to its block count.
void writeDocumentStart(QDataStream &s, int version = 262)
{
    // The 262 default matches the version the layout test expects saved files to carry.
    writeMagic(s, version);
    // The preview marker 0 means that no image follows. A marker of 1 is followed by a PNG, as in
    // pngClaiming.
    s << QStringLiteral("Crafted") << qint32(1) << qint32(0); // name, reserved, no preview
    // From 257 the grid settings follow: two ints and two step doubles, with a third int from 262.
    // This matches the grid, snap, bounds, steps order in the layout test's tail. The 257 load
    // test reads these back as showGrid 0, gridStepX 5 and gridStepY 6.
    if (version >= 257) {
        s << qint32(0) << qint32(0);
        if (version >= 262)
            s << qint32(0);
        s << 5.0 << 6.0;
    }
}

// A page record of the given version with the item records written by
// writeItems.
template<typename Items>
void writePage(QDataStream &s, int version, const QString &name, qint32 itemCount, Items items)
{
    // Width and height come first in every version. Name, two ints, background colour and mode
    // exist only from the versions gated below, so older records are shorter.
    s << 400.0 << 300.0;
    // In the 259 load test, the 2 after the name is read back as recordsPerPage.
    if (version >= 258)
        s << name << qint32(2) << qint32(0);
    // The qint8 3 is read back as bgMode 3 by the 259 load test.
    if (version >= 259)
        s << QColor(1, 2, 3) << qint8(3) << qint32(0);
    // The count must match the records that items() writes, each a holder followed by its presence
    // byte and, when that byte is 1, a content record.
    s << itemCount;
    items();
}

// An item record of the given version, field by field.
void writeItem(QDataStream &s, int version, int type, const QString &fieldId, qint32 index,
               qint8 variableByte = 1)
{
    // The field order matches the item lambda in layoutOfAOnePageDocument. The flag bytes are
    // inverted there: 0 is stored for true and 1 for false.
    QPainterPath shape;
    shape.addRect(0, 0, 40, 20);
    // The variable byte goes second. readerRules shows that only 0 reads as variable. "stored
    // text" is what survives when the field ID matches no database field.
    s << qint32(type) << variableByte << qint8(1) << QString() << fieldId
      << QTransform::fromTranslate(10, 10) << 0.0 << QSizeF(40, 20) << shape << QColor(Qt::black)
      << QSizeF(0, 0) << qint32(0) << qint8(0) << qint8(0) << QStringLiteral("stored text")
      << QFont(QStringLiteral("Arial"), 16) << qint64(1) << qint32(1) << 1.0 << QColor(Qt::black)
      << index << qint32(0) << QColor(Qt::black) << qint32(1);
    // Each later version adds one trailing int: blockNumber from 258, imageNumber from 260 and
    // barcodeKind from 261. The 259 load therefore reads blockNumber 4 and zero for the other two,
    // and the 261 load reads 7 and 9.
    if (version >= 258)
        s << qint32(4);
    if (version >= 260)
        s << qint32(7);
    if (version >= 261)
        s << qint32(9);
}

// A whole document of an old version: one block (when the version has
// blocks) and two pages of one item each.
QByteArray oldVersionFile(int version)
{
    // The layout follows the version: before 258 there is no block list and pages have no name.
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    v12(s);
    writeDocumentStart(s, version);
    // A page item is written as its holder record, then a presence byte of 1, then the holder's
    // content record.
    const auto oneItem = [&] {
        writeItem(s, version, CREPageItem::TypeHolder, QString(), 0);
        s << qint8(1);
        writeItem(s, version, CREPageItem::TypeAllImages, QString(), 0);
    };
    // Only 258 and later carry a block list. For 256 and 257 the test expects an empty blocks
    // list.
    if (version >= 258) {
        s << qint32(1);
        writePage(s, version, QStringLiteral("Block"), 1, oneItem);
    }
    // One page group holding the two pages that follow.
    s << qint32(1) << qint32(2);
    writePage(s, version, QStringLiteral("First"), 1, oneItem);
    writePage(s, version, QStringLiteral("Second"), 1, oneItem);
    return bytes;
}

// Marker 1 and the start of a PNG whose header claims width x height.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    // The marker 1 tells the reader that an image follows. Only the PNG signature and the IHDR
    // chunk are written, so the claimed size is the only thing in the header that stands out.
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s << qint32(1);
    s.writeRawData("\x89PNG\r\n\x1a\n", 8);
    // IHDR data is 13 bytes long: width, height and five one-byte fields.
    s << quint32(13);
    s.writeRawData("IHDR", 4);
    // QDataStream writes these big-endian, which is also the byte order PNG uses.
    s << width << height;
    // Bit depth 8 and colour type 6 (RGBA), then the compression, filter and interlace bytes, all
    // 0.
    s.writeRawData("\x08\x06\x00\x00\x00", 5);
    // The chunk's CRC field is written as zero.
    s << quint32(0);
    // Zero padding, so the data does not end right after the header.
    bytes.append(QByteArray(64, '\0'));
    return bytes;
}

// A page whose sides and item are as stored in a damaged or crafted file:
// side is both page sides, bound the item's size, position its offset and
// path corner, colourModel the colour model byte of every colour (1 is RGB).
QByteArray documentOfExtremes(double side, double bound, double position, qint8 colourModel)
{
    // Both items are written with the same fields, and so is each item's holder. Every holder
    // therefore also carries the extremes.
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    v12(s);
    writeDocumentStart(s);
    // Writes a QColor by hand in Qt's stream layout: spec byte, alpha, red, green, blue and a
    // padding quint16. This lets colourModel put any value in the spec byte. Qt scales 16-bit
    // channels to 8 bits, so 0x1111 reads back as 0x11.
    const auto colour = [&](quint16 r, quint16 g, quint16 b) {
        s << colourModel << quint16(0xffff) << r << g << b << quint16(0);
    };
    // No blocks, one group, one page.
    s << qint32(0) << qint32(1) << qint32(1);
    s << side << side << QStringLiteral("Wide") << qint32(0) << qint32(0);
    colour(0x1111, 0x2222, 0x3333);
    // Background mode 3, an int 0 and an item count of 2 (two holders).
    s << qint8(3) << qint32(0) << qint32(2);
    const auto item = [&](int type) {
        QPainterPath shape;
        shape.moveTo(0, 0);
        // The path runs from the origin to (position, position), so its bounding rectangle's right
        // edge equals position. The test checks that edge against the clamp.
        shape.lineTo(position, position);
        shape.lineTo(0, position);
        shape.closeSubpath();
        // The rotation of 1e300 is far outside a turn. The test expects it clamped into the range
        // -360 to 360.
        s << qint32(type) << qint8(1) << qint8(0) << QString() << QString()
          << QTransform::fromTranslate(position, position) << 1e300 << QSizeF(bound, bound)
          << shape;
        colour(0xffff, 0, 0);
        s << QSizeF(bound, bound) << qint32(0) << qint8(0) << qint8(0) << QStringLiteral("text")
          << QFont(QStringLiteral("Arial"), 16) << qint64(1) << qint32(1) << bound;
        colour(0, 0xffff, 0);
        // Index 0 and frame style 1 come before the frame colour.
        s << qint32(0) << qint32(1);
        colour(0, 0, 0xffff);
        // Fit mode 1, followed by block number, image number and barcode kind, all 0.
        s << qint32(1) << qint32(0) << qint32(0) << qint32(0);
    };
    // Two page items: a holder with path content, then a holder with label content.
    for (const int type : { int(CREPageItem::TypePath), int(CREPageItem::TypeLabel) }) {
        item(CREPageItem::TypeHolder);
        // Presence byte 1: a content record follows its holder.
        s << qint8(1);
        item(type);
    }
    return bytes;
}

} // namespace

class TestReportFile : public QObject
{
    Q_OBJECT

private:
    // Opened once in initTestCase. Every document below borrows its database and settings
    // pointers.
    ReportFixture fx;

    std::unique_ptr<CReportPE> newDocument()
    {
        // A fresh document starts with one group holding one page. Several tests compare against
        // that starting state.
        auto doc = std::make_unique<CReportPE>(fx.db.get(), fx.settings.get());
        // A fixed widget size gives calcDocViewTransform the same mapping in every test.
        doc->resize(900, 700);
        return doc;
    }

    static QPoint at(CReportPE &doc, double x, double y)
    {
        // Maps page coordinates to widget pixels and rounds to int, so tests can give positions in
        // page units. The rounding is why pagePositionsRoundTripThroughTheView allows an error of
        // up to 1/zoom.
        return doc.calcDocViewTransform().map(QPointF(x, y)).toPoint();
    }

    CREPageItem *addItem(CReportPE &doc, int type, const QString &text, const QString &fieldId,
                         double x, double y)
    {
        // addDataItem places the item on currentPage. Callers switch currentPage to target a block
        // or another page.
        CREPageItem *c = doc.addDataItem(text, at(doc, x, y), QSize(120, 30));
        // Type and field ID are set after insertion, so any kind of content can be made through
        // the data item path.
        c->type = type;
        c->fieldId = fieldId;
        return c;
    }

    // A document with every content kind, turned and empty holders, two
    // groups, two blocks placed on pages and page backgrounds.
    void buildRichDocument(CReportPE &doc)
    {
        // Almost every field differs from its default, so the round-trip test notices any field
        // the reader or writer drops.
        doc.reportName = QStringLiteral("Round trip");
        CREPage *block = doc.addBlock(QSizeF(300, 80), QStringLiteral("Block A"));
        CREPage *other = doc.addBlock(QSizeF(200, 60), QStringLiteral("Block B"));
        CREPage *first = doc.currentPage;
        // Items go to currentPage, so the block is made current for one insertion and the first
        // page is restored right after.
        doc.currentPage = block;
        addItem(doc, CREPageItem::TypeData, QStringLiteral("Value"), QStringLiteral("num"), 5, 5);
        doc.currentPage = first;

        CREPageItem *title = addItem(doc, CREPageItem::TypeData, QStringLiteral("Title"),
                                     QStringLiteral("title"), 40, 40);
        title->font = QFont(QStringLiteral("Arial"), 12, QFont::Bold, true);
        title->color = QColor(10, 20, 30);
        title->alignment = Qt::AlignHCenter;
        title->frameStyle = 1;
        title->frameColor = QColor(200, 0, 0);
        // A turned holder, so the rotation and transform fields are saved as something other than
        // identity.
        title->holder->rotate(30, true);
        const QStringList variables { QStringLiteral("#pagenumber"), QStringLiteral("#date"),
                                      QStringLiteral("#dbname") };
        double y = 100;
        for (const QString &name : variables) {
            // y += 40 places the three variables at 140, 180 and 220, then Notes at 260 and the
            // free text at 300.
            CREPageItem *v = addItem(doc, CREPageItem::TypeLabel, name, name, 40, y += 40);
            v->isVariable = true;
        }
        addItem(doc, CREPageItem::TypeLabel, QStringLiteral("Notes"), QStringLiteral("notes"), 40,
                y += 40)
            ->isVariable
            = true;
        CREPageItem *typed = addItem(doc, CREPageItem::TypeLabel, QStringLiteral("Hello"),
                                     QStringLiteral("#text"), 40, y += 40);
        typed->isFreeText = true;
        CREPageItem *record = addItem(doc, CREPageItem::TypeRecordImage, QStringLiteral("Pictures"),
                                      QStringLiteral("images"), 300, 40);
        record->index = 1;
        record->fitMode = 0;
        record->alignment = 4;
        CREPageItem *all = addItem(doc, CREPageItem::TypeAllImages, QStringLiteral("Icon"),
                                   QStringLiteral("icon"), 300, 100);
        all->imageNumber = 2;
        CREPageItem *ean = addItem(doc, CREPageItem::TypeBarcode, QStringLiteral("Code"),
                                   QStringLiteral("code"), 300, 160);
        ean->barcodeKind = 5;
        ean->color = QColor(0, 0, 90);
        ean->isFreeText = true;
        // A second barcode left with default settings, next to the customised one.
        addItem(doc, CREPageItem::TypeBarcode, QStringLiteral("Code"), QStringLiteral("code"), 300,
                220);
        QImage picture = solid(300, 200, qRgb(30, 160, 90));
        doc.addImageItem(picture, at(doc, 500, 40));
        doc.addTextItem(QStringLiteral("Heading"), at(doc, 500, 300));
        CREPageItem *path = addItem(doc, CREPageItem::TypePath, QString(), QString(), 500, 500);
        path->shape.addEllipse(0, 0, 50, 30);
        path->outlineStyle = Qt::DashLine;
        path->outlineWidth = 2.5;
        path->outlineColor = QColor(5, 6, 7);
        // A holder built directly and appended with no content, so an absent-content record is
        // also written.
        CREPageItem *empty = ReportItems::holder(fx.db.get(), 0, QRectF(600, 600, 20, 20));
        first->items.append(empty);
        // These become the last two items of the first page. The round-trip test finds the second
        // of them, for block B, with items.last().
        doc.addBlockItem(block, at(doc, 40, 700));
        doc.addBlockItem(other, at(doc, 40, 900));

        // A second page with a background image and a records-per-page value.
        CREPage *second = doc.addPage(QSizeF(840, 1188), QStringLiteral("Second"));
        second->bgMode = 1;
        second->bgImage = solid(30, 20, qRgb(200, 100, 0));
        second->recordsPerPage = 4;
        // Made current only for the block item, then switched back so the first page stays
        // current.
        doc.currentPage = second;
        doc.addBlockItem(block, at(doc, 40, 40));
        doc.currentPage = first;
        // A second page group, built by hand and appended directly to pageGroups.
        auto *group = new QList<CREPage *>;
        auto *third = new CREPage(&doc.drawStyle, fx.db.get());
        third->bgMode = 2;
        third->bgColor = QColor(1, 2, 3, 4);
        third->bgImage = solid(8, 8, qRgb(9, 9, 9));
        group->append(third);
        doc.pageGroups.append(group);
        // These view settings are not the defaults, so the round trip must carry them.
        doc.showGrid = 0;
        doc.snap = 0;
        doc.gridStepX = 7.5;
        doc.gridStepY = 12.5;
        doc.drawMode.boundaries = false;
    }

private slots:
    void initTestCase()
    {
        // Test mode makes QStandardPaths return test locations, so the fixture does not touch real
        // user files.
        QStandardPaths::setTestModeEnabled(true);
        // Every test depends on the fixture's database, so a failed open stops the whole run.
        QVERIFY(fx.open());
    }

    // The layout is checked against bytes assembled field by field, not
    // against the writer itself; the preview is compared by its picture.
    void layoutOfAOnePageDocument()
    {
        // The document is the default one-page report with one data item, which keeps the expected
        // tail short.
        auto doc = newDocument();
        doc->reportName = QStringLiteral("Layout");
        CREPageItem *c = addItem(*doc, CREPageItem::TypeData, QStringLiteral("Title"),
                                 QStringLiteral("title"), 40, 40);
        const QByteArray bytes = saved(*doc);
        QVERIFY(!bytes.isEmpty());

        QByteArray head;
        QDataStream h(&head, QIODevice::WriteOnly);
        v12(h);
        // The length prefix and the 27 raw bytes together are what writeMagic produces with
        // writeBytes.
        h << quint32(27);
        h.writeRawData("KestrovanimbelReportFile->\0", 27);
        // Version 262, the report name, the reserved 1, and then the preview marker. The marker's
        // image is read separately below.
        h << qint32(262) << QStringLiteral("Layout") << qint32(1);
        QVERIFY(head.startsWith(QByteArray("\x00\x00\x00\x1b", 4)));
        QCOMPARE(bytes.left(head.size()), head);

        QDataStream in(bytes);
        v12(in);
        in.skipRawData(head.size());
        QImage preview;
        in >> preview;
        // 181 x 256 keeps the default 840 x 1188 page's proportions: 181/256 and 840/1188 are both
        // about 0.707.
        QCOMPARE(preview.size(), QSize(181, 256));
        QCOMPARE(preview.pixel(0, 100), qRgb(0, 0, 0));
        // Everything after the preview image must match the hand-built tail exactly.
        const QByteArray rest = bytes.mid(int(in.device()->pos()));

        const CREPageItem *holder = c->holder;
        QByteArray tail;
        QDataStream t(&tail, QIODevice::WriteOnly);
        v12(t);
        t << qint32(1) << qint32(1) << qint32(1) << 10.0 << 10.0; // grid, snap, bounds, steps
        t << qint32(0) << qint32(1) << qint32(1); // no blocks, one group of one page
        // The default page: 840 x 1188, named "Untitled", with white background, mode byte -1, and
        // an item count of 1 (one holder).
        t << 840.0 << 1188.0 << QStringLiteral("Untitled") << qint32(0) << qint32(0)
          << QColor(255, 255, 255) << qint8(-1) << qint32(0) << qint32(1);
        const auto item = [&t](const CREPageItem *i) {
            // Each bool is stored inverted (0 for true). The int 0 after spareSize is not taken
            // from the item.
            t << qint32(i->type) << qint8(i->isVariable ? 0 : 1) << qint8(i->isFreeText ? 0 : 1)
              << i->spareText << i->fieldId << i->transform << i->rotation << i->boundSize
              << i->shape << i->color << i->spareSize << qint32(0) << qint8(i->spareFlag ? 0 : 1)
              << qint8(i->fixedContent ? 0 : 1) << i->text << i->font << qint64(i->alignment)
              << qint32(i->outlineStyle) << i->outlineWidth << i->outlineColor << qint32(i->index)
              << qint32(i->frameStyle) << i->frameColor << qint32(i->fitMode)
              << qint32(i->blockNumber) << qint32(i->imageNumber) << qint32(i->barcodeKind);
        };
        // The holder goes first, then presence byte 1, then its content.
        item(holder);
        t << qint8(1);
        item(c);
        // The holder made by addDataItem has type 1 and fixedContent set, so the tail above
        // encodes those values.
        QCOMPARE(holder->type, 1);
        QVERIFY(holder->fixedContent);
        QCOMPARE(rest, tail);
    }

    void saveWithoutPagesWritesNothing()
    {
        auto doc = newDocument();
        // After clearing, the document has no pages to save, but currentPage still points at the
        // removed page.
        doc->pageGroups.first()->clear(); // the page is still owned below
        CREPage *page = doc->currentPage;
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // save returns -1 and must write nothing at all, which is why saved can use an empty array
        // to mean failure.
        QCOMPARE(doc->save(out), -1);
        QVERIFY(bytes.isEmpty());
        // The page now belongs to no group, so the test deletes it and clears currentPage. This
        // way the document keeps no pointer to freed memory.
        delete page;
        doc->currentPage = nullptr;
    }

    void roundTripGivesTheSameBytes()
    {
        auto built = newDocument();
        buildRichDocument(*built);
        const QByteArray first = saved(*built);
        auto reread = newDocument();
        // The reread document starts as a fresh one, so everything checked below comes from the
        // bytes.
        QCOMPARE(loaded(*reread, first), 0);
        QString why;
        QVERIFY2(ReportCompare::sameDocument(*built, *reread, &why), qPrintable(why));
        // Saving the reread document must give identical bytes. Any field the reader drops or
        // changes would show up here.
        QCOMPARE(saved(*reread), first);
        // Block items are linked to their blocks again.
        const CREPageItem *blockItem = reread->pageGroups.first()->first()->items.last()->content;
        QCOMPARE(blockItem->type, int(CREPageItem::TypeBlock));
        QCOMPARE(blockItem->block, reread->blocks.at(1));
        QCOMPARE(blockItem->fieldId, reread->blocks.at(1)->referenceKey());
        QCOMPARE(blockItem->blockThumb, reread->blocks.at(1)->thumbnail);
        QVERIFY(reread->currentPage == reread->pageGroups.first()->first());
        // After loading, the zoom reads 0.75.
        QCOMPARE(reread->zoom, 0.75);
        // Every page of every group gets a thumbnail during the load.
        for (const QList<CREPage *> *group : qAsConst(reread->pageGroups))
            for (const CREPage *page : *group)
                QVERIFY(page->thumbnail && !page->thumbnail->isNull());
    }

    // Cards are the same bytes inside the database's card list.
    void cardInTheDatabaseFileLoadsTheSame()
    {
        // The bytes a report saves are stored unchanged as a card of the database file.
        auto built = newDocument();
        buildRichDocument(*built);
        const QByteArray bytes = saved(*built);
        // Another entry comes first, so the test also checks that the card keeps its place at
        // index 1.
        fx.db->doc.cards = { QByteArray("other"), bytes };
        const QString path = fx.home->filePath(QStringLiteral("Coins/coins.kdb"));
        QVERIFY(fx.db->saveToFile(path));
        CDataFile reopened(fx.storage.get(), fx.settings.get(), false);
        QCOMPARE(reopened.loadFromFile(path), 0);
        QCOMPARE(reopened.doc.cards.size(), 2);
        auto card = newDocument();
        QCOMPARE(loaded(*card, reopened.doc.cards.at(1)), 0);
        QString why;
        QVERIFY2(ReportCompare::sameDocument(*built, *card, &why), qPrintable(why));
        // Cleared so later saves of the shared database carry no cards.
        fx.db->doc.cards.clear();
    }

    void oldVersionsLoadThroughTheirGates()
    {
        // The values set here show which fields a version reads: fields missing from the file keep
        // what the document already had.
        auto doc = newDocument();
        doc->showGrid = 0;
        doc->snap = 0;
        doc->gridStepX = 33;
        doc->drawMode.boundaries = false;
        // 256 has no grid fields, so showGrid 0 and gridStepX 33 survive the load. It has no block
        // list or page names either, so the page reads "Pages" and blockNumber reads 0.
        QCOMPARE(loaded(*doc, oldVersionFile(256)), 0);
        QCOMPARE(doc->showGrid, 0);
        QCOMPARE(doc->gridStepX, 33.0);
        QVERIFY(doc->blocks.isEmpty());
        QCOMPARE(doc->currentPage->name, QStringLiteral("Pages"));
        QCOMPARE(doc->currentPage->items.first()->content->blockNumber, 0);

        // 257 reads its grid values from the file: showGrid 0, steps 5 and 6. Its pages still have
        // no names, so the second page reads as an empty string.
        QCOMPARE(loaded(*doc, oldVersionFile(257)), 0);
        QCOMPARE(doc->showGrid, 0);
        QCOMPARE(doc->gridStepX, 5.0);
        QCOMPARE(doc->gridStepY, 6.0);
        QVERIFY(!doc->drawMode.boundaries);
        QVERIFY(doc->blocks.isEmpty());
        QCOMPARE(doc->pageGroups.first()->at(0)->name, QStringLiteral("Pages"));
        QCOMPARE(doc->pageGroups.first()->at(1)->name, QString());

        // 259 adds the block list, page names, recordsPerPage 2, bgMode 3 and blockNumber 4. Image
        // number and barcode kind are not there yet, so they read 0.
        QCOMPARE(loaded(*doc, oldVersionFile(259)), 0);
        QCOMPARE(doc->blocks.size(), 1);
        QCOMPARE(doc->currentPage->name, QStringLiteral("First"));
        QCOMPARE(doc->currentPage->recordsPerPage, 2);
        QCOMPARE(int(doc->currentPage->bgMode), 3);
        const CREPageItem *c = doc->currentPage->items.first()->content;
        QCOMPARE(c->blockNumber, 4);
        QCOMPARE(c->imageNumber, 0);
        QCOMPARE(c->barcodeKind, 0);

        // 261 carries image number 7 and barcode kind 9.
        QCOMPARE(loaded(*doc, oldVersionFile(261)), 0);
        c = doc->currentPage->items.first()->content;
        QCOMPARE(c->imageNumber, 7);
        QCOMPARE(c->barcodeKind, 9);
    }

    void readerRules_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("fieldId");
        QTest::addColumn<int>("storedIndex");
        QTest::addColumn<qint8>("variableByte");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("variable");
        // Variable byte 0 with field "notes": the text becomes the database field's title,
        // "Notes", instead of the stored text.
        QTest::newRow("field title replaces the stored text")
            << int(CREPageItem::TypeLabel) << "notes" << 0 << qint8(0) << "Notes" << 0 << true;
        // "gone" matches no field, so the stored text stays. Byte 1 reads as not variable.
        QTest::newRow("unknown field keeps the text") << int(CREPageItem::TypeLabel) << "gone" << 0
                                                      << qint8(1) << "stored text" << 0 << false;
        // Only 0 reads as variable, so 2 reads as false like 1.
        QTest::newRow("variable byte 2 is false") << int(CREPageItem::TypeLabel) << "#text" << 0
                                                  << qint8(2) << "stored text" << 0 << false;
        // A stored index of -3 reads as 0 for record images.
        QTest::newRow("record image index -3 reads 0")
            << int(CREPageItem::TypeRecordImage) << "" << -3 << qint8(1) << "stored text" << 0
            << false;
        // Other content types keep the negative index as stored.
        QTest::newRow("other kinds keep -3") << int(CREPageItem::TypeAllImages) << "" << -3
                                             << qint8(1) << "stored text" << -3 << false;
    }
    void readerRules()
    {
        QFETCH(int, type);
        QFETCH(QString, fieldId);
        QFETCH(int, storedIndex);
        QFETCH(qint8, variableByte);
        QFETCH(QString, text);
        QFETCH(int, index);
        QFETCH(bool, variable);
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        v12(out);
        // Only one item record is written, with no page or header around it.
        writeItem(out, 262, type, fieldId, storedIndex, variableByte);
        QDataStream in(bytes);
        CREPageItem item(fx.db.get());
        // Called with the same version the record was written for, 262.
        QVERIFY(item.load(in, 262));
        QCOMPARE(item.text, text);
        QCOMPARE(item.index, index);
        QCOMPARE(item.isVariable, variable);
        // The reader must consume exactly the record's fields, neither leaving nor needing more
        // bytes.
        QVERIFY(in.atEnd());
    }

    void labelShowsTheFieldsNewTitleAfterLoading()
    {
        auto doc = newDocument();
        CREPageItem *label = addItem(*doc, CREPageItem::TypeLabel, QStringLiteral("Notes"),
                                     QStringLiteral("notes"), 10, 10);
        label->isVariable = true;
        const QByteArray bytes = saved(*doc);
        // The title changes after saving and before loading. The reread label can only show
        // "Remarks" if the reader takes the text from the database field.
        fx.db->doc.docHeader[ReportFixture::Notes].title = QStringLiteral("Remarks");
        auto reread = newDocument();
        QCOMPARE(loaded(*reread, bytes), 0);
        // Set back before the comparison, so a failing QCOMPARE still leaves the shared fixture as
        // other tests expect.
        fx.db->doc.docHeader[ReportFixture::Notes].title = QStringLiteral("Notes");
        QCOMPARE(reread->currentPage->items.first()->content->text, QStringLiteral("Remarks"));
    }

    void presenceByteOtherThanOneMeansNoContent()
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        v12(out);
        // Two holders, with presence bytes 2 and 0 after them. No content record follows either,
        // so the second holder starts right after the first byte.
        writePage(out, 262, QStringLiteral("P"), 2, [&] {
            writeItem(out, 262, CREPageItem::TypeHolder, QString(), 0);
            out << qint8(2);
            writeItem(out, 262, CREPageItem::TypeHolder, QString(), 0);
            out << qint8(0);
        });
        QDataStream in(bytes);
        // A page loads on its own here, without a document or draw style.
        CREPage page(nullptr, fx.db.get());
        // Page records are loaded with the version they were written for.
        QVERIFY(page.load(in, 262));
        QCOMPARE(page.items.size(), 2);
        // Only a presence byte of 1 gives a holder its content, so both holders load empty.
        QVERIFY(!page.items.at(0)->content);
        QVERIFY(!page.items.at(1)->content);
    }

    // Block items are linked by their block index alone, whatever their
    // stored field ID says, and saving writes the index of their block.
    void reorderedBlocksReadBackOnTheirOwnBlocks()
    {
        // A is at index 0 and B at index 1 when the items are added.
        auto doc = newDocument();
        CREPage *a = doc->addBlock(QSizeF(100, 50), QStringLiteral("A"));
        CREPage *b = doc->addBlock(QSizeF(100, 50), QStringLiteral("B"));
        // A field ID that matches no block. The reread item still ends up on block A.
        doc->addBlockItem(a, at(*doc, 10, 10))->fieldId = QStringLiteral("anything");
        doc->addBlockItem(b, at(*doc, 10, 100));
        // After the swap blocks are [B, A], so the save writes index 1 for the item on A.
        doc->blocks.swapItemsAt(0, 1);
        auto reread = newDocument();
        QCOMPARE(loaded(*reread, saved(*doc)), 0);
        const QVector<CREPageItem *> &items = reread->currentPage->items;
        QCOMPARE(items.at(0)->content->block->name, QStringLiteral("A"));
        // The index read back is A's new position, 1.
        QCOMPARE(items.at(0)->content->index, 1);
        QCOMPARE(items.at(1)->content->block->name, QStringLiteral("B"));
        // Loading replaces the stored field ID with the linked block's reference key.
        QCOMPARE(items.at(0)->content->fieldId, items.at(0)->content->block->referenceKey());
        QVERIFY(reread->blocks.at(0)->referenceKey() != reread->blocks.at(1)->referenceKey());
    }

    void blockIndexOutsideTheListShowsTheNumberOnly()
    {
        auto doc = newDocument();
        doc->addBlock(QSizeF(100, 50), QStringLiteral("A"));
        CREPage *b = doc->addBlock(QSizeF(100, 50), QStringLiteral("B"));
        CREPageItem *c = doc->addBlockItem(b, at(*doc, 10, 10));
        // With no block and index 7 (only two blocks exist), the item points at no block in the
        // list.
        c->block = nullptr; // not in the list: the index is kept as it is
        c->index = 7;
        c->blockNumber = 2;
        auto reread = newDocument();
        QCOMPARE(loaded(*reread, saved(*doc)), 0);
        CREPageItem *item = reread->currentPage->items.first()->content;
        // The reader keeps an index that is outside the list and links no block or thumbnail.
        QCOMPARE(item->index, 7);
        QVERIFY(!item->block);
        QVERIFY(!item->blockThumb);
        QImage image(300, 300, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // The page still draws the item. Dark pixels near the item's corner show that something,
        // the number, is drawn in place of the block.
        reread->currentPage->draw(&painter, &reread->drawMode, &reread->drawStyle, true, true);
        painter.end();
        int dark = 0;
        for (int y = 10; y < 50; ++y)
            for (int x = 10; x < 60; ++x)
                if (qRed(image.pixel(x, y)) < 120)
                    ++dark;
        QVERIFY(dark > 5);
        // Saved again, the index stays.
        QCOMPARE(loaded(*doc, saved(*reread)), 0);
        QCOMPARE(doc->currentPage->items.first()->content->index, 7);
    }

    // Every prefix of a good file is refused and leaves the open document
    // exactly as it was.
    void everyPrefixLeavesTheDocumentUnchanged()
    {
        // The source has a block, a block item, a data item and a background image, so prefixes
        // end inside each kind of record.
        auto source = newDocument();
        CREPage *block = source->addBlock(QSizeF(100, 50), QStringLiteral("A"));
        source->addBlockItem(block, at(*source, 10, 10));
        addItem(*source, CREPageItem::TypeData, QStringLiteral("Title"), QStringLiteral("title"),
                100, 100);
        source->currentPage->bgMode = 1;
        source->currentPage->bgImage = solid(4, 4, qRgb(1, 2, 3));
        const QByteArray bytes = saved(*source);

        auto live = newDocument();
        live->reportName = QStringLiteral("Live");
        addItem(*live, CREPageItem::TypeData, QStringLiteral("Title"), QStringLiteral("title"), 10,
                10);
        // The bytes of the live document before any failed load. The check after the loop uses
        // them to prove nothing changed.
        const QByteArray before = saved(*live);
        CREPage *page = live->currentPage;
        // A copy of the list of group pointers. After each refusal the same groups must still be
        // in place.
        const auto groups = live->pageGroups;
        // n runs from 0, the empty input, up to one byte short of the full file.
        for (int n = 0; n < bytes.size(); ++n) {
            QCOMPARE(loaded(*live, bytes.left(n)), -1);
            QVERIFY(live->currentPage == page);
            QVERIFY(live->pageGroups == groups);
            QCOMPARE(live->reportName, QStringLiteral("Live"));
            QCOMPARE(page->items.size(), 1);
        }
        // After all the refusals, the live document still saves to exactly its old bytes.
        QCOMPARE(saved(*live), before);
        // The whole file loads, so the refusals above come from the cut and not from the content.
        QCOMPARE(loaded(*live, bytes), 0);
    }

    void damagedInputIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The largest qint32, used as an element count.
        const int big = 0x7fffffff;
        const auto build = [](const std::function<void(QDataStream &)> &write) {
            QByteArray bytes;
            QDataStream s(&bytes, QIODevice::WriteOnly);
            v12(s);
            write(s);
            // 200 bytes of 0x01 follow each crafted stream, so the data does not run out right
            // after the crafted field.
            bytes.append(QByteArray(200, '\x01'));
            return bytes;
        };
        QTest::newRow("block count") << build([&](QDataStream &s) {
            writeDocumentStart(s);
            s << qint32(big);
        });
        QTest::newRow("group count") << build([&](QDataStream &s) {
            writeDocumentStart(s);
            s << qint32(0) << qint32(big);
        });
        QTest::newRow("page count") << build([&](QDataStream &s) {
            writeDocumentStart(s);
            s << qint32(0) << qint32(1) << qint32(big);
        });
        QTest::newRow("item count") << build([&](QDataStream &s) {
            writeDocumentStart(s);
            s << qint32(0) << qint32(1) << qint32(1);
            writePage(s, 262, QStringLiteral("P"), big, [] {});
        });
        QTest::newRow("path element count") << build([&](QDataStream &s) {
            writeDocumentStart(s);
            s << qint32(0) << qint32(1) << qint32(1);
            writePage(s, 262, QStringLiteral("P"), 1, [&] {
                // An item record up to its boundSize, then a huge value where the QPainterPath's
                // element count is read.
                s << qint32(1) << qint8(1) << qint8(1) << QString() << QString() << QTransform()
                  << 0.0 << QSizeF(1, 1) << qint32(big);
            });
        });
        QTest::newRow("preview of 100000 x 100000") << build([&](QDataStream &s) {
            writeMagic(s, 262);
            // Name and reserved 1. pngClaiming then adds marker 1 and a PNG header claiming ten
            // billion pixels.
            s << QStringLiteral("Huge") << qint32(1);
            const QByteArray png = pngClaiming(100000, 100000);
            s.writeRawData(png.constData(), png.size());
        });
        QTest::newRow("background of 100000 x 100000") << build([&](QDataStream &s) {
            writeDocumentStart(s);
            // A page record up to its background mode, with mode 2 followed by a marker and a PNG
            // claiming 100000 x 100000.
            s << qint32(0) << qint32(1) << qint32(1) << 400.0 << 300.0 << QStringLiteral("P")
              << qint32(0) << qint32(0) << QColor(1, 2, 3) << qint8(2);
            const QByteArray png = pngClaiming(100000, 100000);
            s.writeRawData(png.constData(), png.size());
        });
        QTest::newRow("garbage after the group count") << build([&](QDataStream &s) {
            writeDocumentStart(s);
            s << qint32(0) << qint32(1);
            // Arbitrary bytes are written where the page count and page record should be.
            s.writeRawData("\xff\xff\xff\x00garbage", 11);
        });
    }
    void damagedInputIsRefused()
    {
        QFETCH(QByteArray, bytes);
        auto live = newDocument();
        live->reportName = QStringLiteral("Live");
        CREPage *page = live->currentPage;
        // Every crafted stream is refused, and the name, the current page and the single group
        // stay as they were.
        QCOMPARE(loaded(*live, bytes), -1);
        QVERIFY(live->currentPage == page);
        QCOMPARE(live->reportName, QStringLiteral("Live"));
        QCOMPARE(live->pageGroups.size(), 1);
    }

    void wrongMagicAndNewerVersion()
    {
        auto live = newDocument();
        live->reportName = QStringLiteral("Live");
        CREPage *page = live->currentPage;
        QByteArray bytes = saved(*live);
        QByteArray wrong = bytes;
        // Byte 10 falls inside the magic, after its 4-byte length prefix.
        wrong[10] = 'x';
        QCOMPARE(loaded(*live, wrong), -1);
        QVERIFY(live->currentPage == page);
        QCOMPARE(live->reportName, QStringLiteral("Live"));

        QByteArray newer;
        QDataStream s(&newer, QIODevice::WriteOnly);
        v12(s);
        // Only the start of a document, carrying version 263, one above 262.
        writeDocumentStart(s, 263);
        // Unlike the other refusals, a newer version leaves a new empty report: "New report", one
        // group, no items.
        QCOMPARE(loaded(*live, newer), -1);
        QCOMPARE(live->reportName, QStringLiteral("New report"));
        QCOMPARE(live->pageGroups.size(), 1);
        QCOMPARE(live->currentPage->items.size(), 0);
    }

    void emptyGroupZeroGivesANewReport()
    {
        QByteArray bytes;
        QDataStream s(&bytes, QIODevice::WriteOnly);
        v12(s);
        writeDocumentStart(s);
        // No blocks, one group, and 0 pages in it.
        s << qint32(0) << qint32(1) << qint32(0);
        auto doc = newDocument();
        doc->reportName = QStringLiteral("Live");
        // A group with zero pages is accepted and gives a new report with one "Untitled" page.
        QCOMPARE(loaded(*doc, bytes), 0);
        QCOMPARE(doc->reportName, QStringLiteral("New report"));
        QCOMPARE(doc->currentPage->name, QStringLiteral("Untitled"));
    }

    void headerReader()
    {
        auto doc = newDocument();
        doc->reportName = QStringLiteral("Chooser");
        const QByteArray bytes = saved(*doc);
        ReportFile::Header header;
        {
            QDataStream in(bytes);
            // readHeader reads only the name, the version and the preview, which lets a caller
            // show a report without loading it.
            QVERIFY(ReportFile::readHeader(in, header));
            QCOMPARE(header.name, QStringLiteral("Chooser"));
            QCOMPARE(header.version, 262);
            QCOMPARE(header.preview.size(), QSize(181, 256));
        }
        QByteArray wrong = bytes;
        // Byte 5 falls inside the magic, so the header is refused.
        wrong[5] = 'Q';
        QDataStream wrongIn(wrong);
        QVERIFY(!ReportFile::readHeader(wrongIn, header));
        QByteArray newer;
        QDataStream s(&newer, QIODevice::WriteOnly);
        writeDocumentStart(s, 263);
        QDataStream newerIn(newer);
        QVERIFY(!ReportFile::readHeader(newerIn, header));

        QByteArray noPreview;
        QDataStream p(&noPreview, QIODevice::WriteOnly);
        // The document start writes preview marker 0, so the header reads with a null preview.
        writeDocumentStart(p);
        QDataStream noPreviewIn(noPreview);
        QVERIFY(ReportFile::readHeader(noPreviewIn, header));
        QVERIFY(header.preview.isNull());
        const QImage shown
            = ReportFile::shownPreview(header, fx.settings->knDataPath + QStringLiteral("images/"));
        QCOMPARE(shown, QImage(fx.settings->knDataPath + QStringLiteral("images/noimage.png")));
        QVERIFY(!shown.isNull());
    }

    // --- adding ---

    void addImageItemLimitsAndFits_data()
    {
        // The rows fit the picture, keeping its proportions, into a 100 x 75 box on the 400 x 300
        // page: 3000 x 1500 becomes 100 x 50, 40 x 20 is enlarged to 100 x 50, and 500 x 2048
        // becomes about 18 x 75. Pixels are kept only up to 1024 on the long side: 3000 x 1500
        // becomes 1024 x 512.
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("kept");
        QTest::addColumn<QSizeF>("item");
        QTest::newRow("3000 x 1500") << QSize(3000, 1500) << QSize(1024, 512) << QSizeF(100, 50);
        QTest::newRow("40 x 20 enlarged") << QSize(40, 20) << QSize(40, 20) << QSizeF(100, 50);
        QTest::newRow("tall 500 x 2048") << QSize(500, 2048) << QSize(250, 1024) << QSizeF(18, 75);
    }
    void addImageItemLimitsAndFits()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, kept);
        QFETCH(QSizeF, item);
        auto doc = newDocument();
        doc->currentPage->setPageSize(QSizeF(400, 300));
        QImage image = solid(picture.width(), picture.height(), qRgb(1, 2, 3));
        CREPageItem *c = doc->addImageItem(image, at(*doc, 10, 10));
        QVERIFY(c);
        // The image is passed by reference, and the caller's copy is the one that is scaled down.
        QCOMPARE(image.size(), kept);
        QCOMPARE(c->image.size(), kept);
        QCOMPARE(c->boundSize, item);
        QCOMPARE(c->holder->boundSize, item);
        // The new item is put into a holder with fixed content, and that holder becomes the page's
        // last item.
        QVERIFY(c->holder->fixedContent);
        QCOMPARE(c->holder->content, c);
        QCOMPARE(doc->currentPage->items.last(), c->holder);
    }

    void addDataItemStaysOneUnitInside()
    {
        auto doc = newDocument();
        doc->currentPage->setPageSize(QSizeF(400, 300));
        CREPageItem *c
            = doc->addDataItem(QStringLiteral("Title"), at(*doc, 350, 290), QSize(100, 20));
        const QRectF r = c->holder->getShapeBoundRect();
        QCOMPARE(r, QRectF(299, 279, 100, 20));
        QCOMPARE(doc->insertionPoint, QPointF(299, 279));
        QCOMPARE(c->text, QStringLiteral("Title"));
        QCOMPARE(c->font.family(), QStringLiteral("Arial"));
        // The item is not selected after insertion.
        QVERIFY(!c->holder->selected);
    }

    void addBlockItemFitsLargeBlocksAndNumbersThem()
    {
        auto doc = newDocument();
        doc->currentPage->setPageSize(QSizeF(400, 300));
        // The small block's fractional size is truncated on insertion: 120.7 x 40.2 gives
        // boundSize 120 x 40.
        CREPage *small = doc->addBlock(QSizeF(120.7, 40.2), QStringLiteral("Small"));
        CREPage *large = doc->addBlock(QSizeF(400, 300), QStringLiteral("Large"));
        // A block as large as the page is scaled down, keeping its 4:3 shape, until it fits one
        // unit inside the page.
        CREPageItem *first = doc->addBlockItem(large, at(*doc, 0, 0));
        const QRectF r = first->holder->getShapeBoundRect();
        QVERIFY(r.width() <= 399 && r.height() <= 299);
        QVERIFY(qAbs(r.width() / r.height() - 4.0 / 3.0) < 0.01);
        QVERIFY(r.right() <= 399 && r.bottom() <= 299);
        // blockNumber counts the block items added, 0 then 1. index is the block's position in
        // blocks: Large is 1 and Small is 0.
        QCOMPARE(first->blockNumber, 0);
        QCOMPARE(first->index, 1);
        CREPageItem *second = doc->addBlockItem(small, at(*doc, 10, 10));
        QCOMPARE(second->blockNumber, 1);
        QCOMPARE(second->index, 0);
        QCOMPARE(second->boundSize, QSizeF(120, 40));
        QCOMPARE(second->block, small);
        QCOMPARE(second->fieldId, small->referenceKey());
    }

    void nullImageOrBlockAddsNothing()
    {
        auto doc = newDocument();
        QImage none;
        // A null image or block adds no item and returns null.
        QVERIFY(!doc->addImageItem(none, QPoint(10, 10)));
        QVERIFY(!doc->addBlockItem(nullptr, QPoint(10, 10)));
        QVERIFY(doc->currentPage->items.isEmpty());
    }

    void addBlockAndPageLeaveTheView()
    {
        auto doc = newDocument();
        doc->zoom = 1.5;
        CREPage *current = doc->currentPage;
        CREPage *block = doc->addBlock(QSizeF(100, 60), QStringLiteral("Block"));
        CREPage *page = doc->addPage(QSizeF(200, 300), QStringLiteral("Page 2"));
        QCOMPARE(doc->currentPage, current);
        // Adding a block or a page changes neither the current page nor the zoom.
        QCOMPARE(doc->zoom, 1.5);
        QCOMPARE(doc->blocks, QList<CREPage *> { block });
        QCOMPARE(doc->pageGroups.first()->last(), page);
        QCOMPARE(page->width, 200.0);
        QCOMPARE(page->name, QStringLiteral("Page 2"));
        QCOMPARE(block->height, 60.0);
    }

    void pagePositionsRoundTripThroughTheView_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::newRow("0.75") << 0.75;
        QTest::newRow("2.0") << 2.0;
    }
    void pagePositionsRoundTripThroughTheView()
    {
        QFETCH(double, zoom);
        auto doc = newDocument();
        doc->zoom = zoom;
        // Refreshes the view before its translation is used below.
        doc->updateView();
        const QPointF wanted(123.4, 56.7);
        // The widget point for the wanted page position at this zoom.
        const QPointF viewPos = doc->calcDocViewTranslate() + wanted * zoom;
        doc->addDataItem(QStringLiteral("x"), viewPos.toPoint(), QSize(50, 20));
        const QPointF got = doc->insertionPoint;
        // toPoint rounds by up to half a pixel, which is 0.5/zoom page units. The 1/zoom tolerance
        // covers that: 0.5 page units at zoom 2.
        QVERIFY(qAbs(got.x() - wanted.x()) <= 1 / zoom);
        QVERIFY(qAbs(got.y() - wanted.y()) <= 1 / zoom);
    }

    // --- hostile documents ---

    void picturesShareTheDocumentsPixelLimit_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("backgrounds");
        QTest::addColumn<int>("fitInTheLimit");
        QTest::addColumn<bool>("loads");
        QTest::newRow("12 pictures, room for 12") << 12 << 0 << 12 << true;
        QTest::newRow("12 pictures, room for 11") << 12 << 0 << 11 << false;
        QTest::newRow("12 page backgrounds, room for 11") << 0 << 12 << 11 << false;
        QTest::newRow("6 of each, room for 11") << 6 << 6 << 11 << false;
        QTest::newRow("100 pictures, room for 12") << 100 << 0 << 12 << false;
    }
    // Each picture alone is far within its own limit; together they pass
    // the document's. The limit is lowered so that small pictures show it:
    // at the real one, each picture stands for 128 MB.
    void picturesShareTheDocumentsPixelLimit()
    {
        // The rows count pictures against a room size. Item pictures and page backgrounds draw on
        // the same budget, so 6 of each with room for 11 is refused.
        QFETCH(int, items);
        QFETCH(int, backgrounds);
        QFETCH(int, fitInTheLimit);
        QFETCH(bool, loads);
        QByteArray bytes;
        qint64 previewPixels = 0;
        {
            auto doc = newDocument();
            for (int i = 0; i < items; ++i) {
                // Each 20 x 20 picture holds 400 pixels, the unit of the limit set below.
                QImage picture = solid(20, 20, qRgb(i, 100, 200));
                doc->addImageItem(picture, at(*doc, 40 + i, 40 + i));
            }
            for (int i = 0; i < backgrounds; ++i) {
                CREPage *page = doc->addPage(QSizeF(840, 1188), QStringLiteral("P"));
                page->bgMode = 1;
                page->bgImage = solid(20, 20, qRgb(i, 1, 2));
            }
            bytes = saved(*doc);
            QDataStream in(bytes);
            ReportFile::Header header;
            QVERIFY(ReportFile::readHeader(in, header));
            // The header's preview also uses up the budget, so its pixels are added to the limit
            // below.
            previewPixels = qint64(header.preview.width()) * header.preview.height();
        }
        // The limit is the preview plus exactly fitInTheLimit pictures of 400 pixels. With 12
        // pictures, room for 12 loads and room for 11 does not.
        ReportLimits::documentPixels = previewPixels + fitInTheLimit * 400;
        auto live = newDocument();
        live->reportName = QStringLiteral("Live");
        const int result = loaded(*live, bytes);
        // Reset before any QCOMPARE, because a failed comparison returns at once and would leave
        // the lowered limit for later tests.
        ReportLimits::reset();
        QCOMPARE(result, loads ? 0 : -1);
        if (!loads) {
            // A refused load leaves the live document's name as it was.
            QCOMPARE(live->reportName, QStringLiteral("Live"));
            return;
        }
        int pictures = 0;
        // The pictures are counted on the current page, where all item pictures were added.
        for (const CREPageItem *item : qAsConst(live->currentPage->items))
            pictures += item->content && !item->content->image.isNull() ? 1 : 0;
        QCOMPARE(pictures, items);
    }

    void extremeSizesAreClampedOnLoad_data()
    {
        QTest::addColumn<double>("side");
        QTest::addColumn<double>("bound");
        QTest::addColumn<double>("position");
        // A page side of 1e12, past the int range, with ordinary items.
        QTest::newRow("page wider than the int range") << 1e12 << 40.0 << 10.0;
        // Item sizes and positions near 1e171 on an ordinary page.
        QTest::newRow("item bounds near 1e171") << 840.0 << 1e171 << 1e171;
        QTest::newRow("negative extremes") << 840.0 << -1e200 << -1e200;
        QTest::newRow("ordinary") << 840.0 << 40.0 << 10.0;
    }
    // Drawn as loaded, these converted floats past the int range to int;
    // clamped at load, every drawing step stays within it.
    void extremeSizesAreClampedOnLoad()
    {
        // Each row puts its extreme values into one page of two items, read with RGB colours.
        QFETCH(double, side);
        QFETCH(double, bound);
        QFETCH(double, position);
        auto doc = newDocument();
        QCOMPARE(loaded(*doc, documentOfExtremes(side, bound, position, 1)), 0);
        CREPage *page = doc->currentPage;
        const double limit = ReportLimits::maxLength;
        // Page sides are clamped to ReportLimits::maxLength.
        QCOMPARE(page->width, qMin(side, limit));
        QCOMPARE(page->height, qMin(side, limit));
        QCOMPARE(page->items.size(), 2);
        // Both holders and their contents are checked, since documentOfExtremes gives each of them
        // the same extreme fields.
        for (const CREPageItem *holder : qAsConst(page->items)) {
            for (const CREPageItem *item :
                 std::initializer_list<const CREPageItem *> { holder, holder->content }) {
                QVERIFY(item);
                QCOMPARE(item->boundSize,
                         QSizeF(qBound(-limit, bound, limit), qBound(-limit, bound, limit)));
                QCOMPARE(item->transform.dx(), qBound(-limit, position, limit));
                QVERIFY(qAbs(item->shape.boundingRect().right()) <= limit);
                QVERIFY(item->rotation >= -360 && item->rotation <= 360);
                QVERIFY(item->outlineWidth >= 0 && item->outlineWidth <= ReportLimits::maxFactor);
            }
        }
        // Loading made a thumbnail for the page despite the extremes.
        QVERIFY(page->thumbnail && !page->thumbnail->isNull());
        QImage sheet(300, 300, QImage::Format_ARGB32);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        CDrawMode mode;
        mode.preview = true;
        // The page is drawn once in preview mode into a 300 x 300 rectangle, and once more with
        // boundaries shown. The widget is also grabbed, so every drawing path runs on the clamped
        // values.
        page->draw(&painter, QRectF(0, 0, 300, 300), &mode, &doc->drawStyle, true, false);
        mode.preview = false;
        mode.boundaries = true;
        page->draw(&painter, &mode, &doc->drawStyle, true, false);
        painter.end();
        QVERIFY(!doc->grab().isNull());
    }

    void colourWithAnInvalidModelReadsAsTheDefault_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<bool>("kept");
        // Spec 1 is RGB, so the page and item colours read as written.
        QTest::newRow("RGB") << 1 << true;
        // Spec values outside the valid range read as the defaults: a white background and black
        // item colours.
        QTest::newRow("model 6") << 6 << false;
        QTest::newRow("model 127") << 127 << false;
        QTest::newRow("model -3") << -3 << false;
    }
    void colourWithAnInvalidModelReadsAsTheDefault()
    {
        QFETCH(int, model);
        QFETCH(bool, kept);
        auto doc = newDocument();
        QCOMPARE(loaded(*doc, documentOfExtremes(840, 40, 10, qint8(model))), 0);
        CREPage *page = doc->currentPage;
        // The background was written as 0x1111, 0x2222, 0x3333, which reads back as 0x11, 0x22,
        // 0x33.
        QCOMPARE(page->bgColor, kept ? QColor(0x11, 0x22, 0x33) : QColor(Qt::white));
        // The first item is a holder, which documentOfExtremes writes with the same red, green and
        // blue colours as its content.
        const CREPageItem *item = page->items.first();
        QCOMPARE(item->color, kept ? QColor(Qt::red) : QColor(Qt::black));
        QCOMPARE(item->outlineColor, kept ? QColor(Qt::green) : QColor(Qt::black));
        QCOMPARE(item->frameColor, kept ? QColor(Qt::blue) : QColor(Qt::black));
    }
};

// QTEST_MAIN supplies main and the application object that the document widgets rely on.
QTEST_MAIN(TestReportFile)
#include "tst_reportfile.moc"
