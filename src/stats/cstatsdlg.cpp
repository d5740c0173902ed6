/*
 * Builds the statistics manager window. It holds a list of named settings, three chip lists (Field
 * order, Available fields with template chips, and Trash) and an editor column whose controls
 * appear according to the selected chip's kind. Each edit writes to the selected chip, and then
 * slotPress rebuilds the current setting's items from the Field order chips and recomputes the
 * statistics, so the panel previews the change at once. OK stores the settings through
 * saveItemsDiagram, while Cancel and the destructor reload the stored ones, dropping unsaved
 * edits. CStatsDlgWin is the host window that the dialog titles, sizes, drags and closes.
 */
#include "cstatsdlg.h"

#include "appwindowhooks.h"
#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "aweasomepushbutton.h"
#include "aweasomespinbox.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "cinfodlg.h"
#include "cinfodlgwin.h"
#include "cscriptdlg.h"
#include "cscriptdlgwin.h"
#include "csdlcontainer.h"
#include "csdlitem.h"
#include "cstats.h"
#include "statictranslate.h"
#include "statsettings.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QValidator>

namespace {

const QString kStatsDlgName = QStringLiteral("CStatsDlg");

// Geometry of the three chip lists' frames: Field order, Available fields,
// Trash (the list sits 1 pixel inside).
const QRect kStatsDlgFrames[3]
    = { QRect(15, 25, 180, 300), QRect(205, 25, 180, 300), QRect(205, 360, 180, 100) };

// Field types offered as source and quantity fields.
bool statsDlgIsNumeric(int type)
{
    return type == CDataFile::TypeNumber || type == CDataFile::TypeInteger
        || type == CDataFile::TypeFormula || type == CDataFile::TypeTime;
}

// Field types offered as data sets for charts.
bool statsDlgIsGrouping(int type)
{
    return type == CDataFile::TypeCategory || type == CDataFile::TypeFixedCategory
        || type == CDataFile::TypeTags;
}

// Refuses a text that would hold one of the stored form's separators, so a
// typed character that completes one is not inserted.
class StatsNameValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Returning Invalid rather than Intermediate makes QLineEdit drop the edit, and pasted text
    // holding a separator is refused the same way.
    State validate(QString &input, int &) const override
    {
        return StatSettings::canBeStored(input) ? Acceptable : Invalid;
    }
};

// A function-local static that holds the replaceable script editor hook. It starts empty, and
// setScriptEditor replaces it for every later dialog.
CStatsDlg::ScriptEditor &statsDlgScriptEditor()
{
    static CStatsDlg::ScriptEditor editor;
    return editor;
}

} // namespace

void CStatsDlg::setScriptEditor(ScriptEditor editor)
{
    statsDlgScriptEditor() = std::move(editor);
}

// Returns an empty string when the text can be stored, and otherwise a message naming the
// separators; this function is passed to the script editors as their check.
QString CStatsDlg::separatorCheck(const QString &text)
{
    if (StatSettings::canBeStored(text))
        return QString();
    return tr_("The text cannot be stored: it may not hold %1.")
        .arg(StatSettings::separators().join(QStringLiteral(", ")));
}

