/*
 * Fills the workspace's command hooks with closures that open this library's dialogs: category
 * manager, field replace, new-file wizard and template editor, then installs the entry commands.
 * Each closure captures the workspace pointer, so the workspace must outlive its hooks.
 */
#include "templatecommands.h"

#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "ccatmanagerdlgwin.h"
#include "cnewfiledlg.h"
#include "cnewfiledlgwin.h"
#include "creplacefielddialog.h"
#include "ctmpleditorwin.h"
#include "cvirerezuz.h"
#include "databasecommands.h"
#include "documentcommands.h"
#include "entrycommands.h"

#include <QIcon>
#include <QLineEdit>
#include <QListWidget>

namespace TemplateCommands {

NewFileChoice runNewFileWizard(CVirerezuz &workspace, const QString &folder, bool fromTemplate)
{
    QByteArray bytes;
    // Only a template-based wizard with open documents receives the current template buffer;
    // otherwise the buffer passed stays empty.
    if (fromTemplate && workspace.documents())
        bytes = workspace.documents()->templateBuffer();
    CNewFileDlgWin window(workspace.dataFile(), workspace.settings(), &workspace,
                          fromTemplate ? 1 : 0, &bytes);
    CNewFileDlg *wizard = window.m_pContent;
    wizard->folderEdit->setText(folder);
    wizard->fileNameEdit->clear();
    wizard->initDBName();
    window.exec();
    NewFileChoice choice;
    choice.result = wizard->result;
    // A non-zero result means the wizard was not completed; only the result is filled in then.
    if (choice.result != 0)
        return choice;
    choice.path = wizard->newDbPath;
    choice.collectionName = wizard->collectionNameEdit->text();
    if (QListWidgetItem *item = wizard->iconList->currentItem())
        choice.icon = item->icon().pixmap(96, 96, QIcon::Normal, QIcon::Off).toImage();
    // Both preview settings are the combo indexes, not the texts shown.
    choice.previewCount = wizard->previewImagesCombo->currentIndex();
    choice.previewQuality = wizard->previewQualityCombo->currentIndex();
    return choice;
}

void install(CVirerezuz &workspace)
{
    CVirerezuz *ws = &workspace;
    DatabaseCommands::Hooks &hooks = ws->databaseCommands()->hooks();
    hooks.runCategoryManager = [ws] {
        CCatManagerDlgWin window(ws->dataFile(), ws->settings(), ws);
        // runDialog is looked up at each run, not captured at install, so a runner set later still
        // takes effect; without one the dialog runs modally.
        if (ws->databaseCommands()->hooks().runDialog)
            ws->databaseCommands()->hooks().runDialog(&window);
        else
            window.exec();
    };
    hooks.runFieldReplace = [ws] {
        CReplaceFieldDialog dialog(ws->dataFile(), ws);
        if (ws->databaseCommands()->hooks().runDialog)
            ws->databaseCommands()->hooks().runDialog(&dialog);
        else
            dialog.exec();
        // The replace hook reports whether the dialog was accepted.
        return dialog.result() == QDialog::Accepted;
    };
    ws->setNewFileWizard([ws](const QString &folder, bool fromTemplate) {
        return runNewFileWizard(*ws, folder, fromTemplate);
    });
    hooks.runTemplateEditor
        = [ws] { return runTemplateEditor(ws->dataFile(), ws->settings(), ws); };
    EntryCommands::install(workspace);
}

} // namespace TemplateCommands
