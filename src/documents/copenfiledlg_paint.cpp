// Layout, painting of the details band and the hover zones of the database
// manager page.

#include "copenfiledlg.h"

#include "appwindowhooks.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "celistwidget.h"
#include "materializeitemdelegate.h"
#include "scrollarea.h"
#include "statictranslate.h"

#include <QCursor>
#include <QListWidgetItem>
#include <QPainter>
#include <QResizeEvent>

namespace {

// Bottom band height shared with DbManagerLogic, so the painted band and the layout that keeps the
// scroll area above it agree.
constexpr int band = DbManagerLogic::bandHeight;
const QColor bandColor(QStringLiteral("#373737"));
const QColor linkHoverColor(QStringLiteral("#86b3f2"));

} // namespace

void COpenFileDlg::resizeEvent(QResizeEvent *event)
{
    // The host hook sees the event first; relayout then fits the scroll area, left strip and card
    // container to the new size.
    ASProcessResizeEvent(this, event);
    relayout();
}

void COpenFileDlg::relayout()
{
    // Returns while the child widgets are not built yet, so an early resize does nothing.
    if (!list || !scrollArea)
        return;
    // Built from rowTable's size, not from entries, so refreshRows must run before relayout for
    // added or removed cards to change the container height.
    const DbManagerLogic::PageLayout layout
        = DbManagerLogic::pageLayout(width(), height(), rowTable.size());
    list->setOneRowElementsCount(layout.perRow);
    scrollArea->setGeometry(layout.scrollArea);
    leftStrip->resize(layout.leftStrip);
    leftStrip->move(0, 0);
    // The container keeps its old height while the list is hidden.
    if (!list->isHidden())
        container->resize(scrollArea->width(), layout.containerHeight);
    placeWaitLoadIcon();
}

void COpenFileDlg::enterEvent(QEvent *) { }

// Besides drawing, each paint sets pathLinkText and m_hoverMetrics, which mouseMove and
// mousePressEvent use as the link's hit box until the next paint.
void COpenFileDlg::paintEvent(QPaintEvent *)
{
    const int W = width();
    const int H = height();
    QFont bandFont = font();
    QPainter painter(this);
    CAppStyle::setTitleStyle(painter, DlgDatabaseOpen);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QFont titleFont = painter.font();
    const QPen titlePen = painter.pen();

    painter.fillRect(rect(), Qt::white);
    // For heights above 96 the lower corner lies below the widget, so the clipped band reaches the
    // bottom edge.
    painter.fillRect(QRect(QPoint(0, H - band), QPoint(W + 9, 2 * H - 96)), bandColor);
    // With no cards no link is left for hover or click.
    if (entries.isEmpty()) {
        pathLinkText.clear();
        return;
    }
    // selectedRow indexes both entries and the list rows, so it must be in range for both.
    const bool valid
        = selectedRow >= 0 && selectedRow < entries.size() && selectedRow < list->count();
    if (valid) {
        const QImage preview = list->item(selectedRow)
                                   ->data(MaterializeItemDelegate::TilePreviewRole)
                                   .value<QImage>();
        if (!preview.isNull())
            painter.drawImage(QRect(15, H - 79, 64, 64), preview);
        // Darkens the 64-pixel preview and centres "Open" on it; for a font 16 pixels high the
        // baseline sits at H - 42.
        if (iconHover) {
            painter.setPen(titlePen);
            painter.setBrush(QColor(0x08, 0x08, 0x08, 0x44));
            painter.drawRect(QRect(QPoint(15, H - 79), QPoint(78, H - 16)));
            QFont openFont = titleFont;
            openFont.setPixelSize(12);
            openFont.setWeight(75);
            painter.setFont(openFont);
            painter.setPen(Qt::white);
            const QString open = StaticTranslate::t(QStringLiteral("Open"));
            const QFontMetrics metrics(openFont);
            painter.drawText(45 - metrics.horizontalAdvance(open) / 2,
                             H - (100 - metrics.height()) / 2, open);
        }
    }
    painter.setPen(Qt::white);
    painter.setBrush(Qt::NoBrush);
    if (valid)
        paintDetails(painter, bandFont, W, H);

    // Cleared before each paint, so with no valid selection or a hidden path the link is empty and
    // no hover or click can hit it.
    pathLinkText.clear();
    if (m_pSettings && m_pSettings->hideDatabasePath)
        return;
    if (valid)
        pathLinkText = entries.at(selectedRow).path;
    bandFont.setPointSize(10);
    painter.setFont(bandFont);
    painter.setPen(linkHover ? linkHoverColor : QColor(Qt::white));
    painter.drawText(QRect(QPoint(95, H - 24), QPoint(W - 316, H + 49)),
                     Qt::AlignLeft | Qt::AlignTop, cutToLength(pathLinkText, W - 410, bandFont));
    // Saved so mouseMove measures the link in the font it was drawn in.
    m_hoverMetrics = QFontMetrics(bandFont);
}

