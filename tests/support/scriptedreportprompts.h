/*
 * Each question is appended to questions as one line that names its kind ("print choice", "page
 * settings: ", "save: ", "open: ", "folder: ", or "title / text" for yes/no), so a test can
 * compare the whole dialogue in order. Messages, opened URLs and the folders offered are recorded
 * in lists of their own.
 */
#pragma once

#include "reportprompts.h"
#include "scriptedprogress.h"

#include <QList>
#include <QPrinter>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// Report prompts that answer from a script and record every question. Each
// answer list is taken from the front; an empty list gives the "cancel"
// answer. The printer hooks let a test set the printer up as the dialogs
// would (for example point it at a PDF file from the print dialog).
class ScriptedReportPrompts : public ReportPrompts
{
public:
    int askPrintChoice(QWidget *) override
    {
        questions.append(QStringLiteral("print choice"));
        // With no scripted choice left, the answer is PrintClosed, the same as closing the box.
        return printChoices.isEmpty() ? PrintClosed : printChoices.takeFirst();
    }
    bool askPageSettings(const QString &title, QPrinter *printer, QWidget *) override
    {
        questions.append(QStringLiteral("page settings: ") + title);
        const bool ok = pageSettingsAnswers.isEmpty() ? false : pageSettingsAnswers.takeFirst();
        // The scripted orientation is applied before onPageSettings runs, so the hook sees it and
        // may change it further. A refused box touches the printer in neither way.
        if (ok && pageSettingsOrientation >= 0)
            printer->setPageOrientation(QPageLayout::Orientation(pageSettingsOrientation));
        if (ok && onPageSettings)
            onPageSettings(printer);
        return ok;
    }
    bool runPrintDialog(const QString &title, QPrinter *printer, QWidget *) override
    {
        questions.append(QStringLiteral("print dialog: ") + title);
        const bool ok = printDialogAnswers.isEmpty() ? false : printDialogAnswers.takeFirst();
        if (ok && onPrintDialog)
            onPrintDialog(printer);
        return ok;
    }
    QString askSaveFile(const QString &title, const QString &folder, const QString &filter,
                        QWidget *) override
    {
        // The filter is recorded with the title, so a test can check which file kinds were offered
        // as well as the question.
        questions.append(QStringLiteral("save: ") + title + QStringLiteral(" | ") + filter);
        // Save, open and folder questions all append to the same folders list, in the order they
        // were asked.
        folders.append(folder);
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
    QString askOpenFile(const QString &title, const QString &folder, const QString &filter,
                        QWidget *) override
    {
        questions.append(QStringLiteral("open: ") + title + QStringLiteral(" | ") + filter);
        folders.append(folder);
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    }
    QString askFolder(const QString &title, const QString &folder, QWidget *) override
    {
        questions.append(QStringLiteral("folder: ") + title);
        folders.append(folder);
        return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
    }
    bool askYesNo(const QString &title, const QString &text, QWidget *) override
    {
        questions.append(title + QStringLiteral(" / ") + text);
        return yesNoAnswers.isEmpty() ? false : yesNoAnswers.takeFirst();
    }
    void showMessage(const QString &title, const QString &text, QWidget *) override
    {
        messages.append(title + QStringLiteral(" / ") + text);
    }
    void openWithDesktop(const QUrl &url) override
    {
        opened.append(url);
        if (onOpen)
            onOpen(url);
    }
    // Every call returns the same sink, so the values, labels and counts of all operations in a
    // test build up in one ScriptedProgress.
    ProgressSink *progress(QWidget *) override { return &sink; }

    // Each answer list below is consumed from the front, one element per question of its kind.
    QList<int> printChoices;
    QList<bool> pageSettingsAnswers;
    // The orientation the page-settings box sets on acceptance; -1 keeps it.
    int pageSettingsOrientation = -1;
    std::function<void(QPrinter *)> onPageSettings;
    QList<bool> printDialogAnswers;
    std::function<void(QPrinter *)> onPrintDialog;
    QStringList saveAnswers;
    QStringList openAnswers;
    QStringList folderAnswers;
    QList<bool> yesNoAnswers;
    std::function<void(const QUrl &)> onOpen;

    // Everything asked or shown is recorded below; tests read these lists after the code has run.
    QStringList questions;
    QStringList folders;
    QStringList messages;
    QList<QUrl> opened;
    ScriptedProgress sink;
};
