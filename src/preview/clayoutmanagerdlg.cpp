/*
 * Edits the database's preview layouts. Each layout is a named list of field entries, and each
 * entry sits in one of six regions with title and value fonts, colours and visibility, a
 * separator, an alignment and an image position; the layout also names a style file. The
 * constructor copies the layouts and properties into working copies, and slotSelectSetting turns
 * the chosen layout into chips inside six CLMContainer boxes. Every edit changes the selected
 * chip, then slotDroped rebuilds the layout's fields from the boxes and emits previewData. OnOk
 * writes the copies back to the database. Dialogs are reached through the prompts function
 * members, and a call is skipped when its member is empty.
 */
#include "clayoutmanagerdlg.h"

#include "dbfolderpaths.h"

#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "aweasomepushbutton.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "ccolordialog.h"
#include "cinfodlg.h"
#include "cinfodlgwin.h"
#include "clmcontainer.h"
#include "clmitem.h"
#include "ctemplatessubsetting.h"
#include "ctextdlg.h"
#include "ctextdlgwin.h"
#include "htmltext.h"
#include "previewlog.h"
#include "previewtemplate.h"
#include "statictranslate.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

const QString kName = QStringLiteral("CLayoutManagerDlg");

// Frames of the region boxes in region order (the box sits 1 px inside).
const QRect kFrames[6]
    = { QRect(215, 165, 180, 190), QRect(415, 165, 180, 190), QRect(15, 380, 180, 160),
        QRect(15, 165, 180, 190),  QRect(15, 40, 180, 100),   QRect(415, 40, 180, 100) };
// Build order: header, header right, left, center, right, bottom.
const int kBuildOrder[6] = { 4, 5, 3, 0, 1, 2 };

// Builds a font tag around text. The family is escaped for a CSS string and then for the
// attribute, the point size is written as px, and the colour is written by its name: Arial at 12
// in red gives font-family 'Arial', font-size:12px and color=#ff0000.
QString fontPart(const QFont &font, const QColor &colour, const QString &text)
{
    return QLatin1String("<font style=\"font-family: '")
        + HtmlText::escapeAttribute(HtmlText::cssStringBody(font.family()))
        + QLatin1String("'; font-size:") + QString::number(font.pointSize())
        + QLatin1String("px;\" color=") + colour.name() + QLatin1Char('>') + text
        + QLatin1String("</font>");
}

// Uses the same weight, style and underline tests as styled, so the description and the sample
// agree, e.g. "Arial, 12, Bold, Underline". The family is HTML-escaped because the result goes
// into a rich-text label.
QString fontDescription(const QFont &font)
{
    QString text
        = HtmlText::escape(font.family()) + QLatin1String(", ") + QString::number(font.pointSize());
    if (font.weight() >= 58)
        text += QLatin1String(", ") + tr_("Bold");
    if (font.style() != QFont::StyleNormal)
        text += QLatin1String(", ") + tr_("Italic");
    if (font.underline())
        text += QLatin1String(", ") + tr_("Underline");
    return text;
}

// Adds b, i and u tags around the part for bold, italic and underline, using the same tests as
// fontDescription.
QString styled(const QFont &font, const QString &part)
{
    QString open;
    QString close;
    if (font.weight() >= 58) {
        open += QLatin1String("<b>");
        close += QLatin1String("</b>");
    }
    if (font.style() != QFont::StyleNormal) {
        open += QLatin1String("<i>");
        close += QLatin1String("</i>");
    }
    if (font.underline()) {
        open += QLatin1String("<u>");
        close += QLatin1String("</u>");
    }
    return open + part + close;
}

} // namespace

