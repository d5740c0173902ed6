/*
 * Runs the field calculator in three parts. run asks for confirmation, then builds a box with the
 * stored formula in a read-only line, an Edit button and a list of Number, Integer and Rating
 * fields. On Apply it hands the chosen field's identifier to apply, which stores it, marks the
 * database modified and evaluates the stored formula inside a formula pass with a progress report.
 * editFormula goes through the installed script editor and writes the accepted text to the
 * properties and, while a box is open, to its formula line through m_formulaEdit, which run clears
 * on every way out.
 */
#include "fieldcalculator.h"

#include "applog.h"
#include "aweasomecombobox.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cdatafile.h"
#include "cinfodlg.h"
#include "cinfodlgwin.h"
#include "passprogress.h"
#include "statictranslate.h"
#include "userprompts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// These are the doc.props keys for the formula text and the last chosen destination identifier;
// run reads them, apply and editFormula write them.
const QString kScriptKey = QStringLiteral("calcFieldScript");
const QString kFieldKey = QStringLiteral("calcFieldId");

// No geometry is given, so adjustSize sizes the caption to its text before it is placed at the
// given point of the panel.
QLabel *addLabel(QWidget *panel, const QString &text, const QPoint &at)
{
    auto *label = new QLabel(text, panel);
    label->setStyleSheet(QStringLiteral("font-size: 12px;"));
    label->adjustSize();
    label->move(at);
    return label;
}

} // namespace

FieldCalculator::FieldCalculator(CDataFile *dataFile, CAppSettings *settings, QWidget *dialogParent)
    : QObject(dialogParent)
    , m_pDataFile(dataFile)
    , m_pSettings(settings)
    , m_pDialogParent(dialogParent)
{
}

QVector<QPair<QString, QString>> FieldCalculator::destinationFields(const CDataFile &dataFile)
{
    QVector<QPair<QString, QString>> fields;
    for (const CDataFile::sdtype &def : dataFile.doc.docHeader) {
        if (def.type == CDataFile::TypeNumber || def.type == CDataFile::TypeInteger
            || def.type == CDataFile::TypeRating)
            fields.append({ def.title, def.id });
    }
    return fields;
}

// This is a linear search by identifier. Falling back to 0 selects the first listed field when the
// stored identifier is empty or names a field no longer offered, e.g. identifiers [a, b] with "c"
// give 0.
int FieldCalculator::currentDestination(const QVector<QPair<QString, QString>> &fields,
                                        const QString &calcFieldId)
{
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).second == calcFieldId)
            return i;
    }
    return 0;
}

