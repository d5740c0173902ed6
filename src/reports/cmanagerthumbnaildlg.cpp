/*
 * Manages the card designs stored in the open data file's document: it lists them by the names in
 * their headers, previews the selected one, and creates, edits or deletes them.
 * OnUpdateSettingList rebuilds the list from doc.cards through getThimbSet, which keeps each
 * card's index into doc.cards in m_list, so rows and card indices differ once a card fails to
 * read. Previews and edits load a card's bytes into a CReportCreatorWin; slotPrintReport renders a
 * card for one record through viewListItemWidget::walkCard. A deletion also shifts the stored card
 * settings through forgetDeletedCard, and every change marks both the dialog and the data file as
 * modified.
 */
#include "cmanagerthumbnaildlg.h"

#include "cappsettings.h"
#include "cdatafile.h"
#include "crepage.h"
#include "creportcreator.h"
#include "creportpe.h"
#include "cthumbnailsetting.h"
#include "reportfileheader.h"
#include "viewlistitemwidget.h"

#include "aweasomelistwidget.h"
#include "cappstyle.h"
#include "qlabelpainter.h"
#include "reportprompts.h"
#include "reportslog.h"
#include "statictranslate.h"

#include <QDataStream>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {

// Page units per view pixel of a card.
constexpr double managerUnitsPerPixel = 1.334;
constexpr int managerWidth = 460;
constexpr int managerHeight = 570;

} // namespace