CLayoutManagerDlg::CLayoutManagerDlg(CDataFile *data, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_settings(settings)
{
    setMouseTracking(true);
    // Saved so that the destructor can undo the live changes that slotHiddenEF makes, unless OK
    // was pressed.
    m_savedHideEmpty = data && data->hideEmptyFields;
    installDefaultPrompts();

    okButton = new QPushButton(tr_("Ok"), this);
    okButton->setProperty("theUpperCase", true);
    connect(okButton, &QPushButton::clicked, this, &CLayoutManagerDlg::OnOk);
    cancelButton = new QPushButton(tr_("Cancel"), this);
    cancelButton->setProperty("theUpperCase", true);
    connect(cancelButton, &QPushButton::clicked, this, &CLayoutManagerDlg::OnExit);

    // The boxes must exist before the loop that connects to m_boxes, and before buildGears, which
    // reads their geometry.
    buildBoxes();
    layoutList = new AweasomeListWidget(settings, kName, this);
    layoutList->setGeometry(611, 409, 170, 100);
    if (data) {
        // These are working copies. The database sees none of the layout or property edits until
        // OnOk.
        CDataFile::loadLayTemplList(data, &m_layouts);
        m_properties = data->doc.props;
    }
    for (const CDataFile::layoutType &layout : qAsConst(m_layouts))
        layoutList->addItem(layout.name);
    newButton = new QPushButton(tr_("New"), this);
    newButton->setGeometry(610, 520, 80, 20);
    connect(newButton, &QPushButton::clicked, this, &CLayoutManagerDlg::slotAddSetting);
    deleteButton = new QPushButton(tr_("Delete"), this);
    deleteButton->setGeometry(702, 520, 80, 20);
    connect(deleteButton, &QPushButton::clicked, this, &CLayoutManagerDlg::slotDelSetting);

    for (CLMContainer *box : qAsConst(m_boxes)) {
        connect(box->container(), &CLMContainerWidget::itemSel, this,
                &CLayoutManagerDlg::OnItemSelected);
        connect(box, &CLMContainer::signalDroped, this, &CLayoutManagerDlg::slotDroped);
    }
    // Connected before setCurrentRow at the end of the constructor, so selecting the initial row
    // fills the boxes through slotSelectSetting.
    connect(layoutList, &QListWidget::currentRowChanged, this,
            &CLayoutManagerDlg::slotSelectSetting);

    buildControls();
    fillStyles();
    if (parentWidget())
        parentWidget()->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                                       | Qt::WindowCloseButtonHint);
    buildGears();
    initStyle();

    const int current = data ? data->doc.curLayout : 0;
    // A stored layout index outside the list falls back to the first row: with three layouts and
    // curLayout 5, row 0 is shown.
    if (layoutList->count() > 0)
        layoutList->setCurrentRow(current >= 0 && current < layoutList->count() ? current : 0);
    // Placed after initStyle has fixed the size at 800x590: OK lands at x 410 and Cancel at x 310,
    // both at y 560.
    okButton->setGeometry(width() / 2 + 10, height() - 30, 80, 20);
    cancelButton->setGeometry(width() / 2 - 90, height() - 30, 80, 20);
    updateFields();
}

CLayoutManagerDlg::~CLayoutManagerDlg()
{
    // result is set to 1 only by OnOk, so Cancel and closing the window restore the database's
    // hide-empty flag.
    if (result != 1 && m_data)
        m_data->hideEmptyFields = m_savedHideEmpty;
}

void CLayoutManagerDlg::installDefaultPrompts()
{
    // The name is passed in and out: it starts in the edit box and comes back with what was typed.
    // The return value is the box's result, which slotAddSetting takes as accepted only when it is
    // 0.
    prompts.askName = [this](QString &name) {
        CInfoDlgWin box(m_settings, this, 1.0, 400);
        box.setWindowTitle(tr_("New setting"));
        box.m_pInfoDlg->m_pTextLabel->setText(tr_("Enter new setting name"));
        box.m_pInfoDlg->m_pTextLabel->move(box.m_pInfoDlg->m_pTextLabel->x(), 50);
        box.m_pInfoDlg->m_pTextLabel->resize(380, 40);
        // The edit is a child of the info widget, so it lives as long as the box, and its text is
        // read after exec while the box still exists.
        auto *edit = new QLineEdit(box.m_pInfoDlg);
        edit->setGeometry(10, 90, 380, 22);
        edit->setText(name);
        if (m_settings && m_settings->style)
            m_settings->style->setWidgetStyle(edit, DialogsID(5), WidgetType(10));
        box.exec();
        name = edit->text();
        return box.m_pInfoDlg->m_nResult;
    };
    prompts.showMessage = [this](const QString &title, const QString &text) {
        CInfoDlgWin::showInfoMessageBox(title, text, m_settings, this);
    };
    // Returns true and changes the font only when the text dialog's result is 0. Any other result
    // leaves the font unchanged.
    prompts.chooseFont = [this](QFont &font, bool popupFix) {
        CTextDlgWin window(m_data, m_settings, this);
        window.m_pTextDlg->SetFont(font);
        window.m_pTextDlg->SetText(tr_("Example Text"));
        if (popupFix)
            window.enableComboboxPopupFix();
        window.exec();
        if (window.m_pTextDlg->m_nResult != 0)
            return false;
        font = window.m_pTextDlg->GetFont();
        return true;
    };
    prompts.chooseColour = [this](QColor &colour) {
        CColorDialog dialog(m_settings, true, nullptr);
        dialog.slotSetColor(colour);
        dialog.slotUpdate();
        dialog.exec();
        // A mode of 255 counts as no choice, and the colour is left as it was.
        if (dialog.mode == 255)
            return false;
        colour = dialog.color;
        return true;
    };
    // Only a QDialog is run, modally. Any other widget passed in is not shown.
    prompts.runDialog = [](QWidget *dialog) {
        if (auto *d = qobject_cast<QDialog *>(dialog))
            d->exec();
    };
}