CStatsDlg::CStatsDlg(CDataFile *data, CAppSettings *settings, CStats *stats, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_settings(settings)
    , m_stats(stats)
{
    // The chips are built from the stored settings, so editing starts from what was last saved.
    m_stats->loadItemsDiagram();
    setMouseTracking(true);

    okButton = new QPushButton(tr_("Ok"), this);
    okButton->resize(80, 20);
    connect(okButton, &QPushButton::clicked, this, &CStatsDlg::OnOk);
    cancelButton = new QPushButton(tr_("Cancel"), this);
    cancelButton->resize(80, 20);
    connect(cancelButton, &QPushButton::clicked, this, &CStatsDlg::OnExit);

    settingsList = new AweasomeListWidget(settings, kStatsDlgName, this);
    settingsList->setGeometry(15, 360, 180, 100);
    for (const QString &name : m_stats->settingNames())
        settingsList->addItem(name);
    settingsList->setCurrentRow(m_stats->currentSetting());
    connect(settingsList, &QListWidget::currentRowChanged, this, &CStatsDlg::slotSelectSetting);

    newButton = new QPushButton(tr_("New"), this);
    newButton->setGeometry(15, 470, 80, 20);
    connect(newButton, &QPushButton::clicked, this, &CStatsDlg::slotAddSetting);
    deleteButton = new QPushButton(tr_("Delete"), this);
    deleteButton->setGeometry(115, 470, 80, 20);
    connect(deleteButton, &QPushButton::clicked, this, &CStatsDlg::slotDelSetting);
    // The first setting cannot be deleted; slotSelectSetting keeps this rule as the row changes.
    deleteButton->setEnabled(m_stats->currentSetting() != 0);

    // Container 0 is Field order, 1 is Available fields and 2 is Trash, matching kStatsDlgFrames;
    // every containers.at() below relies on this order.
    for (int i = 0; i < 3; ++i) {
        auto *box = new CSDLContainer(settings, kStatsDlgName, this, i != 1);
        box->setGeometry(kStatsDlgFrames[i]);
        containers.append(box);
    }
    // The field lists must exist before loadField and the template chips run, because they fill in
    // m_sourceDefault and m_quantityDefault.
    buildFieldLists();
    buildChipLists();
    loadField();

    // The template chips, with the source and quantity defaults.
    CSDLContainerWidget *available = containers.at(1)->widget();
    for (const itemStats &t : qAsConst(m_stats->model().templateItems())) {
        auto *chip = new CSDLItem(settings, available);
        chip->setItemStats(t);
        // A template without a source takes the first numeric field, and a field titled "quantity"
        // replaces the template's own quantity.
        if (chip->sourceField.isEmpty())
            chip->sourceField = m_sourceDefault;
        if (!m_quantityDefault.isEmpty())
            chip->quantityField = m_quantityDefault;
        chip->isTemplate = true;
        chip->extra1 = 0;
        chip->extra2 = 1;
        chip->resize(available->itemSize);
        chip->show();
        available->items.append(chip);
    }

    buildEditor();
    // The dialog is embedded in its host, so the window flags are set on the host.
    if (parentWidget())
        parentWidget()->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                                       | Qt::WindowCloseButtonHint);
    initStyle();
    // The buttons are placed after initStyle has fixed the size at 580 × 530: both sit at y 500,
    // with Cancel at x 200 and OK at x 300.
    okButton->move(width() / 2 + 10, height() - 30);
    cancelButton->move(width() / 2 - 90, height() - 30);
    updateFields();
}

CStatsDlg::~CStatsDlg()
{
    // Whatever was not stored is dropped: the panel shows the stored
    // settings again.
    m_stats->loadItemsDiagram();
    m_stats->updateStat();
}

void CStatsDlg::buildFieldLists()
{
    // The data set and source boxes share the spot at y 208 with the script line, and updateFields
    // shows whichever one the chip's kind needs.
    dataSetBox = new AweasomeComboBox(false, kStatsDlgName, m_settings, this);
    dataSetBox->setGeometry(400, 208, 170, 25);
    sourceBox = new AweasomeComboBox(false, kStatsDlgName, m_settings, this);
    sourceBox->setGeometry(400, 208, 170, 25);
    quantityBox = new AweasomeComboBox(false, kStatsDlgName, m_settings, this);
    quantityBox->setGeometry(400, 300, 170, 25);
    // The "None" entry carries an empty field id, so a chip without a quantity field finds it, and
    // choosing it clears the chip's quantity.
    quantityBox->addItem(tr_("None"), QString());
    if (!m_data)
        return;
    for (const CDataFile::sdtype &def : m_data->doc.docHeader) {
        if (statsDlgIsGrouping(def.type))
            dataSetBox->addItem(def.title, def.id);
        if (statsDlgIsNumeric(def.type)) {
            sourceBox->addItem(def.title, def.id);
            quantityBox->addItem(def.title, def.id);
            // The first numeric field becomes the default source. The quantity default is a
            // numeric field titled "quantity" in any letter case, and the last one wins if there
            // are several.
            if (m_sourceDefault.isEmpty())
                m_sourceDefault = def.id;
            if (def.title.toLower() == QLatin1String("quantity"))
                m_quantityDefault = def.id;
        }
    }
}

