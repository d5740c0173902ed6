#include "cmanagerthumbnaildlg.h"

#include "cappsettings.h"
#include "cdatafile.h"
#include "crepage.h"
#include "creportcreator.h"
#include "creportpe.h"
#include "reportfileheader.h"
#include "viewlistitemwidget.h"

#include <QDataStream>
#include <QPainter>

namespace {

// Page units per view pixel of a card.
constexpr double managerUnitsPerPixel = 1.334;

} // namespace

QList<CManagerThumbnailDlg::sDBFile> CManagerThumbnailDlg::getThimbSet(CDataFile *data)
{
    QList<sDBFile> list;
    if (!data)
        return list;
    for (int k = 0; k < data->doc.cards.size(); ++k) {
        sDBFile entry;
        if (loadDBPreview(data->doc.cards.at(k), entry, data->settings)) {
            entry.cardIndex = k;
            list.append(entry);
        }
    }
    return list;
}

bool CManagerThumbnailDlg::loadDBPreview(const QByteArray &bytes, sDBFile &entry,
                                         CAppSettings *settings)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_6);
    ReportFile::Header header;
    if (!ReportFile::readHeader(in, header, ReportFile::PreviewRule::Optional))
        return false;
    entry.path.clear();
    entry.name = header.name;
    entry.preview = ReportFile::shownPreview(header, settings ? settings->imagesPath : QString());
    return true;
}

QImage CManagerThumbnailDlg::slotPrintReport(int id, CDataFile *dat, CReportCreatorWin *dlg,
                                             double scale, bool isSelField, bool renderBigFont)
{
    QImage blank(10, 10, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    const CReportCreator *designer = dlg ? dlg->content() : nullptr;
    const CReportPE *doc = designer ? designer->m_pReportPE : nullptr;
    if (!doc || !doc->currentPage || !dat || id < 0 || id >= dat->doc.lines.size())
        return blank;
    const double zoom = renderBigFont ? scale : scale * 2;
    const QSize size(int(doc->currentPage->width / managerUnitsPerPixel * zoom),
                     int(doc->currentPage->height / managerUnitsPerPixel * zoom));
    if (size.isEmpty())
        return blank;
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    CardWalkOptions options;
    options.target = QRectF(QPointF(0, 0), QSizeF(size));
    options.textScale = zoom;
    options.selMode = isSelField;
    options.renderBigFont = renderBigFont;
    options.giveSearchAndThumbs = false;
    options.fillBeforePage = &image;
    int drawn = 0;
    {
        QPainter painter(&image);
        drawn = viewListItemWidget::walkCard(&painter, id, dat, dlg, nullptr, options);
    }
    return drawn > 0 ? image.copy() : blank;
}