// m_boxes is indexed by region (0 center, 1 right, 2 bottom, 3 left, 4 header, 5 header R), while
// the boxes are created in kBuildOrder. The list is filled with nulls first so that each box can
// be stored at its region's index.
void CLayoutManagerDlg::buildBoxes()
{
    QList<CLMContainer *> boxes;
    for (int i = 0; i < 6; ++i)
        boxes.append(nullptr);
    for (const int region : kBuildOrder) {
        auto *box = new CLMContainer(m_settings, kName, this);
        box->setGeometry(kFrames[region]);
        boxes[region] = box;
    }
    m_boxes = boxes;
    QColor frameColour(0xaa, 0xaa, 0xaa);
    if (m_settings && m_settings->style)
        frameColour = m_settings->style->generateStyleColor(QStringLiteral("aaaaaa"), 0);
    for (int region = 0; region < 6; ++region) {
        auto *frame = new QLabel(this);
        frame->setGeometry(kFrames[region]);
        // The frame label is lowered beneath the box, and the box is shrunk by 1 px on every side
        // so the frame's 1 px border stays visible. For region 0, the frame (215,165,180,190)
        // leaves the box at (216,166,178,188).
        frame->lower();
        frame->setAlignment(Qt::AlignCenter);
        frame->setProperty("werbkw_2", true);
        frame->setStyleSheet(
            QLatin1String("QWidget, QLabel { background: transparent; border: none; } "
                          "QLabel[werbkw_2=\"true\"] { background: transparent; border: 1px solid ")
            + AweasomePushButton::colorRgbStr(frameColour) + QLatin1String("; }"));
        m_boxes.at(region)->setGeometry(kFrames[region].adjusted(1, 1, -1, -1));
    }
}

void CLayoutManagerDlg::buildControls()
{
    titleFontButton = new QPushButton(tr_("Font"), this);
    titleFontButton->setGeometry(610, 39, 80, 25);
    connect(titleFontButton, &QPushButton::clicked, this, &CLayoutManagerDlg::slotFontTitle);
    titleColourButton = new QPushButton(tr_("Color"), this);
    titleColourButton->setGeometry(700, 39, 80, 25);
    connect(titleColourButton, &QPushButton::clicked, this, &CLayoutManagerDlg::slotColor);
    titleHidden = new AweasomeCheckBox(tr_("Hidden"), this);
    titleHidden->setGeometry(720, 10, 80, 25);
    connect(titleHidden, &QAbstractButton::toggled, this, &CLayoutManagerDlg::slotHiddenTitle);
    valueFontButton = new QPushButton(tr_("Font"), this);
    valueFontButton->setGeometry(610, 100, 80, 25);
    connect(valueFontButton, &QPushButton::clicked, this, &CLayoutManagerDlg::slotFontValue);
    valueColourButton = new QPushButton(tr_("Color"), this);
    valueColourButton->setGeometry(700, 100, 80, 25);
    connect(valueColourButton, &QPushButton::clicked, this, &CLayoutManagerDlg::slotColorVal);
    valueHidden = new AweasomeCheckBox(tr_("Hidden"), this);
    valueHidden->setGeometry(720, 70, 80, 25);
    connect(valueHidden, &QAbstractButton::toggled, this, &CLayoutManagerDlg::slotHiddenValue);

    alignBox = new AweasomeComboBox(true, kName, m_settings, this);
    alignBox->setGeometry(610, 160, 170, 25);
    // The item order must match the index-to-string mapping in OnCurrentAlignChanged and the
    // string-to-index mapping in updateFields. The same rule holds for the separator and
    // image-position boxes.
    alignBox->addItem(tr_("None"), QStringLiteral("none"));
    alignBox->addItem(tr_("Left"), QStringLiteral("left"));
    alignBox->addItem(tr_("Right"), QStringLiteral("right"));
    alignBox->addItem(tr_("Center"), QStringLiteral("center"));
    connect(alignBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CLayoutManagerDlg::OnCurrentAlignChanged);
    imagePositionBox = new AweasomeComboBox(true, kName, m_settings, this);
    imagePositionBox->setGeometry(610, 196, 170, 25);
    imagePositionBox->addItem(tr_("Hide"), QStringLiteral("hide"));
    imagePositionBox->addItem(tr_("Top"), QStringLiteral("top"));
    imagePositionBox->addItem(tr_("Bottom"), QStringLiteral("bottom"));
    connect(imagePositionBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CLayoutManagerDlg::OnCurrentAlignNameImage);
    separatorBox = new AweasomeComboBox(true, kName, m_settings, this);
    separatorBox->setGeometry(610, 271, 170, 25);
    separatorBox->addItems({ tr_("None"), tr_("Above"), tr_("Below") });
    connect(separatorBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CLayoutManagerDlg::OnCurrentIndex5Changed);
    styleBox = new AweasomeComboBox(true, kName, m_settings, this);
    styleBox->setGeometry(610, 339, 170, 25);
    for (AweasomeComboBox *box : { alignBox, imagePositionBox, separatorBox, styleBox }) {
        box->setEnablePopupFix(true);
        box->setPopupFixOption(box == styleBox ? 6 : 3);
    }

    hideEmptyBox = new AweasomeCheckBox(tr_("Hide Empty Fields"), this);
    hideEmptyBox->setGeometry(15, 550, 280, 25);
    // Set before the toggled connection, so building the dialog does not call slotHiddenEF.
    hideEmptyBox->setChecked(m_savedHideEmpty);
    connect(hideEmptyBox, &QAbstractButton::toggled, this, &CLayoutManagerDlg::slotHiddenEF);

    sample = new QLabel(this);
    sample->setGeometry(260, 400, 300, 120);
    sample->setAlignment(Qt::AlignVCenter);
    sample->setTextFormat(Qt::RichText);
}

