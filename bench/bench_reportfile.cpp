// The report file format: a 50-page report of 40 items per page, 10 blocks
// and 20 embedded 1024-pixel photographs saved to and loaded from a file, and
// a card list of 500 cards loaded one after another. Each against Qt's own
// QDataStream operators writing and reading the same values without checks;
// the picture encoding and decoding are printed on their own.
//
// Usage: bench_reportfile [--runs N]

#include "reportbench.h"

#include "reportfileheader.h"
#include "testsupport.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTextStream>

using namespace ReportBench;

namespace {

// Builds 10 blocks of four data items each, then 50 pages of 40 items. The document's current page
// serves as page 0, so only 49 pages are added. Items on a page link to the blocks by position, so
// the blocks must exist before the pages.
void buildReport(CReportPE &doc)
{
    QVector<CREPage *> blocks;
    for (int b = 0; b < 10; ++b) {
        // Blocks are 800 x 100, and their four items sit 200 apart. For example, item 3 spans x
        // 600 to 790.
        CREPage *block = doc.addBlock(QSizeF(800, 100), QStringLiteral("Block %1").arg(b));
        for (int i = 0; i < 4; ++i)
            addItem(block, CREPageItem::TypeData, QStringLiteral("title"),
                    QRectF(i * 200, 0, 190, 90));
        blocks << block;
    }
    // Counts the photographs placed so far. It stops at 20, so only pages 0 to 19 carry one.
    int picture = 0;
    for (int p = 0; p < 50; ++p) {
        CREPage *page = p == 0 ? doc.currentPage
                               : doc.addPage(QSizeF(840, 1188), QStringLiteral("Page %1").arg(p));
        for (int i = 0; i < 40; ++i) {
            // A grid of four columns 200 apart and rows 110 apart. For example, i = 39 gives
            // column 3 and row 9, so the box starts at (620, 1010).
            const QRectF r(20 + (i % 4) * 200, 20 + (i / 4) * 110, 190, 100);
            if (i == 0 && picture < 20) {
                CREPageItem *c = addItem(page, CREPageItem::TypeImage, QString(), r);
                // The pre-increment passes 1 to 20 in turn, so the counter reaches 20 on page 19
                // and the condition above fails from then on.
                c->image = TestSupport::noisyPhotograph(++picture, 1024, 768);
            } else if (i == 1) {
                CREPageItem *c = addItem(page, CREPageItem::TypeBlock, QString(), r);
                // Every page's second item refers to a block, cycling through the ten. For
                // example, page 13 uses block 3.
                c->block = blocks.at(p % 10);
            } else {
                // The remaining items alternate by i % 3. For example, i = 3 or 6 gives a label,
                // and i = 4 or 5 gives a data item.
                CREPageItem *c
                    = addItem(page, i % 3 ? CREPageItem::TypeData : CREPageItem::TypeLabel,
                              QStringLiteral("notes"), r);
                c->setText(QStringLiteral("Item %1 on page %2").arg(i).arg(p));
            }
        }
    }
}

// The header with Qt's operators: the magic, version, name, reserved number
// and preview.
void writeReferenceHeader(QDataStream &out, const CReportPE &doc, const QImage &preview)
{
    // writeBytes puts a quint32 length before the magic bytes, which is why the reader takes a
    // length first.
    out.writeBytes(ReportFile::magic, ReportFile::magicBytes);
    // qint32(1) is the reserved number in the header.
    out << qint32(ReportFile::currentVersion) << doc.reportName << qint32(1) << preview;
}

void readReferenceHeader(QDataStream &in)
{
    // Every value is read into a local and discarded. Only the cost of reading in the writer's
    // order matters.
    quint32 length = 0;
    char magic[ReportFile::magicBytes];
    qint32 version = 0;
    QString name;
    qint32 reserved = 0;
    QImage preview;
    in >> length;
    // The length read just before is writeBytes' prefix. The magic follows as magicBytes raw
    // bytes.
    in.readRawData(magic, ReportFile::magicBytes);
    in >> version >> name >> reserved >> preview;
}

// The same values as the document's writer with Qt's operators and no
// checks: the header with the same preview, the canvas settings, the blocks
// and the page groups.
void writeReference(QDataStream &out, const CReportPE &doc, const QImage &preview)
{
    writeReferenceHeader(out, doc, preview);
    // The qint32(1) after the snap flag is what the reader takes as its third grid value.
    out << qint32(doc.showGrid) << qint32(doc.snap) << qint32(1) << doc.gridStepX
        << doc.gridStepY;
    // Writes one page or block: its size, name, two zero ints, background, then the item count n.
    // The loop after it writes 2 x n item records.
    const auto page = [&out](const CREPage *p) {
        out << p->width << p->height << p->name << qint32(0) << qint32(0) << p->bgColor << p->bgMode
            << p->bgImage << qint32(p->items.size());
        for (const CREPageItem *h : p->items) {
            // Each item is written twice, once for the holder and once for its content. Each
            // record has the same field list, so the reader must read twice the count.
            for (const CREPageItem *i : { h, static_cast<const CREPageItem *>(h->content) }) {
                out << qint32(i->type) << qint8(0) << qint8(0) << i->spareText << i->fieldId
                    << i->transform << i->rotation << i->boundSize << i->shape << i->color
                    << i->spareSize << i->image << qint8(0) << qint8(0) << i->text << i->font
                    << qint64(i->alignment) << qint32(i->outlineStyle) << i->outlineWidth
                    << i->outlineColor << qint32(i->index) << qint32(i->frameStyle) << i->frameColor
                    << qint32(i->fitMode) << qint32(i->blockNumber) << qint32(i->imageNumber)
                    << qint32(i->barcodeKind);
            }
        }
    };
    // Blocks come first, each a page record. Then come the page groups, each with its own page
    // count before its pages.
    out << qint32(doc.blocks.size());
    for (const CREPage *b : doc.blocks)
        page(b);
    out << qint32(doc.pageGroups.size());
    for (const QList<CREPage *> *g : doc.pageGroups) {
        out << qint32(g->size());
        for (const CREPage *p : *g)
            page(p);
    }
}

// Reads back exactly what writeReference wrote, in the same order and the same types. Any change
// to one side must be mirrored here, or every later value is misread.
void readReference(QDataStream &in)
{
    readReferenceHeader(in);
    qint32 grid, snap, boundaries;
    double stepX, stepY;
    in >> grid >> snap >> boundaries >> stepX >> stepY;
    const auto page = [&in] {
        double w, h;
        QString name;
        qint32 a, b, n;
        QColor colour;
        qint8 mode;
        QImage image;
        in >> w >> h >> name >> a >> b >> colour >> mode >> image >> n;
        // The loop runs 2 x n times to match the holder and content records written per item. The
        // last qint32 of a record, the barcode kind, lands in type again because nothing is kept.
        for (int k = 0; k < 2 * n; ++k) {
            qint32 type, i1, i2, i3, i4, i5, i6;
            qint8 f1, f2, f3, f4;
            QString s1, s2, text;
            QTransform t;
            double rotation, outline;
            QSizeF size, spare;
            QPainterPath shape;
            QColor c1, c2, c3;
            QImage picture;
            QFont font;
            qint64 align;
            in >> type >> f1 >> f2 >> s1 >> s2 >> t >> rotation >> size >> shape >> c1 >> spare
                >> picture >> f3 >> f4 >> text >> font >> align >> i1 >> outline >> c2 >> i2 >> i3
                >> c3 >> i4 >> i5 >> i6 >> type;
        }
    };
    // count is reused, first for the blocks and then for the number of page groups.
    qint32 count = 0;
    in >> count;
    for (int i = 0; i < count; ++i)
        page();
    in >> count;
    for (int g = 0; g < count; ++g) {
        qint32 pages = 0;
        in >> pages;
        for (int i = 0; i < pages; ++i)
            page();
    }
}

// The preview a document's file carries, read back from its bytes.
QImage previewOf(CReportPE &doc)
{
    // Saves the whole document into memory and reads only its header back. The reference writer
    // can then emit the same preview without rendering one inside its timed job.
    QByteArray bytes;
    {
        // The writing stream goes out of scope before the bytes are read below.
        QDataStream s(&bytes, QIODevice::WriteOnly);
        doc.save(s);
    }
    QDataStream in(bytes);
    ReportFile::Header header;
    ReportFile::readHeader(in, header);
    return header.preview;
}

} // namespace

