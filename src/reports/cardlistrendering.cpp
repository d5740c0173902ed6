/*
 * Supplies a card list with its item delegate and its card windows. listedCards turns a data
 * file's thumbnail set into name and index pairs. makeCardWindow opens a report window in card
 * mode and either loads the stored card design at the index or builds a default 150 by 150 card
 * with two fields. The caller hands the window back to deleteCardWindow. cardPageSize reads the
 * page size from such a window and gives an empty size when there is no page.
 */
#include "cardlistrendering.h"

#include "cdatafile.h"
#include "cmanagerthumbnaildlg.h"
#include "clistwidget.h"
#include "crepage.h"
#include "creportcreator.h"
#include "creportpe.h"
#include "cthumbnailsetting.h"
#include "viewitemdelegate.h"

#include <QDataStream>

CardListRendering::CardListRendering(CStorage *storage)
    : m_delegate(std::make_unique<viewItemDelegate>(storage))
{
}

CardListRendering::~CardListRendering() = default;

void CardListRendering::install(CListWidget *list, CStorage *storage)
{
    // A null list is ignored; otherwise the list takes ownership of the new rendering object
    // through the unique_ptr.
    if (list)
        list->setCardRendering(std::make_unique<CardListRendering>(storage));
}

QAbstractItemDelegate *CardListRendering::delegate()
{
    return m_delegate.get();
}

QList<ListedCard> CardListRendering::listedCards(CDataFile *dataFile) const
{
    QList<ListedCard> cards;
    for (const CManagerThumbnailDlg::sDBFile &entry : CManagerThumbnailDlg::getThimbSet(dataFile))
        cards.append({ entry.name, entry.cardIndex });
    return cards;
}

CReportCreatorWin *CardListRendering::makeCardWindow(CDataFile *dataFile, int cardIndex)
{
    auto *window = new CReportCreatorWin(dataFile, dataFile ? dataFile->settings : nullptr,
                                         nullptr, CReportCreator::CardMode);
    // A null data file or an index outside the stored cards gets the default card instead.
    if (dataFile && cardIndex >= 0 && cardIndex < dataFile->doc.cards.size()) {
        const QByteArray bytes = dataFile->doc.cards.at(cardIndex);
        QDataStream in(bytes);
        // The stream version is set before load so the stored card bytes decode with the Qt 4.8
        // encodings.
        in.setVersion(QDataStream::Qt_4_8);
        CReportPE *doc = window->content()->m_pReportPE;
        // A design that does not read leaves no page: its cards draw blank.
        if (doc->load(in) != 0)
            doc->currentPage = nullptr;
    } else {
        makeDefaultCard(window, dataFile);
    }
    return window;
}

void CardListRendering::makeDefaultCard(CReportCreatorWin *window, CDataFile *dataFile)
{
    CReportPE *doc = window->content()->m_pReportPE;
    CREPage *page = doc->currentPage;
    // Without a page or a data file the window stays as constructed.
    if (!page || !dataFile)
        return;
    page->setPageSize(QSizeF(150, 150));
    doc->reportName = QStringLiteral("Cards");
    // Positions are offsets from the document's view translation, truncated to integers. For
    // example, origin (10.7, 20.2) with offset (2, 62) gives (12, 82).
    const auto canvasPos = [doc](int dx, int dy) {
        const QPointF origin = doc->calcDocViewTranslate();
        return QPoint(int(origin.x() + dx), int(origin.y() + dy));
    };
    // The two fields are stacked on the 150 by 150 page: one 144 by 75 at offset (2, 2) and one
    // 144 by 60 at offset (2, 62).
    CThumbnailSetting::addField(canvasPos(2, 2), 1, page, doc, dataFile, QSize(144, 75),
                                reourtParamSet { -1, 1 });
    CThumbnailSetting::addField(canvasPos(2, 62), 0, page, doc, dataFile, QSize(144, 60),
                                reourtParamSet { -1, 4 });
    // While no card design was ever chosen or scaled, the default card's
    // data items show the database's title field.
    page->titleOnDefaultCard = dataFile->doc.cardSettings == QStringList { QStringLiteral("-1") };
}

void CardListRendering::deleteCardWindow(CReportCreatorWin *window)
{
    // The counterpart of makeCardWindow; windows it returns are released here.
    delete window;
}

QSizeF CardListRendering::cardPageSize(const CReportCreatorWin *window) const
{
    // A null window, a window without content, or a document without a current page yields an
    // empty size.
    const CReportPE *doc = window && window->content() ? window->content()->m_pReportPE : nullptr;
    if (!doc || !doc->currentPage)
        return QSizeF();
    return QSizeF(doc->currentPage->width, doc->currentPage->height);
}
