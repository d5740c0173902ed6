#include "templateprompts.h"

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
    window.m_pTextDlg->SetFont(font);
    window.m_pTextDlg->SetText(sample);
    window.exec();
    if (window.m_pTextDlg->m_nResult != 0)
        return false;
    font = window.m_pTextDlg->GetFont();
    return true;
}

bool BoxTemplatePrompts::chooseColor(QColor &color)
{
    CColorDialog dialog(m_settings, true, nullptr);
    dialog.slotSetColor(color);
    dialog.slotUpdate();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    color = dialog.color;
    return true;
}

// The formula editor of a field not yet in the database: the script and
// the fields it may name, double-clicked into the text.
bool BoxTemplatePrompts::editFormula(QString &formula, const QStringList &fieldNames)
{
    DialogHostWindow window(m_parent);
    window.setWindowTitle(StaticTranslate::t(QStringLiteral("Formula")));
    window.resize(520, 300);
    auto *edit = new QPlainTextEdit(formula, &window);
    auto *fields = new QListWidget(&window);
    fields->addItems(fieldNames);
    fields->setMaximumWidth(160);
    QObject::connect(fields, &QListWidget::itemDoubleClicked, edit,
                     [edit](QListWidgetItem *item) { edit->insertPlainText(item->text()); });
    auto *ok = new QPushButton(StaticTranslate::t(QStringLiteral("Ok")), &window);
    auto *cancel = new QPushButton(StaticTranslate::t(QStringLiteral("Cancel")), &window);
    QObject::connect(ok, &QPushButton::clicked, &window, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);
    auto *body = new QHBoxLayout;
    body->addWidget(edit, 1);
    body->addWidget(fields);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    auto *layout = new QVBoxLayout(&window);
    layout->addLayout(body);
    layout->addLayout(buttons);
    if (window.exec() != QDialog::Accepted)
        return false;
    formula = edit->toPlainText();
    return true;
}
