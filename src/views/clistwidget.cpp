/*
 * Shows one set of records two ways, in the grid and in the card view, which lie at the same spot
 * and are resized together. updateThumbs makes one card item per grid row, in grid order. Every
 * card shares the card size and zoom held on the heap, and the card window made by the installed
 * CardRendering. dropCards has to run before that window or the rendering goes, because the items
 * point at the window. A single zoom popup shows either the card scale slider or the row height
 * slider, and per-card scales are kept in the database's card settings.
 */
#include "clistwidget.h"

#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cardrendering.h"
#include "cdatagrid.h"
#include "cgriddelegate.h"
#include "clistview.h"
#include "cmenu.h"
#include "icondelegate.h"
#include "recordgridmodel.h"
#include "userwaitdialog.h"
#include "viewroles.h"
#include "viewslog.h"
#include "viewlistmodel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QUrl>

namespace {

// cardSettings[1] holds one percentage for the default card followed by one per stored card, so
// the slot for card i is i + 1. For example, "100[,]80[,]120" gives the default card 100, card 0
// 80 and card 1 120.
const QString scaleSeparator = QStringLiteral("[,]");

// The default card is a page of 150 x 150 units; a unit is 1 / 1.334 pixels.
constexpr double defaultCardPage = 150.0;
// For example, the default page gives 150 / 1.334 = 112.4, which becomes 112 pixels for both the
// card width and the card height.
constexpr double pageUnitsPerPixel = 1.334;

} // namespace

CListWidget::CListWidget(CStorage *storage, CAppSettings *settings, CDataFile *dataFile,
                         CDataFile::FILTERS_OP *search, QWidget *parent)
    : QWidget(parent)
    , dataFile(dataFile)
    , settings(settings)
    , search(search)
{
    // Makes "itemView *" usable by that name in QVariant and in queued signal connections.
    qRegisterMetaType<itemView *>("itemView *");
    // The cards hold positions of the records and a card window of the
    // database's design: both go when the database closes.
    if (dataFile) {
        // After the records are released, the card view is reset so that it no longer paints items
        // that were dropped.
        dataFile->setRecordsReleasedListener(this, [this] {
            dropCards();
            if (cardView)
                cardView->reset();
        });
    }

    // Held by pointer, each card item refers to these same three values, so a new size or zoom
    // reaches every card without rebuilding the list.
    cardWidth = new int(0);
    cardHeight = new int(0);
    zoomFactor = new double(1.0);

    backdrop = new QWidget(this);
    backdrop->move(0, 7);
    backdrop->show();

    grid = new CDataGrid(settings, QStringLiteral("CListWidget"), this);
    grid->setProperty("disableGradientBackground", true);
    grid->gridModel()->setDataFile(dataFile);
    grid->verticalHeader()->hide();
    grid->move(0, 6);
    grid->setAlternatingRowColors(true);
    grid->setShowGrid(false);
    // The delegate gets the shared fast-search condition so that it can mark hits. It has no
    // parent and is deleted in the destructor.
    gridDelegate = new CGridDelegate(dataFile, grid, search);
    grid->setItemDelegate(gridDelegate);
    iconDelegateColumn = new iconDelegate(dataFile, grid, storage);
    // The columns follow the database's column list, whatever place its
    // Icon field has in it.
    connect(grid->gridModel(), &QAbstractItemModel::modelReset, this,
            &CListWidget::assignColumnDelegates);
    // Runs once now, because the model can already hold columns before its first reset.
    assignColumnDelegates();

    // The cards are listed by the card model; the delegate that draws them
    // comes with the card rendering the program installs.
    cardView = new CListView(this);
    // The grid is shown at first; the card view stays hidden until it is switched in.
    cardView->hide();
    cardView->move(0, 7);
    cardView->setMovement(QListView::Static);
    cardView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cardView->setViewMode(QListView::IconMode);
    cardView->setResizeMode(QListView::Adjust);
    cardView->setSpacing(2);
    cardView->setContextMenuPolicy(Qt::CustomContextMenu);

    buildZoomPopup();

    cardModel = new viewListModel();
    cardView->setModel(cardModel);
    if (dataFile) {
        // Removed records are forwarded to the card model so that their items leave the list.
        dataFile->setRecordsRemovedListener(
            this, [this](const QVector<int> &removed) { cardModel->recordsRemoved(removed); });
    }
}

