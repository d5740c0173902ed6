/*
 * A formula editor placed inside a host window: a text editor, a list of insertable fields from
 * the data file's header and a list of functions, laid out at fixed positions. Double-clicks on
 * either list pass the row to ScriptEditorParts for insertion. Set Default writes the editor's
 * text into the formula field's values, and Default loads it back. OK checks the length, sets
 * m_result to 1 and closes the host. The field at m_fieldIndex is used only when formulaField
 * finds it in range and of the formula type.
 */
#include "cformuladlg.h"

#include "appwindowhooks.h"
#include "aweasomelistwidget.h"
#include "aweasomeplaintextedit.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cinfodlgwin.h"
#include "scripteditorparts.h"
#include "statictranslate.h"
#include "statslog.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVariant>

namespace {

// Passed to the editor, both lists and ScriptEditorParts, so they all share one name.
const QString formulaDlgName = QStringLiteral("CFormulaDlg");

// Only header fields of these types are offered for insertion; fields of any other type are left
// out of the list.
bool formulaDlgListsField(int type)
{
    switch (type) {
    case CDataFile::TypeNumber:
    case CDataFile::TypeInteger:
    case CDataFile::TypeDate:
    case CDataFile::TypeString:
    case CDataFile::TypeCategory:
    case CDataFile::TypeRating:
        return true;
    default:
        return false;
    }
}

// formulaField accepts a header field only when its type equals this value.
constexpr int formulaFieldType = 14;

} // namespace

CFormulaDlg::CFormulaDlg(CDataFile *dataFile, CAppSettings *settings, int fieldIndex,
                         QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_dataFile(dataFile)
    , m_fieldIndex(fieldIndex)
{
    m_ok = new QPushButton(tr_("Ok"), this);
    m_cancel = new QPushButton(tr_("Cancel"), this);
    m_ok->resize(80, 20);
    m_cancel->resize(80, 20);
    connect(m_ok, &QPushButton::clicked, this, &CFormulaDlg::OnOk);
    connect(m_cancel, &QPushButton::clicked, this, &CFormulaDlg::OnExit);

    m_editor = new AweasomePlainTextEdit(settings, formulaDlgName, this);
    ScriptEditorParts::setUpEditor(m_editor, formulaDlgName);

    m_fields = new AweasomeListWidget(settings, formulaDlgName, this);
    m_functions = new AweasomeListWidget(settings, formulaDlgName, this);
    ScriptEditorParts::setUpLists(m_fields, m_functions, formulaDlgName);
    connect(m_fields, &QListWidget::itemDoubleClicked, this, &CFormulaDlg::OnItemDoubleClicked);
    connect(m_functions, &QListWidget::itemDoubleClicked, this, &CFormulaDlg::OnOpsDoubleClicked);
    ScriptEditorParts::fillFunctions(m_functions, false);
    // Without a data file the field list stays empty, and even the Item ID row is not added.
    if (dataFile)
        updateFieldsList(dataFile->doc.docHeader);

    m_topLabel = new QLabel(
        tr_("Type formula (double click on lists to insert fields/functions):"), this);
    m_fieldsLabel = new QLabel(tr_("Fields"), this);
    m_functionsLabel = new QLabel(tr_("Functions"), this);

    m_setDefault = new QPushButton(tr_("Set Default"), this);
    m_setDefault->setToolTip(tr_("Set current formula as Default for this DB field"));
    connect(m_setDefault, &QPushButton::clicked, this, &CFormulaDlg::OnApplyToDB);
    m_clear = new QPushButton(tr_("Clear"), this);
    connect(m_clear, &QPushButton::clicked, this, &CFormulaDlg::OnClear);
    m_default = new QPushButton(tr_("Default"), this);
    m_default->setToolTip(tr_("Use default DB formula"));
    connect(m_default, &QPushButton::clicked, this, &CFormulaDlg::OnDefaultBut);

    // initStyle sets the 500 by 380 size that the fixed geometries below fit into, and it titles
    // the host.
    initStyle();
    m_ok->setGeometry(260, 350, 80, 20);
    m_cancel->setGeometry(160, 350, 80, 20);
    m_topLabel->setGeometry(10, 10, 480, 20);
    m_editor->setGeometry(10, 30, 480, 80);
    m_clear->setGeometry(10, 115, 100, 25);
    m_default->setGeometry(120, 115, 100, 25);
    m_setDefault->setGeometry(340, 115, 150, 25);
    m_fieldsLabel->setGeometry(10, 150, 200, 20);
    m_fields->setGeometry(10, 170, 230, 170);
    m_functionsLabel->setGeometry(260, 150, 200, 20);
    m_functions->setGeometry(260, 170, 230, 170);
}

void CFormulaDlg::initStyle()
{
    // Without settings or a style the widgets keep their plain look, but the size and the host
    // title are still set.
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, DlgSettings, WtContent);
        style->setWidgetStyle(m_ok, DlgSettings, WtAcceptButton);
        style->setWidgetStyle(m_cancel, DlgSettings, WtRejectButton);
        style->setWidgetStyle(m_fields, DlgSettings, WtSettingsList);
        style->setWidgetStyle(m_functions, DlgSettings, WtSettingsList);
        for (QLabel *label : { m_topLabel, m_fieldsLabel, m_functionsLabel })
            style->setWidgetStyle(label, DlgSettings, WtLabel);
        for (QPushButton *button : { m_setDefault, m_clear, m_default })
            style->setWidgetStyle(button, DlgSettings, WtButton);
    }
    const QSize size(500, 380);
    resize(size);
    if (QWidget *host = parentWidget()) {
        host->setWindowTitle(tr_("Edit Formula"));
        ScriptEditorParts::setUpHost(host, size);
    }
}

