// Report pages filled from records and drawn, against the same primitives
// drawn with plain QPainter calls in the same run.
//
// - printing: an A4 page of 30 items of every kind filled and drawn for
//   --pages records into a 2480 x 3508 white image;
// - cards: a 150 x 150 card (title, two data items, one of them a long note,
//   and an all-record-images item) drawn into a 200 x 200 cell for every
//   record;
// - generateThumbnail of the A4 page.
//
// The records of a part are dealt out over --runs runs (run k takes every
// runs-th record from the k-th), so every record is drawn once, each run
// covers the whole collection, and the per-page and per-card figures are
// medians over the runs. Job and reference draw the same records in turns,
// after a short warm-up neither is timed in.
//
// Usage: bench_reportpage [--records N] [--pages N] [--runs N]
//                         [--only printing|cards|thumbnail]

#include "reportbench.h"

#include "barcodepicture.h"
#include "cdrawmode.h"
#include "cstyle.h"
#include "testsupport.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>
#include <QTextStream>

using namespace ReportBench;

namespace {

struct Options
{
    int records = 100000;
    int pages = 1000;
    int runs = 5;
    QString only; // "printing", "cards" or "thumbnail": that part alone
};

Options parse(const QStringList &args)
{
    Options o;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--records"))
            o.records = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--pages"))
            o.pages = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--runs"))
            o.runs = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--only"))
            o.only = args.at(i + 1);
    }
    o.runs = qMax(1, o.runs);
    return o;
}

// Times of a job and its reference over count records dealt out over runs
// runs: the per-record medians of the runs and the totals. rows holds the
// records the job and the reference draw next; a warm-up round draws the
// first few records with neither timed.
struct Shares
{
    double jobPer = 0;
    double referencePer = 0;
    double jobAll = 0;
    double referenceAll = 0;
};

Shares sharedTimes(int runs, int count, QVector<int> &rows, const std::function<void()> &job,
                   const std::function<void()> &reference)
{
    Shares result;
    rows.clear();
    for (int r = 0; r < qMin(count, 10); ++r)
        rows << r;
    job();
    reference();
    QVector<double> jobPer;
    QVector<double> referencePer;
    for (int run = 0; run < runs; ++run) {
        rows.clear();
        for (int r = run; r < count; r += runs)
            rows << r;
        if (rows.isEmpty())
            continue;
        const Paired t = pairedTimes(1, job, reference);
        result.jobAll += t.job.first();
        result.referenceAll += t.reference.first();
        jobPer << t.job.first() / rows.size();
        referencePer << t.reference.first() / rows.size();
    }
    result.jobPer = median(jobPer);
    result.referencePer = median(referencePer);
    return result;
}

// The A4 page: data fields of every type, labels, variables, record images,
// an all-record-images item, barcodes, a QR code and a block of five items.
void buildPrintPage(CReportPE &doc)
{
    CREPage *page = doc.currentPage;
    CREPage *block = doc.addBlock(QSizeF(800, 100), QStringLiteral("Block"));
    for (int i = 0; i < 5; ++i)
        addItem(block, CREPageItem::TypeData, QString::fromLatin1(kFields[i].id),
                QRectF(i * 160, 0, 150, 90));
    int slot = 0;
    const auto next = [&slot](double h) {
        const QRectF r(20 + (slot % 3) * 270, 20 + (slot / 3) * 110, 260, h);
        ++slot;
        return r;
    };
    for (const Field &f : kFields)
        if (f.type != C::TypeImageList && f.type != C::TypeIcon)
            addItem(page, CREPageItem::TypeData, QString::fromLatin1(f.id), next(100));
    for (const char *id : { "title", "price", "notes" })
        addItem(page, CREPageItem::TypeLabel, QString::fromLatin1(id), next(40))->isVariable = true;
    for (const char *v : { "#pagenumber", "#date", "#dbname" })
        addItem(page, CREPageItem::TypeLabel, QString::fromLatin1(v), next(40))->isVariable = true;
    for (int i = 0; i < 2; ++i)
        addItem(page, CREPageItem::TypeRecordImage, QStringLiteral("images"), next(100))->index = i;
    addItem(page, CREPageItem::TypeAllImages, QStringLiteral("icon"), next(100));
    addItem(page, CREPageItem::TypeBarcode, QStringLiteral("id"), next(100))->barcodeKind = 3;
    addItem(page, CREPageItem::TypeBarcode, QStringLiteral("id"), next(100))->barcodeKind = 2;
    addItem(page, CREPageItem::TypeBarcode, QStringLiteral("title"), next(100))->barcodeKind = 0;
    CREPageItem *b = addItem(page, CREPageItem::TypeBlock, QString(), QRectF(20, 1000, 800, 100));
    b->block = block;
    b->index = 0;
}

