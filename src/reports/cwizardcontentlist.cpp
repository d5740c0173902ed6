/*
 * Runs the checklist and cards wizard page. The constructor builds the controls and two field
 * lists, fills "Available fields" from the data file's header, then sizes and titles the host
 * window. The user drags chips into "Field order" and sets the controls. OK turns these into
 * WizardLayout::Settings, lets WizardLayout::compute place fields, block items and labels, and
 * replays that onto a hidden CReportPE whose saved bytes go to a fresh file. mode decides which
 * extra controls exist or show, so the constructor, paintEvent and layoutSettings all branch on
 * it.
 */
#include "cwizardcontentlist.h"

#include "appwindowhooks.h"
#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "aweasomepushbutton.h"
#include "aweasomespinbox.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "cinfodlgwin.h"
#include "cpapersizedlg.h"
#include "cpapersizedlgwin.h"
#include "crepage.h"
#include "crepageitem.h"
#include "creportcreator.h"
#include "creportpe.h"
#include "cstorage.h"
#include "cstoragesettings.h"
#include "cwclcontainer.h"
#include "dialoghostwindow.h"
#include "reportfilewriter.h"
#include "reportslog.h"
#include "statictranslate.h"

#include <QDataStream>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVariant>

#include <memory>

namespace {

const QString wizardClassName = QStringLiteral("CWizardContentList");

// The field types that get a chip: Number, Integer, Date, String, Text,
// Image List, Category, Fixed Category, Tags, Rating, Formula, Location and
// Time.
bool wizardTakesFieldType(int type)
{
    switch (type) {
    case 0: case 1: case 2: case 3: case 4: case 6: case 7: case 8: case 9: case 10: case 14:
    case 15: case 16:
        return true;
    default:
        return false;
    }
}

// The Image List type: in card mode loadField gives it no chip, and OnAddField turns a field of
// this type into a record image.
constexpr int wizardImageListType = 6;

bool wizardNameTaken(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is gone reads as absent; isSymLink() still
    // counts its name as taken.
    return info.exists() || info.isSymLink();
}

} // namespace

