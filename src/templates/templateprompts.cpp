#include "templateprompts.h"

#include "cinfodlgwin.h"

BoxTemplatePrompts::BoxTemplatePrompts(CAppSettings *settings, QWidget *parent)
    : m_settings(settings)
    , m_parent(parent)
{
}

int BoxTemplatePrompts::enterName(QString &name)
{
    return CInfoDlgWin::showEnterNameDlg(m_settings, name, m_parent);
}

int BoxTemplatePrompts::ask(const QString &title, const QString &text)
{
    return CInfoDlgWin::showAskMessageBox(title, text, m_settings, m_parent, nullptr, false);
}

void BoxTemplatePrompts::inform(const QString &title, const QString &text)
{
    CInfoDlgWin::showInfoMessageBox(title, text, m_settings, m_parent);
}
