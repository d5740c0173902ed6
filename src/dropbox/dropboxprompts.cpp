/*
 * Answers the transfer engine's yes/no questions with the program's question box, counting only a
 * returned 0 as yes.
 */
#include "dropboxprompts.h"

#include "cinfodlgwin.h"

DialogDropboxPrompts::DialogDropboxPrompts(CAppSettings *settings)
    : m_settings(settings)
{
}

bool DialogDropboxPrompts::askYesNo(const QString &title, const QString &text, QWidget *parent)
{
    return CInfoDlgWin::showAskMessageBox(title, text, m_settings, parent) == 0;
}