QList<CManagerThumbnailDlg::sDBFile> CManagerThumbnailDlg::getThimbSet(CDataFile *data)
{
    QList<sDBFile> list;
    if (!data)
        return list;
    for (int k = 0; k < data->doc.cards.size(); ++k) {
        sDBFile entry;
        // A card whose header does not read is left out, but the others keep their real index:
        // with only cards 0 and 2 readable, rows 0 and 1 hold cardIndex 0 and 2.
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
    // Unlike a report file, a card's header may lack a preview. The path is cleared because cards
    // live inside the document, not in files.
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
    // A 10 x 10 white image is returned on every failure, so callers always get an image to show.
    QImage blank(10, 10, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    const CReportCreator *designer = dlg ? dlg->content() : nullptr;
    const CReportPE *doc = designer ? designer->m_pReportPE : nullptr;
    // id is a record position in doc.lines and must be in range, as must the document's current
    // page.
    if (!doc || !doc->currentPage || !dat || id < 0 || id >= dat->doc.lines.size())
        return blank;
    // With renderBigFont the card is drawn at scale, otherwise at twice scale. A page 400 units
    // wide, at scale 1 without big font, gives int(400 / 1.334 * 2) = 599 pixels.
    const double zoom = renderBigFont ? scale : scale * 2;
    const QSize size(int(doc->currentPage->width / managerUnitsPerPixel * zoom),
                     int(doc->currentPage->height / managerUnitsPerPixel * zoom));
    // A page that comes out with zero width or height at this zoom gives the blank image.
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
        // The painter is closed at the end of this block, before the image is copied out.
        drawn = viewListItemWidget::walkCard(&painter, id, dat, dlg, nullptr, options);
    }
    // Only a walk that drew something returns the card, as a deep copy of the painted image.
    return drawn > 0 ? image.copy() : blank;
}

void CManagerThumbnailDlg::forgetDeletedCard(QStringList &cardSettings, int cardIndex)
{
    // A negative index names no card, so the settings are left as they are.
    if (cardIndex < 0)
        return;
    // Entry 0 holds the chosen card's index as text. Deleting that card sets it to -1, and
    // deleting a lower one shifts it down: chosen card 3 becomes 2 when card 1 is deleted. A
    // non-numeric entry is kept as it is.
    if (!cardSettings.isEmpty()) {
        bool ok = false;
        const int current = cardSettings.at(0).toInt(&ok);
        if (ok && current == cardIndex)
            cardSettings[0] = QStringLiteral("-1");
        else if (ok && current > cardIndex)
            cardSettings[0] = QString::number(current - 1);
    }
    if (cardSettings.size() > 1) {
        const QString separator = QStringLiteral("[,]");
        QStringList zooms = cardSettings.at(1).split(separator);
        // Entry 1 is a "[,]"-joined list whose item cardIndex + 1 belongs to the deleted card,
        // with the first item kept; a list too short to hold that item is left unchanged.
        if (cardIndex + 1 < zooms.size()) {
            zooms.removeAt(cardIndex + 1);
            cardSettings[1] = zooms.join(separator);
        }
    }
}

CManagerThumbnailDlg::CManagerThumbnailDlg(CDataFile *data, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_pDataFile(data)
    , m_pSettings(settings)
{
    // Null asks promptsOrDialogs for the program's own prompts, so OnDelete always has one to ask
    // with.
    setPrompts(nullptr);
    setWindowTitle(tr_("Cards Manager"));
    resize(managerWidth, managerHeight);
    CAppStyle *style = settings ? settings->style : nullptr;
    if (style)
        style->setWidgetStyle(this, DlgEditor, WidgetType(0));

    m_pList = new AweasomeListWidget(settings, QStringLiteral("CManagerThumbnailDlg"), this);
    m_pList->setMovement(QListView::Static);
    m_pList->setFlow(QListView::TopToBottom);
    m_pList->setViewMode(QListView::ListMode);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setDragEnabled(true);
    m_pList->setDropIndicatorShown(true);
    if (style)
        style->setWidgetStyle(m_pList, DlgEditor, WtPanelList);
    connect(m_pList, &QListWidget::itemSelectionChanged, this,
            &CManagerThumbnailDlg::OnItemChanged);

    m_pNew = toolButton(tr_("New"), QStringLiteral("bnew.png"), &CManagerThumbnailDlg::OnNew);
    m_pDelete
        = toolButton(tr_("Delete"), QStringLiteral("bdelete.png"), &CManagerThumbnailDlg::OnDelete);
    m_pEdit = toolButton(tr_("Edit"), QStringLiteral("bedit.png"), &CManagerThumbnailDlg::OnEdit);

    m_pPreview = new QLabelPainter(this);
    m_pPreview->setAlignment(Qt::AlignCenter);
    m_pPreview->setStyleSheet(QStringLiteral("QLabel { background-color : white;}"));

    m_pOk = new QPushButton(tr_("Done"), this);
    m_pOk->setProperty("theUpperCase", true);
    if (style)
        style->setWidgetStyle(m_pOk, DlgEditor, WtAcceptButton);
    connect(m_pOk, &QPushButton::clicked, this, &CManagerThumbnailDlg::OnOk);

    // Done is centred on the current width, so placement runs here and again in every resizeEvent.
    placeControls();
    OnUpdateSettingList();
    // selectRow is not signal-blocked, so selecting the first row runs OnItemChanged and shows its
    // preview.
    selectRow(0);
}

CManagerThumbnailDlg::~CManagerThumbnailDlg() = default;

QToolButton *CManagerThumbnailDlg::toolButton(const QString &text, const QString &icon,
                                              void (CManagerThumbnailDlg::*slot)())
{
    auto *button = new QToolButton(this);
    button->setText(text);
    button->setIcon(QIcon(QPixmap((m_pSettings ? m_pSettings->imagesPath : QString()) + icon)));
    button->setIconSize(QSize(20, 20));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    if (m_pSettings && m_pSettings->style)
        m_pSettings->style->setWidgetStyle(button, DlgEditor, WtButton);
    connect(button, &QToolButton::clicked, this, slot);
    return button;
}

void CManagerThumbnailDlg::setPrompts(ReportPrompts *prompts)
{
    m_prompts = promptsOrDialogs(prompts, m_ownPrompts, m_pSettings);
}

void CManagerThumbnailDlg::placeControls()
{
    m_pList->setGeometry(10, 10, 350, 220);
    m_pNew->setGeometry(370, 10, 80, 44);
    m_pDelete->setGeometry(370, 60, 80, 44);
    m_pEdit->setGeometry(370, 110, 80, 44);
    m_pPreview->setGeometry(10, 240, 440, 280);
    m_pOk->setGeometry(width() / 2 - 40, height() - 30, 80, 20);
}

void CManagerThumbnailDlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeControls();
}

void CManagerThumbnailDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_pSettings && m_pSettings->style)
        m_pSettings->style->drawMainDlg(painter, this, DialogsID(1), false);
}

int CManagerThumbnailDlg::currentCardIndex() const
{
    const int row = m_pList->currentRow();
    // A current row that is not selected counts as none, as does a row past m_list.
    if (row < 0 || row >= m_list.size() || !m_pList->currentItem()
        || !m_pList->currentItem()->isSelected())
        return -1;
    const int index = m_list.at(row).cardIndex;
    // The index is checked against doc.cards again, since the cards may have changed after the
    // list was built; -1 means no usable card.
    return m_pDataFile && index >= 0 && index < m_pDataFile->doc.cards.size() ? index : -1;
}

void CManagerThumbnailDlg::selectRow(int row)
{
    if (row >= 0 && row < m_pList->count())
        m_pList->setCurrentRow(row);
}

void CManagerThumbnailDlg::OnUpdateSettingList()
{
    const QSignalBlocker blocker(m_pList);
    m_pList->clear();
    m_list = getThimbSet(m_pDataFile);
    for (const sDBFile &entry : qAsConst(m_list))
        m_pList->addItem(entry.name);
    // The preview is cleared because the refilled list has no selection yet.
    m_pPreview->setPixmap(QPixmap());
}