CListWidget::~CListWidget()
{
    // The card window is deleted through the rendering, so cards are dropped while the rendering
    // still exists. The view also stops using the rendering's delegate before the rendering is
    // reset.
    dropCards();
    cardView->setItemDelegate(nullptr);
    m_cardRendering.reset();
    delete cardModel;
    delete cardWidth;
    delete cardHeight;
    delete zoomFactor;
    delete gridDelegate;
    delete iconDelegateColumn;
}

const QList<itemView> &CListWidget::cardItems() const
{
    return cardModel->items;
}

void CListWidget::setCardScroll(int value)
{
    // Laying the items out first brings the scroll range up to date; otherwise setValue would be
    // clamped to the old range.
    cardView->doItemsLayout();
    cardView->verticalScrollBar()->setValue(value);
}

void CListWidget::setCardRendering(std::unique_ptr<CardRendering> rendering)
{
    // Old cards are dropped while the old rendering still exists to delete the card window it
    // made.
    dropCards();
    cardView->reset();
    cardView->setItemDelegate(rendering ? rendering->delegate() : nullptr);
    m_cardRendering = std::move(rendering);
}

void CListWidget::assignColumnDelegates()
{
    // A reset can move the Icon field, so every earlier icon column gets the default delegate back
    // first. Otherwise a text column now at an old icon position would still be drawn as icons.
    for (const int column : qAsConst(m_iconColumns))
        grid->setItemDelegateForColumn(column, nullptr);
    m_iconColumns.clear();
    const QVector<CDataFile::snames> &columns = grid->gridModel()->columns();
    for (int k = 0; k < columns.size(); ++k) {
        if (columns.at(k).type != CDataFile::TypeIcon)
            continue;
        // For example, with the columns Name, Icon, Date, only column 1 gets the icon delegate.
        grid->setItemDelegateForColumn(k, iconDelegateColumn);
        m_iconColumns.append(k);
    }
}

// The items point at the card window: they go first.
void CListWidget::dropCards()
{
    cardModel->items.clear();
    // Only the rendering that made the window deletes it; with no rendering the pointer is simply
    // cleared.
    if (m_cardWindow && m_cardRendering)
        m_cardRendering->deleteCardWindow(m_cardWindow);
    m_cardWindow = nullptr;
}

