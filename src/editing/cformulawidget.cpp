#include "cformulawidget.h"

#include "clineedit.h"

#include <QResizeEvent>

CFormulaWidget::CFormulaWidget(bool *resetFlag, CDataFile *dataFile, CAppSettings *settings,
                               QWidget *parent, int fieldIndex)
    : QWidget(parent)
    , m_dataFile(dataFile)
    , m_settings(settings)
    , m_fieldIndex(fieldIndex)
    , m_commandKeyDown(resetFlag)
{
    m_edit = new CLineEdit(this);
    m_edit->modifierFlag = resetFlag;
    m_edit->holder = this;
    m_edit->setReadOnly(true);
}

void CFormulaWidget::setFormula(const QString &script)
{
    if (script == m_formula)
        return;
    m_formula = script;
    if (property("isMassEdit").toString().startsWith(QLatin1String("true"))) {
        const bool reset = m_commandKeyDown && *m_commandKeyDown;
        setProperty("isMassEdit", reset ? QStringLiteral("true") : QStringLiteral("true|edited"));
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
    m_edit->setGeometry(0, 0, width(), height());
}