void CFormulaDlg::updateFieldsList(const QVector<CDataFile::sdtype> &fields)
{
    // Clearing first lets the list be refilled when the header changes.
    m_fields->clear();
    for (const CDataFile::sdtype &field : fields) {
        if (!formulaDlgListsField(field.type))
            continue;
        auto *row = new QListWidgetItem(StaticTranslate::t(field.title), m_fields);
        // The row's data is "f_" followed by the field id, for example "f_12" for id "12"; the row
        // shows the translated title.
        row->setData(Qt::UserRole, QString(QStringLiteral("f_") + field.id));
    }
    // An empty row with no data separates the fields from the Item ID row, which carries
    // "item_id".
    new QListWidgetItem(QString(), m_fields);
    auto *id = new QListWidgetItem(tr_("Item ID"), m_fields);
    id->setData(Qt::UserRole, QStringLiteral("item_id"));
}

QString CFormulaDlg::text() const
{
    return m_editor->toPlainText();
}

void CFormulaDlg::setText(const QString &text)
{
    m_editor->setPlainText(text);
}

CDataFile::sdtype *CFormulaDlg::formulaField() const
{
    // A missing data file, an index outside the header or a field of another type all give null,
    // which callers treat as nothing to do.
    if (!m_dataFile || m_fieldIndex < 0 || m_fieldIndex >= m_dataFile->doc.docHeader.size())
        return nullptr;
    CDataFile::sdtype &field = m_dataFile->doc.docHeader[m_fieldIndex];
    return field.type == formulaFieldType ? &field : nullptr;
}

void CFormulaDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, DlgEditor, false);
}

void CFormulaDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}

void CFormulaDlg::OnItemDoubleClicked(QListWidgetItem *row)
{
    ScriptEditorParts::insertFieldReference(m_editor, row);
}

void CFormulaDlg::OnOpsDoubleClicked(QListWidgetItem *row)
{
    ScriptEditorParts::insertFunction(m_editor, row);
}

void CFormulaDlg::OnClear()
{
    // Clear empties the editor only; the field's stored default is left untouched.
    m_editor->setPlainText(QString());
}

void CFormulaDlg::OnDefaultBut()
{
    // A negative index is logged at debug level and ignored.
    if (m_fieldIndex < 0) {
        qCDebug(lcStats) << "void CFormulaDlg::OnDefaultBut()  fidx < 0";
        return;
    }
    const CDataFile::sdtype *field = formulaField();
    if (!field)
        return;
    // The default formula is the field's first value; a field with no values gives an empty
    // editor.
    m_editor->setPlainText(field->values.isEmpty() ? QString() : field->values.first());
}

void CFormulaDlg::OnApplyToDB()
{
    // Only a result of 0 from the question goes on; any other answer leaves the header unchanged.
    if (CInfoDlgWin::showAskMessageBox(tr_("Warning"), tr_("Set this formula as Default?"),
                                       m_settings, this)
        != 0)
        return;
    if (m_fieldIndex < 0) {
        qCDebug(lcStats) << "void CFormulaDlg::OnApplyToDB()  fidx < 0";
        return;
    }
    CDataFile::sdtype *field = formulaField();
    if (!field)
        return;
    // The whole value list is replaced by a single trimmed entry, which OnDefaultBut and OnOk read
    // as the default.
    field->values = { m_editor->toPlainText().trimmed() };
    m_dataFile->modified = true;
    // Items following the default take the new one at the entry form's OK.
    m_dataFile->recalcAllFormulas = true;
}

void CFormulaDlg::closeHost()
{
    // The dialog lives inside its host window, so closing the host is what ends it.
    if (QWidget *host = parentWidget())
        host->close();
}

void CFormulaDlg::OnOk()
{
    // An item keeps at most this many characters: a longer formula would be
    // cut where it stands and compute something else.
    if (m_editor->toPlainText().trimmed().size() > maxFormulaLength) {
        CInfoDlgWin::showInfoMessageBox(
            tr_("Error"),
            tr_("The formula is too long: a formula can hold at most %1 characters.")
                .arg(maxFormulaLength),
            m_settings, this);
        return;
    }
    // A negative index is only logged; OK still succeeds.
    if (m_fieldIndex < 0) {
        qCDebug(lcStats) << "void CFormulaDlg::OnOk()  fidx < 0";
    } else if (const CDataFile::sdtype *field = formulaField()) {
        // A formula equal to the field's default is replaced by an empty text, so text() returns
        // empty after OK. Any other text stays as typed, without trimming.
        if (!field->values.isEmpty() && field->values.first() == m_editor->toPlainText().trimmed())
            m_editor->setPlainText(QString());
    }
    // Only OK sets m_result to 1; it is set before the host closes.
    m_result = 1;
    closeHost();
}

void CFormulaDlg::OnExit()
{
    // Cancel closes the host without changing m_result or the editor's text.
    closeHost();
}