void CManagerThumbnailDlg::OnItemChanged()
{
    const int index = currentCardIndex();
    if (index < 0)
        return;
    QDataStream in(m_pDataFile->doc.cards.at(index));
    in.setVersion(QDataStream::Qt_4_6);
    // A designer window that is never shown holds the loaded card only while the preview is
    // rendered, then it is deleted.
    auto *window = new CReportCreatorWin(m_pDataFile, m_pDataFile->settings, this,
                                         CReportCreator::ReportMode);
    const bool loaded = window->content()->m_pReportPE->load(in) == 0;
    // A design that does not read shows no card rather than an empty page.
    const QImage card
        = loaded ? slotPrintReport(0, m_pDataFile, window, 1.0, false, false) : QImage();
    m_pPreview->setPixmap(QPixmap::fromImage(card));
    delete window;
}

void CManagerThumbnailDlg::OnNew()
{
    bool saved = false;
    // A quick creator, when one is set, replaces the settings dialog; either way, only a card
    // reported as saved refreshes the list.
    if (runQuickCreator) {
        saved = runQuickCreator(this);
    } else {
        CThumbnailSettingWin window(m_pDataFile, m_pSettings, this);
        window.exec();
        saved = window.content()->m_nResult == 1;
    }
    if (!saved)
        return;
    OnUpdateSettingList();
    // The new card is expected at the end of the list, so the last row is selected.
    selectRow(m_pList->count() - 1);
    m_bModified = true;
    if (m_pDataFile)
        m_pDataFile->modified = true;
}

void CManagerThumbnailDlg::OnEdit()
{
    const int index = currentCardIndex();
    if (index < 0)
        return;
    const int row = m_pList->currentRow();
    auto *window
        = new CReportCreatorWin(m_pDataFile, m_pDataFile->settings, this, CReportCreator::CardMode);
    CReportCreator *designer = window->content();
    // The designer gets the card's index and no file name, so what it edits is the stored card
    // rather than a report file.
    designer->m_cardIndex = index;
    designer->m_pReportPE->fileName.clear();
    QDataStream in(m_pDataFile->doc.cards.at(index));
    in.setVersion(QDataStream::Qt_4_6);
    // A design that does not load is never opened: saving the designer's
    // empty page would replace it.
    if (designer->m_pReportPE->load(in) != 0 || !designer->m_pReportPE->currentPage) {
        qCWarning(lcReports) << "card design not opened:" << index;
        delete window;
        return;
    }
    designer->init();
    designer->documentLoaded();
    window->exec();
    delete window;
    OnUpdateSettingList();
    // The same row is selected again after the rebuild, which may have changed the names.
    selectRow(row);
    m_bModified = true;
    m_pDataFile->modified = true;
}

void CManagerThumbnailDlg::OnDelete()
{
    const int row = m_pList->currentRow();
    if (row < 0)
        return;
    const QString text = tr_("Are You sure?") + QStringLiteral("\r\n")
        + tr_("Do You want to delete selected item?");
    if (!m_prompts->askYesNo(tr_("Question"), text, this))
        return;
    // The card index is taken after the question; a row with no valid card still refreshes the
    // list.
    const int index = currentCardIndex();
    if (index >= 0) {
        m_pDataFile->doc.cards.removeAt(index);
        forgetDeletedCard(m_pDataFile->doc.cardSettings, index);
    }
    OnUpdateSettingList();
    // The same row stays selected, or the new last row when the deleted card was last; for an
    // empty list, selectRow ignores the -1.
    selectRow(row < m_pList->count() ? row : m_pList->count() - 1);
    m_bModified = true;
    if (m_pDataFile)
        m_pDataFile->modified = true;
}

void CManagerThumbnailDlg::OnOk()
{
    // 0 for Done and -1 for cancel; the host dialog is accepted or rejected only when it is a
    // QDialog.
    m_nResult = 0;
    if (auto *host = qobject_cast<QDialog *>(parentWidget()))
        host->accept();
}

void CManagerThumbnailDlg::OnCancel()
{
    m_nResult = -1;
    if (auto *host = qobject_cast<QDialog *>(parentWidget()))
        host->reject();
}

CCManagerThumbnailDlgWin::CCManagerThumbnailDlgWin(CDataFile *data, CAppSettings *settings,
                                                   QWidget *parent)
    : DialogHostWindow(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                   | Qt::WindowCloseButtonHint);
    m_pContent = new CManagerThumbnailDlg(data, settings, this);
    setWindowTitle(m_pContent->windowTitle());
    // Fixed to the same size the content is given, so the content fills the window.
    setFixedSize(managerWidth, managerHeight);
    centreOverOwner(this, size());
}

void CCManagerThumbnailDlgWin::resizeEvent(QResizeEvent *event)
{
    DialogHostWindow::resizeEvent(event);
    // Resizing the content runs its resizeEvent, which places its controls for the new size.
    m_pContent->resize(size());
}