CWizardContentList::CWizardContentList(CDataFile *dataFile, CAppSettings *settings, int mode,
                                       QWidget *parent)
    : QWidget(parent)
    , mode(mode)
    , m_dataFile(dataFile)
    , m_settings(settings)
{
    const bool cards = mode == WizardLayout::Cards;
    okButton = new QPushButton(tr_("Ok"), this);
    cancelButton = new QPushButton(tr_("Cancel"), this);
    okButton->resize(80, 20);
    cancelButton->resize(80, 20);

    titleCombo = new AweasomeComboBox(false, wizardClassName, settings, this);
    titleCombo->addItems({ tr_("Hide"), tr_("Top"), tr_("Bottom") });
    titleCombo->setGeometry(400, 24, 170, 25);

    // A count of 0 would divide the page by nothing: columns and rows start
    // at 1.
    columnsSpin = new AweasomeSpinBox(wizardClassName, settings, this);
    columnsSpin->setRange(1, 10);
    columnsSpin->setValue(2);
    // In card mode the columns box shares its row with the rows box, so it is half as wide.
    columnsSpin->setGeometry(400, 70, cards ? 80 : 170, 25);
    if (cards) {
        // rowsSpin is created only for cards and stays null otherwise; layoutSettings falls back
        // to one row when it is null.
        rowsSpin = new AweasomeSpinBox(wizardClassName, settings, this);
        rowsSpin->setRange(1, 20);
        rowsSpin->setValue(5);
        rowsSpin->setGeometry(490, 70, 80, 25);
    }
    dateCheck = new AweasomeCheckBox(tr_("Date"), this);
    dateCheck->setGeometry(400, 103, 170, 25);
    pageNumbersCheck = new AweasomeCheckBox(tr_("Page Numbers"), this);
    pageNumbersCheck->setGeometry(400, 129, 170, 25);
    pageSettingsButton = new QPushButton(tr_("Page settings"), this);
    pageSettingsButton->setGeometry(400, 162, 170, 25);
    lineHeightSpin = new AweasomeSpinBox(wizardClassName, settings, this);
    lineHeightSpin->setRange(3, 10);
    lineHeightSpin->setValue(cards ? 4 : 3);
    lineHeightSpin->setGeometry(400, 208, 170, 25);
    layoutCombo = new AweasomeComboBox(false, wizardClassName, settings, this);
    layoutCombo->addItems({ tr_("Vertical"), tr_("Horizontal") });
    layoutCombo->setGeometry(400, 254, 170, 25);
    // layoutCombo and imagesSpin exist in both modes and are only hidden for checklists, so
    // layoutSettings can read them unconditionally.
    imagesSpin = new AweasomeSpinBox(wizardClassName, settings, this);
    imagesSpin->setRange(1, 10);
    imagesSpin->setValue(1);
    imagesSpin->setGeometry(400, 300, 170, 25);
    if (!cards) {
        layoutCombo->hide();
        imagesSpin->hide();
    }
    for (AweasomeComboBox *box : { titleCombo, layoutCombo }) {
        box->setEnablePopupFix(true);
        box->setPopupFixOption(3);
    }
    // The items were added before this connect, so the change from no index to "Hide" is never
    // delivered; that is why the disabling below is done by hand.
    connect(titleCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CWizardContentList::slotOnTitle);
    connect(okButton, &QPushButton::clicked, this, &CWizardContentList::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CWizardContentList::OnExit);
    connect(pageSettingsButton, &QPushButton::clicked, this,
            &CWizardContentList::slotOnListSetting);

    // The title starts hidden, so the title row's extras start disabled.
    dateCheck->setEnabled(false);
    pageNumbersCheck->setEnabled(false);

    // "Field order" keeps what is dropped on it. "Available fields" is built without keepsDrops,
    // so a chip dragged back onto it is thrown away.
    lists << new CWCLContainer(settings, wizardClassName, this, true)
          << new CWCLContainer(settings, wizardClassName, this, false);
    lists.at(0)->setGeometry(15, 25, 180, 190);
    lists.at(1)->setGeometry(205, 25, 180, 190);
    // Only chips of "Field order" report selection to OnItemSelected.
    connect(lists.at(0)->widget(), &ChipListWidget::itemSel, this,
            &CWizardContentList::OnItemSelected);
    for (CWCLContainer *list : qAsConst(lists))
        frameList(list);

    reportName = tr_("Untitled");
    loadField();
    initStyle();
    // Must follow initStyle, which resizes the page. With a width of 580 and cards' height of 385,
    // OK lands at (300, 355) and Cancel at (200, 355).
    okButton->move(width() / 2 + 10, height() - 30);
    cancelButton->move(width() / 2 - 90, height() - 30);
}

CWizardContentList::~CWizardContentList() = default;

void CWizardContentList::frameList(CWCLContainer *list)
{
    const QRect area = list->geometry();
    // The label is a bordered frame behind the list. The list then shrinks by a pixel on each side
    // so the border stays visible: (15, 25, 180, 190) becomes (16, 26, 178, 188).
    auto *frame = new QLabel(this);
    frame->setGeometry(area);
    frame->lower();
    frame->setAlignment(Qt::AlignCenter);
    frame->setProperty("werbkw_2", true);
    // Without a style the border falls back to plain grey.
    const QColor colour = m_settings && m_settings->style
        ? m_settings->style->generateStyleColor(QStringLiteral("aaaaaa"), 0)
        : QColor(0xaa, 0xaa, 0xaa);
    frame->setStyleSheet(QStringLiteral("QWidget, QLabel { background: transparent; border: "
                                        "none; }")
                         + QString(22, QLatin1Char(' '))
                         + QStringLiteral("QLabel[werbkw_2=true] { background: transparent; "
                                          "border: 1px solid ")
                         + AweasomePushButton::colorRgbStr(colour) + QStringLiteral("; }"));
    list->setGeometry(area.adjusted(1, 1, -1, -1));
}

