/*
 * Edits one template field definition held in fieldData: title, identifier, type, list values,
 * currency flag, and the fonts, colours and alignments in its props, with a rendered preview. The
 * caller sets typeList, fieldData, existingIDs and optionally tmplFields, then calls init to fill
 * the controls. Style choices go into fieldData.props as they are made and end in updateStyle.
 * That call redraws both previews and, for a listed type, enables the controls that suit it. OnOk
 * copies title, identifier, values and currency into fieldData and sets result 0. Picking a
 * predefined field replaces most of fieldData at once.
 */
#include "ctefielddlg.h"

#include "appwindowhooks.h"
#include "aweasomecheckbox.h"
#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "aweasomeplaintextedit.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "ctepageitem.h"
#include "fieldrules.h"
#include "statictranslate.h"
#include "templateprompts.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// Fixed size of both this content and its host window.
constexpr int kFieldContentWidth = 440;
constexpr int kFieldContentHeight = 525;

// True when type is in the list; used for the groups of types below.
bool isOneOf(int type, std::initializer_list<int> types)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

// An empty text gives the default font; otherwise the text is read with QFont::fromString, the
// form that editFont stores.
QFont fontOf(const QString &text)
{
    QFont font;
    if (!text.isEmpty())
        font.fromString(text);
    return font;
}

} // namespace

// result starts at -1, so closing the window any way other than Ok reads as a cancel. The
// identifier box starts disabled, and while it stays so, OnOk and a predefined pick leave
// fieldData.id alone.
CTEFieldDlg::CTEFieldDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_pDataFile(dataFile)
    , m_pSettings(settings)
{
    buildControls();
    placeWindow();
    result = -1;
    m_pIdEdit->setEnabled(false);
}

CTEFieldDlg::~CTEFieldDlg() = default;

