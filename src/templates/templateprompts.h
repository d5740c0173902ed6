#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QVector>

#include "cdatafile.h"

class CAppSettings;
class CDataFile;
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
    // The text-style dialog on font with the sample text: true and the
    // chosen font written back after OK.
    virtual bool chooseFont(QFont &font, const QString &sample) = 0;
    // The colour dialog (colour only): true and the colour written back
    // after OK.
    virtual bool chooseColor(QColor &color) = 0;
    // The formula editor of a field's default formula, its Fields list from
    // fields (the template being edited). True and the formula written back
    // after OK.
    virtual bool editFormula(QString &formula, const QVector<CDataFile::sdtype> &fields) = 0;
};

// The program's boxes (CInfoDlgWin) over a parent window.
class BoxTemplatePrompts : public TemplatePrompts
{
public:
    BoxTemplatePrompts(CAppSettings *settings, QWidget *parent, CDataFile *dataFile = nullptr);

    int enterName(QString &name) override;
    int ask(const QString &title, const QString &text) override;
    void inform(const QString &title, const QString &text) override;
    bool chooseFont(QFont &font, const QString &sample) override;
    bool chooseColor(QColor &color) override;
    bool editFormula(QString &formula, const QVector<CDataFile::sdtype> &fields) override;

private:
    CAppSettings *m_settings = nullptr;
    CDataFile *m_dataFile = nullptr;
    QWidget *m_parent = nullptr;
};