// The first item, "Default", carries the data "default". Each layout file follows, shown with the
// last five characters of its name removed and carrying its full file name as data.
void CLayoutManagerDlg::fillStyles()
{
    styleBox->addItem(tr_("Default"), QStringLiteral("default"));
    const QStringList files = DbFolderPaths::previewLayoutFiles(
        m_settings ? m_settings->getLocalDataPath() : QString());
    for (const QString &file : files)
        styleBox->addItem(file.left(file.size() - 5), file);
    // Connected after the items are added, so filling the box never rebuilds a layout. A user's
    // choice of style runs slotDroped, which stores the new templateName.
    connect(styleBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { slotDroped(); });
}

void CLayoutManagerDlg::buildGears()
{
    QList<AweasomePushButton *> gears;
    for (int i = 0; i < 6; ++i)
        gears.append(nullptr);
    // Indexed by region, like m_boxes, so each gear opens the settings of the box it sits on.
    void (CLayoutManagerDlg::*handlers[6])()
        = { &CLayoutManagerDlg::OnCenterSettings, &CLayoutManagerDlg::OnRightSettings,
            &CLayoutManagerDlg::OnBottomSettings, &CLayoutManagerDlg::OnLeftSettings,
            &CLayoutManagerDlg::OnHeaderSettings, &CLayoutManagerDlg::OnHeaderRSettings };
    for (const int region : kBuildOrder) {
        auto *gear = new AweasomePushButton(this, fa::cog, QColor(QStringLiteral("#B6B6B6")), 0.5,
                                            false, true);
        gear->resize(25, 25);
        const QRect box = m_boxes.at(region)->geometry();
        // The gear sits 25 px above the box's top edge and 17 px in from its right edge. For the
        // center box at (216,166,178,188), that puts it at (377,141).
        gear->move(box.x() + box.width() - 17, box.y() - 25);
        connect(gear, &QAbstractButton::clicked, this, handlers[region]);
        gears[region] = gear;
    }
    m_gears = gears;
}

void CLayoutManagerDlg::initStyle()
{
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        const DialogsID dialog = DialogsID(5);
        style->setWidgetStyle(this, dialog, WidgetType(0));
        style->setWidgetStyle(okButton, dialog, WidgetType(23));
        style->setWidgetStyle(cancelButton, dialog, WidgetType(24));
        for (QWidget *button :
             { static_cast<QWidget *>(titleFontButton), static_cast<QWidget *>(valueFontButton),
               static_cast<QWidget *>(titleColourButton), static_cast<QWidget *>(valueColourButton),
               static_cast<QWidget *>(newButton), static_cast<QWidget *>(deleteButton) })
            style->setWidgetStyle(button, dialog, WidgetType(1));
        style->setWidgetStyle(titleHidden, dialog, WidgetType(18));
        style->setWidgetStyle(valueHidden, dialog, WidgetType(18));
        for (AweasomeComboBox *box : { alignBox, imagePositionBox, separatorBox, styleBox }) {
            style->setWidgetStyle(box, dialog, WidgetType(14));
            box->updateStyle();
        }
        style->setWidgetStyle(layoutList, dialog, WidgetType(17));
    }
    QWidget *host = parentWidget();
    if (host)
        host->setWindowTitle(tr_("Layout Manager"));
    // The widget and its host are both fixed at 800x590. The coordinates used across the dialog
    // assume this size.
    resize(800, 590);
    if (host) {
        host->resize(800, 590);
        host->setFixedSize(800, 590);
        DialogHostWindow::centreOverOwner(host, QSize(800, 590));
    }
}

