#pragma once

#include <QString>

class CAppSettings;
class QWidget;

// The questions of the Dropbox transfer engine ("Dropbox is full" before a
// send, and whether a chosen place that holds a database is replaced). The
// program uses DialogDropboxPrompts; tests install a scripted one that
// answers and records, so that the engine runs without a screen.
class DropboxPrompts
{
public:
    virtual ~DropboxPrompts() = default;
    // A yes/no question over parent; true only for yes.
    virtual bool askYesNo(const QString &title, const QString &text, QWidget *parent) = 0;
};

// The program's prompts: the question box of the widget set.
class DialogDropboxPrompts : public DropboxPrompts
{
public:
    explicit DialogDropboxPrompts(CAppSettings *settings);
    bool askYesNo(const QString &title, const QString &text, QWidget *parent) override;

private:
    CAppSettings *m_settings;
};