void CStatsDlg::buildChipLists()
{
    // The frame colour defaults to grey and is replaced by the style's colour when a style is set.
    QColor frameColour(0xaa, 0xaa, 0xaa);
    if (m_settings && m_settings->style)
        frameColour = m_settings->style->generateStyleColor(QStringLiteral("aaaaaa"), 0);
    for (int i = 0; i < 3; ++i) {
        CSDLContainer *box = containers.at(i);
        // The Available fields list is not connected to OnItemSelected here.
        if (i != 1)
            connect(box->widget(), &ChipListWidget::itemSel, this, &CStatsDlg::OnItemSelected);
        connect(box, &ChipListArea::signalPress, this, &CStatsDlg::slotPress);
        auto *frame = new QLabel(this);
        frame->setGeometry(kStatsDlgFrames[i]);
        // Each frame label sits behind its list, and the list is inset by 1 pixel on every side so
        // the label's border shows around it.
        frame->lower();
        frame->setProperty("werbkw_2", true);
        frame->setStyleSheet(
            QLatin1String("QWidget, QLabel { background: transparent; border: none; }          "
                          "            QLabel[werbkw_2=true] { background: transparent; border: "
                          "1px solid ")
            + AweasomePushButton::colorRgbStr(frameColour) + QLatin1String("; }"));
        box->setGeometry(kStatsDlgFrames[i].adjusted(1, 1, -1, -1));
    }
}

void CStatsDlg::buildEditor()
{
    // Name sits at y 24, 19 pixels under its painted label at y 5; paintEvent keeps this offset
    // for every control in the column.
    nameEdit = new QLineEdit(this);
    nameEdit->setGeometry(400, 24, 170, 25);
    nameEdit->setValidator(new StatsNameValidator(nameEdit));
    connect(nameEdit, &QLineEdit::textEdited, this, &CStatsDlg::slotEnterTxt);

    widthBox = new AweasomeSpinBox(kStatsDlgName, m_settings, this);
    widthBox->setGeometry(400, 70, 170, 25);
    widthBox->setRange(0, 3000);
    connect(widthBox, qOverload<int>(&QSpinBox::valueChanged), this, &CStatsDlg::slotSetSpinBox);

    styleBox = new AweasomeComboBox(false, kStatsDlgName, m_settings, this);
    styleBox->setGeometry(400, 116, 170, 25);
    styleBox->addItems({ QStringLiteral("2D"), QStringLiteral("3D") });
    connect(styleBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CStatsDlg::slotChangedStyle);

    colorBox = new AweasomeComboBox(false, kStatsDlgName, m_settings, this);
    colorBox->setGeometry(400, 162, 170, 25);
    // The colour index stored in a chip counts these 10 plain colours first, as 0 to 9, and then
    // the 8 gradients, as 10 to 17.
    for (const char *name :
         { "Blue", "Green", "Red", "Gray", "Pink", "Brown", "Orange", "Yellow", "Cyan", "Violet" })
        colorBox->addItem(tr_(name));
    const char *const pairs[][2]
        = { { "Green", "Red" }, { "Blue", "Red" }, { "Green", "Yellow" }, { "Blue", "Yellow" },
            { "Red", "Green" }, { "Red", "Blue" }, { "Yellow", "Green" }, { "Yellow", "Blue" } };
    for (const auto &pair : pairs)
        colorBox->addItem(tr_(pair[0]) + QLatin1String(" -> ") + tr_(pair[1]));
    connect(colorBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CStatsDlg::OnCurrentIndex1Changed);

    scriptLine = new QLineEdit(this);
    scriptLine->setGeometry(400, 208, 105, 25);
    scriptLine->setReadOnly(true);
    editButton = new QPushButton(tr_("Edit"), this);
    editButton->setGeometry(510, 208, 60, 25);
    connect(editButton, &QPushButton::clicked, this, &CStatsDlg::slotOnScriptEdit);

    formatBox = new AweasomeComboBox(false, kStatsDlgName, m_settings, this);
    formatBox->setGeometry(400, 254, 170, 25);
    formatBox->addItems(
        { tr_("Number"), tr_("Currency"), tr_("Time (HHHH:MM:SS)"), tr_("Time (HHHH:MM)") });
    connect(formatBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CStatsDlg::slotOnComboSet4);

    sortBox = new AweasomeComboBox(false, kStatsDlgName, m_settings, this);
    sortBox->setGeometry(400, 254, 170, 25);
    sortBox->addItems({ tr_("A-Z"), tr_("Z-A"), QStringLiteral("123"), QStringLiteral("321") });
    connect(sortBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &CStatsDlg::slotOnSort);
}

