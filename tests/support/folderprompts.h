#pragma once

#include "userprompts.h"

#include <QStringList>

namespace TestSupport {

// Answers the folder question with a set folder and records every message
// and every folder question's title.
class FolderPrompts : public UserPrompts
{
public:
    int showInfoMessageBox(const QString &title, const QString &text) override
    {
        messages.append(title + QLatin1Char('/') + text);
        return 0;
    }
    QString chooseFolder(const QString &title, const QString &) override
    {
        folderTitles.append(title);
        return folder;
    }
    ProgressSink *progress() override { return &m_progress; }

    QString folder;
    QStringList messages;
    QStringList folderTitles;

private:
    SilentProgress m_progress;
};

} // namespace TestSupport
