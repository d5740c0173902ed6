/*
 * Shows a Formula field as a read-only value line with a square edit button beside it. The button
 * opens a modal formula editor, and a formula confirmed there replaces the stored text and is
 * announced. setFormula announces only real changes, while loadFormula stores text without
 * announcing it. In mass edit, the cell's mark moves between "true" and "true|edited" depending on
 * the shared Control-key flag. Each paint copies that mark onto the line so the line's style
 * follows it. resizeEvent splits the width between the line and the button.
 */
#include "cformulawidget.h"

#include "aweasomepushbutton.h"
#include "aweasomepushbuttoncontainer.h"
#include "cappsettings.h"
#include "cappstyle.h"
#include "cformuladlg.h"
#include "cformuladlgwin.h"
#include "clineedit.h"
#include "scalefactor.h"
#include "statictranslate.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QVariant>

namespace {

const char *const massEditProperty = "isMassEdit";

} // namespace

CFormulaWidget::CFormulaWidget(bool *modifierFlag, CDataFile *dataFile, CAppSettings *settings,
                               QWidget *parent, int fieldIndex)
    : QWidget(parent)
    , m_settings(settings)
    , m_dataFile(dataFile)
    , m_fieldIndex(fieldIndex)
    , m_commandKeyDown(modifierFlag ? modifierFlag : &m_ownFlag)
{
    makeEditButton();
    m_edit = new CLineEdit(this);
    // The line shares the form's Control-key flag and knows its holder cell.
    m_edit->modifierFlag = m_commandKeyDown;
    m_edit->holder = this;
    connect(m_edit, &QLineEdit::textEdited, m_edit, &CLineEdit::slotEditText);
    // The value is computed, so the line only shows what setValueText gives it; formulas are
    // changed through the button.
    m_edit->setReadOnly(true);
    if (settings && settings->style)
        settings->style->setWidgetStyle(m_edit, DlgSettings, WtLineEdit);
}

void CFormulaWidget::makeEditButton()
{
    m_button = new AweasomePushButton(this, fa::cog, QColor(QStringLiteral("gray")), 0.5, false,
                                      true);
    m_button->setToolTip(tr_("Edit Formula"));
    connect(m_button, &QPushButton::clicked, this, &CFormulaWidget::OnEditFormula);
    // The button's size comes from the text scale (1.0 without settings) together with the screen
    // scale factor.
    const double scale = m_settings ? m_settings->textScale : 1.0;
    const CircleButtonLook look = formulaCellButtonLook(scale, getScaleFactor());
    m_button->setProperty("CFormulaWidgetBtn_", true);
    m_button->resize(look.buttonSide, look.buttonSide);
    m_button->setIconSize(QSize(look.iconSize, look.iconSize));
    m_button->setIconCircleBackground(true, QColor(QStringLiteral("white")),
                                      QColor(QStringLiteral("#ECECEC")));
    // A negative circle scale leaves the button's own default in place.
    if (look.circleScale >= 0)
        m_button->setIconCircleScale(look.circleScale);
    if (look.hasPaddingLeft)
        m_button->setPaddingIconLeft(0);
    if (look.hasPaddingTop)
        m_button->setPaddingIconTop(0);
    m_button->addStyleSheet(QStringLiteral(
        "CFormulaWidget AweasomePushButton[CFormulaWidgetBtn_=true] { padding-top: -2px; "
        "padding-left: 1px; }"));
    m_button->addStyleSheet(QStringLiteral(
        "CFormulaWidget AweasomePushButton[CFormulaWidgetBtn_=true]  { border: none; }"));
    m_button->setIconAlignVertical(true);
}

void CFormulaWidget::setFormula(const QString &script)
{
    if (script == m_formula)
        return;
    m_formula = script;
    // Only a cell already in mass edit changes its mark. With Control held the mark goes back to
    // "true"; otherwise it becomes "true|edited".
    if (property(massEditProperty).toString().startsWith(QLatin1String("true"))) {
        const bool reset = m_commandKeyDown && *m_commandKeyDown;
        setProperty(massEditProperty, reset ? QStringLiteral("true") : QStringLiteral("true|edited"));
        // Setting the same style sheet again makes the style re-check the changed property.
        setStyleSheet(styleSheet());
    }
    emit formulaUpdated();
}

void CFormulaWidget::setValueText(const QString &text)
{
    m_edit->setText(text);
}

void CFormulaWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // Example: a 200×24 cell gets a 176 px line and a 24×24 button at x 176.
    m_edit->setGeometry(0, 0, w - h, h);
    // The button keeps its size fixed; its icon keeps the size of its look.
    const QSize icon = m_button->iconSize();
    m_button->resize(h, h);
    m_button->move(w - h, 0);
    // The icon is made square from its current height.
    m_button->setIconSize(QSize(icon.height(), icon.height()));
}

void CFormulaWidget::paintEvent(QPaintEvent *)
{
    // The line shows the cell's mass-edit mark.
    const QVariant mark = property(massEditProperty);
    if (mark != m_edit->property(massEditProperty)) {
        m_edit->setProperty(massEditProperty, mark);
        m_edit->setStyleSheet(m_edit->styleSheet());
    }
}

void CFormulaWidget::slotEditedEvent()
{
    const QString mark = property(massEditProperty).toString();
    // Cells outside mass edit keep their property untouched.
    if (mark != QLatin1String("true") && mark != QLatin1String("true|edited"))
        return;
    const bool reset = m_commandKeyDown && *m_commandKeyDown;
    setProperty(massEditProperty, reset ? QStringLiteral("true") : QStringLiteral("true|edited"));
    setStyleSheet(styleSheet());
}

void CFormulaWidget::OnEditFormula()
{
    slotEditedEvent();
    // In mass edit a click with Control held only un-marks the field.
    if (property(massEditProperty).toString() == QLatin1String("true"))
        return;
    // The shared Control flag is cleared before the modal editor runs.
    if (m_commandKeyDown)
        *m_commandKeyDown = false;
    QWidget *owner = this;
    // The editor's parent is the ancestor up to five levels up, or null when the chain ends
    // sooner.
    for (int level = 0; level < 5 && owner; ++level)
        owner = owner->parentWidget();
    CFormulaDlgWin window(m_dataFile, m_settings, m_fieldIndex, owner);
    CFormulaDlg *editor = window.content();
    // With no formula of its own, the editor starts from the field's default.
    if (!m_formula.isEmpty())
        editor->setText(m_formula);
    else
        editor->OnDefaultBut();
    window.exec();
    // A confirmed formula is stored trimmed and announced even when it equals the old text.
    if (editor->result() == 1) {
        m_formula = editor->text().trimmed();
        emit formulaUpdated();
    }
}