void CListWidget::buildZoomPopup()
{
    QWidget *workspace = parentWidget() ? parentWidget()->parentWidget() : nullptr;
    zoomPopup = new CMenu(workspace);
    zoomPopup->setProperty("shown", false);

    sliderContainer = new QLabel(zoomPopup);
    sliderContainer->resize(150, 31);
    sliderContainer->setObjectName(QStringLiteral("slinderContainer"));
    sliderContainer->setStyleSheet(QStringLiteral("QLabel { background-color: white;  }"));
    sliderContainer->setWindowFlags(sliderContainer->windowFlags() | Qt::FramelessWindowHint);

    // Both sliders sit at the same place in the container; the two popup slots show one and hide
    // the other.
    const auto makeSlider = [this](int minimum, int maximum, int value) {
        auto *slider = new QSlider(Qt::Horizontal, sliderContainer);
        slider->setStyleSheet(QStringLiteral("background: transparent;"));
        slider->resize(100, 22);
        slider->setRange(minimum, maximum);
        slider->setValue(value);
        slider->move(5, 5);
        return slider;
    };
    // The card scale runs from 25 to 400 percent and starts at 100.
    cardScaleSlider = makeSlider(25, 400, 100);
    cardScaleLabel = new QLabel(sliderContainer);
    cardScaleLabel->setGeometry(110, 0, 40, 31);
    cardScaleLabel->setStyleSheet(QStringLiteral("font-size: 11pt;"));
    cardScaleLabel->setText(QString::number(cardScaleSlider->value()) + QLatin1Char('%'));

    // The row height runs from 22 to 176, and its label shows the value times the text scale. For
    // example, 44 at a text scale of 1.5 shows 66.
    rowHeightSlider = makeSlider(22, 176, 22);
    rowHeightLabel = new PixLabel(settings, sliderContainer);
    rowHeightLabel->setGeometry(110, 0, 45, 30);
    rowHeightLabel->setStyleSheet(QStringLiteral("font-size: 11pt;"));
    const double textScale = settings ? settings->textScale : 1.0;
    rowHeightLabel->setText(zoomLabelText(int(rowHeightSlider->value() * textScale),
                                          rowHeightLabel->getSetting() != nullptr));
    rowHeightSlider->hide();
    rowHeightLabel->hide();

    // A two-pixel stem with a widening foot under the slider's 100 % mark.
    const int h = sliderContainer->height();
    markerImage = QImage(sliderContainer->size(), QImage::Format_ARGB32);
    markerImage.fill(Qt::transparent);
    QPainter painter(&markerImage);
    painter.drawLine(30, 0, 30, h - 1);
    painter.drawLine(31, 0, 31, h - 1);
    painter.drawLine(29, h - 3, 29, h - 1);
    painter.drawLine(32, h - 3, 32, h - 1);
    painter.drawLine(28, h - 2, 28, h - 1);
    painter.drawLine(33, h - 2, 33, h - 1);
    painter.drawPoint(27, h - 1);
    painter.drawPoint(34, h - 1);
    painter.drawLine(26, h, 35, h);
    painter.end();
    // The marker is the container's pixmap, drawn behind the slider, whose background is
    // transparent.
    sliderContainer->setPixmap(QPixmap::fromImage(markerImage));
}

void CListWidget::setPopupAnchors(QWidget *cardsAnchor, QWidget *listArrowAnchor)
{
    m_cardsAnchor = cardsAnchor;
    m_listArrowAnchor = listArrowAnchor;
}

void CListWidget::openPopupUnder(QWidget *anchor)
{
    QWidget *panel = anchor->parentWidget();
    // anchor->pos() is in the parent's coordinates, so it is mapped through the parent; an anchor
    // with no parent maps its own origin.
    const QPoint p = panel ? panel->mapToGlobal(anchor->pos()) : anchor->mapToGlobal(QPoint());
    // For example, an anchor 30 high at global (200, 50) puts the popup at (200, int(21 + 50) +
    // 19) = (200, 90).
    zoomPopup->popup(QPoint(p.x(), int(anchor->height() * 0.7 + p.y()) + 19));
    zoomPopup->resize(sliderContainer->size());
}

void CListWidget::slotPopupScaleThumbs()
{
    qCDebug(lcViews) << "CListWidget::slotPopupScaleThumbs()";
    cardScaleSlider->show();
    cardScaleLabel->show();
    rowHeightSlider->hide();
    rowHeightLabel->hide();
    if (!m_cardsAnchor) {
        qCDebug(lcViews) << "ERR 6101301 cardsAnchor == NULL";
        return;
    }
    openPopupUnder(m_cardsAnchor);
    // The 100 % marker belongs to the card scale only; slotPopupScaleGrid clears the pixmap.
    sliderContainer->setPixmap(QPixmap::fromImage(markerImage));
}

void CListWidget::slotPopupScaleGrid()
{
    qCDebug(lcViews) << "void CListWidget::slotPopupScaleGrid()";
    if (m_rowHeight) {
        // Showing the current height is no change of it: the workspace's
        // handler must not hear of it.
        const QSignalBlocker blocker(rowHeightSlider);
        rowHeightSlider->setValue(m_rowHeight());
    }
    const double textScale = settings ? settings->textScale : 1.0;
    rowHeightLabel->setText(zoomLabelText(int(rowHeightSlider->value() * textScale),
                                          rowHeightLabel->getSetting() != nullptr));
    cardScaleSlider->hide();
    cardScaleLabel->hide();
    rowHeightSlider->show();
    rowHeightLabel->show();
    // The grid popup needs the anchor's parent as well as the anchor itself.
    if (!m_listArrowAnchor || !m_listArrowAnchor->parentWidget()) {
        qCDebug(lcViews) << "ERR 6101401 listArrowAnchor == NULL";
        return;
    }
    openPopupUnder(m_listArrowAnchor);
    sliderContainer->setPixmap(QPixmap());
    // UniqueConnection keeps repeated openings from stacking connections; when the popup hides,
    // the button runs its leave handling.
    if (auto *button = qobject_cast<AweasomePushButton *>(m_listArrowAnchor.data()))
        connect(zoomPopup, &CMenu::hideEventSignal, button, &AweasomePushButton::leaveEventWrapper,
                Qt::UniqueConnection);
}