void CLayoutManagerDlg::slotSelectSetting(int)
{
    // Cleared first because the selected chip is deleted just below.
    m_selected = nullptr;
    for (CLMContainer *box : qAsConst(m_boxes)) {
        CLMContainerWidget *column = box->container();
        qDeleteAll(column->items);
        column->items.clear();
    }
    const int row = layoutList->currentRow();
    if (row < 0 || row >= m_layouts.size() || !m_data) {
        updateFields();
        return;
    }
    const CDataFile::layoutType &layout = m_layouts.at(row);
    for (const CDataFile::layoutField &entry : layout.fields) {
        const int index = m_data->indexByFieldID(entry.fieldId);
        // Entries whose field ID no longer matches a field, or whose region is outside 0 to 5, get
        // no chip. The slotDroped call at the end rebuilds the fields from the chips, so those
        // entries are dropped from the working layout.
        if (index < 0 || entry.region < 0 || entry.region > 5)
            continue;
        CLMContainerWidget *column = m_boxes.at(entry.region)->container();
        if (!column)
            continue;
        auto *item = new CLMItem(m_settings, column);
        item->fieldIndex = index;
        item->text = m_data->doc.docHeader.at(index).title;
        item->resize(150, 22);
        item->titleFont = entry.titleFont;
        item->valueFont = entry.valueFont;
        item->titleColor = entry.titleColor;
        item->valueColor = entry.valueColor;
        item->titleVisible = entry.titleVisible;
        item->valueVisible = entry.valueVisible;
        item->separator = entry.separator;
        item->alignment = entry.align;
        item->imagePosition = entry.alignNameImage;
        item->kept = entry.order;
        connect(item, &CLMItem::itemSel, this, &CLayoutManagerDlg::OnItemSelected);
        column->items.append(item);
        item->show();
    }
    const int style = styleBox->findData(layout.templateName);
    {
        // Blocked so that setting the style does not run slotDroped while the layout is half
        // loaded. A style name that is not in the list falls back to index 0, "Default".
        const QSignalBlocker blocker(styleBox);
        styleBox->setCurrentIndex(style >= 0 ? style : 0);
    }
    for (CLMContainer *box : qAsConst(m_boxes)) {
        if (m_settings && m_settings->style)
            m_settings->style->setWidgetStyle(box, DialogsID(5), WidgetType(29));
        box->container()->updateContainer();
    }
    updateFields();
    // Rebuilds the layout from the chips just made and emits previewData, so the preview shows the
    // newly selected layout.
    slotDroped();
}

void CLayoutManagerDlg::slotDroped()
{
    const int row = layoutList->currentRow();
    // Nothing is current in a database without layouts: nothing to rebuild.
    if (row < 0 || row >= m_layouts.size() || !m_data)
        return;
    CDataFile::layoutType &layout = m_layouts[row];
    // The fields are rebuilt from scratch, region by region and in each box's chip order, so the
    // order of chips on screen becomes the stored order.
    layout.fields.clear();
    for (int region = 0; region < m_boxes.size(); ++region) {
        for (const CLMItem *item : m_boxes.at(region)->container()->items) {
            if (!item)
                continue;
            CDataFile::layoutField entry;
            entry.region = region;
            entry.fieldId = m_data->doc.getFieldName(item->fieldIndex);
            entry.titleFont = item->titleFont;
            entry.valueFont = item->valueFont;
            entry.titleColor = item->titleColor;
            entry.valueColor = item->valueColor;
            entry.titleVisible = item->titleVisible;
            entry.valueVisible = item->valueVisible;
            entry.separator = item->separator;
            entry.align = item->alignment;
            entry.alignNameImage = item->imagePosition;
            entry.order = item->kept;
            layout.fields.append(entry);
        }
    }
    layout.templateName = styleBox->currentData().toString();
    updateFields();
    // The pointer refers into m_layouts, so the receiver sees the working copy rather than the
    // database's layout.
    emit previewData(&m_layouts.at(row));
}

void CLayoutManagerDlg::clearSel()
{
    selectChip(nullptr);
}