QList<AweasomeComboBox *> CStatsDlg::comboBoxes() const
{
    // Every combo box of the dialog, so that initStyle styles and configures them all alike.
    return { colorBox, styleBox, dataSetBox, sourceBox, quantityBox, formatBox, sortBox };
}

void CStatsDlg::loadField()
{
    CSDLContainerWidget *order = containers.at(0)->widget();
    const int current = m_stats->currentSetting();
    // An out-of-range current setting leaves Field order empty.
    if (current < 0 || current >= m_stats->model().settings().size())
        return;
    for (const itemStats &s : m_stats->model().settings().at(current).items) {
        auto *chip = new CSDLItem(m_settings, order);
        chip->show();
        chip->setItemStats(s);
        if (chip->sourceField.isEmpty())
            chip->sourceField = m_sourceDefault;
        // Field order chips are 150 × 44, while template chips take their list's itemSize instead.
        chip->resize(150, 44);
        chip->extra1 = 0;
        chip->extra2 = 0;
        chip->isTemplate = false;
        connect(chip, &ChipItem::itemSel, this, &CStatsDlg::OnItemSelected);
        order->items.append(chip);
    }
}

void CStatsDlg::initStyle()
{
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        const DialogsID dialog = DialogsID(5);
        style->setWidgetStyle(this, dialog, WidgetType(0));
        style->setWidgetStyle(okButton, dialog, WidgetType(23));
        style->setWidgetStyle(cancelButton, dialog, WidgetType(24));
        for (QWidget *button :
             { static_cast<QWidget *>(editButton), static_cast<QWidget *>(newButton),
               static_cast<QWidget *>(deleteButton) })
            style->setWidgetStyle(button, dialog, WidgetType(1));
        style->setWidgetStyle(settingsList, dialog, WidgetType(17));
        for (AweasomeComboBox *box : comboBoxes())
            style->setWidgetStyle(box, dialog, WidgetType(14));
        for (CSDLContainer *box : qAsConst(containers))
            style->setWidgetStyle(box, dialog, WidgetType(29));
    }
    for (AweasomeComboBox *box : comboBoxes()) {
        box->updateStyle();
        box->setEnablePopupFix(true);
        box->setPopupFixOption(box == colorBox ? 6 : 3);
    }
    for (CSDLContainer *box : qAsConst(containers))
        box->widget()->updateContainer();
    // Equal minimum and maximum sizes fix the host window at 580 × 530.
    resize(580, 530);
    if (QWidget *host = parentWidget()) {
        host->setWindowTitle(tr_("Statistic Manager"));
        host->setMinimumSize(580, 530);
        host->setMaximumSize(580, 530);
    }
}