// Creates every control at fixed coordinates within the 440×525 page, styled as editor dialog
// parts when a style object exists. Ok and Cancel start at the origin; resizeEvent places them.
void CTEFieldDlg::buildControls()
{
    const QString editorStyle = QStringLiteral("CTmplEditor");
    const QString ownStyle = QStringLiteral("CTEFieldDlg");
    CAppStyle *style = m_pSettings ? m_pSettings->style : nullptr;
    const auto styled = [style](QWidget *w, int kind) {
        if (style)
            style->setWidgetStyle(w, DlgEditor, WidgetType(kind));
    };
    const auto label = [&](const char *text, const QRect &place) {
        auto *l = new QLabel(tr_(text) + QLatin1Char(':'), this);
        l->setGeometry(place);
        styled(l, WtLabel);
        return l;
    };
    const auto button = [&](const char *text, const QRect &place, int kind) {
        auto *b = new QPushButton(tr_(text), this);
        b->setGeometry(place);
        styled(b, kind);
        return b;
    };

    m_pOkButton = button("Ok", QRect(0, 0, 80, 20), WtAcceptButton);
    m_pCancelButton = button("Cancel", QRect(0, 0, 80, 20), WtRejectButton);
    m_pValuePreview = new QLabel(this);
    m_pValuePreview->setGeometry(215, 105, 212, 150);
    styled(m_pValuePreview, WtLabel);
    m_pTypeList = new AweasomeComboBox(false, editorStyle, m_pSettings, this);
    m_pTypeList->setGeometry(215, 30, 212, 28);
    m_pValuesEdit = new AweasomePlainTextEdit(m_pSettings, ownStyle, this);
    m_pValuesEdit->setGeometry(10, 222, 190, 255);
    styled(m_pValuesEdit, WtLineEdit);
    m_pTitleEdit = new QLineEdit(this);
    m_pTitleEdit->setGeometry(10, 30, 190, 28);
    styled(m_pTitleEdit, WtLineEdit);
    m_pIdEdit = new QLineEdit(this);
    m_pIdEdit->setGeometry(10, 80, 190, 28);
    styled(m_pIdEdit, WtLineEdit);
    m_pCurrencyBox = new AweasomeCheckBox(tr_("is Currency"), this);
    m_pCurrencyBox->setGeometry(215, 58, 190, 25);
    styled(m_pCurrencyBox, WtCheckBox);
    m_pFormulaButton = button("Edit Formula", QRect(40, 275, 120, 30), WtButton);
    // predefFields is filled here, before the list below shows one row per entry.
    initFields();
    m_pPredefList = new AweasomeListWidget(m_pSettings, ownStyle, this);
    m_pPredefList->setObjectName(ownStyle);
    m_pPredefList->setGeometry(215, 280, 212, 195);
    m_pPredefList->setMovement(QListView::Static);
    m_pPredefList->setFlow(QListView::TopToBottom);
    m_pPredefList->setViewMode(QListView::ListMode);
    m_pPredefList->setSelectionMode(QAbstractItemView::SingleSelection);
    styled(m_pPredefList, WtPanelList);
    // Row 0 is "Custom"; row n stands for predefFields[n - 1].
    m_pPredefList->addItem(tr_("Custom"));
    for (const CDataFile::sdtype &entry : predefFields)
        m_pPredefList->addItem(entry.title2);
    // Row 0 is selected before the selection signal is connected below, so this calls nothing.
    m_pPredefList->setCurrentRow(0);
    label("Title", QRect(10, 10, 140, 20));
    label("ID", QRect(10, 60, 140, 20));
    m_pPreviewLabel = label("Preview", QRect(215, 85, 212, 20));
    label("Type", QRect(215, 10, 140, 20));
    label("Alignment", QRect(10, 155, 140, 20));
    label("Predefined", QRect(215, 260, 140, 20));
    // The second Alignment caption sits over the value alignment combo, the first over the title
    // one.
    label("Alignment", QRect(110, 155, 140, 20));
    label("Values", QRect(10, 200, 140, 20));
    // Rows 0 to 3 of both alignment combos; FieldRules converts between a row and the stored text.
    const QStringList aligns { tr_("None"), tr_("Left"), tr_("Right"), tr_("Center") };
    m_pTitleAlign = new AweasomeComboBox(false, editorStyle, m_pSettings, this);
    m_pTitleAlign->setGeometry(10, 175, 92, 23);
    m_pValueAlign = new AweasomeComboBox(false, editorStyle, m_pSettings, this);
    m_pValueAlign->setGeometry(107, 175, 92, 23);
    for (AweasomeComboBox *box : { m_pTitleAlign, m_pValueAlign })
        box->addItems(aligns);
    label("Field Name", QRect(10, 115, 100, 30));
    label("Field Value", QRect(111, 115, 100, 30));
    m_pTitleFontButton = button("Font", QRect(10, 135, 44, 20), WtButton);
    m_pTitleColorButton = button("Color", QRect(57, 135, 44, 20), WtButton);
    m_pEditFontButton = button("Font", QRect(109, 135, 44, 20), WtButton);
    m_pEditColorButton = button("Color", QRect(156, 135, 44, 20), WtButton);

    styled(this, WtContent);
    m_pTypeList->setEnablePopupFix(true);
    m_pTypeList->setPopupFixOption(6);
    for (AweasomeComboBox *box : { m_pTitleAlign, m_pValueAlign }) {
        box->setEnablePopupFix(true);
        box->setPopupFixOption(8);
    }
    for (AweasomeComboBox *box : { m_pTypeList, m_pTitleAlign, m_pValueAlign }) {
        styled(box, WtComboBox);
        box->updateStyle();
    }

    connect(m_pOkButton, &QPushButton::clicked, this, &CTEFieldDlg::OnOk);
    connect(m_pCancelButton, &QPushButton::clicked, this, &CTEFieldDlg::OnCancel);
    // Any change of the type row, including those that init causes by refilling, refreshes the
    // previews through updateStyle.
    connect(m_pTypeList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CTEFieldDlg::updateStyle);
    connect(m_pFormulaButton, &QPushButton::clicked, this, &CTEFieldDlg::OnEditFormula);
    connect(m_pPredefList, &QListWidget::itemSelectionChanged, this, &CTEFieldDlg::OnFieldChanged);
    connect(m_pTitleFontButton, &QPushButton::clicked, this, &CTEFieldDlg::onTitleFont);
    connect(m_pTitleColorButton, &QPushButton::clicked, this, &CTEFieldDlg::onTitleColor);
    connect(m_pEditFontButton, &QPushButton::clicked, this, &CTEFieldDlg::onEditFont);
    connect(m_pEditColorButton, &QPushButton::clicked, this, &CTEFieldDlg::onEditColor);
}

// Centres the host on the caller's top-level window, or on the primary screen when there is no
// caller. Over a 1920×1080 window at the origin, it lands at (740, 277). Negative coordinates are
// clamped to 0.
void CTEFieldDlg::placeWindow()
{
    resize(kFieldContentWidth, kFieldContentHeight);
    QWidget *host = parentWidget();
    if (!host)
        return;
    host->setWindowTitle(tr_("Edit"));
    host->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                         | Qt::WindowCloseButtonHint);
    host->resize(kFieldContentWidth, kFieldContentHeight);
    host->setFixedSize(kFieldContentWidth, kFieldContentHeight);
    QRect area;
    if (QWidget *caller = host->parentWidget())
        area = caller->window()->geometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->geometry();
    host->move(qMax(0, area.x() + (area.width() - kFieldContentWidth) / 2),
               qMax(0, area.y() + (area.height() - kFieldContentHeight) / 2));
}