void CWizardContentList::loadField()
{
    if (!m_dataFile)
        return;
    // Chips go into "Available fields"; "Field order" starts empty.
    CWCLContainerWidget *available = lists.at(1)->widget();
    const QVector<CDataFile::sdtype> &fields = m_dataFile->doc.docHeader;
    for (int i = 0; i < fields.size(); ++i) {
        const CDataFile::sdtype &field = fields.at(i);
        if (!wizardTakesFieldType(field.type))
            continue;
        if (mode == WizardLayout::Cards && field.type == wizardImageListType) {
            // Each later Image List field overwrites this. For example, types [3, 6, 5, 2] in
            // cards give chips for indices 0 and 3, imageField 1, and skip index 2.
            imageField = i;
            continue;
        }
        auto *chip = new CWCLItem(m_settings, available);
        chip->text = field.title;
        // The chip keeps the field's position in docHeader, which layoutSettings later passes on
        // as the field to place.
        chip->fieldIndex = i;
        chip->fieldType = field.type;
        chip->isTemplate = true;
        chip->extra1 = 0;
        chip->extra2 = 1;
        chip->resize(available->itemSize);
        available->items.append(chip);
    }
}

void CWizardContentList::initStyle()
{
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, DlgSettings, WtContent);
        style->setWidgetStyle(okButton, DlgSettings, WtAcceptButton);
        style->setWidgetStyle(cancelButton, DlgSettings, WtRejectButton);
        style->setWidgetStyle(pageSettingsButton, DlgSettings, WtButton);
        style->setWidgetStyle(titleCombo, DlgSettings, WtComboBox);
        style->setWidgetStyle(layoutCombo, DlgSettings, WtComboBox);
    }
    titleCombo->updateStyle();
    layoutCombo->updateStyle();
    // The extra cards controls need 100 more pixels of height. The host gets the same fixed size,
    // so the user cannot resize the window.
    const QSize size(580, mode == WizardLayout::Cards ? 385 : 285);
    resize(size);
    QWidget *host = parentWidget();
    // Without a parent there is no window to title or size; only the page itself is resized.
    if (!host)
        return;
    host->setWindowTitle(mode == WizardLayout::Cards ? tr_("Cards Wizard")
                                                     : tr_("Checklist Wizard"));
    host->setFixedSize(size);
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                         | Qt::WindowCloseButtonHint);
    DialogHostWindow::centreOverOwner(host, size);
}

void CWizardContentList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, DlgEditor, false);
    CAppStyle::setTextStyle(painter, DlgSettings);
    const bool cards = mode == WizardLayout::Cards;
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    struct Caption
    {
        QString text;
        QRect rect;
        int alignment;
        bool cardsOnly;
    };
    const Caption captions[] = {
        { tr_("Field order"), QRect(20, 5, 160, 20), Qt::AlignCenter, false },
        { tr_("Available fields"), QRect(205, 5, 160, 20), Qt::AlignCenter, false },
        { tr_("Title"), QRect(400, 5, 150, 20), left, false },
        { tr_("Columns"), QRect(400, 51, 150, 20), left, false },
        { tr_("Rows"), QRect(490, 51, 150, 20), left, true },
        { tr_("Line Height"), QRect(400, 189, 150, 20), left, false },
        { tr_("Layout"), QRect(400, 235, 150, 20), left, true },
        { tr_("Images"), QRect(400, 281, 150, 20), left, true },
    };
    for (const Caption &c : captions) {
        // Captions for rows, layout and images are drawn only in card mode, matching controls that
        // are missing or hidden otherwise.
        if (!c.cardsOnly || cards)
            painter.drawText(c.rect, c.alignment, c.text);
    }
}

void CWizardContentList::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}

void CWizardContentList::slotOnTitle(int val)
{
    // Index 0 is "Hide": date and page numbers only make sense with a title row.
    dateCheck->setEnabled(val != 0);
    pageNumbersCheck->setEnabled(val != 0);
}

void CWizardContentList::clearSel()
{
    for (CWCLContainer *list : qAsConst(lists)) {
        for (CWCLItem *chip : qAsConst(list->widget()->items)) {
            if (chip && chip->selected) {
                chip->selected = false;
                chip->update();
            }
        }
    }
    selectedChip = nullptr;
}

void CWizardContentList::OnItemSelected(void *item)
{
    clearSel();
    if (!item)
        return;
    for (CWCLContainer *list : qAsConst(lists)) {
        for (CWCLItem *chip : qAsConst(list->widget()->items)) {
            // item is compared by address against every chip; an address found in neither list
            // leaves nothing selected after clearSel.
            if (chip && chip == item) {
                selectedChip = chip;
                chip->selected = true;
                chip->update();
            }
        }
    }
}

