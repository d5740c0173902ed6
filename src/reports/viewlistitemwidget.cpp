/*
 * Draws a card document bound to one record, both for the card view's hidden widget and for
 * thumbnail images. setItem copies a card's fields into the widget, and paintEvent draws them
 * through drawThumbImage. drawThumbImage sizes the target from the window's current page, and
 * walkCard walks that document's pages as the print plan does for the single record, binding and
 * drawing each page. getThumbImage runs the same drawing on a fresh image. Each path draws nothing
 * when the window has no document with a current page.
 */
#include "viewlistitemwidget.h"

#include "cappsettings.h"
#include "cdrawmode.h"
#include "crepage.h"
#include "crepageitem.h"
#include "creportcreator.h"
#include "creportpe.h"
#include "cstorage.h"
#include "itemview.h"
#include "printplan.h"

#include <QPainter>

#include <algorithm>

namespace {

// Page units per view pixel of a card.
constexpr double pageUnitsPerPixel = 1.334;

// The card document a window holds, when it has a current page to draw.
CReportPE *cardDocument(CReportCreatorWin *window)
{
    if (!window || !window->content())
        return nullptr;
    CReportPE *doc = window->content()->m_pReportPE;
    // A document without a current page counts as none, since the callers size the drawing from
    // that page.
    return doc && doc->currentPage ? doc : nullptr;
}

} // namespace

double cardScale(const CDataFile *dataFile, const double *zoom)
{
    // With no settings the text scale is 1, and with no zoom the zoom is 1: zoom 2 and text scale
    // 0.75 give 1.5.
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
    // The size and zoom fields are pointers, so the widget reads the shared values as they are
    // when it draws.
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
    // Without a data file nothing is painted, not even the white background.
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
    const CReportPE *doc = cardDocument(window);
    if (!doc)
        return;
    const CREPage *current = doc->currentPage;
    CardWalkOptions options;
    // A page 863 units wide at scale 1 gives 863 / 1.334 = 646.9, truncated to 646, doubled to
    // 1292.
    options.target = QRectF(0, 0, 2 * int(current->width / pageUnitsPerPixel * scale),
                            2 * int(current->height / pageUnitsPerPixel * scale));
    options.textScale = scale;
    options.selMode = selMode;
    options.search = search;
    walkCard(painter, position, df, window, storage, options);
}

int viewListItemWidget::walkCard(QPainter *painter, int position, CDataFile *df,
                                 CReportCreatorWin *window, CStorage *storage,
                                 const CardWalkOptions &options)
{
    CReportPE *doc = cardDocument(window);
    // A position outside the data file's lines draws nothing and counts 0 pages.
    if (!doc || !df || position < 0 || position >= df->doc.lines.size())
        return 0;
    CDrawMode mode;
    mode.preview = true;
    mode.plainText = false;
    mode.data = true;
    mode.boundaries = true;
    mode.gridX = 0.0;
    mode.gridY = 0.0;
    mode.dataFile = df;
    // Cards are small: record images come from pictures decoded at the size
    // drawn (the thumbnail mostly), never the whole photograph.
    mode.screenPictures = true;

    // The card's pages as printing walks them, over this one record.
    const QVector<int> records { position };
    // The walk runs over the list holding only this record; each next() names a page group and a
    // page within it.
    PrintPlan::Walk walk(PrintPlan::shapeOf(doc), records);
    PrintPlan::OutputPage output;
    int drawn = 0;
    while (walk.next(&output)) {
        CREPage *page = doc->pageGroups.at(output.group)->at(output.page);
        if (options.giveSearchAndThumbs) {
            page->searchElement = options.search;
            QList<QImage> thumbs
                = storage ? storage->getThumbImage(position) : QList<QImage>();
            QList<QImage *> thumbPointers;
            for (QImage &thumb : thumbs)
                thumbPointers.append(&thumb);
            page->setThumbImg(thumbPointers);
        }
        PrintPlan::bindPage(page, output, records);
        page->textScale = options.textScale;
        page->selMode = options.selMode;
        // Whitening before each page keeps every page drawn into that image from landing over the
        // one before.
        if (options.fillBeforePage)
            options.fillBeforePage->fill(Qt::white);
        page->draw(painter, options.target, &mode, &doc->drawStyle, true,
                   options.renderBigFont);
        ++drawn;
    }
    return drawn;
}

QImage viewListItemWidget::getThumbImage(int position, CDataFile *df, CReportCreatorWin *window,
                                         double scale, bool selMode,
                                         CDataFile::FILTERS_OP *search)
{
    // The 10 x 10 white image is what the caller gets whenever no card page can be drawn.
    QImage card(10, 10, QImage::Format_ARGB32);
    card.fill(Qt::white);
    const CReportPE *doc = cardDocument(window);
    if (!doc)
        return card;
    const CREPage *current = doc->currentPage;
    // Same size formula as drawThumbImage, so the image holds exactly the drawing target.
    const QSize size(2 * int(current->width / pageUnitsPerPixel * scale),
                     2 * int(current->height / pageUnitsPerPixel * scale));
    // A page of zero size, or a scale small enough to truncate to 0, keeps the fallback image.
    if (size.isEmpty())
        return card;
    card = QImage(size, QImage::Format_ARGB32);
    card.fill(Qt::white);
    QPainter painter(&card);
    drawThumbImage(&painter, position, df, window, scale, selMode, search);
    return card;
}
