/*
 * Writes the report document to a data stream, and reads it back. save writes the magic and
 * version, the name, a preview of the first page and the view settings, then the block pages, then
 * each group of pages. load parses the whole body into a DocumentBody whose StagedDocument owns
 * every new page; on seekable devices a weighing pass runs first. Only after a complete parse is
 * the open document cleared and the staged pages moved over, so a damaged body leaves the open
 * document as it was. adoptLoadedPages then relinks block items to blocks by index and rebuilds
 * the thumbnails.
 */
#include "creportpe.h"

#include "crepage.h"
#include "crepageitem.h"
#include "dbstream.h"
#include "reportenginelog.h"
#include "reportfileheader.h"
#include "statictranslate.h"

#include <QDataStream>
#include <QIODevice>

#include <memory>

namespace {

// The least a page record takes in a file: its size and item count.
constexpr qint64 minPageBytes = 8 + 8 + 4;

// Pages read from a stream before they replace the open document's.
struct StagedDocument
{
    // The staged lists own their pages until load moves them out and clears the lists; whatever is
    // still held when the struct is destroyed is deleted.
    QList<CREPage *> blocks;
    QList<QList<CREPage *> *> groups;

    ~StagedDocument()
    {
        qDeleteAll(blocks);
        for (QList<CREPage *> *group : qAsConst(groups)) {
            qDeleteAll(*group);
            delete group;
        }
    }
};

// A count of blocks, groups or pages: never negative, and no more entries
// than the bytes left can hold.
bool countOk(QDataStream &in, qint32 count, qint64 minEntryBytes)
{
    // A failed stream or a negative count fails before the size check.
    return DbStream::ok(in) && count >= 0 && DbStream::countFits(in, count, minEntryBytes);
}

// Visits the content of every holder, on every page of every group, whose content is a block.
template<typename Visit> void forEachBlockItem(const QList<QList<CREPage *> *> &groups, Visit visit)
{
    for (const QList<CREPage *> *group : groups)
        for (CREPage *page : *group)
            for (CREPageItem *item : qAsConst(page->items))
                if (item->content && item->content->type == CREPageItem::TypeBlock)
                    visit(page, item->content);
}

// What a stream holds after its magic and version, read before it replaces
// the open document.
struct DocumentBody
{
    QString name;
    qint32 grid = 0;
    qint32 snap = 0;
    qint32 boundaries = 0;
    double stepX = 0;
    double stepY = 0;
    StagedDocument staged;
};

// Reads the fields in the order save writes them, with version gates: 257 adds grid, snap and
// steps, 262 adds boundaries, and 258 adds block pages. The preview is decoded and discarded, but
// it still draws on the pixel budget. Each page is added to the staged lists before it loads, so a
// failure partway still frees it.
bool readDocumentBody(QDataStream &in, int version, CStyle *style, CDataFile *dataFile,
                      DbStream::PixelBudget &pixels, DocumentBody &body)
{
    qint32 reserved = 0;
    QImage preview;
    in >> body.name >> reserved;
    if (!DbStream::ok(in) || !DbStream::readImage(in, preview, pixels))
        return false;
    if (version >= 257) {
        in >> body.grid >> body.snap;
        if (version >= 262)
            in >> body.boundaries;
        in >> body.stepX >> body.stepY;
    }
    StagedDocument &staged = body.staged;
    if (version >= 258) {
        qint32 count = 0;
        in >> count;
        if (!countOk(in, count, minPageBytes))
            return false;
        for (qint32 i = 0; i < count; ++i) {
            auto *block = new CREPage(style, dataFile);
            staged.blocks.append(block);
            if (!block->load(in, version, pixels) || !DbStream::ok(in))
                return false;
        }
    }
    qint32 groupCount = 0;
    in >> groupCount;
    // Each group takes at least 4 bytes in the stream, for its page count.
    if (!countOk(in, groupCount, 4))
        return false;
    for (qint32 g = 0; g < groupCount; ++g) {
        auto *group = new QList<CREPage *>;
        staged.groups.append(group);
        qint32 count = 0;
        in >> count;
        if (!countOk(in, count, minPageBytes))
            return false;
        for (qint32 i = 0; i < count; ++i) {
            auto *page = new CREPage(style, dataFile);
            group->append(page);
            if (!page->load(in, version, pixels) || !DbStream::ok(in))
                return false;
        }
    }
    return true;
}

} // namespace