void CWizardContentList::slotOnListSetting()
{
    auto *dialog = new CPaperSizeDlgWin(m_settings, this, false, -5);
    CPaperSizeDlg *content = dialog->content();
    content->m_pTitleEdit->setText(reportName);
    // pageSize is kept in units 101.6 times those the dialog shows; the default 863.6 x 1117.6
    // appears as 8.50 x 11.00.
    content->m_pWidthEdit->setText(QString::number(pageSize.width() / 101.6, 'f', 2));
    content->m_pHeightEdit->setText(QString::number(pageSize.height() / 101.6, 'f', 2));
    content->selPaperCombo();
    dialog->exec();
    // Only an m_result of 0 takes the dialog's name and size; any other result keeps both
    // unchanged.
    if (content->m_result == 0) {
        reportName = content->m_pTitleEdit->text();
        // Multiplying by 4 * 25.4 restores the 101.6 factor used to fill the dialog.
        pageSize = QSizeF(content->m_width * 4 * 25.4, content->m_height * 4 * 25.4);
    }
    delete dialog;
}

void CWizardContentList::closeHost()
{
    // When the parent is no QDialog nothing closes, and result stays set for the caller.
    if (auto *host = qobject_cast<QDialog *>(parentWidget()))
        host->close();
}

void CWizardContentList::OnExit()
{
    result = -1;
    closeHost();
}

QString CWizardContentList::freeReportName(const QString &folder)
{
    // Counting on until a name is free: an existing report is never taken.
    for (qint64 n = 1;; ++n) {
        // folder is prefixed without a separator, so it must already end with one. With report1
        // and report2 present, this returns "wizard_report3.knr".
        const QString name = QStringLiteral("wizard_report") + QString::number(n)
            + QStringLiteral(".knr");
        if (!wizardNameTaken(folder + name))
            return name;
    }
}

WizardLayout::Settings CWizardContentList::layoutSettings(const QPoint &origin) const
{
    WizardLayout::Settings s;
    s.mode = mode;
    s.page = pageSize;
    s.columns = columnsSpin->value();
    // A checklist has no rows box and always reports one row.
    s.rows = rowsSpin ? rowsSpin->value() : 1;
    s.lineHeight = lineHeightSpin->value();
    s.title = titleCombo->currentIndex();
    s.date = dateCheck->isChecked();
    s.pageNumbers = pageNumbersCheck->isChecked();
    s.cardLayout = layoutCombo->currentIndex();
    s.images = imagesSpin->value();
    // Fields go in the order their chips stand in "Field order"; null slots are skipped.
    for (const CWCLItem *chip : qAsConst(lists.at(0)->widget()->items)) {
        if (chip)
            s.fields.append(chip->fieldIndex);
    }
    s.imageField = imageField;
    s.origin = origin;
    return s;
}

void CWizardContentList::OnAddField(QPoint pos, int field, CREPage *block, CReportPE *canvas,
                                    QSize size, int imageNumber)
{
    // A field index outside docHeader yields an item with empty text and field id rather than
    // failing.
    const CDataFile::sdtype *type = m_dataFile && field >= 0
            && field < m_dataFile->doc.docHeader.size()
        ? &m_dataFile->doc.docHeader.at(field)
        : nullptr;
    // pos is in view coordinates; the inverted doc-view transform maps it back onto the page.
    const QPointF p = canvas->calcDocViewTransform().inverted().map(QPointF(pos));
    auto *content = new CREPageItem(m_dataFile);
    content->type = CREPageItem::TypeData;
    content->setText(type ? type->title : QString());
    auto *holder = new CREPageItem(m_dataFile);
    holder->type = CREPageItem::TypeHolder;
    holder->fixedContent = true;
    holder->content = content;
    content->holder = holder;
    const QSizeF bound(size);
    QPainterPath shape;
    shape.addRect(0, 0, bound.width(), bound.height());
    holder->setShape(shape);
    holder->setBoundSize(bound);
    content->setBoundSize(bound);
    double x = p.x();
    double y = p.y();
    // Keeps the item inside the block with a one-pixel gap. With a block width of 400, an item
    // width of 100 and x = 350, 451 exceeds 400, so x becomes 299.
    if (x + bound.width() + 1 > block->width)
        x = block->width - bound.width() - 1;
    if (y + bound.height() + 1 > block->height)
        y = block->height - bound.height() - 1;
    holder->move(x, y);
    block->moveToPage(holder);
    // The holder is moved onto the page before it joins the block's items.
    block->items.append(holder);
    content->fieldId = type ? type->id : QString();
    content->isVariable = false;
    if (type && type->type == wizardImageListType) {
        content->type = CREPageItem::TypeRecordImage;
        content->imageNumber = imageNumber;
        content->alignment = Qt::AlignHCenter;
    }
}

