#include "viewlistitemwidget.h"

#include "cappsettings.h"
#include "cdrawmode.h"
#include "crepage.h"
#include "crepageitem.h"
#include "creportcreator.h"
#include "creportpe.h"
#include "cstorage.h"
#include "itemview.h"

#include <QPainter>

#include <algorithm>

namespace {

// Page units per view pixel of a card.
constexpr double pageUnitsPerPixel = 1.334;
// Records per page of a page without a limit.
constexpr int unlimited = 1000000;

// The card document a window holds, when it has a current page to draw.
CReportPE *cardDocument(CReportCreatorWin *window)
{
    if (!window || !window->content())
        return nullptr;
    CReportPE *doc = window->content()->m_pReportPE;
    return doc && doc->currentPage ? doc : nullptr;
}

// Whether the page shows record data: a data field, a record image or a
// barcode, which each take the page's record.
bool showsRecordData(const CREPage *page)
{
    return page
        && std::any_of(page->items.cbegin(), page->items.cend(), [](const CREPageItem *item) {
               const CREPageItem *c = item->content;
               return c
                   && (c->type == CREPageItem::TypeData || c->type == CREPageItem::TypeRecordImage
                       || c->type == CREPageItem::TypeBarcode);
           });
}

// Binds the page's block items as printing does: blocks whose own page
// shows record data take the next records in block-number order (ties in
// page order), drawing nothing once none is left; every other block shows
// the first record. Every block gets the page number.
void bindBlocks(CREPage *page, const QVector<int> &records, int &cursor, int pageNumber)
{
    QVector<CREPageItem *> recordBlocks;
    for (CREPageItem *item : qAsConst(page->items)) {
        CREPageItem *c = item->content;
        if (!c || c->type != CREPageItem::TypeBlock)
            continue;
        c->pageNumber = pageNumber;
        if (showsRecordData(c->block)) {
            recordBlocks.append(c);
        } else {
            c->recordIndex = records.first();
            c->index = 0;
        }
    }
    std::stable_sort(recordBlocks.begin(), recordBlocks.end(),
                     [](const CREPageItem *a, const CREPageItem *b) {
                         return a->blockNumber < b->blockNumber;
                     });
    for (CREPageItem *c : qAsConst(recordBlocks)) {
        if (cursor < records.size()) {
            c->recordIndex = records.at(cursor++);
            c->index = 0;
        } else {
            c->recordIndex = records.first();
            c->index = -1;
        }
    }
}

} // namespace

double cardScale(const CDataFile *dataFile, const double *zoom)
{
    const double textScale = dataFile && dataFile->settings ? dataFile->settings->textScale : 1.0;
    return (zoom ? *zoom : 1.0) * textScale;
}

viewListItemWidget::viewListItemWidget(CStorage *storage, QWidget *parent)
    : QWidget(parent)
    , storage(storage)
{
}

void viewListItemWidget::setItem(const itemView &item)
{
    bottomTexts = item.bottomTexts;
    rightTexts = item.rightTexts;
    image = item.image;
    iconSize = item.iconSize;
    cardHeight = item.cardHeight;
    cardWidth = item.cardWidth;
    zoom = item.zoom;
    recordIndex = item.recordIndex;
    recordId = item.recordId;
    dataFile = item.dataFile;
    cardWindow = item.cardWindow;
    searchElement = item.searchElement;
}

void viewListItemWidget::paintEvent(QPaintEvent *)
{
    if (!dataFile)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    drawThumbImage(&painter, recordIndex, dataFile, cardWindow, cardScale(dataFile, zoom), true,
                   searchElement);
}

void viewListItemWidget::drawThumbImage(QPainter *painter, int position, CDataFile *df,
                                        CReportCreatorWin *window, double scale, bool selMode,
                                        CDataFile::FILTERS_OP *search)
{
    CReportPE *doc = cardDocument(window);
    if (!doc || !df || position < 0 || position >= df->doc.lines.size())
        return;
    const CREPage *current = doc->currentPage;
    const QRectF target(0, 0, 2 * int(current->width / pageUnitsPerPixel * scale),
                        2 * int(current->height / pageUnitsPerPixel * scale));
    CDrawMode mode;
    mode.preview = true;
    mode.plainText = false;
    mode.data = true;
    mode.boundaries = true;
    mode.gridX = 0.0;
    mode.gridY = 0.0;
    mode.dataFile = df;

    const QVector<int> records { position };
    int cursor = 0;
    int pageNumber = 1;
    for (const QList<CREPage *> *group : qAsConst(doc->pageGroups)) {
        for (CREPage *page : *group) {
            if (cursor >= records.size())
                return;
            page->searchElement = search;
            QList<QImage> thumbs = storage ? storage->getThumbImage(position) : QList<QImage>();
            QList<QImage *> thumbPointers;
            for (QImage &thumb : thumbs)
                thumbPointers.append(&thumb);
            page->setThumbImg(thumbPointers);
            const int perPage = page->recordsPerPage == 0 ? unlimited : page->recordsPerPage;
            if (perPage < 0)
                continue;
            for (int copy = 0; copy < perPage && cursor < records.size(); ++copy) {
                page->recordIndex = records.at(cursor);
                page->pageNumber = pageNumber;
                page->prefillData();
                const bool consumes = showsRecordData(page);
                if (consumes)
                    ++cursor;
                bindBlocks(page, records, cursor, pageNumber);
                page->textScale = scale;
                page->selMode = selMode;
                page->draw(painter, target, &mode, &doc->drawStyle, true, false);
                ++pageNumber;
                if (!consumes)
                    break;
            }
        }
    }
}

QImage viewListItemWidget::getThumbImage(int position, CDataFile *df, CReportCreatorWin *window,
                                         double scale, bool selMode,
                                         CDataFile::FILTERS_OP *search)
{
    QImage card(10, 10, QImage::Format_ARGB32);
    card.fill(Qt::white);
    const CReportPE *doc = cardDocument(window);
    if (!doc)
        return card;
    const CREPage *current = doc->currentPage;
    const QSize size(2 * int(current->width / pageUnitsPerPixel * scale),
                     2 * int(current->height / pageUnitsPerPixel * scale));
    if (size.isEmpty())
        return card;
    card = QImage(size, QImage::Format_ARGB32);
    card.fill(Qt::white);
    QPainter painter(&card);
    drawThumbImage(&painter, position, df, window, scale, selMode, search);
    return card;
}