// The same primitives with plain QPainter calls and the quality the page
// draws with (antialiasing, smooth picture scaling): each data text through
// a QTextDocument of the same size, the record's own pictures read from the
// image store and drawn with drawImage, barcode pictures made beforehand.
void drawReference(QPainter &p, CREPage *page, CDataFile *db, int record,
                   const QVector<QImage> &barcodes, const QImage &icon)
{
    C::slinedata *rec = db->doc.lines.at(record);
    QVector<QImage> records;
    for (const idNameImg &ref :
         rec->getListIdNameImg(db->indexByFieldID(QStringLiteral("images")), QString())) {
        const QImage *stored = db->storage->getImage(ref.id);
        records << (stored ? *stored : QImage());
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(QRectF(0, 0, page->width, page->height), Qt::white);
    int barcode = 0;
    const auto text = [&](const CREPageItem *c, const QString &t, double s) {
        QTextDocument doc;
        doc.setTextWidth(c->boundSize.width() * s);
        QFont f = c->font;
        f.setPixelSize(int(1.3 * f.pointSize() * s));
        doc.setDefaultFont(f);
        doc.setHtml(QStringLiteral("<div>") + t.toHtmlEscaped() + QStringLiteral("</div>"));
        p.save();
        p.scale(1 / s, 1 / s);
        doc.drawContents(&p, QRectF(0, 0, c->boundSize.width() * s, c->boundSize.height() * s));
        p.restore();
    };
    const auto items = [&](CREPage *onPage, const auto &self) -> void {
        for (const CREPageItem *h : qAsConst(onPage->items)) {
            const CREPageItem *c = h->content;
            p.save();
            p.setTransform(h->transform, true);
            p.setClipPath(h->shape, Qt::IntersectClip);
            const QRectF box(QPointF(0, 0), c->boundSize);
            switch (c->type) {
            case CREPageItem::TypeData:
                text(c, db->fieldToText(rec, db->indexByFieldID(c->fieldId), true, false), 6);
                break;
            case CREPageItem::TypeLabel:
                p.drawText(box, c->fieldId);
                break;
            case CREPageItem::TypeRecordImage:
                if (c->index >= 0 && c->index < records.size())
                    p.drawImage(box, records.at(c->index));
                break;
            case CREPageItem::TypeAllImages:
                p.drawImage(box, icon);
                break;
            case CREPageItem::TypeBarcode:
                p.drawImage(box, barcodes.at(barcode++ % barcodes.size()));
                break;
            case CREPageItem::TypeBlock:
                self(c->block, self);
                break;
            default:
                break;
            }
            p.restore();
        }
    };
    items(page, items);
}

void benchPrinting(QTextStream &out, Collection &col, CReportPE &doc, const Options &o)
{
    CREPage *page = doc.currentPage;
    CDrawMode printing;
    printing.data = true;
    printing.boundaries = true;
    printing.dataFile = col.db.get();
    QImage sheet(2480, 3508, QImage::Format_ARGB32);
    const int records = qMin(o.pages, col.db->doc.lines.size());
    QVector<int> rows;
    const auto engineRun = [&] {
        for (const int r : qAsConst(rows)) {
            page->recordIndex = r;
            page->pageNumber = r + 1;
            for (CREPageItem *h : qAsConst(page->items))
                if (h->content->type == CREPageItem::TypeBlock)
                    h->content->recordIndex = r;
            page->prefillData();
            sheet.fill(Qt::white);
            QPainter painter(&sheet);
            page->draw(&painter, QRectF(sheet.rect()), &printing, &doc.drawStyle, true, false);
        }
    };
    // The catalogue codes in Code 39 and Code 128, the title as a QR code.
    C::slinedata *first = col.db->doc.lines.first();
    const QString code
        = col.db->fieldToText(first, col.db->indexByFieldID(QStringLiteral("id")), true, false);
    const QString title
        = col.db->fieldToText(first, col.db->indexByFieldID(QStringLiteral("title")), true, false);
    const QVector<QImage> barcodes { barcodePicture(code, 3, Qt::black),
                                     barcodePicture(code, 2, Qt::black),
                                     qrCodePicture(title, Qt::black) };
    const QImage recordImage = *col.storage->getImage(1);
    const QImage icon = recordImage.scaled(128, 96);
    const auto referenceRun = [&] {
        for (const int r : qAsConst(rows)) {
            sheet.fill(Qt::white);
            QPainter painter(&sheet);
            painter.scale(2480 / page->width, 2480 / page->width);
            drawReference(painter, page, col.db.get(), r, barcodes, icon);
        }
    };
    const Shares t = sharedTimes(o.runs, records, rows, engineRun, referenceRun);
    out << "printing: " << records << " A4 pages of " << page->items.size() << " items in "
        << o.runs << " runs, median per page " << t.jobPer << " ms, reference " << t.referencePer
        << " ms, ratio " << t.jobPer / t.referencePer << " (target at most 1.3)\n";
}

void benchCards(QTextStream &out, Collection &col, CReportPE &doc, const Options &o)
{
    CREPage card(&doc.drawStyle, col.db.get());
    card.width = 150;
    card.height = 150;
    addItem(&card, CREPageItem::TypeData, QStringLiteral("title"), QRectF(5, 5, 140, 20));
    addItem(&card, CREPageItem::TypeData, QStringLiteral("price"), QRectF(5, 30, 140, 20));
    addItem(&card, CREPageItem::TypeData, QStringLiteral("notes"), QRectF(5, 55, 140, 40));
    addItem(&card, CREPageItem::TypeAllImages, QStringLiteral("icon"), QRectF(5, 100, 140, 45));
    CDrawMode cards;
    cards.preview = true;
    cards.data = true;
    cards.boundaries = true;
    cards.dataFile = col.db.get();
    QImage thumb = col.storage->getImage(1)->scaled(160, 120);
    QList<QImage *> thumbs { &thumb };
    QImage cell(200, 200, QImage::Format_ARGB32);
    const int n = col.db->doc.lines.size();
    QVector<int> rows;
    const auto engineRun = [&] {
        for (const int r : qAsConst(rows)) {
            card.recordIndex = r;
            card.setThumbImg(thumbs);
            card.prefillData();
            cell.fill(Qt::white);
            QPainter painter(&cell);
            card.draw(&painter, QRectF(0, 0, 200, 200), &cards, &doc.drawStyle, true, false);
        }
    };
    const auto referenceRun = [&] {
        for (const int r : qAsConst(rows)) {
            cell.fill(Qt::white);
            QPainter painter(&cell);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.scale(200.0 / 150, 200.0 / 150);
            painter.fillRect(QRectF(0, 0, 150, 150), Qt::white); // the card's paper
            C::slinedata *rec = col.db->doc.lines.at(r);
            for (int i = 0; i < 3; ++i) {
                const CREPageItem *c = card.items.at(i)->content;
                QString t
                    = col.db->fieldToText(rec, col.db->indexByFieldID(c->fieldId), true, false);
                // The font the card draws with (pixel size from points) and
                // the same preview cut: what fits in the box plus 200.
                QFont f = c->font;
                f.setPixelSize(int(1.3 * f.pointSize()));
                const QFontMetricsF metrics(f);
                const QSizeF box = c->boundSize;
                t.truncate(int((box.height() / metrics.lineSpacing() + 1)
                               * (box.width() / metrics.horizontalAdvance(QLatin1Char('.'))))
                           + 200);
                QTextDocument d;
                d.setTextWidth(c->boundSize.width());
                d.setDefaultFont(f);
                d.setHtml(t.toHtmlEscaped());
                painter.save();
                painter.setTransform(card.items.at(i)->transform, true);
                d.drawContents(&painter, QRectF(QPointF(0, 0), c->boundSize));
                painter.restore();
            }
            painter.drawImage(QRectF(5, 100, 60, 45), thumb);
        }
    };
    const Shares t = sharedTimes(o.runs, n, rows, engineRun, referenceRun);
    out << "cards: " << n << " cards in " << o.runs << " runs, in all " << t.jobAll
        << " ms (reference " << t.referenceAll << " ms), median per card " << t.jobPer * 1000
        << " us, reference per card " << t.referencePer * 1000 << " us, ratio "
        << t.jobPer / t.referencePer << " (target at most 1.3)\n";
}

void benchThumbnail(QTextStream &out, CReportPE &doc, const Options &o)
{
    CREPage *page = doc.currentPage;
    const QVector<double> t = times(qMax(20, o.runs * 4), [&] { page->generateThumbnail(true); });
    out << "generateThumbnail of the A4 page: median " << median(t) << " ms, 95th percentile "
        << percentile(t, 0.95) << " ms\n";
}

} // namespace

int main(int argc, char **argv)
{
    TestSupport::KnHome home;
    QApplication app(argc, argv);
    const Options o = parse(app.arguments());
    QTextStream out(stdout);
    Collection col;
    out << "building " << o.records << " items..." << Qt::endl;
    col.build(home.filePath(QStringLiteral("Bench/")), o.records, 200);
    CReportPE doc(col.db.get(), col.settings.get());
    buildPrintPage(doc);
    const auto runs
        = [&o](const char *part) { return o.only.isEmpty() || o.only == QLatin1String(part); };
    if (runs("printing"))
        benchPrinting(out, col, doc, o);
    out.flush();
    if (runs("cards"))
        benchCards(out, col, doc, o);
    out.flush();
    if (runs("thumbnail"))
        benchThumbnail(out, doc, o);
    return 0;
}
