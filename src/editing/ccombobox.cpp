#include "ccombobox.h"

#include "clineedit.h"

#include <QVariant>

CComboBox::CComboBox(bool popupPaddingFix, const QString &parentClassName, CAppSettings *settings,
                     bool *resetFlag, QWidget *parent, CComboBox *owner)
    : AweasomeComboBox(popupPaddingFix, parentClassName, settings, parent)
{
    setEditable(true);
    m_edit = new CLineEdit(this);
    m_edit->modifierFlag = resetFlag;
    m_edit->holder = owner ? owner : this;
    m_edit->setReadOnly(true);
    setLineEdit(m_edit);
    setInsertPolicy(QComboBox::NoInsert);
    connect(m_edit, &CLineEdit::focusOut, this, &CComboBox::focusOut);
    connect(this, qOverload<int>(&QComboBox::highlighted), this, &CComboBox::OnHighlighted);
}

void CComboBox::OnHighlighted(int)
{
    m_edit->slotEditText();
}