// Returns 100 when there is no data file, fewer than two settings entries, no slot for the card,
// or a slot that is not a number. For example, card index 1 reads slot 2.
int CListWidget::getScaled(int cardIndex, CDataFile *dataFile)
{
    if (!dataFile)
        return 100;
    const QStringList &list = dataFile->doc.cardSettings;
    if (list.size() < 2)
        return 100;
    const QStringList parts = list.at(1).split(scaleSeparator, Qt::KeepEmptyParts);
    const int element = cardIndex + 1;
    if (element < 0 || element >= parts.size())
        return 100;
    bool ok = false;
    const int percent = parts.at(element).toInt(&ok, 10);
    return ok ? percent : 100;
}

void CListWidget::saveScaled(int cardIndex, int percent, CDataFile *dataFile)
{
    if (!dataFile)
        return;
    QStringList &list = dataFile->doc.cardSettings;
    // One slot per stored card, plus one slot for the default card.
    const int wanted = dataFile->doc.cards.size() + 1;
    // A missing first entry becomes "-1": no stored card is chosen.
    if (list.isEmpty())
        list << QStringLiteral("-1");
    if (list.size() == 1) {
        QStringList scales;
        for (int i = 0; i < wanted; ++i)
            scales << QStringLiteral("100");
        list << scales.join(scaleSeparator);
    }
    QStringList parts = list.at(1).split(scaleSeparator, Qt::KeepEmptyParts);
    // Pads the list for cards added since the list was last saved.
    while (parts.size() < wanted)
        parts << QStringLiteral("100");
    const int element = cardIndex + 1;
    // An index below -1 or beyond the slots stores nothing, but the padded list is still written
    // back.
    if (cardIndex >= -1 && element < parts.size())
        parts[element] = QString::number(percent);
    list[1] = parts.join(scaleSeparator);
}

void CListWidget::updateThumbs(CDataFile *df)
{
    if (!df || !cardModel || !cardView) {
        qCDebug(lcViews) << "ERR 6101601 dataFile, cardModel or cardView == NULL";
        return;
    }
    dataFile = df;
    // With an empty document, the data file is recorded but the old cards are left as they are.
    if (df->isDocEmpty())
        return;

    const QStringList &cardSettings = df->doc.cardSettings;
    // -2 with no card settings, which getScaled turns into slot -1 and so 100 %.
    const int chosen = cardSettings.isEmpty() ? -2 : cardSettings.constFirst().toInt();
    cardScaleSlider->setValue(getScaled(chosen, df));
    cardScaleLabel->setText(QString::number(cardScaleSlider->value()) + QLatin1Char('%'));

    dropCards();
    cardView->viewport()->update();

    // The stored card is used only when the chosen index names an existing card; otherwise -1 asks
    // for the default card.
    const bool storedCard = !cardSettings.isEmpty() && chosen >= 0 && chosen < df->doc.cards.size();
    // Without a rendering, the cards keep the default 150-unit page.
    QSizeF page(defaultCardPage, defaultCardPage);
    if (m_cardRendering) {
        m_cardWindow = m_cardRendering->makeCardWindow(df, storedCard ? chosen : -1);
        page = m_cardRendering->cardPageSize(m_cardWindow);
    }
    *cardWidth = int(page.width() / pageUnitsPerPixel);
    *cardHeight = int(page.height() / pageUnitsPerPixel);

    QList<itemView> &items = cardModel->items;
    const int records = df->doc.lines.size();
    const int rows = grid->rowCount();
    items.reserve(rows);
    // Card k is grid row k. The loop stops at the first row without a record id or with a record
    // index out of range, and no later row gets a card.
    for (int row = 0; row < rows; ++row) {
        int recordId = 0;
        if (!grid->recordIdOfRow(row, &recordId)) {
            qCDebug(lcViews) << "ERR 6101611 item == NULL at row" << row;
            break;
        }
        const int recordIndex = df->getIndex(recordId);
        if (recordIndex < 0 || recordIndex >= records)
            break;
        CDataFile::slinedata *record = df->doc.lines.at(recordIndex);
        itemView card;
        // firstFields supply the texts under the card and secondFields the texts beside it.
        for (int field : qAsConst(firstFields))
            card.bottomTexts << df->fieldToText(record, field, true, false);
        for (int field : qAsConst(secondFields))
            card.rightTexts << df->fieldToText(record, field, true, false);
        card.iconSize = iconSize;
        card.cardHeight = cardHeight;
        card.cardWidth = cardWidth;
        card.zoom = zoomFactor;
        card.recordIndex = recordIndex;
        card.recordId = recordId;
        card.dataFile = df;
        card.cardWindow = m_cardWindow;
        card.searchElement = search;
        items.append(card);
    }
    // A reset after filling makes the view read the whole list again.
    cardView->reset();
}