bool CWizardContentList::buildAndSave()
{
    // The canvas is owned here and freed on every return path.
    auto canvas = std::make_unique<CReportPE>(m_dataFile, m_settings, nullptr);
    // Never shown: a fixed viewport of one pixel keeps the view origin at
    // the margin, whatever the page size, so the layout needs no window.
    canvas->viewport()->setFixedSize(1, 1);
    canvas->zoom = 0.75;
    canvas->margin = 10;
    canvas->gridStepX = gridStep.width();
    canvas->gridStepY = gridStep.height();
    canvas->reportName = reportName;
    // With no current page there is nothing to size or lay out.
    if (!canvas->currentPage)
        return false;
    canvas->currentPage->width = pageSize.width();
    canvas->currentPage->height = pageSize.height();
    // The origin is measured after the page size is set, since it comes from the canvas's view of
    // that page.
    const QPointF origin = canvas->calcDocViewTranslate();
    const WizardLayout::Layout layout = WizardLayout::compute(
        layoutSettings(QPoint(WizardLayout::trunc(origin.x()), WizardLayout::trunc(origin.y()))));

    CREPage *block = canvas->addBlock(QSizeF(layout.blockSize), QStringLiteral("block"));
    for (const WizardLayout::FieldPlacement &f : layout.fields)
        OnAddField(f.pos, f.fieldIndex, block, canvas.get(), f.size, f.imageNumber);
    for (const QPoint &p : layout.blockItems)
        canvas->addBlockItem(block, p);
    for (const WizardLayout::LabelPlacement &label : layout.labels) {
        CREPageItem *item = nullptr;
        switch (label.label) {
        case WizardLayout::Label::Title:
            item = canvas->addDataItem(QStringLiteral("Text"), label.pos, label.size);
            item->fieldId = QStringLiteral("#text");
            item->isVariable = false;
            item->isFreeText = true;
            item->setText(reportName);
            break;
        case WizardLayout::Label::Date:
            item = canvas->addDataItem(tr_("DATE"), label.pos, label.size);
            item->fieldId = QStringLiteral("#date");
            item->isVariable = true;
            break;
        case WizardLayout::Label::PageNumber:
            item = canvas->addDataItem(tr_("PAGE ") + QStringLiteral("#"), label.pos, label.size);
            item->fieldId = QStringLiteral("#pagenumber");
            item->isVariable = true;
            break;
        }
        // Every label ends up as a label item, whatever data item it was created as.
        item->type = CREPageItem::TypeLabel;
    }

    CStorage *storage = m_dataFile ? m_dataFile->storage : nullptr;
    // Without a storage the folder stays empty, and the check below turns that into a failed save.
    const QString folder = storage ? storage->getSettings()->getDocFolder() : QString();
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(12);
        // The free name is chosen before saving, so the saved report can carry it as its file
        // name.
        const QString name = freeReportName(folder);
        canvas->fileName = name;
        if (folder.isEmpty() || canvas->save(out) != 0 || out.status() != QDataStream::Ok
            || !ReportFileWriter::write(folder + name, bytes, false,
                                        CReportCreator::beforeReportReplace)) {
            qCWarning(lcReports) << "wizard report not saved in" << folder;
            CInfoDlgWin::showInfoMessageBox(tr_("Error"), tr_("Can't save report!"), m_settings,
                                            this);
            return false;
        }
        // reportPath is set only after a successful write, so a failed run leaves the previous
        // value.
        reportPath = folder + name;
    }
    return true;
}

void CWizardContentList::OnOk()
{
    // An empty "Field order" closes with result -1 and writes nothing.
    if (lists.at(0)->widget()->items.isEmpty()) {
        result = -1;
        closeHost();
        return;
    }
    if (!buildAndSave()) {
        // The dialog stays open: the user may change the settings and retry.
        result = -1;
        return;
    }
    result = 0;
    closeHost();
}
