#pragma once

#include <QString>

class CAppSettings;
class QWidget;

// The boxes the template dialogs ask through: the name box, the yes/no
// question and the error box. The program answers them with the widget
// set's boxes (BoxTemplatePrompts); tests install scripted answers.
class TemplatePrompts
{
public:
    virtual ~TemplatePrompts() = default;

    // The "Edit name" box prefilled with name; OK writes the edited name
    // back. 0 for OK with a name, 101 for OK with an empty name, -1 Cancel.
    virtual int enterName(QString &name) = 0;
    // A yes/no question without "Do not ask me again": 0 Yes, -1 otherwise.
    virtual int ask(const QString &title, const QString &text) = 0;
    // An information box with one OK button.
    virtual void inform(const QString &title, const QString &text) = 0;
};

// The program's boxes (CInfoDlgWin) over a parent window.
class BoxTemplatePrompts : public TemplatePrompts
{
public:
    BoxTemplatePrompts(CAppSettings *settings, QWidget *parent);

    int enterName(QString &name) override;
    int ask(const QString &title, const QString &text) override;
    void inform(const QString &title, const QString &text) override;

private:
    CAppSettings *m_settings = nullptr;
    QWidget *m_parent = nullptr;
};