void CStatsDlg::connectFieldLists(bool on)
{
    // UniqueConnection lets updateFields reconnect every time without stacking duplicate
    // connections.
    if (on) {
        connect(dataSetBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &CStatsDlg::slotOnComboSet1, Qt::UniqueConnection);
        connect(sourceBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &CStatsDlg::slotOnComboSet2, Qt::UniqueConnection);
        connect(quantityBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &CStatsDlg::slotOnComboSet3, Qt::UniqueConnection);
    } else {
        // Disconnecting all of each box's signals to this dialog lets updateFields set the boxes
        // without writing back into the chip.
        disconnect(dataSetBox, nullptr, this, nullptr);
        disconnect(sourceBox, nullptr, this, nullptr);
        disconnect(quantityBox, nullptr, this, nullptr);
    }
}

void CStatsDlg::updateFields()
{
    // The field lists stay disconnected while the boxes are set from the chip, so these
    // setCurrentIndex calls reach neither the combo slots nor slotPress.
    connectFieldLists(false);
    CSDLItem *chip = selectedItem;
    const QList<QWidget *> byKind = { styleBox,  colorBox, dataSetBox, sourceBox, quantityBox,
                                      formatBox, sortBox,  scriptLine, editButton };
    if (!chip) {
        nameEdit->setEnabled(false);
        widthBox->setEnabled(false);
        for (QWidget *w : byKind)
            w->hide();
    } else {
        styleBox->show();
        // clear() and the refill change the style index, so the style box is disconnected around
        // them too.
        disconnect(styleBox, nullptr, this, nullptr);
        styleBox->clear();
        QStringList styles { QStringLiteral("2D"), QStringLiteral("3D") };
        // Line styles are offered only when chart is 0; line charts add "2D Filled" and pie charts
        // add "Toroid". A stored style outside the list shows no entry.
        if (chip->chart == 0)
            styles << QStringLiteral("2D-lines") << QStringLiteral("3D-lines");
        if (chip->kind == itemStats::LineChart)
            styles << QStringLiteral("2D Filled");
        else if (chip->kind == itemStats::PieChart)
            styles << QStringLiteral("Toroid");
        styleBox->addItems(styles);
        styleBox->setCurrentIndex(chip->style >= 0 && chip->style < styles.size() ? chip->style
                                                                                  : -1);
        sortBox->setCurrentIndex(chip->sorting >= 0 && chip->sorting < 4 ? chip->sorting : -1);
        connect(styleBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &CStatsDlg::slotChangedStyle);

        const bool pie = chip->kind == itemStats::PieChart;
        // A pie chart has no colour, so the data set moves up to the colour's spot at y 162 and
        // the quantity box moves to y 208.
        if (pie) {
            colorBox->hide();
            dataSetBox->move(400, 162);
            quantityBox->move(400, 208);
        } else {
            dataSetBox->move(400, 208);
            colorBox->show();
            colorBox->setCurrentIndex(
                chip->colour >= 0 && chip->colour < colorBox->count() ? chip->colour : -1);
            quantityBox->move(400, 300);
        }
        nameEdit->setEnabled(true);
        widthBox->setEnabled(true);
        widthBox->setValue(chip->width);
        widthBox->show();

        // Index 0 is shown first, so a chip whose grouping field is not in the list shows the
        // first data set without the chip being changed.
        dataSetBox->setCurrentIndex(0);
        const int group = dataSetBox->findData(chip->groupField);
        if (group >= 0)
            dataSetBox->setCurrentIndex(group);
        const int source = sourceBox->findData(chip->sourceField);
        if (source >= 0)
            sourceBox->setCurrentIndex(source);
        const int quantity = quantityBox->findData(chip->quantityField);
        if (quantity >= 0)
            quantityBox->setCurrentIndex(quantity);
        formatBox->setCurrentIndex(chip->format >= 0 && chip->format < 4 ? chip->format : -1);
        nameEdit->setText(chip->text);

        // Charts are chips with chart set to 1 and a kind from 0 to 10. Charts show the data set
        // and quantity, and pie charts hide colour and sorting. Sums show source, quantity and
        // format, while formulas and scripts show format, the script line and Edit.
        const bool chart = chip->chart == 1 && chip->kind >= 0 && chip->kind <= 10;
        const bool counter = !chart && chip->kind >= 0 && chip->kind <= 10;
        const bool sum = chip->kind == itemStats::Summation || chip->kind == itemStats::Average;
        const bool scripted = chip->kind == itemStats::Formula || chip->kind == itemStats::Script;
        colorBox->setVisible(!(chart && pie));
        dataSetBox->setVisible(chart);
        quantityBox->setVisible(chart || sum);
        sortBox->setVisible(chart && !pie);
        sourceBox->setVisible(sum);
        formatBox->setVisible(sum || scripted);
        scriptLine->setVisible(scripted);
        editButton->setVisible(scripted);
        if (scripted)
            scriptLine->setText(chip->script);
        Q_UNUSED(counter)
    }
    update();
    connectFieldLists(true);
}

