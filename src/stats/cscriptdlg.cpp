/*
 * Edits a statistics item's script or formula text in a widget placed inside a host window, and
 * closes that host on OK or Cancel. The constructor builds the editor and the two insertion lists;
 * when isScript() holds, it also builds a console, a Run button and a CInterfaceScriptDB.
 * initStyle and placeControls then style the widgets and set them at fixed positions. OK checks
 * and stores the text, Run evaluates it into the console, and dragging the widget moves the host.
 */
#include "cscriptdlg.h"

#include "appwindowhooks.h"
#include "aweasomelistwidget.h"
#include "aweasomeplaintextedit.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cinfodlgwin.h"
#include "cinterfacescriptdb.h"
#include "csdlitem.h"
#include "scripteditorparts.h"
#include "statictranslate.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVariant>

namespace {

// Object name given to the editor, lists and shared ScriptEditorParts setup, so they are styled as
// one group.
const QString scriptDlgName = QStringLiteral("CScriptDlg");
constexpr int scriptDlgWidth = 500;

// Decides which field types get a row in the fields list: fixed categories only when script is
// true, and types not named here (the default case) never.
bool scriptDlgListsField(int type, bool script)
{
    switch (type) {
    case CDataFile::TypeNumber:
    case CDataFile::TypeInteger:
    case CDataFile::TypeDate:
    case CDataFile::TypeString:
    case CDataFile::TypeCategory:
    case CDataFile::TypeRating:
        return true;
    case CDataFile::TypeFixedCategory:
        return script;
    default:
        return false;
    }
}

} // namespace

// Static and replaceable, so the time stamped on console lines comes from whatever this returns.
std::function<QTime()> CScriptDlg::clock = [] { return QTime::currentTime(); };
// Applied to the interface before each Run click, so a change here affects the next run.
int CScriptDlg::runTimeoutMs = CInterfaceScriptDB::defaultScriptTimeoutMs;