// Returns -1 if there is no first page in the first group. The first page's thumbnail is generated
// with true for the preview and then regenerated with false.
int CReportPE::save(QDataStream &out)
{
    if (pageGroups.isEmpty() || pageGroups.first()->isEmpty())
        return -1;
    out.setVersion(QDataStream::Qt_4_6);
    CREPage *first = pageGroups.first()->first();
    first->generateThumbnail(true);
    const QImage preview = first->thumbnail ? *first->thumbnail : QImage();
    first->generateThumbnail(false);
    out.writeBytes(ReportFile::magic, ReportFile::magicBytes);
    // The qint32(1) occupies the place that load reads into reserved and ignores.
    out << qint32(ReportFile::currentVersion) << reportName << qint32(1) << preview;
    out << qint32(showGrid) << qint32(snap) << qint32(drawMode.boundaries ? 1 : 0) << gridStepX
        << gridStepY;
    // Each block item's index is set to its block's position in blocks, so load can relink by
    // position. Items whose block is absent from the list keep their old index.
    forEachBlockItem(pageGroups, [this](CREPage *, CREPageItem *c) {
        const int at = blocks.indexOf(c->block);
        if (c->block && at >= 0)
            c->index = at;
    });
    out << qint32(blocks.size());
    for (const CREPage *block : qAsConst(blocks))
        block->save(out);
    out << qint32(pageGroups.size());
    for (const QList<CREPage *> *group : qAsConst(pageGroups)) {
        out << qint32(group->size());
        for (const CREPage *page : *group)
            page->save(out);
    }
    return 0;
}

int CReportPE::load(QDataStream &in)
{
    int version = 0;
    if (!ReportFile::readMagicAndVersion(in, version)) {
        qCWarning(lcReportEngine) << "Report stream: not a report or damaged header";
        return -1;
    }
    // A stream from a newer version fails, after newReport has been called.
    if (version > ReportFile::currentVersion) {
        newReport();
        return -1;
    }
    DocumentBody body;
    body.grid = showGrid;
    body.snap = snap;
    body.boundaries = drawMode.boundaries ? 1 : 0;
    body.stepX = gridStepX;
    body.stepY = gridStepY;
    // Every picture of the document draws on one budget of pixels. Where
    // the stream can be read twice, the pictures are first only weighed, so
    // that a document past the budget is refused before a single one is
    // decoded.
    QIODevice *device = in.device();
    if (device && !device->isSequential()) {
        const qint64 start = device->pos();
        // The weighed pages belong to weighed and are deleted when it leaves scope.
        DocumentBody weighed;
        DbStream::PixelBudget weigh { ReportLimits::documentPixels, false };
        if (!readDocumentBody(in, version, &drawStyle, dataFile, weigh, weighed))
            return loadFailed();
        if (!device->seek(start))
            return loadFailed();
        // The status is cleared after the seek so that the decoding pass starts from a good
        // stream.
        in.resetStatus();
    }
    DbStream::PixelBudget pixels { ReportLimits::documentPixels, true };
    if (!readDocumentBody(in, version, &drawStyle, dataFile, pixels, body))
        return loadFailed();
    StagedDocument &staged = body.staged;
    const QString name = body.name;
    const qint32 grid = body.grid;
    const qint32 snapFlag = body.snap;
    const qint32 boundaries = body.boundaries;
    const double stepX = body.stepX;
    const double stepY = body.stepY;

    // The whole stream has been read: it replaces the open document.
    clear();
    // The pointers move to the editor and the staged lists are emptied, so the StagedDocument
    // destructor does not delete the adopted pages.
    blocks = staged.blocks;
    staged.blocks.clear();
    pageGroups = staged.groups;
    staged.groups.clear();
    reportName = name;
    if (version >= 257) {
        showGrid = grid;
        snap = snapFlag;
        if (version >= 262)
            drawMode.boundaries = boundaries != 0;
        gridStepX = stepX;
        gridStepY = stepY;
    }
    adoptLoadedPages();
    // A document with no first page is not an error: newReport is called and 0 returned.
    if (pageGroups.isEmpty() || pageGroups.first()->isEmpty()) {
        newReport();
        return 0;
    }
    currentPage = pageGroups.first()->first();
    // Documents at version 257 or below get the first page renamed to the translated "Pages".
    if (version <= 257)
        currentPage->name = StaticTranslate::t(QStringLiteral("Pages"));
    zoom = 0.75;
    updateView();
    return 0;
}

// Staged pages from the failed read are freed when their DocumentBody goes out of scope in load.
int CReportPE::loadFailed()
{
    qCWarning(lcReportEngine) << "Report stream damaged; the open document is kept";
    return -1;
}

void CReportPE::adoptLoadedPages()
{
    // The block serial restarts at 1, and blocks are registered in list order.
    m_nextBlockSerial = 1;
    for (CREPage *block : qAsConst(blocks)) {
        registerBlock(block);
        block->generateThumbnail(false);
    }
    forEachBlockItem(pageGroups, [this](CREPage *, CREPageItem *c) {
        // A block index outside the list (a damaged file) links to nothing;
        // the item keeps its index and shows its number.
        if (c->index >= 0 && c->index < blocks.size()) {
            CREPage *b = blocks.at(c->index);
            // A linked item takes its field id from the block's reference key and shares the
            // block's thumbnail pointer.
            c->fieldId = b->referenceKey();
            c->block = b;
            c->blockThumb = b->thumbnail;
        } else {
            c->block = nullptr;
            c->blockThumb = nullptr;
        }
    });
    // Thumbnails are generated for every page after linking, so block thumbnails exist before any
    // page that shows them.
    for (const QList<CREPage *> *group : qAsConst(pageGroups))
        for (CREPage *page : *group)
            page->generateThumbnail(false);
}