void CStatsDlg::OnItemSelected(void *item)
{
    QVector<ChipListWidget *> lists;
    for (CSDLContainer *box : qAsConst(containers))
        lists << box->widget();
    // The chip that ChipListWidget::selectChip returns over all three lists becomes the one the
    // editor column edits.
    selectedItem = static_cast<CSDLItem *>(ChipListWidget::selectChip(lists, item));
    updateFields();
}

void CStatsDlg::slotPress()
{
    const int current = m_stats->currentSetting();
    if (current < 0 || current >= m_stats->model().settings().size())
        return;
    // The current setting's items are replaced by the Field order chips in list order; nothing is
    // stored until OnOk calls saveItemsDiagram.
    QList<itemStats> &items = m_stats->model().settings()[current].items;
    items.clear();
    for (CSDLItem *chip : qAsConst(containers.at(0)->widget()->items))
        if (chip)
            items.append(chip->toItemStats());
    // The statistics are then recomputed and repainted, so the panel previews the edit.
    m_stats->clear();
    m_stats->updateStat();
    m_stats->update();
}

void CStatsDlg::slotAddSetting()
{
    // All geometry is scaled by the text scale. At 1.5 the label moves to y 75, the edit is 570
    // pixels wide, and the 12px font becomes 18px.
    const double s = m_settings ? m_settings->textScale : 1.0;
    CInfoDlgWin box(m_settings, this, 0, 400);
    QLabel *label = box.m_pInfoDlg->m_pTextLabel;
    label->setText(tr_("Enter new setting name"));
    label->move(label->x(), int(50 * s));
    label->resize(int(380 * s), int(40 * s));
    auto *edit = new QLineEdit(box.m_pInfoDlg);
    edit->setGeometry(int(10 * s), int(90 * s), int(380 * s), int(22 * s));
    if (m_settings && m_settings->style) {
        m_settings->style->setWidgetStyle(edit, DialogsID(5), WidgetType(10));
        QString sheet = edit->styleSheet();
        sheet.replace(QLatin1String("font-size: 12px;"),
                      QLatin1String("font-size: ") + QString::number(12 * s, 'g', 6)
                          + QLatin1String("px;"));
        edit->setStyleSheet(sheet);
    }
    box.exec();
    // Any result other than 0 leaves without adding a setting.
    if (box.m_pInfoDlg->m_nResult != 0)
        return;
    const QString name = edit->text();
    // A name holding a separator of the stored form would lose the setting.
    if (name.isEmpty() || !StatSettings::canBeStored(name)) {
        CInfoDlgWin::showInfoMessageBox(tr_("New setting"), tr_("Wrong name!"), m_settings, this);
        return;
    }
    settingsList->addItem(name);
    // The new setting goes at the end of the model; selecting the last list row then runs
    // slotSelectSetting, which finds the setting there.
    m_stats->addNewSetting(name, m_stats->model().settings().size());
    settingsList->setCurrentRow(settingsList->count() - 1);
}

