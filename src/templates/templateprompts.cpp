/*
 * Implements the template editor's prompts with the application's modal dialogs, all styled by the
 * shared settings. enterName and ask pass the dialog's result code through unchanged. The font,
 * colour and formula choosers edit their argument in place only when the dialog is accepted and
 * return false otherwise, leaving it as it was.
 */
#include "templateprompts.h"

#include "cformuladlg.h"
#include "cformuladlgwin.h"

#include "ccolordialog.h"
#include "cinfodlgwin.h"
#include "ctextdlg.h"
#include "ctextdlgwin.h"
#include "dialoghostwindow.h"
#include "statictranslate.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

BoxTemplatePrompts::BoxTemplatePrompts(CAppSettings *settings, QWidget *parent, CDataFile *dataFile)
    : m_settings(settings)
    , m_dataFile(dataFile)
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

bool BoxTemplatePrompts::chooseFont(QFont &font, const QString &sample)
{
    CTextDlgWin window(m_dataFile, m_settings, m_parent);
    // The dialog opens on the current font with the sample text shown in it.
    window.m_pTextDlg->SetFont(font);
    window.m_pTextDlg->SetText(sample);
    window.exec();
    // A result of 0 is acceptance in this dialog.
    if (window.m_pTextDlg->m_nResult != 0)
        return false;
    font = window.m_pTextDlg->GetFont();
    return true;
}

bool BoxTemplatePrompts::chooseColor(QColor &color)
{
    CColorDialog dialog(m_settings, true, nullptr);
    // The colour is set and the dialog refreshed before exec so it opens showing the current
    // colour.
    dialog.slotSetColor(color);
    dialog.slotUpdate();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    color = dialog.color;
    return true;
}

// The formula editor of a field's default: no item field behind it, so no
// "Set Default" and no "Default"; the fields are the template's being edited.
bool BoxTemplatePrompts::editFormula(QString &formula, const QVector<CDataFile::sdtype> &fields)
{
    CFormulaDlgWin window(m_dataFile, m_settings, -1, m_parent);
    CFormulaDlg *editor = window.content();
    editor->setDefaultButton()->hide();
    editor->defaultButton()->hide();
    editor->updateFieldsList(fields);
    editor->setText(formula);
    window.exec();
    // A result of 1 is acceptance here; any other leaves the formula as passed in.
    if (editor->result() != 1)
        return false;
    formula = editor->text();
    return true;
}