void CTEFieldDlg::initFields()
{
    predefFields = FieldRules::predefinedStampFields();
}

void CTEFieldDlg::setPrompts(TemplatePrompts *prompts)
{
    m_pPrompts = prompts;
}

// A given prompts object wins; otherwise a BoxTemplatePrompts is created once and kept.
TemplatePrompts *CTEFieldDlg::prompts()
{
    if (m_pPrompts)
        return m_pPrompts;
    if (!m_ownPrompts)
        m_ownPrompts = std::make_unique<BoxTemplatePrompts>(m_pSettings, this, m_pDataFile);
    return m_ownPrompts.get();
}

// Reads one entry of fieldData.props; a missing key gives an empty string.
QString CTEFieldDlg::prop(const char *key) const
{
    return fieldData.props.value(QString::fromLatin1(key));
}

// Translates the combo row into a type through typeList. No row, or a row beyond the list, gives
// -1.
int CTEFieldDlg::currentType() const
{
    const int row = m_pTypeList->currentIndex();
    return row >= 0 && row < typeList.size() ? typeList.at(row) : -1;
}

// The alignment signals are cut while the controls are filled, so setting their rows does not
// write alignment back into props. They are reconnected at the end, one connection each however
// often init runs. Refilling the type combo emits changes that run updateStyle before initVal has
// chosen the row.
void CTEFieldDlg::init()
{
    disconnect(m_pTitleAlign, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &CTEFieldDlg::OnCurrentAlignTitle);
    disconnect(m_pValueAlign, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &CTEFieldDlg::OnCurrentAlignField);
    m_pTypeList->clear();
    for (int type : typeList)
        m_pTypeList->addItem(CDataFile::dtypeName(CDataFile::EntryTypes(type)));
    initVal();
    updateStyle();
    m_pTitleAlign->setCurrentIndex(FieldRules::alignRow(prop("Title/Align")));
    m_pValueAlign->setCurrentIndex(FieldRules::alignRow(prop("Edit/Align")));
    connect(m_pTitleAlign, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CTEFieldDlg::OnCurrentAlignTitle);
    connect(m_pValueAlign, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CTEFieldDlg::OnCurrentAlignField);
}

// Shows fieldData in the controls. Image-list fields, author fields and the "title" field lock the
// type and predefined lists, and nothing here enables them again. The currency box reflects the
// lowest bit of flags only for number, integer and formula fields. The formula button shows only
// for formulas.
void CTEFieldDlg::initVal()
{
    m_pTitleEdit->setText(fieldData.title);
    // A type outside the offered list shows no row; the definition keeps it.
    m_pTypeList->setCurrentIndex(typeList.indexOf(fieldData.type));
    if (fieldData.type == CDataFile::TypeImageList || fieldData.type == CDataFile::TypeAuthors
        || fieldData.id == QLatin1String("title")) {
        m_pTypeList->setEnabled(false);
        m_pPredefList->setEnabled(false);
    }
    m_pValuesEdit->setPlainText(FieldRules::joinValues(fieldData.values));
    m_pIdEdit->setText(fieldData.id);
    if (isOneOf(fieldData.type,
                { CDataFile::TypeNumber, CDataFile::TypeInteger, CDataFile::TypeFormula }))
        m_pCurrencyBox->setChecked(fieldData.flags & 1);
    m_pFormulaButton->setVisible(fieldData.type == CDataFile::TypeFormula);
    if (fieldData.type == CDataFile::TypeFormula)
        m_pFormulaButton->raise();
}

// The one refresh after any change. It styles the Preview caption from the title font and colour,
// renders the value preview for the current type, then aligns the caption by the stored title
// alignment.
void CTEFieldDlg::updateStyle()
{
    const QFont font = fontOf(prop("Title/Font"));
    m_pPreviewLabel->setStyleSheet(
        CAppStyle::genStyleToItem(font, QColor(prop("Title/Color")), 1.0));
    OnItemTypeChanged(m_pTypeList->currentIndex());
    m_pPreviewLabel->setAlignment(Qt::Alignment(FieldRules::alignFlags(prop("Title/Align"))));
}