void CStatsDlg::slotDelSetting()
{
    // Any answer other than 0 keeps the setting.
    if (CInfoDlgWin::showAskMessageBox(tr_("Question"),
                                       tr_("Do you want to delete selected Setting?"), m_settings,
                                       this, nullptr, false)
        != 0)
        return;
    const int row = settingsList->currentRow();
    // List rows and model settings share indexes, so one row names the entry to remove from both.
    if (row < 0 || row >= m_stats->model().settings().size())
        return;
    m_stats->model().settings().removeAt(row);
    delete settingsList->takeItem(row);
}

void CStatsDlg::slotSelectSetting(int row)
{
    // The previous selection is unmarked and later dropped, since its chip may be among those
    // deleted below.
    if (selectedItem) {
        selectedItem->selected = false;
        selectedItem->update();
    }
    deleteButton->setEnabled(row != 0);
    const int count = m_stats->model().settings().size();
    // A row past the end is clamped to the last setting: with 3 settings, row 5 selects index 2.
    m_stats->setCurrentSetting(row < count ? row : count - 1);
    CSDLContainerWidget *order = containers.at(0)->widget();
    for (CSDLItem *chip : qAsConst(order->items))
        delete chip;
    order->items.clear();
    loadField();
    initStyle();
    // Changing the setting clears the whole cache, whatever the database size.
    m_stats->clearCache(true);
    selectedItem = nullptr;
    updateFields();
    m_stats->updateStat();
    m_stats->update();
}

void CStatsDlg::slotEnterTxt(const QString &text)
{
    // textEdited fires only for user typing, not for the setText in updateFields, so loading a
    // chip does not rewrite it.
    if (!selectedItem)
        return;
    selectedItem->text = text;
    selectedItem->update();
    slotPress();
}

void CStatsDlg::slotSetSpinBox(int value)
{
    if (!selectedItem)
        return;
    selectedItem->width = value;
    slotPress();
}

void CStatsDlg::slotChangedStyle(int index)
{
    // No entry (a stored value outside the list): the chip keeps its value.
    if (!selectedItem || index < 0)
        return;
    selectedItem->style = index;
    slotPress();
}

void CStatsDlg::OnCurrentIndex1Changed(int index)
{
    // No entry (a stored value outside the list): the chip keeps its value.
    if (!selectedItem || index < 0)
        return;
    selectedItem->colour = index;
    slotPress();
}

void CStatsDlg::slotOnComboSet1(int index)
{
    if (!selectedItem)
        return;
    selectedItem->groupField = dataSetBox->itemData(index).toString();
    slotPress();
}

void CStatsDlg::slotOnComboSet2(int index)
{
    if (!selectedItem)
        return;
    selectedItem->sourceField = sourceBox->itemData(index).toString();
    slotPress();
}

void CStatsDlg::slotOnComboSet3(int index)
{
    if (!selectedItem)
        return;
    selectedItem->quantityField = quantityBox->itemData(index).toString();
    slotPress();
}

void CStatsDlg::slotOnComboSet4(int index)
{
    // No entry (a stored value outside the list): the chip keeps its value.
    if (!selectedItem || index < 0)
        return;
    selectedItem->format = index;
    slotPress();
}

void CStatsDlg::slotOnSort(int index)
{
    // No entry (a stored value outside the list): the chip keeps its value.
    if (!selectedItem || index < 0)
        return;
    selectedItem->sorting = index;
    slotPress();
}