void CLayoutManagerDlg::selectChip(const void *chosen)
{
    QVector<ChipListWidget *> lists;
    for (CLMContainer *box : qAsConst(m_boxes))
        lists << box->container();
    // Selection runs across all six boxes at once, so at most one chip is selected. A null chosen
    // clears the selection.
    m_selected = static_cast<CLMItem *>(ChipListWidget::selectChip(lists, chosen));
}

void CLayoutManagerDlg::OnItemSelected(void *chosen)
{
    selectChip(chosen);
    updateFields();
}

void CLayoutManagerDlg::updateFields()
{
    paintViewerFont();
    // The first layout can never be deleted, which matches the row check in slotDelSetting.
    deleteButton->setEnabled(layoutList->currentRow() > 0);
    QWidget *controls[]
        = { titleFontButton,   valueFontButton, titleHidden, valueHidden,     titleColourButton,
            valueColourButton, separatorBox,    alignBox,    imagePositionBox };
    if (!m_selected) {
        // Setting these indexes fires their slots, but with no selection those slots return at
        // once.
        separatorBox->setCurrentIndex(0);
        alignBox->setCurrentIndex(0);
        for (QWidget *control : controls)
            control->setEnabled(false);
        return;
    }
    for (QWidget *control : controls)
        control->setEnabled(true);
    const bool imageList = m_data && m_selected->fieldIndex >= 0
        && m_selected->fieldIndex < m_data->doc.docHeader.size()
        && m_data->doc.docHeader.at(m_selected->fieldIndex).type == CDataFile::TypeImageList;
    // Only image-list fields have an image position. The box is disabled before its index is set,
    // so OnCurrentAlignNameImage ignores the reset to "Hide" and the stored position is kept.
    imagePositionBox->setEnabled(imageList);
    CLMItem *item = m_selected;
    titleHidden->setChecked(!item->titleVisible);
    // Each setter can fire its slot, which calls slotDroped and so updateFields again. These
    // checks stop this call if the selection changed meanwhile.
    if (m_selected != item)
        return;
    valueHidden->setChecked(!item->valueVisible);
    if (m_selected != item)
        return;
    const QString sep = item->separator;
    // A separator other than "above" or "below" shows as None.
    separatorBox->setCurrentIndex(sep == QLatin1String("above")       ? 1
                                      : sep == QLatin1String("below") ? 2
                                                                      : 0);
    if (m_selected != item)
        return;
    const QString align = item->alignment;
    alignBox->setCurrentIndex(align == QLatin1String("left")         ? 1
                                  : align == QLatin1String("right")  ? 2
                                  : align == QLatin1String("center") ? 3
                                                                     : 0);
    if (m_selected != item)
        return;
    const QString position = item->imagePosition;
    if (!imagePositionBox->isEnabled())
        imagePositionBox->setCurrentIndex(0);
    else
        imagePositionBox->setCurrentIndex(position == QLatin1String("top")          ? 1
                                              : position == QLatin1String("bottom") ? 2
                                                                                    : 0);
}

void CLayoutManagerDlg::slotFontTitle()
{
    if (!m_selected)
        return;
    QFont font = m_selected->titleFont;
    if (prompts.chooseFont && prompts.chooseFont(font, true))
        m_selected->titleFont = font;
    // Runs even when the font dialog was cancelled. In that case it only rebuilds the same layout
    // and refreshes the preview.
    slotDroped();
}

void CLayoutManagerDlg::slotFontValue()
{
    if (!m_selected)
        return;
    QFont font = m_selected->valueFont;
    if (prompts.chooseFont && prompts.chooseFont(font, false))
        m_selected->valueFont = font;
    slotDroped();
}

void CLayoutManagerDlg::slotColor()
{
    if (!m_selected)
        return;
    QColor colour = m_selected->titleColor;
    if (prompts.chooseColour && prompts.chooseColour(colour))
        m_selected->titleColor = colour;
    slotDroped();
}

void CLayoutManagerDlg::slotColorVal()
{
    if (!m_selected)
        return;
    QColor colour = m_selected->valueColor;
    if (prompts.chooseColour && prompts.chooseColour(colour))
        m_selected->valueColor = colour;
    slotDroped();
}

void CLayoutManagerDlg::slotHiddenTitle(bool isChecked)
{
    // The comparison ignores the toggles that updateFields makes when it shows a chip's current
    // state, so those do not trigger a needless rebuild.
    if (!m_selected || m_selected->titleVisible == !isChecked)
        return;
    m_selected->titleVisible = !isChecked;
    slotDroped();
}

