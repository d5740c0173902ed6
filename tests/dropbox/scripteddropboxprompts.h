#pragma once

#include "dropboxprompts.h"

#include <QStringList>

// Answers every question of the Dropbox engine with answer and records each
// as title + "|" + text.
class ScriptedDropboxPrompts : public DropboxPrompts
{
public:
    bool askYesNo(const QString &title, const QString &text, QWidget *) override
    {
        asked.append(title + QLatin1Char('|') + text);
        return answer;
    }

    bool answer = false;
    QStringList asked;
};