// Renders the value preview with a hidden, throwaway CTEPageItem that carries the value font,
// colour and alignment. The item is 210×145 for text, image lists, tags and authors, and 210×24
// otherwise. For ratings the colour is set too, and defaultColor is true when no value colour is
// stored. An item without a preview image clears the label. With no type selected, the label is
// cleared and the control states stay as they were.
void CTEFieldDlg::OnItemTypeChanged(int)
{
    const int type = currentType();
    if (type < 0) {
        m_pValuePreview->clear();
        return;
    }
    CTEPageItem item(this, m_pSettings, m_pDataFile, false);
    item.hide();
    item.alignment = FieldRules::alignFlags(prop("Edit/Align"));
    item.styleText
        = CAppStyle::genStyleToItem(fontOf(prop("Edit/Font")), QColor(prop("Edit/Color")), 1.0);
    if (type == CDataFile::TypeRating) {
        item.color = QColor(prop("Edit/Color"));
        item.defaultColor = prop("Edit/Color").isEmpty();
    }
    const bool tall = isOneOf(type,
                              { CDataFile::TypeText, CDataFile::TypeImageList, CDataFile::TypeTags,
                                CDataFile::TypeAuthors });
    item.resize(210, tall ? 145 : 24);
    item.setType(type);
    if (item.previewImage.isNull())
        m_pValuePreview->clear();
    else
        m_pValuePreview->setPixmap(QPixmap::fromImage(item.previewImage));
    setControlStates(type);
}

// Enables only what the type uses. The values box serves categories, fixed categories and icons;
// for any other type it is emptied. OnOk then saves an empty value list for every non-formula type
// outside those three. Currency is unchecked where it does not apply.
void CTEFieldDlg::setControlStates(int type)
{
    using C = CDataFile;
    const bool listed = isOneOf(type, { C::TypeCategory, C::TypeFixedCategory, C::TypeIcon });
    m_pValuesEdit->setEnabled(listed);
    if (!listed)
        m_pValuesEdit->clear();
    m_pFormulaButton->setVisible(type == C::TypeFormula);
    m_pValueAlign->setEnabled(
        isOneOf(type,
                { C::TypeNumber, C::TypeInteger, C::TypeDate, C::TypeString, C::TypeCategory,
                  C::TypeFixedCategory, C::TypeFormula, C::TypeTime }));
    const bool currency = isOneOf(type, { C::TypeNumber, C::TypeInteger, C::TypeFormula });
    m_pCurrencyBox->setEnabled(currency);
    if (!currency)
        m_pCurrencyBox->setChecked(false);
    m_pEditFontButton->setEnabled(type != C::TypeImageList && type != C::TypeRating);
    m_pEditColorButton->setEnabled(type != C::TypeImageList);
}

// Stores the chosen row as text under Title/Align and refreshes; the value combo does the same
// under Edit/Align.
void CTEFieldDlg::OnCurrentAlignTitle(int val)
{
    fieldData.props.insert(QStringLiteral("Title/Align"), FieldRules::alignValue(val));
    updateStyle();
}

void CTEFieldDlg::OnCurrentAlignField(int val)
{
    fieldData.props.insert(QStringLiteral("Edit/Align"), FieldRules::alignValue(val));
    updateStyle();
}

// Starts from the stored font, or Arial 12 when none is stored or it has no family. Only an
// accepted choice is stored, as QFont::toString text; the previews refresh either way.
void CTEFieldDlg::editFont(const char *key)
{
    QFont font = fontOf(prop(key));
    if (font.family().isEmpty() || prop(key).isEmpty())
        font = QFont(QStringLiteral("Arial"), 12);
    if (prompts()->chooseFont(font, tr_("Example Text")))
        fieldData.props.insert(QString::fromLatin1(key), font.toString());
    updateStyle();
}

// An accepted colour is stored as its #rrggbb name. An empty stored value starts the chooser from
// an invalid QColor.
void CTEFieldDlg::editColor(const char *key)
{
    QColor color(prop(key));
    if (prompts()->chooseColor(color))
        fieldData.props.insert(QString::fromLatin1(key), color.name());
    updateStyle();
}

void CTEFieldDlg::onTitleFont()
{
    editFont("Title/Font");
}

void CTEFieldDlg::onEditFont()
{
    editFont("Edit/Font");
}

void CTEFieldDlg::onTitleColor()
{
    editColor("Title/Color");
}

void CTEFieldDlg::onEditColor()
{
    editColor("Edit/Color");
}

// The formula is the first stored value. The editor gets a copy of tmplFields, or an empty list
// without it. An accepted formula is trimmed and becomes the only value, and OnOk leaves formula
// values untouched.
void CTEFieldDlg::OnEditFormula()
{
    QString formula = fieldData.values.isEmpty() ? QString() : fieldData.values.first();
    const QVector<CDataFile::sdtype> fields = tmplFields ? *tmplFields
                                                         : QVector<CDataFile::sdtype>();
    if (prompts()->editFormula(formula, fields))
        fieldData.values = { formula.trimmed() };
}