void FieldCalculator::run()
{
    // It rewrites a field of every item: not while a pass holds the
    // records, nor for a press given during one.
    if (!m_pDataFile || !m_pDataFile->recordsMayChange())
        return;
    const int answer
        = CInfoDlgWin::showAskMessageBox(tr_("Warning"),
                                         tr_("Recalculation makes irreversible actions.")
                                             + QLatin1Char('\n') + tr_("Do You want to continue?"),
                                         m_pSettings, m_pDialogParent);
    // Only an answer of 0 goes on; any other answer ends here with nothing stored or changed.
    if (answer != 0)
        return;

    // The box is held in a QPointer so that the check after exec sees a box that was destroyed
    // while its loop ran.
    QPointer<CInfoDlgWin> box = new CInfoDlgWin(m_pSettings, m_pDialogParent, 1.0, 400);
    box->cancelButtonOkCancelApperCase();
    box->setWindowTitle(tr_("Field Calculator"));
    CInfoDlg *panel = box->m_pInfoDlg;
    // The formula caption sits outside the visible area on purpose: the
    // line below it speaks for itself.
    addLabel(panel, tr_("Formula"), QPoint(-750, 40));
    addLabel(panel, tr_("Destination Field"), QPoint(75, 90));
    auto *formula = new QLineEdit(panel);
    formula->setReadOnly(true);
    formula->setText(m_pDataFile->doc.props.value(kScriptKey));
    formula->setGeometry(70, 60, 200, 25);
    // This is kept so that editFormula, reached through the Edit button while the box is open, can
    // show the new text in this line.
    m_formulaEdit = formula;
    auto *edit = new QPushButton(tr_("Edit"), panel);
    edit->setGeometry(formula->x() + formula->width() + 5, formula->y(), 60, 25);
    auto *fields = new AweasomeComboBox(false, QStringLiteral("CVirerezuz"), m_pSettings, panel);
    fields->setGeometry(70, 110, 263, 25);
    if (m_pSettings && m_pSettings->style) {
        m_pSettings->style->setWidgetStyle(edit, DlgMainWindow, WtButton);
        m_pSettings->style->setWidgetStyle(fields, DlgMainWindow, WtComboBox);
        fields->updateStyle();
    }
    connect(edit, &QPushButton::clicked, this, &FieldCalculator::editFormula);
    const QVector<QPair<QString, QString>> destinations = destinationFields(*m_pDataFile);
    for (const auto &field : destinations)
        fields->addItem(field.first, field.second);
    fields->setCurrentIndex(
        currentDestination(destinations, m_pDataFile->doc.props.value(kFieldKey)));
    panel->m_pOkButton->setText(tr_("Apply"));
    panel->m_pCancelButton->setText(tr_("Close"));

    box->exec();
    // A box that is gone, or a result other than 0, leaves the database untouched; the formula
    // line is cleared so formulaEdit() reports null once no box is open.
    if (!box || box->m_pInfoDlg->m_nResult != 0) {
        m_formulaEdit = nullptr;
        delete box.data();
        return;
    }
    // The box stays in sight while the formula runs.
    box->show();
    // The destination is the identifier stored as the selected entry's item data, not the title
    // shown.
    const QString message = apply(fields->currentData(Qt::UserRole).toString());
    // The refresh is optional; with none set the views are left as they are.
    if (m_refresh)
        m_refresh();
    CInfoDlgWin::showInfoMessageBox(tr_("Message"), message, m_pSettings, m_pDialogParent);
    m_formulaEdit = nullptr;
    delete box.data();
}

QString FieldCalculator::apply(const QString &fieldId)
{
    if (!m_pDataFile)
        return QString();
    // The choice is stored and the database marked modified before evaluating, so both hold even
    // when there is no field to calculate into.
    m_pDataFile->doc.props.insert(kFieldKey, fieldId);
    // The formula and the destination are saved with the database.
    m_pDataFile->modified = true;
    int unchanged = 0;
    {
        // The pass's message, if any, comes once the box and the wait
        // cursor are gone.
        const CDataFile::FormulaPass pass(m_pDataFile);
        // Without settings or prompts there is no progress sink; PassProgress counts up to the
        // number of items.
        ProgressSink *progress
            = m_pSettings && m_pSettings->prompts() ? m_pSettings->prompts()->progress() : nullptr;
        PassProgress shown(progress, tr_("Recalculating..."), m_pDataFile->doc.lines.size());
        unchanged = m_pDataFile->calcFormulaField(m_pDataFile->doc.props.value(kScriptKey), fieldId,
                                                  nullptr, shown.reporter());
    }
    qCDebug(lcApp) << "field calculator:" << unchanged << "items left unchanged";
    // A negative count is the calculation's way of saying no field of a fitting type exists.
    if (unchanged < 0)
        return tr_("There is no Number, Integer or Rating field to calculate into.");
    return tr_("Recalculation completed");
}

void FieldCalculator::editFormula()
{
    if (!m_pDataFile)
        return;
    // Without an installed editor the Edit button only logs.
    if (!m_editor) {
        qCDebug(lcApp) << "field calculator: no script editor installed";
        return;
    }
    QString script = m_pDataFile->doc.props.value(kScriptKey);
    // The editor works on a copy, so a rejected edit leaves the stored formula unchanged.
    if (!m_editor(&script, m_pDialogParent))
        return;
    m_pDataFile->doc.props.insert(kScriptKey, script);
    if (m_formulaEdit)
        m_formulaEdit->setText(script);
}