CScriptDlg::CScriptDlg(CDataFile *dataFile, CAppSettings *settings, CSDLItem *item,
                       QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_dataFile(dataFile)
    , m_item(item)
{
    // Move events arrive even with no button held; mouseMoveEvent ignores them unless a drag began
    // in mousePressEvent.
    setMouseTracking(true);
    m_ok = new QPushButton(StaticTranslate::t(QStringLiteral("Ok")), this);
    m_cancel = new QPushButton(StaticTranslate::t(QStringLiteral("Cancel")), this);
    // Both buttons start at 80x20; placeControls later only moves them, so this size stays.
    for (QPushButton *b : { m_ok, m_cancel }) {
        b->resize(80, 20);
        b->setProperty("theUpperCase", true);
    }
    connect(m_ok, &QPushButton::clicked, this, &CScriptDlg::OnOk);
    connect(m_cancel, &QPushButton::clicked, this, &CScriptDlg::OnExit);

    m_editor = new AweasomePlainTextEdit(settings, scriptDlgName, this);
    ScriptEditorParts::setUpEditor(m_editor, scriptDlgName);
    m_editor->setPlainText(item ? item->script : QString());

    m_fields = new AweasomeListWidget(settings, scriptDlgName, this);
    m_functions = new AweasomeListWidget(settings, scriptDlgName, this);
    ScriptEditorParts::setUpLists(m_fields, m_functions, scriptDlgName);
    connect(m_fields, &QListWidget::itemDoubleClicked, this, &CScriptDlg::OnItemDoubleClicked);
    connect(m_functions, &QListWidget::itemDoubleClicked, this, &CScriptDlg::OnOpsDoubleClicked);
    // The functions offered depend on isScript(), so m_item must already be set, as the
    // initializer list does.
    ScriptEditorParts::fillFunctions(m_functions, isScript());

    // The console, Run button and script interface exist only in this mode; everything later that
    // touches them checks for null or for isScript() first.
    if (isScript()) {
        m_console = new AweasomePlainTextEdit(settings, scriptDlgName, this);
        ScriptEditorParts::setUpEditor(m_console, scriptDlgName);
        m_run = new QPushButton(QStringLiteral("Run"), this);
        connect(m_run, &QPushButton::clicked, this, &CScriptDlg::slotRunScript);
        m_consoleLabel = new QLabel(QStringLiteral("Console out"), this);
        // The helper of the first run starts now, in the background.
        m_scriptDb = new CInterfaceScriptDB(dataFile, this);
        m_scriptDb->reset();
    }

    // Without a data file, the fields list stays empty rather than getting even the Total row.
    if (dataFile)
        updateFieldsList(dataFile->doc.docHeader);
    m_topLabel = new QLabel(
        tr_("Type formula (double click on lists to insert fields/functions):"), this);
    m_fieldsLabel = new QLabel(tr_("Fields"), this);
    m_functionsLabel = new QLabel(tr_("Functions"), this);
    m_clear = new QPushButton(tr_("Clear"), this);
    connect(m_clear, &QPushButton::clicked, this, &CScriptDlg::OnClear);

    // Must come after every widget exists: initStyle styles them, and placeControls sets the
    // geometry of each one it uses.
    initStyle();
    placeControls();
}

bool CScriptDlg::isScript() const
{
    return m_item && m_item->kind == 14;
}

void CScriptDlg::updateFieldsList(const QVector<CDataFile::sdtype> &fields)
{
    // The list is cleared first, so calling this again with a new header replaces the rows instead
    // of adding to them.
    m_fields->clear();
    const bool script = isScript();
    for (const CDataFile::sdtype &field : fields) {
        if (!scriptDlgListsField(field.type, script))
            continue;
        auto *row = new QListWidgetItem(field.title, m_fields);
        // The stored text matches the globals the script interface publishes per field, so a field
        // with id "price" inserts "f_price".
        row->setData(Qt::UserRole, QString(QStringLiteral("f_") + field.id));
    }
    // Blank row with no UserRole data that separates the fields from the entries below.
    new QListWidgetItem(QString(), m_fields);
    auto *total = new QListWidgetItem(tr_("Total"), m_fields);
    total->setData(Qt::UserRole, QStringLiteral("db_total"));
    // Only items of kind 13 get the "item_id" row.
    if (m_item && m_item->kind == 13) {
        auto *id = new QListWidgetItem(tr_("Item ID"), m_fields);
        id->setData(Qt::UserRole, QStringLiteral("item_id"));
    }
}

void CScriptDlg::initStyle()
{
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, DlgSettings, WtContent);
        style->setWidgetStyle(m_ok, DlgSettings, WtAcceptButton);
        style->setWidgetStyle(m_cancel, DlgSettings, WtRejectButton);
        style->setWidgetStyle(m_fields, DlgSettings, WtSettingsList);
        style->setWidgetStyle(m_functions, DlgSettings, WtSettingsList);
        // The console label is null outside script mode, hence the check on each label.
        for (QLabel *label : { m_topLabel, m_fieldsLabel, m_functionsLabel, m_consoleLabel })
            if (label)
                style->setWidgetStyle(label, DlgSettings, WtLabel);
        style->setWidgetStyle(m_clear, DlgSettings, WtButton);
        if (m_run)
            style->setWidgetStyle(m_run, DlgSettings, WtButton);
    }
    m_title = m_item && m_item->kind == 13 ? tr_("Edit Formula") : tr_("Edit Script");
    // Script mode needs room for the console and Run row: 500x580 against 500x380.
    const QSize size(scriptDlgWidth, isScript() ? 580 : 380);
    resize(size);
    // The title, text color and size go to the host window, since this widget fills it.
    if (QWidget *host = parentWidget()) {
        host->setWindowTitle(m_title);
        host->setStyleSheet(QStringLiteral("color: black"));
        ScriptEditorParts::setUpHost(host, size);
    }
}

void CScriptDlg::placeControls()
{
    // All positions are fixed pixels inside the 500-wide widget: Cancel sits at x 160 (250 - 90)
    // and ends at 240, and OK starts at 260, leaving a 20-pixel gap around the middle.
    const int w = scriptDlgWidth;
    m_topLabel->setGeometry(10, 5, 480, 20);
    if (isScript()) {
        m_ok->move(w / 2 + 10, 550);
        m_cancel->move(w / 2 - 90, 550);
        m_editor->setGeometry(10, 25, w - 20, 200);
        QPalette palette = m_editor->palette();
        palette.setColor(QPalette::Text, Qt::black);
        m_editor->setPalette(palette);
        m_run->setGeometry(10, 250, 50, 25);
        m_consoleLabel->move(240, 230);
        m_console->setGeometry(70, 250, w - 80, 90);
        m_clear->setGeometry(10, 285, 50, 25);
        m_fieldsLabel->setGeometry(10, 340, 200, 20);
        m_fields->setGeometry(10, 360, 230, 150);
        m_functionsLabel->setGeometry(260, 340, 200, 20);
        m_functions->setGeometry(260, 360, 230, 150);
    } else {
        m_ok->move(w / 2 + 10, 350);
        m_cancel->move(w / 2 - 90, 350);
        m_editor->setGeometry(10, 25, w - 20, 80);
        m_clear->setGeometry(10, 110, 100, 25);
        m_fieldsLabel->setGeometry(10, 145, 200, 20);
        m_fields->setGeometry(10, 165, 230, 150);
        m_functionsLabel->setGeometry(260, 145, 200, 20);
        m_functions->setGeometry(260, 165, 230, 150);
    }
}

void CScriptDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The dialog frame is drawn only when a style is set; the title style is applied either way.
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, DlgEditor, false);
    CAppStyle::setTitleStyle(painter, DlgEditor);
}

void CScriptDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}

void CScriptDlg::mousePressEvent(QMouseEvent *event)
{
    // Press position in widget coordinates; the widget moves with its host, so a later pos() minus
    // this is the drag distance.
    m_pressPos = event->pos();
    m_dragging = true;
    // Grabbing keeps move and release events coming here when the pointer leaves the widget during
    // a fast drag.
    grabMouse();
}

void CScriptDlg::mouseMoveEvent(QMouseEvent *event)
{
    QWidget *host = parentWidget();
    // An unchanged position means the host already followed the pointer, so there is nothing to
    // move.
    if (!m_dragging || !host || event->pos() == m_pressPos)
        return;
    host->move(host->pos() + event->pos() - m_pressPos);
}

void CScriptDlg::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
    releaseMouse();
}

void CScriptDlg::OnItemDoubleClicked(QListWidgetItem *row)
{
    ScriptEditorParts::insertFieldReference(m_editor, row);
}

void CScriptDlg::OnOpsDoubleClicked(QListWidgetItem *row)
{
    ScriptEditorParts::insertFunction(m_editor, row);
}

// Only the editor is emptied; the item keeps its text until OK stores the empty one.
void CScriptDlg::OnClear()
{
    m_editor->setPlainText(QString());
}

// The parent widget is the host window, so closing it ends the dialog; with no parent this does
// nothing.
void CScriptDlg::closeHost()
{
    if (QWidget *host = parentWidget())
        host->close();
}

// Closes without writing anything back, discarding the edits.
void CScriptDlg::OnExit()
{
    closeHost();
}

void CScriptDlg::OnOk()
{
    const QString text = m_editor->toPlainText();
    // The optional check returns an empty string to accept; any other text is shown and the dialog
    // stays open with the edits.
    if (m_check) {
        const QString problem = m_check(text);
        if (!problem.isEmpty()) {
            CInfoDlgWin::showInfoMessageBox(m_title, problem, m_settings, this);
            return;
        }
    }
    if (m_item)
        m_item->script = text;
    if (m_scriptLine)
        m_scriptLine->setText(text);
    closeHost();
}

void CScriptDlg::slotRunScript()
{
    // Only script mode builds a console, so Run does nothing otherwise.
    if (!m_console)
        return;
    // Each run in a fresh engine, with an output of 0 and the limit on a
    // text that never ends; the next run's engine starts meanwhile.
    CInterfaceScriptDB &db = *m_scriptDb;
    db.timeoutMs = runTimeoutMs;
    bool isError = false;
    QString errorText;
    // The editor's current text is run, not the item's stored script, so unsaved edits can be
    // tried.
    const double value = db.runScript(m_editor->toPlainText(), isError, &errorText);
    db.reset();
    QString shown;
    // A non-empty errorText (a stop message or a non-numeric last expression) is shown as the out
    // value and clears isError, so the evaluation-text line is written only for an error whose
    // errorText came back empty.
    if (!errorText.isEmpty()) {
        shown = errorText;
        isError = false;
    } else {
        // Eleven significant digits, so an output of 1/3 shows as 0.33333333333.
        shown = QString::number(value, 'g', 11);
    }
    // Stamps each line with the clock's time, e.g. "09:05:03 -> out value: 42".
    const QString time = clock().toString(QStringLiteral("hh:mm:ss"));
    if (isError)
        m_console->appendPlainText(time + QStringLiteral(" -> ")
                                   + db.evaluationText());
    else
        m_console->appendPlainText(time + QStringLiteral(" -> out value: ") + shown);
}