// Row 0 (Custom) and rows beyond the list are ignored, so going back to Custom keeps the current
// data.
void CTEFieldDlg::OnFieldChanged()
{
    const int row = m_pPredefList->currentRow();
    if (row < 1 || row > predefFields.size())
        return;
    setFieldsData();
    updateStyle();
}

// Copies every part of the chosen predefined field except the identifier. With the identifier box
// enabled, the id is renumbered against existingIDs by FieldRules::numberedId. In row 0, only an
// id already in existingIDs is renumbered. initVal then shows the result, which may lock the type
// and predefined lists.
void CTEFieldDlg::setFieldsData()
{
    const int row = m_pPredefList->currentRow();
    if (row < 0 || row > predefFields.size())
        return;
    if (row >= 1) {
        const CDataFile::sdtype &entry = predefFields.at(row - 1);
        fieldData.type = entry.type;
        fieldData.title = entry.title;
        fieldData.values = entry.values;
        fieldData.flags = entry.flags;
        fieldData.text2 = entry.text2;
        fieldData.props = entry.props;
        // An existing field (identifier box disabled) keeps its identifier.
        if (m_pIdEdit->isEnabled())
            fieldData.id = FieldRules::numberedId(entry.id, existingIDs, fieldData.id);
    } else if (existingIDs.contains(fieldData.id)) {
        fieldData.id = FieldRules::numberedId(fieldData.id, existingIDs, fieldData.id);
    }
    initVal();
    // The copied map holds no alignment: the lists show what it now holds.
    const QSignalBlocker titleBlock(m_pTitleAlign);
    const QSignalBlocker valueBlock(m_pValueAlign);
    m_pTitleAlign->setCurrentIndex(FieldRules::alignRow(prop("Title/Align")));
    m_pValueAlign->setCurrentIndex(FieldRules::alignRow(prop("Edit/Align")));
}

// The type comes from the combo when a row is selected; otherwise it stays. A title that is empty
// after normalising, or an identifier that FieldRules::checkId rejects, shows an error, focuses
// the box and keeps the dialog open with result unchanged. Type and title are already written by
// then.
void CTEFieldDlg::OnOk()
{
    const int type = currentType();
    if (type >= 0)
        fieldData.type = type;
    fieldData.title = FieldRules::normaliseTitle(m_pTitleEdit->text());
    if (fieldData.title.isEmpty()) {
        m_pTitleEdit->setFocus();
        prompts()->inform(tr_("Error"), tr_("Wrong name!"));
        return;
    }
    if (m_pIdEdit->isEnabled()) {
        QString id;
        const FieldRules::IdCheck check = FieldRules::checkId(m_pIdEdit->text(), existingIDs, &id);
        if (check != FieldRules::IdCheck::Ok) {
            prompts()->inform(tr_("Error"), StaticTranslate::t(FieldRules::idMessage(check)));
            m_pIdEdit->setFocus();
            return;
        }
        fieldData.id = id;
    }
    // Formula fields keep the value set by OnEditFormula; other types take the text box as split
    // by FieldRules.
    if (fieldData.type != CDataFile::TypeFormula)
        fieldData.values = FieldRules::splitValues(m_pValuesEdit->toPlainText());
    // Only number, integer and formula fields have their lowest flag bit set or cleared by the
    // box; other flags stay.
    if (isOneOf(fieldData.type,
                { CDataFile::TypeNumber, CDataFile::TypeInteger, CDataFile::TypeFormula })) {
        if (m_pCurrencyBox->isChecked())
            fieldData.flags |= 1;
        else
            fieldData.flags &= ~1;
    }
    result = 0;
    closeHost();
}

// Sets -1 explicitly, even if it was already -1.
void CTEFieldDlg::OnCancel()
{
    result = -1;
    closeHost();
}

void CTEFieldDlg::closeHost()
{
    if (QWidget *host = parentWidget())
        host->close();
}

// The styled background is drawn only when a style object exists.
void CTEFieldDlg::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_pSettings || !m_pSettings->style)
        return;
    QPainter painter(this);
    m_pSettings->style->drawMainDlg(painter, this, DlgEditor, false);
}

// At 440×525, Ok spans x 230 to 310 and Cancel spans x 130 to 210, both at y 495, with 20 pixels
// between them.
void CTEFieldDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    m_pOkButton->move(width() / 2 + 10, height() - 30);
    m_pCancelButton->move(width() / 2 - 90, height() - 30);
    QWidget::resizeEvent(event);
}
