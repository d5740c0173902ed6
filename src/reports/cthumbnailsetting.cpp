/*
 * Builds the quick cards creator. Its widget holds three chip lists (fields under the icon, fields
 * to its right, available fields), spin boxes for card and icon size, and a background chooser
 * filled from the PNG files of the cards folder. A change to any of these rebuilds a preview.
 * readParameters takes the controls' values, buildCard lays out a page in a throwaway designer
 * window with the icon field and the listed fields on a 7.5-pixel grid, and the first record is
 * rendered through the cards manager's renderer. Ok builds the same card in a designer window run
 * modally. Its captions are painted by hand and shrink to fit.
 */
#include "cthumbnailsetting.h"

#include "aweasomecombobox.h"
#include "aweasomespinbox.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "cmanagerthumbnaildlg.h"
#include "crepage.h"
#include "crepageitem.h"
#include "creportcreator.h"
#include "creportpe.h"
#include "ctscontainer.h"
#include "qlabelpainter.h"
#include "reportslog.h"
#include "scrollarea.h"
#include "statictranslate.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// The fixed size of both the creator widget and its host window; the button row and the captions
// are placed from it.
constexpr int quickCardWidth = 765;
constexpr int quickCardHeight = 560;
// Card units per card-size step, and the card's width to its height.
constexpr double quickCardUnit = 1.18;
constexpr double quickCardAspect = 1.3333;

// Field types a card shows as text: numbers, dates, strings, texts,
// categories, tags, ratings, formulas, locations and times.
bool quickCardListsType(int type)
{
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 7:
    case 8:
    case 9:
    case 10:
    case 14:
    case 15:
    case 16:
        return true;
    default:
        return false;
    }
}

} // namespace

// Takes no input and returns the defaults: field 0 under the icon, no right fields, icon 70, card
// 200.
itemViewParam CThumbnailSetting::loadSettings(CDataFile *)
{
    return itemViewParam();
}

void CThumbnailSetting::saveSettings(itemViewParam &, CDataFile *) { }

void CThumbnailSetting::addField(QPoint canvasPos, int fieldIndex, CREPage *page, CReportPE *doc,
                                 CDataFile *dataFile, QSize size, reourtParamSet params)
{
    if (!page || !doc || !dataFile)
        return;
    const int fields = dataFile->doc.docHeader.size();
    // A negative index or one past the header is logged but still adds an item, so the caller's
    // layout keeps its place.
    const bool known = fieldIndex >= 0 && fieldIndex < fields;
    if (!known)
        qCDebug(lcReports) << "ERROR void CThumbnailSetting::addField 1   idx (" << fieldIndex
                           << ") > doc.docHeader.size (" << fields << ") - 1";
    const CDataFile::sdtype *field = known ? &dataFile->doc.docHeader.at(fieldIndex) : nullptr;

    // The document places new items on its current page.
    CREPage *current = doc->currentPage;
    // The page is swapped in only for this one call and then put back, so the caller's current
    // page is unchanged afterwards.
    doc->currentPage = page;
    CREPageItem *content = doc->addDataItem(field ? field->title : QString(), canvasPos, size);
    doc->currentPage = current;
    if (!content)
        return;
    // Every item starts at 12 points with the caller's alignment; the two image types below then
    // force alignment 4.
    content->font.setPointSize(12);
    content->alignment = params.alignment;
    // An unknown field stops here, after the item exists, leaving it without a field identifier or
    // special type.
    if (!field) {
        qCDebug(lcReports) << "ERROR void CThumbnailSetting::addField 2  idx (" << fieldIndex
                           << ") > doc.docHeader.size (" << fields << ") - 1";
        return;
    }
    content->fieldId = field->id;
    if (field->type == CDataFile::TypeImageList) {
        content->type = CREPageItem::TypeRecordImage;
        // The record-image item shows the picture chosen by params.imageIndex; -1 is passed
        // through as it stands.
        content->index = params.imageIndex;
        content->alignment = 4;
    } else if (field->type == CDataFile::TypeIcon) {
        content->type = CREPageItem::TypeAllImages;
        content->alignment = 4;
    }
}