// Needs selectedRow valid for entries; paintEvent checks it first.
void COpenFileDlg::paintDetails(QPainter &painter, QFont &bandFont, int W, int H)
{
    sDBFileExt &entry = entries[selectedRow];
    bandFont.setPixelSize(14);
    painter.setFont(bandFont);

    QString sizeText;
    // Keeps the size text of the last path, so it is measured again only after the selection moves
    // to another database.
    if (!sizeCacheText.isEmpty() && !sizeCachePath.isEmpty() && sizeCachePath == entry.path) {
        sizeText = sizeCacheText;
    } else {
        sizeText = CDataFile::calcDbSize(entry.path);
        sizeCachePath = entry.path;
        sizeCacheText = sizeText;
    }

    // Unless the entry is uncounted (-1), counted simply carries the entry's own image and file
    // totals into the second column.
    sDBFileExt counted = entry;
    if (entry.numOfImages == -1) {
        CDataFile::calcDbIamgesAndFilesSize(
            entry.path, counted.get_pSizeOfImages(), counted.get_pNumOfImages(),
            counted.get_pSizeOfUserFIles(), counted.get_pNumOfUserFiles());
        // Large folders are counted once; small ones again at each paint.
        if (counted.numOfImages > 1000 || counted.numOfUserFiles > 1000)
            entry = counted;
    }

    const QString name = DbManagerLogic::cardName(entry);
    const QString line1
        = cutToLength(name, W - 120, bandFont) + QStringLiteral(" (") + sizeText + QLatin1Char(')');
    const QString line2 = entry.readable ? StaticTranslate::t(QStringLiteral("Items"))
            + QStringLiteral(": ") + QString::number(entry.lineCount)
                                         : QStringLiteral("...");
    painter.drawText(QRect(QPoint(95, H - 79), QPoint(W - 21, H - 6)), Qt::AlignLeft,
                     line1 + QLatin1Char('\n') + line2 + QLatin1Char('\n') + lastModifiedText);

    const QFontMetrics metrics(bandFont);
    // The second column starts at w + 110: with both lines narrower than 120 pixels, w is 120 and
    // the column begins at x 230.
    const int w = qMax(
        120, qMax(metrics.horizontalAdvance(line2), metrics.horizontalAdvance(lastModifiedText)));
    const QString images = StaticTranslate::t(QStringLiteral("Images")) + QStringLiteral(": ")
        + QString::number(counted.numOfImages) + QStringLiteral(",  ") + counted.sizeOfImages;
    const QString files = StaticTranslate::t(QStringLiteral("User files")) + QStringLiteral(": ")
        + QString::number(counted.numOfUserFiles) + QStringLiteral(",  ") + counted.sizeOfUserFiles;
    painter.drawText(QRect(QPoint(w + 110, H - 62), QPoint(w + W - 286, H + 11)), Qt::AlignLeft,
                     images + QLatin1Char('\n') + files);
}

// Hit-tests the cursor against the path link box from the last paint and the preview square, and
// repaints only when either hover state flips.
void COpenFileDlg::mouseMove()
{
    if (!isVisible())
        return;
    // Takes no event, so the position comes from the global cursor.
    const QPoint p = mapFromGlobal(QCursor::pos());
    const int H = height();
    const int w = m_hoverMetrics.horizontalAdvance(pathLinkText);
    const int h = m_hoverMetrics.height();
    const bool inLink = !pathLinkText.isEmpty() && p.x() >= 95 && p.x() <= 95 + w && p.y() >= H - 24
        && p.y() <= H - 24 + h;
    if (inLink != linkHover) {
        if (inLink) {
            // The cursor in use when the link is entered is put back on leaving it.
            m_rememberedCursor = cursor();
            setCursor(Qt::PointingHandCursor);
        } else {
            setCursor(m_rememberedCursor);
        }
        linkHover = inLink;
        update();
    }
    const bool inIcon = p.x() >= 15 && p.x() <= 79 && p.y() >= H - 79 && p.y() <= H - 15;
    if (inIcon != iconHover) {
        iconHover = inIcon;
        // The icon sets the arrow on leaving rather than restoring a remembered cursor.
        setCursor(inIcon ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}
