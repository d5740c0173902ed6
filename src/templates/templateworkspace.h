#pragma once

#include <QString>

#include <functional>

class DocumentCommands;
class QWidget;

// What the new-database chooser and the template gallery need of the
// workspace: its document commands (which hold the template buffers) and
// the commands they hand over to. The workspace's side lives in the
// program's TemplateCommands (src/app); tests put a scripted one in.
class TemplateWorkspace
{
public:
    virtual ~TemplateWorkspace() = default;

    // The document commands; their template buffers carry the template.
    virtual DocumentCommands *documents() = 0;
    // The open command with its database page.
    virtual void openDocument() = 0;
    // The new-collection command: the wizard on the built-in template, or
    // (fromTemplate) over the template buffers.
    virtual void newDocument(bool fromTemplate) = 0;
    // Asks to save a modified database, then runs the on-line gallery.
    virtual void loadTemplate() = 0;
    // Asks for an existing database file; empty when cancelled.
    virtual QString chooseDatabaseFile(QWidget *parent, const QString &title, const QString &folder,
                                       const QString &filter)
        = 0;
};

// How a database file is asked for: (parent, title, start folder, filter).
using DatabaseFileChooser
    = std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;