int main(int argc, char **argv)
{
    TestSupport::KnHome home;
    QApplication app(argc, argv);
    const int runs = ReportBench::runsOption(app.arguments(), 5);
    QTextStream out(stdout);
    Collection col;
    col.build(home.filePath(QStringLiteral("Bench/")), 100, 2);
    CReportPE doc(col.db.get(), col.settings.get());
    buildReport(doc);
    const QString path = home.filePath(QStringLiteral("report.knr"));
    const QString refPath = home.filePath(QStringLiteral("reference.bin"));
    // Taken once, outside any timing.
    const QImage preview = previewOf(doc);

    // Each run reopens the file with WriteOnly, which truncates it. The stream and file close when
    // the lambda returns.
    const auto saveJob = [&] {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QDataStream s(&file);
        doc.save(s);
    };
    const auto saveRefJob = [&] {
        QFile file(refPath);
        file.open(QIODevice::WriteOnly);
        QDataStream s(&file);
        // The reference writes and reads with the same fixed stream version, so the reading side
        // decodes what the writing side produced.
        s.setVersion(QDataStream::Qt_4_6);
        writeReference(s, doc, preview);
    };
    const Paired saveTimes = pairedTimes(runs, saveJob, saveRefJob);
    const QVector<double> &save = saveTimes.job;
    const QVector<double> &saveRef = saveTimes.reference;
    // A separate document is used, so loading never replaces the report that the save jobs write.
    // The load reads the file left by the last save run.
    CReportPE reread(col.db.get(), col.settings.get());
    const auto loadJob = [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QDataStream s(&file);
        // Any nonzero result from load is treated as failure and aborts the benchmark.
        if (reread.load(s) != 0)
            qFatal("load failed");
    };
    const auto loadRefJob = [&] {
        QFile file(refPath);
        file.open(QIODevice::ReadOnly);
        QDataStream s(&file);
        s.setVersion(QDataStream::Qt_4_6);
        readReference(s);
    };
    const Paired loadTimes = pairedTimes(runs, loadJob, loadRefJob);
    const QVector<double> &load = loadTimes.job;
    const QVector<double> &loadRef = loadTimes.reference;
    // Integer division by 1024. For example, 3,000,000 bytes is reported as 2929 KiB.
    out << "report of 50 pages x 40 items, 10 blocks, 20 photographs ("
        << QFileInfo(path).size() / 1024 << " KiB, reference " << QFileInfo(refPath).size() / 1024
        << " KiB)\n";
    out << "  save: median " << median(save) << " ms, reference " << median(saveRef)
        << " ms, ratio " << median(save) / median(saveRef) << " (target at most 1.3)\n";
    // Regenerates the thumbnail of every block and every page of the reloaded report. It is timed
    // separately so its share of the load can be printed next to it.
    const QVector<double> thumbnails = times(runs, [&] {
        for (CREPage *block : qAsConst(reread.blocks))
            block->generateThumbnail(false);
        for (const QList<CREPage *> *group : qAsConst(reread.pageGroups))
            for (CREPage *page : *group)
                page->generateThumbnail(false);
    });
    out << "  load: median " << median(load) << " ms, reference " << median(loadRef)
        << " ms, ratio " << median(load) / median(loadRef)
        << " (target at most 1.3); of which the page and block thumbnails the load makes "
        << median(thumbnails) << " ms\n";

    // The pictures alone: their PNG encoding and decoding.
    const QImage photo = TestSupport::noisyPhotograph(1, 1024, 768);
    // Shared by the two timings: the decode runs read the bytes the last encode run left.
    QByteArray png;
    const QVector<double> encode = times(runs, [&] {
        // Clearing first leaves exactly one encoded image in png for the decoder.
        png.clear();
        QDataStream s(&png, QIODevice::WriteOnly);
        // Qt's QImage stream operator stores the image in PNG form, so this times the PNG
        // encoding.
        s << photo;
    });
    const QVector<double> decode = times(runs, [&] {
        QDataStream s(png);
        QImage image;
        s >> image;
    });
    out << "  one photograph: encoding " << median(encode) << " ms, decoding " << median(decode)
        << " ms (x20 in the report)\n";

    // A card list of 500 cards.
    CReportPE cardDoc(col.db.get(), col.settings.get());
    // A 177 x 177 page with four title items stacked 40 apart: their tops are at y 5, 45, 85 and
    // 125.
    cardDoc.currentPage->setPageSize(QSizeF(177, 177));
    for (int i = 0; i < 4; ++i)
        addItem(cardDoc.currentPage, CREPageItem::TypeData, QStringLiteral("title"),
                QRectF(5, 5 + 40 * i, 160, 35));
    // The card is saved once. Every entry of the card list below is a copy of these bytes.
    QByteArray card;
    {
        QDataStream s(&card, QIODevice::WriteOnly);
        cardDoc.save(s);
    }
    QByteArray cardRef;
    {
        QDataStream s(&cardRef, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_4_6);
        // The reference card gets the same preview as the real one through previewOf.
        writeReference(s, cardDoc, previewOf(cardDoc));
    }
    // 500 copies of the same bytes. QVector's fill constructor shares the data, so no bytes are
    // duplicated.
    const QList<QByteArray> cards = QVector<QByteArray>(500, card).toList();

    // Listed one after another as the card list and the cards manager list
    // them: each card's header (name and preview).
    const auto listingJob = [&] {
        // Only the header of each card is read, as a listing needs. A refused header aborts.
        for (const QByteArray &bytes : cards) {
            QDataStream s(bytes);
            ReportFile::Header header;
            if (!ReportFile::readHeader(s, header))
                qFatal("card header refused");
        }
    };
    const auto listingRefJob = [&] {
        for (int i = 0; i < cards.size(); ++i) {
            // A new stream on each pass starts again at the first byte of the same reference card.
            QDataStream s(cardRef);
            s.setVersion(QDataStream::Qt_4_6);
            readReferenceHeader(s);
        }
    };
    const Paired listingTimes = pairedTimes(runs, listingJob, listingRefJob);
    const QVector<double> &listing = listingTimes.job;
    const QVector<double> &listingRef = listingTimes.reference;
    out << "500 cards listed (header and preview of each): median " << median(listing)
        << " ms, reference " << median(listingRef) << " ms, ratio "
        << median(listing) / median(listingRef) << " (target at most 1.3)\n";

    // Each card loaded whole into the document, one after another.
    const auto cardLoadJob = [&] {
        for (const QByteArray &bytes : cards) {
            QDataStream s(bytes);
            // All 500 cards load into the same cardDoc one after another.
            if (cardDoc.load(s) != 0)
                qFatal("card load failed");
        }
    };
    const auto cardRefLoadJob = [&] {
        for (int i = 0; i < cards.size(); ++i) {
            QDataStream s(cardRef);
            s.setVersion(QDataStream::Qt_4_6);
            readReference(s);
        }
    };
    const Paired cardLoadTimes = pairedTimes(runs, cardLoadJob, cardRefLoadJob);
    const QVector<double> &cardLoad = cardLoadTimes.job;
    const QVector<double> &cardRefLoad = cardLoadTimes.reference;
    // Regenerates the card page's thumbnail 500 times, once per loaded card, to show its share of
    // the card load time.
    const QVector<double> cardThumbs = times(runs, [&] {
        for (int i = 0; i < cards.size(); ++i)
            cardDoc.currentPage->generateThumbnail(false);
    });
    out << "500 cards loaded whole: median " << median(cardLoad) << " ms, reference "
        << median(cardRefLoad) << " ms, ratio " << median(cardLoad) / median(cardRefLoad)
        << " (target at most 1.3); of which the page thumbnails the load makes "
        << median(cardThumbs) << " ms\n";
    return 0;
}