CThumbnailSetting::CThumbnailSetting(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_pDataFile(dataFile)
    , m_pSettings(settings)
{
    const QString name = QStringLiteral("CThumbnailSetting");
    setWindowTitle(tr_("Quick cards creator"));
    resize(quickCardWidth, quickCardHeight);
    CAppStyle *style = settings ? settings->style : nullptr;

    m_pOk = new QPushButton(tr_("Ok"), this);
    m_pCancel = new QPushButton(tr_("Cancel"), this);
    // Both buttons share one size, which the centring at the end of the constructor relies on.
    for (QPushButton *button : { m_pOk, m_pCancel }) {
        button->resize(80, 20);
        button->setProperty("theUpperCase", true);
    }
    connect(m_pOk, &QPushButton::clicked, this, &CThumbnailSetting::OnOk);
    // Cancel closes only a QDialog parent; under any other parent the click does nothing.
    connect(m_pCancel, &QPushButton::clicked, this, [this] {
        if (auto *host = qobject_cast<QDialog *>(parentWidget()))
            host->reject();
    });

    m_pPreview = new QLabelPainter(this);
    m_pPreview->setGeometry(15, 245, 555, 266);
    m_pPreview->setAlignment(Qt::AlignCenter);
    m_pPreview->setStyleSheet(QStringLiteral("QLabel { background-color : white;}"));

    m_pCardSize = new AweasomeSpinBox(name, settings, this);
    m_pCardSize->setGeometry(585, 24, 170, 25);
    m_pCardSize->setRange(20, 400);
    m_pIconSize = new AweasomeSpinBox(name, settings, this);
    m_pIconSize->setGeometry(585, 70, 170, 25);
    m_pIconSize->setRange(20, 200);

    m_pBackground = new AweasomeComboBox(false, name, settings, this);
    m_pBackground->setGeometry(585, 116, 170, 25);
    m_pBackground->addItem(tr_("None"));
    // Background entries are sorted by name without regard to case. Combo row k + 1 names
    // m_backgrounds[k], because row 0 is "None".
    m_backgrounds
        = QDir(cardsFolder())
              .entryList({ QStringLiteral("*.png") }, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &file : qAsConst(m_backgrounds))
        m_pBackground->addItem(file.left(file.size() - 4));
    // Connected after the rows are added, so filling the combo does not start a preview on its
    // own.
    connect(m_pBackground, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CThumbnailSetting::slotLoadPreview);

    m_params = loadSettings(dataFile);
    // The values are set before valueChanged is connected, so loading the defaults renders
    // nothing.
    m_pCardSize->setValue(m_params.cardSize);
    m_pIconSize->setValue(m_params.iconSize);
    connect(m_pCardSize, qOverload<int>(&QSpinBox::valueChanged), this,
            &CThumbnailSetting::slotLoadPreview);
    connect(m_pIconSize, qOverload<int>(&QSpinBox::valueChanged), this,
            &CThumbnailSetting::slotLoadPreview);

    // Three columns 190 pixels apart, matching the caption boxes painted above them at y 5.
    const int xs[] = { 15, 205, 395 };
    for (int k = 0; k < 3; ++k) {
        auto *frame = new QLabel(this);
        frame->setGeometry(xs[k], 25, 180, 190);
        frame->setFrameShadow(QFrame::Sunken);
        frame->setAlignment(Qt::AlignCenter);
        frame->setStyleSheet(
            QStringLiteral("QWidget, QLabel { background: transparent; border: 1px solid #AAAAAA; "
                           "border-radius: 2px;}   "));
        m_frames.append(frame);
        // Each list sits one pixel inside its frame. Only the first list gets the shared name, and
        // the last argument is true for the bottom and right lists only.
        auto *list = new CTSContainer(settings, k == 0 ? name : QString(), this, k < 2);
        list->setGeometry(xs[k] + 1, 26, 178, 188);
        if (style) {
            style->setWidgetStyle(list, DlgSettings, WtGradientPanel);
            const QString bars = ScrollArea::getScrollBarStylesheet(settings, QString());
            list->addStyleSheet(bars);
            list->verticalScrollBar()->setStyleSheet(bars);
        }
        list->verticalScrollBar()->setProperty("scroll_idProperty", true);
        m_lists.append(list);
        // Only the bottom and right lists report selections. A press in any list, the available
        // one included, re-renders the preview.
        if (k < 2)
            connect(list->widget(), &ChipListWidget::itemSel, this,
                    &CThumbnailSetting::OnItemSelected);
        connect(list, &ChipListArea::signalPress, this, &CThumbnailSetting::slotLoadPreview);
    }

    // The lists are filled before the first preview, since the preview reads the chips of the
    // first two lists.
    fillLists();
    slotLoadPreview();
    if (style) {
        style->setWidgetStyle(this, DlgSettings, WidgetType(0));
        style->setWidgetStyle(m_pOk, DlgSettings, WtAcceptButton);
        style->setWidgetStyle(m_pCancel, DlgSettings, WtRejectButton);
        style->setWidgetStyle(m_pBackground, DlgSettings, WtComboBox);
    }
    // With 80-pixel buttons on the 765 x 560 widget, Cancel spans x 292 to 372 and Ok 392 to 472
    // at y 530: 20 pixels apart around the middle.
    m_pOk->move(width() / 2 + 10, height() - 30);
    m_pCancel->move(width() / 2 - 90, height() - 30);
}

QString CThumbnailSetting::cardsFolder() const
{
    // Without settings the path is just "/cards/".
    return (m_pSettings ? m_pSettings->knDataPath : QString()) + QStringLiteral("/cards/");
}

void CThumbnailSetting::fillLists()
{
    if (!m_pDataFile)
        return;
    const QVector<CDataFile::sdtype> &header = m_pDataFile->doc.docHeader;
    const auto addChip
        = [this](CTSContainer *box, int index, const QString &title, int type, bool isTemplate) {
              CTSContainerWidget *list = box->widget();
              auto *chip = new CTSItem(m_pSettings, list);
              chip->fieldIndex = index;
              chip->text = title;
              chip->extra1 = 0;
              chip->extra2 = 1;
              chip->fieldType = type;
              chip->isTemplate = isTemplate;
              chip->resize(list->itemSize);
              list->items.append(chip);
              chip->show();
          };
    // The available list gets a template chip for each field of a listed type, in header order.
    for (int f = 0; f < header.size(); ++f) {
        if (quickCardListsType(header.at(f).type))
            addChip(m_lists.at(2), f, header.at(f).title, header.at(f).type, true);
    }
    // The bottom and right lists come from the defaults again, so the bottom list always starts
    // with field 0. An index past the header gives a chip with an empty title.
    m_params = loadSettings(m_pDataFile);
    for (int f : qAsConst(m_params.bottomFields))
        addChip(m_lists.at(0), f, f >= 0 && f < header.size() ? header.at(f).title : QString(), 0,
                false);
    for (int f : qAsConst(m_params.rightFields))
        addChip(m_lists.at(1), f, f >= 0 && f < header.size() ? header.at(f).title : QString(), 0,
                false);
    // The chips are only appended above; each container lays them out here.
    for (CTSContainer *box : qAsConst(m_lists))
        box->widget()->updateContainer();
}

void CThumbnailSetting::readParameters()
{
    m_params.cardSize = m_pCardSize->value();
    m_params.iconSize = m_pIconSize->value();
    m_params.bottomFields.clear();
    m_params.rightFields.clear();
    // The chip order in each list becomes the field order, and null entries are skipped.
    for (const CTSItem *chip : qAsConst(m_lists.at(0)->widget()->items))
        if (chip)
            m_params.bottomFields.append(chip->fieldIndex);
    for (const CTSItem *chip : qAsConst(m_lists.at(1)->widget()->items))
        if (chip)
            m_params.rightFields.append(chip->fieldIndex);
}

void CThumbnailSetting::buildCard(CReportCreatorWin *window)
{
    CReportPE *doc = window->content()->m_pReportPE;
    CREPage *page = doc->currentPage;
    if (!page || !m_pDataFile)
        return;
    // For the default card size 200, the page is 236 wide and 236 / 1.3333, about 177, high.
    const double card = m_params.cardSize * quickCardUnit;
    page->setPageSize(QSizeF(card, card / quickCardAspect));
    int iconField = -1;
    const QVector<CDataFile::sdtype> &header = m_pDataFile->doc.docHeader;
    // Only the first field of Icon type becomes the card's icon; without one, iconField stays -1
    // and no icon is placed.
    for (int f = 0; f < header.size() && iconField < 0; ++f)
        if (header.at(f).type == CDataFile::TypeIcon)
            iconField = f;
    const int background = m_pBackground->currentIndex();
    // Row 0 ("None") or a row past the file list leaves the page's background as it was.
    if (background > 0 && background - 1 < m_backgrounds.size()) {
        page->bgImage = QImage(cardsFolder() + m_backgrounds.at(background - 1));
        page->bgMode = 2;
    }
    addFields(doc, iconField);
}

void CThumbnailSetting::addFields(CReportPE *doc, int iconField)
{
    CREPage *page = doc->currentPage;
    const double g = kGridStep;
    const int icon = m_params.iconSize;
    const int card = m_params.cardSize;
    // With the defaults (icon 70, card 200), iconSteps is int(70 / 7.5) = 9, so the icon item is
    // int(8 x 9 x 1.27) = 91 pixels square.
    const int iconSteps = int(icon / g);
    const auto tx = [doc] { return doc->calcDocViewTranslate().x(); };
    const auto ty = [doc] { return doc->calcDocViewTranslate().y(); };
    // Left-aligned text and no picture index for every field of the card.
    const reourtParamSet params { -1, 1 };
    if (iconField >= 0) {
        const int s = int(8 * iconSteps * 1.27);
        // The icon is given the raw canvas origin, not the document's view translation used for
        // the other fields.
        addField(QPoint(0, 0), iconField, page, doc, m_pDataFile, QSize(s, s), params);
    }
    // Bottom fields start one grid step below the icon and go two steps apart. With the defaults,
    // field i sits at y 75 + 15i, and each is 8 x int(200 / 7.5) = 208 wide and 24 high.
    for (int i = 0; i < m_params.bottomFields.size(); ++i)
        addField(QPoint(int(tx() + 0), int(ty() + int((iconSteps + 1 + 2 * i) * g))),
                 m_params.bottomFields.at(i), page, doc, m_pDataFile, QSize(8 * int(card / g), 24),
                 params);
    // An icon wider than the card leaves the right fields one grid step.
    const int rightWidth = qMax(8, 8 * int((card - icon) / g));
    // Right fields start one step right of the icon, at x 75 with the defaults, two steps apart,
    // and are 8 x int(130 / 7.5) = 136 wide.
    for (int i = 0; i < m_params.rightFields.size(); ++i)
        addField(QPoint(int(tx() + int((iconSteps + 1) * g)), int(ty() + int(2 * i * g))),
                 m_params.rightFields.at(i), page, doc, m_pDataFile, QSize(rightWidth, 24), params);
}

void CThumbnailSetting::addFieldGrid(int column, int row, int fieldIndex, CREPage *page,
                                     CReportPE *doc, QSize size, reourtParamSet params)
{
    // Column 2, row 3 lands at the view origin plus (15, 22), since int(22.5) is 22.
    const QPointF origin = doc->calcDocViewTranslate();
    addField(
        QPoint(int(origin.x() + int(column * kGridStep)), int(origin.y() + int(row * kGridStep))),
        fieldIndex, page, doc, m_pDataFile, size, params);
}

void CThumbnailSetting::slotLoadPreview()
{
    // Nothing is drawn without records, or before all three lists exist, since readParameters
    // reads the first two.
    if (!m_pDataFile || m_pDataFile->doc.lines.isEmpty() || m_lists.size() < 3)
        return;
    readParameters();
    auto *window = new CReportCreatorWin(m_pDataFile, m_pSettings, this, CReportCreator::CardMode);
    buildCard(window);
    // renderBigFont stops the renderer doubling the scale, so the card is drawn at zoom 2. The
    // result is then fitted within twice the preview's 555 x 266 size.
    const QImage card
        = CManagerThumbnailDlg::slotPrintReport(0, m_pDataFile, window, 2.0, false, true);
    const QPixmap pixmap = QPixmap::fromImage(card).scaled(
        m_pPreview->size() * 2, Qt::KeepAspectRatio, Qt::FastTransformation);
    m_pPreview->setPixmap(pixmap);
    m_pPreview->repaint();
    // The designer window is only a renderer here and is dropped once the pixmap is taken.
    delete window;
}

void CThumbnailSetting::OnOk()
{
    // The card is built from the chip lists as they stand, with or without
    // a preview.
    readParameters();
    auto *window = new CReportCreatorWin(m_pDataFile, m_pSettings, this, CReportCreator::CardMode);
    buildCard(window);
    window->content()->m_pReportPE->reportName = QStringLiteral("Cards");
    window->content()->init();
    window->exec();
    // The result marks a designer left with nothing unsaved. The host dialog is accepted either
    // way.
    if (window->content()->m_unsaved == 0)
        m_nResult = 1;
    delete window;
    if (auto *host = qobject_cast<QDialog *>(parentWidget()))
        host->accept();
}

void CThumbnailSetting::OnItemSelected(void *item)
{
    // Two passes: every chip in all three lists is cleared first, then the chip whose address
    // matches item is marked. An item in no list leaves nothing selected and m_pSelected null.
    for (CTSContainer *box : qAsConst(m_lists)) {
        for (CTSItem *chip : qAsConst(box->widget()->items)) {
            if (chip && chip->selected) {
                chip->selected = false;
                chip->update();
            }
        }
    }
    m_pSelected = nullptr;
    for (CTSContainer *box : qAsConst(m_lists)) {
        for (CTSItem *chip : qAsConst(box->widget()->items)) {
            if (chip && chip == item) {
                chip->selected = true;
                chip->update();
                m_pSelected = chip;
            }
        }
    }
}

void CThumbnailSetting::paintEvent(QPaintEvent *)
{
    // The captions are drawn over the styled dialog background, not as label widgets.
    QPainter painter(this);
    if (m_pSettings && m_pSettings->style)
        m_pSettings->style->drawMainDlg(painter, this, DialogsID(1), false);
    CAppStyle::setTextStyle(painter, DialogsID(5));
    for (const Caption &caption : captions()) {
        painter.setFont(caption.font);
        painter.drawText(caption.rect, caption.alignment, caption.text);
    }
}

QVector<CThumbnailSetting::Caption> CThumbnailSetting::captions() const
{
    QFont base(QStringLiteral("Arial"));
    base.setPixelSize(15);
    // The point size set last is the size the font uses, and the shrinking loop below works in
    // points.
    base.setPointSize(14);
    struct Place
    {
        const char *text;
        QRect rect; // the room beside the controls
        int alignment;
    };
    const Place places[] = {
        { "Field Bottom", QRect(15, 5, 180, 20), Qt::AlignCenter },
        { "Field Right", QRect(205, 5, 180, 20), Qt::AlignCenter },
        { "Available fields", QRect(395, 5, 180, 20), Qt::AlignCenter },
        { "Card Size", QRect(585, 5, 170, 20), Qt::AlignLeft | Qt::AlignVCenter },
        { "Icon Size", QRect(585, 51, 170, 20), Qt::AlignLeft | Qt::AlignVCenter },
        { "Background", QRect(585, 97, 170, 20), Qt::AlignLeft | Qt::AlignVCenter },
        { "Preview", QRect(20, 225, 550, 20), Qt::AlignLeft | Qt::AlignVCenter },
    };
    QVector<Caption> result;
    for (const Place &place : places) {
        Caption caption;
        caption.text = tr_(place.text);
        caption.alignment = place.alignment;
        // A caption that does not fit at 14 points (a long translation)
        // gets smaller rather than cut.
        caption.font = base;
        // The metrics measure against this widget as the paint device, which takes a non-const
        // pointer.
        QFontMetrics metrics(caption.font, const_cast<CThumbnailSetting *>(this));
        // Shrinks one point at a time down to 8. A text still too wide at 8 points is drawn at
        // that size anyway.
        while (caption.font.pointSize() > 8
               && metrics.horizontalAdvance(caption.text) > place.rect.width()) {
            caption.font.setPointSize(caption.font.pointSize() - 1);
            metrics = QFontMetrics(caption.font, const_cast<CThumbnailSetting *>(this));
        }
        // As tall as the font, around the place's middle line.
        const int height = std::max(place.rect.height(), metrics.height());
        caption.rect = QRect(place.rect.left(), place.rect.center().y() - height / 2 + 1,
                             place.rect.width(), height);
        result.append(caption);
    }
    return result;
}

CThumbnailSettingWin::CThumbnailSettingWin(CDataFile *dataFile, CAppSettings *settings,
                                           QWidget *parent)
    : DialogHostWindow(parent)
{
    // The title bar keeps only a close button, with no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                   | Qt::WindowCloseButtonHint);
    m_pContent = new CThumbnailSetting(dataFile, settings, this);
    setWindowTitle(m_pContent->windowTitle());
    setFixedSize(quickCardWidth, quickCardHeight);
    centreOverOwner(this, size());
}