void CStatsDlg::slotOnScriptEdit()
{
    if (!selectedItem)
        return;
    const ScriptEditor &editor = statsDlgScriptEditor();
    if (editor) {
        // A custom editor gets the data, settings, chip and separatorCheck, and the script line is
        // refreshed from the chip only when the editor returns true.
        if (editor(m_data, m_settings, selectedItem, &CStatsDlg::separatorCheck, this))
            scriptLine->setText(selectedItem->script);
    } else {
        // The statistics script editor, with the manager as its opener: its
        // OK writes the Script line too, and refuses a separator.
        CScriptDlgWin window(m_data, m_settings, selectedItem, this);
        window.content()->setScriptLine(scriptLine);
        window.content()->setCheck(&CStatsDlg::separatorCheck);
        window.exec();
    }
    // slotPress runs whether or not the script changed, recomputing with the chip's current
    // script.
    slotPress();
}

void CStatsDlg::OnOk()
{
    m_stats->saveItemsDiagram();
    if (m_data)
        m_data->modified = true;
    if (parentWidget())
        parentWidget()->close();
}

void CStatsDlg::OnExit()
{
    // Cancel reloads the stored settings and recomputes, dropping every edit made since the last
    // save.
    m_stats->loadItemsDiagram();
    m_stats->updateStat();
    if (parentWidget())
        parentWidget()->close();
}

void CStatsDlg::mousePressEvent(QMouseEvent *event)
{
    // Only a press in the top 27 pixels starts a window drag; grabMouse keeps move and release
    // events coming to this widget even outside it.
    m_pressPos = event->localPos().toPoint();
    grabMouse();
    if (m_pressPos.y() <= 27)
        m_dragging = true;
}

void CStatsDlg::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->localPos().toPoint();
    // The host moves by the offset from the press point, and because the dialog moves with it, the
    // pointer returns to the press point in local coordinates.
    if (m_dragging && pos != m_pressPos && parentWidget())
        parentWidget()->move(parentWidget()->pos() + (pos - m_pressPos));
}

void CStatsDlg::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
    releaseMouse();
}

void CStatsDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    QWidget::resizeEvent(event);
}

void CStatsDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, DialogsID(1), false);
    CAppStyle::setTextStyle(painter, DialogsID(5));
    const int centre = Qt::AlignCenter;
    painter.drawText(QRect(20, 5, 160, 20), centre, tr_("Field order"));
    painter.drawText(QRect(210, 5, 160, 20), centre, tr_("Available fields"));
    painter.drawText(QRect(210, 335, 160, 20), centre, tr_("Trash"));
    painter.drawText(QRect(20, 335, 160, 20), centre, tr_("Settings"));

    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    const auto label = [&](int y, const char *text) {
        painter.drawText(QRect(400, y, 150, 20), left, tr_(text));
    };
    label(5, "Name");
    label(51, "Width");
    // Labels are drawn only for visible controls, at the spots updateFields gave them. For pie
    // charts, Data Set is drawn at 143 above its box at 162 and Quantity at 189; otherwise
    // Quantity is drawn at 281.
    if (!styleBox->isHidden())
        label(97, "Style");
    if (!colorBox->isHidden())
        label(143, "Color");
    if (!dataSetBox->isHidden())
        label(colorBox->isHidden() ? 143 : 189, "Data Set");
    if (!sourceBox->isHidden())
        label(189, "Source field");
    if (!scriptLine->isHidden())
        label(189, "Script");
    if (!formatBox->isHidden())
        label(235, "Output format");
    if (!sortBox->isHidden())
        label(235, "Sorting");
    if (!quantityBox->isHidden() && selectedItem)
        label(selectedItem->kind == itemStats::PieChart ? 189 : 281, "Quantity field");
}

CStatsDlgWin::CStatsDlgWin(CDataFile *data, CAppSettings *settings, CStats *stats, QWidget *parent)
    : DialogHostWindow(parent)
{
    // The dialog is created with the host as its parent, and that parentWidget is the window it
    // titles, sizes, moves and closes.
    mainWidget = new CStatsDlg(data, settings, stats, this);
}