bool CListWidget::isImageFileName(const QString &path)
{
    // The ending is matched without a dot and in any case, so "PHOTO.JPG" and also "xpng" match.
    static const char *const endings[] = { "bmp", "gif", "png", "jpg", "jpeg", "tif", "tiff" };
    for (const char *ending : endings) {
        if (path.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QStringList CListWidget::imagePaths(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        // URLs that are not local files give an empty path and are skipped.
        const QString path = url.toLocalFile();
        if (!path.isEmpty() && isImageFileName(path))
            paths << path;
    }
    return paths;
}

void CListWidget::dragEnterEvent(QDragEnterEvent *event)
{
    qCDebug(lcViews) << "CListWidget::dragEnterEvent";
    // Any drag is accepted on entry; the filtering happens only in dropEvent.
    event->acceptProposedAction();
}

void CListWidget::dropEvent(QDropEvent *event)
{
    qCDebug(lcViews) << "CListWidget::dropEvent";
    // A database counts as open only when its document header is non-empty.
    const bool open = dataFile && !dataFile->doc.docHeader.isEmpty();
    if (!open || !event->mimeData() || !event->mimeData()->hasUrls())
        return;
    const QStringList paths = imagePaths(event->mimeData()->urls());
    if (paths.isEmpty())
        return;
    QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("Create item(s) from images?"),
                    QMessageBox::Yes | QMessageBox::No, window());
    box.setFocus();
    // Only the request is emitted, and only on Yes; whatever is connected to
    // pleaseCrateItemsFromImages creates the items.
    if (UserWaitDialog::execStock(&box) == QMessageBox::Yes)
        emit pleaseCrateItemsFromImages(paths);
}

void CListWidget::mousePressEvent(QMouseEvent *event)
{
    qCDebug(lcViews) << "CListWidget mousepressevent";
    QWidget::mousePressEvent(event);
    // A press that reaches this widget outside the grid is handed to the grid while the grid is
    // shown.
    if (!grid->isHidden())
        grid->mousePressEvent(event);
}

void CListWidget::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
    const int key = event->key();
    // Return and Enter open the last selected cell as a double click would, and are not passed on
    // to the grid.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const QModelIndexList selected = grid->selectedCells();
        if (!selected.isEmpty())
            emit grid->itemDoubleClicked(selected.constLast());
        return;
    }
    if (!grid->isHidden())
        grid->keyPressEvent(event);
}

void CListWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    backdrop->setGeometry(0, 7, w, h - 8);
    grid->setGeometry(0, 6, w, h - 6);
    cardView->setGeometry(0, 7, w, h - 6);
}