void CLayoutManagerDlg::slotHiddenValue(bool isChecked)
{
    if (!m_selected || m_selected->valueVisible == !isChecked)
        return;
    m_selected->valueVisible = !isChecked;
    slotDroped();
}

void CLayoutManagerDlg::OnCurrentAlignChanged(int id)
{
    if (!m_selected)
        return;
    // Maps the index to the data strings of alignBox's items: 0 None, 1 Left, 2 Right, 3 Center.
    m_selected->alignment = id == 1 ? QStringLiteral("left")
        : id == 2                   ? QStringLiteral("right")
        : id == 3                   ? QStringLiteral("center")
                                    : QStringLiteral("none");
    slotDroped();
}

void CLayoutManagerDlg::OnCurrentIndex5Changed(int id)
{
    if (!m_selected)
        return;
    m_selected->separator = id == 1 ? QStringLiteral("above")
        : id == 2                   ? QStringLiteral("below")
                                    : QStringLiteral("none");
    slotDroped();
}

void CLayoutManagerDlg::OnCurrentAlignNameImage(int id)
{
    // Ignored while the box is disabled, i.e. for fields that are not image lists or when
    // updateFields resets the box.
    if (!m_selected || !imagePositionBox->isEnabled())
        return;
    m_selected->imagePosition = id == 1 ? QStringLiteral("top")
        : id == 2                       ? QStringLiteral("bottom")
                                        : QStringLiteral("hide");
    slotDroped();
}

void CLayoutManagerDlg::slotHiddenEF(bool isChecked)
{
    // Written straight to the database, so the preview reflects it at once. The destructor
    // restores the saved value unless OK was pressed.
    if (m_data)
        m_data->hideEmptyFields = isChecked;
    slotDroped();
}

// Returns an empty string for an acceptable name. Both the "default" test and the duplicate test
// ignore case: "My Default" is forbidden, and "main" is taken when a layout "Main" exists.
QString CLayoutManagerDlg::nameProblem(const QString &name) const
{
    if (name.isEmpty())
        return tr_("Wrong name!");
    if (name.contains(QLatin1Char('&')) || name.contains(QLatin1Char('#'))
        || name.contains(QLatin1Char('|'))
        || name.contains(QLatin1String("default"), Qt::CaseInsensitive))
        return tr_("The characters \"&, #, |\" and \"default\" are forbidden!");
    for (const CDataFile::layoutType &layout : m_layouts) {
        if (layout.name.compare(name, Qt::CaseInsensitive) == 0)
            return tr_("Name is occupied!");
    }
    return QString();
}

void CLayoutManagerDlg::slotAddSetting()
{
    QString text;
    QString name;
    // Asks again after each rejected name. Because askName works on text in place, each new prompt
    // starts with the previous attempt. A result other than 0 from askName ends the loop with
    // nothing added.
    for (;;) {
        if (!prompts.askName || prompts.askName(text) != 0)
            return;
        // The name is simplified, so "  Wide   view " is checked and stored as "Wide view".
        name = text.simplified();
        const QString problem = nameProblem(name);
        if (problem.isEmpty())
            break;
        if (prompts.showMessage)
            prompts.showMessage(tr_("Error"), problem);
    }
    const int row = layoutList->currentRow();
    // The new layout is a copy of the current one. Without a current row, nothing is added even
    // after a valid name.
    if (row < 0 || row >= m_layouts.size())
        return;
    CDataFile::layoutType copy = m_layouts.at(row);
    copy.name = name;
    m_layouts.append(copy);
    layoutList->addItem(name);
    layoutList->setCurrentRow(layoutList->count() - 1);
}

void CLayoutManagerDlg::slotDelSetting()
{
    const int row = layoutList->currentRow();
    if (row <= 0 || row >= m_layouts.size())
        return;
    // Disconnected so that clearing and refilling the list does not load a layout on every
    // intermediate row change. The list is reconnected afterwards and loaded once below.
    disconnect(layoutList, &QListWidget::currentRowChanged, this,
               &CLayoutManagerDlg::slotSelectSetting);
    const QString name = m_layouts.at(row).name;
    m_layouts.removeAt(row);
    // The removed layout's entries are taken out of the working properties, and OnOk saves that
    // change together with the layouts.
    CDataFile::removeDataItemPreview(&m_properties, name);
    layoutList->clear();
    for (const CDataFile::layoutType &layout : qAsConst(m_layouts))
        layoutList->addItem(layout.name);
    // The same row stays selected unless it was the last one. With three layouts, deleting row 2
    // selects row 1.
    layoutList->setCurrentRow(row < layoutList->count() ? row : row - 1);
    connect(layoutList, &QListWidget::currentRowChanged, this,
            &CLayoutManagerDlg::slotSelectSetting);
    slotSelectSetting(layoutList->currentRow());
}

