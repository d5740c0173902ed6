/*
 * Test double for TemplatePrompts. Each override first adds a tagged line to log, then takes the
 * first answer from its queue, so answers are used up in the order the dialogs call for them. When
 * a queue is empty, the result is the cancel result: -1 from enterName and ask, false from the
 * chooser methods. In that case the value passed in is left unchanged. count tallies log lines by
 * prefix, so a test can check how often a kind of box appeared.
 */
#pragma once

#include "templateprompts.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Answers the template dialogs' boxes from a script and records every box:
// "name:<prefilled>", "ask:<title>/<text>", "info:<title>/<text>".
class ScriptedTemplatePrompts : public TemplatePrompts
{
public:
    // Each name answer: the result code and the name written back.
    QList<QPair<int, QString>> nameAnswers;
    // Result codes handed out by ask, in order.
    QList<int> askAnswers;
    QStringList log;

    int enterName(QString &name) override
    {
        log.append(QStringLiteral("name:") + name);
        if (nameAnswers.isEmpty())
            return -1;
        const auto answer = nameAnswers.takeFirst();
        // The name passed in is overwritten with the scripted text whatever the result code, so an
        // answer such as {101, ""} hands back an empty name.
        name = answer.second;
        return answer.first;
    }
    int ask(const QString &title, const QString &text) override
    {
        log.append(QStringLiteral("ask:") + title + QLatin1Char('/') + text);
        return askAnswers.isEmpty() ? -1 : askAnswers.takeFirst();
    }
    void inform(const QString &title, const QString &text) override
    {
        log.append(QStringLiteral("info:") + title + QLatin1Char('/') + text);
    }
    // Answers of the font, colour and formula dialogs; none means Cancel.
    QList<QFont> fontAnswers;
    QList<QColor> colorAnswers;
    QStringList formulaAnswers;
    // The ids of the fields offered on the latest editFormula call, rebuilt on each call.
    QStringList formulaFields;

    bool chooseFont(QFont &font, const QString &sample) override
    {
        log.append(QStringLiteral("font:") + font.family() + QLatin1Char('/') + sample);
        if (fontAnswers.isEmpty())
            return false;
        font = fontAnswers.takeFirst();
        return true;
    }
    bool chooseColor(QColor &color) override
    {
        log.append(QStringLiteral("color:") + color.name());
        if (colorAnswers.isEmpty())
            return false;
        color = colorAnswers.takeFirst();
        return true;
    }
    bool editFormula(QString &formula, const QVector<CDataFile::sdtype> &fields) override
    {
        log.append(QStringLiteral("formula:") + formula);
        formulaFields.clear();
        for (const CDataFile::sdtype &field : fields)
            formulaFields.append(field.id);
        if (formulaAnswers.isEmpty())
            return false;
        formula = formulaAnswers.takeFirst();
        return true;
    }
    // Counts log entries that start with prefix: "name:" counts every name box, and a longer
    // prefix such as "info:Error/..." counts one particular message.
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &entry : log)
            n += entry.startsWith(prefix) ? 1 : 0;
        return n;
    }
};