void CLayoutManagerDlg::subSettings(const QString &regionKey)
{
    QListWidgetItem *current = layoutList->currentItem();
    if (!current)
        return;
    // The sub-setting dialog edits the working properties for this region, current layout and
    // style. It is deleted right after runDialog returns, so runDialog must run it modally.
    auto *dialog = new CTemplatesSubSetting(m_data, &m_properties, regionKey, current->text(),
                                            styleBox->currentData().toString(), this);
    if (prompts.runDialog)
        prompts.runDialog(dialog);
    delete dialog;
}

void CLayoutManagerDlg::closeHost()
{
    if (QWidget *host = parentWidget())
        host->close();
}

void CLayoutManagerDlg::OnOk()
{
    if (m_data) {
        // The properties, the layouts and the current row are written only here. Setting result to
        // 1 lets the destructor keep the hide-empty flag.
        m_data->doc.props = m_properties;
        CDataFile::saveLayTemplList(m_data, &m_layouts);
        m_data->doc.curLayout = layoutList->currentRow();
    }
    result = 1;
    closeHost();
}

void CLayoutManagerDlg::OnExit()
{
    closeHost();
}

QString CLayoutManagerDlg::sampleText(const CLMItem *item)
{
    // With no selection, the sample label is empty.
    if (!item)
        return QString();
    const QString title = fontPart(item->titleFont, item->titleColor, QStringLiteral("Title: "));
    const QString value = fontPart(item->valueFont, item->valueColor, QStringLiteral("Value"));
    // The alignment string goes straight into the div's align attribute. A separator adds a line
    // break above or below. Titles and values that are hidden are left out, so a title in bold
    // with its value hidden shows only a bold "Title: ".
    QString s = QLatin1String("<div align=\"") + HtmlText::escapeAttribute(item->alignment)
        + QLatin1String("\">");
    if (item->separator == QLatin1String("above"))
        s += QLatin1String("<br>");
    if (item->titleVisible)
        s += styled(item->titleFont, title);
    if (item->valueVisible)
        s += styled(item->valueFont, value);
    if (item->separator == QLatin1String("below"))
        s += QLatin1String("<br>");
    s += QLatin1String("</div>");
    return QLatin1String("<div align=\"center\"><b><font size=\"4\" >") + tr_("Preview")
        + QLatin1String("</font></b></div><br><br><font size=\"4\" >Title: Value</font><wbr>") + s
        + QLatin1String("<wbr><font size=\"4\">") + fontDescription(item->titleFont)
        + QLatin1String(": ") + fontDescription(item->valueFont) + QLatin1String("</font>");
}

void CLayoutManagerDlg::paintViewerFont()
{
    sample->setText(sampleText(m_selected));
}

QVector<CLayoutManagerDlg::Caption> CLayoutManagerDlg::captions()
{
    // Each region caption sits 20 px above its frame: "Center" at (220,145), above the frame at
    // (215,165).
    const int centred = Qt::AlignCenter;
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    return {
        { "Header", QRect(20, 20, 160, 20), centred },
        { "Header R", QRect(420, 20, 160, 20), centred },
        { "Left", QRect(20, 145, 160, 20), centred },
        { "Center", QRect(220, 145, 160, 20), centred },
        { "Right", QRect(420, 145, 160, 20), centred },
        { "Bottom", QRect(20, 360, 160, 20), centred },
        { "Field Name", QRect(610, 13, 150, 20), left },
        { "Field Value", QRect(610, 73, 150, 20), left },
        { "Alignment", QRect(610, 140, 150, 20), left },
        { "Separator", QRect(610, 251, 150, 20), left },
        { "Layout style", QRect(610, 319, 150, 20), left },
        { "Settings", QRect(610, 388, 150, 20), left },
    };
}

void CLayoutManagerDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, DialogsID(1), false);
    CAppStyle::setTextStyle(painter, DialogsID(5));
    // The caption texts are translated at paint time, not stored already translated.
    for (const Caption &caption : captions())
        painter.drawText(caption.rect, caption.alignment, tr_(caption.text));
}

CLayoutManagerDlgWin::CLayoutManagerDlgWin(CDataFile *data, CAppSettings *settings, QWidget *parent)
    : DialogHostWindow(parent)
{
    // The dialog is created with this window as its parent. That is the host that its initStyle
    // titles and sizes and that closeHost closes.
    mainWidget = new CLayoutManagerDlg(data, settings, this);
}
