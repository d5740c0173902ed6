/*
 * Wires the template library's dialogs into the workspace: install fills the database-command
 * hooks and the workspace's chooser, wizard and gallery setters with lambdas that capture the
 * workspace pointer. A single WorkspaceTemplates object, a QObject child of the workspace found
 * again by its object name, adapts the workspace to the TemplateWorkspace interface that the
 * chooser and gallery dialogs call back into. Each dialog runs through the hooks' runDialog when
 * one is set, else modally with exec. runDatabaseCreator reports through the adapter's wentBack
 * flag, which it clears before each run.
 */
#include "templatecommands.h"

#include "aweasomecombobox.h"
#include "aweasomelistwidget.h"
#include "ccatmanagerdlgwin.h"
#include "cdbcreatormanagerwin.h"
#include "cloadtemplatedlgwin.h"
#include "cnewfiledlg.h"
#include "cnewfiledlgwin.h"
#include "creplacefielddialog.h"
#include "ctmpleditorwin.h"
#include "cvirerezuz.h"
#include "databasecommands.h"
#include "documentcommands.h"
#include "entrycommands.h"
#include "readablefiledialog.h"

#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>

namespace {

// The workspace as the chooser and the gallery see it. One per workspace,
// owned by it.
class WorkspaceTemplates : public QObject, public TemplateWorkspace
{
public:
    // Parenting to the workspace makes the workspace delete it; the object name set below is what
    // templatesOf matches.
    explicit WorkspaceTemplates(CVirerezuz *workspace)
        : QObject(workspace)
        , ws(workspace)
    {
        setObjectName(QStringLiteral("WorkspaceTemplates"));
    }

    DocumentCommands *documents() override { return ws->documents(); }
    // Sets wentBack before OnOpenDoc(false) runs, so runDatabaseCreator returns true once the
    // chooser closes.
    void openDocument() override
    {
        wentBack = true;
        ws->OnOpenDoc(false);
    }
    void newDocument(bool fromTemplate) override { ws->OnNewDoc(fromTemplate); }
    void loadTemplate() override { ws->OnLoadTemplate(); }
    // A chooser set through setDatabaseFileChooser takes precedence; an empty one falls back to
    // the readable file dialog with the same arguments.
    QString chooseDatabaseFile(QWidget *parent, const QString &title, const QString &folder,
                               const QString &filter) override
    {
        if (chooser)
            return chooser(parent, title, folder, filter);
        return ReadableFileDialog::getOpenFileName(parent, title, folder, filter);
    }

    CVirerezuz *ws;
    DatabaseFileChooser chooser;
    // Cleared by runDatabaseCreator at each start, so only an open during that run counts.
    bool wentBack = false;
};

// Direct children only, matched by name; null until install or one of the run functions has made
// the adapter.
WorkspaceTemplates *templatesOf(CVirerezuz &workspace)
{
    return workspace.findChild<WorkspaceTemplates *>(QStringLiteral("WorkspaceTemplates"),
                                                     Qt::FindDirectChildrenOnly);
}

} // namespace

namespace TemplateCommands {

// Makes the adapter on demand when install has not run. The window lives on the stack and is
// destroyed on return, after the dialog has closed.
bool runDatabaseCreator(CVirerezuz &workspace)
{
    WorkspaceTemplates *templates = templatesOf(workspace);
    if (!templates)
        templates = new WorkspaceTemplates(&workspace);
    templates->wentBack = false;
    CDBCreatorManagerWin window(workspace.dataFile(), workspace.settings(), templates, &workspace);
    if (workspace.databaseCommands()->hooks().runDialog)
        workspace.databaseCommands()->hooks().runDialog(&window);
    else
        window.exec();
    return templates->wentBack;
}

void runTemplateGallery(CVirerezuz &workspace)
{
    WorkspaceTemplates *templates = templatesOf(workspace);
    if (!templates)
        templates = new WorkspaceTemplates(&workspace);
    // Made on the heap with the workspace as parent, yet deleted here right after the run instead
    // of being left to the parent.
    auto *window = new CLoadTemplateDlgWin(workspace.dataFile(), workspace.settings(), templates,
                                           &workspace);
    if (workspace.databaseCommands()->hooks().runDialog)
        workspace.databaseCommands()->hooks().runDialog(window);
    else
        window->exec();
    // Deleting it leads back to the database page unless a download began.
    delete window;
}

// Does nothing while no adapter exists, so a chooser set before install is dropped.
void setDatabaseFileChooser(CVirerezuz &workspace, DatabaseFileChooser chooser)
{
    if (WorkspaceTemplates *templates = templatesOf(workspace))
        templates->chooser = std::move(chooser);
}

// Mode 1 gets a copy of the documents' template buffer; when not from a template, or without
// documents, the bytes stay empty.
NewFileChoice runNewFileWizard(CVirerezuz &workspace, const QString &folder, bool fromTemplate)
{
    QByteArray bytes;
    if (fromTemplate && workspace.documents())
        bytes = workspace.documents()->templateBuffer();
    CNewFileDlgWin window(workspace.dataFile(), workspace.settings(), &workspace,
                          fromTemplate ? 1 : 0, &bytes);
    // The dialog's content is primed before exec: the requested folder, an empty file name, and
    // initDBName after both.
    CNewFileDlg *wizard = window.m_pContent;
    wizard->folderEdit->setText(folder);
    wizard->fileNameEdit->clear();
    wizard->initDBName();
    window.exec();
    NewFileChoice choice;
    choice.result = wizard->result;
    // Any result other than 0 returns with only result filled; path, collection name, icon and
    // preview settings are read only on 0.
    if (choice.result != 0)
        return choice;
    choice.path = wizard->newDbPath;
    choice.collectionName = wizard->collectionNameEdit->text();
    // With no icon selected the icon stays a null image; a selected one is taken at 96 by 96.
    if (QListWidgetItem *item = wizard->iconList->currentItem())
        choice.icon = item->icon().pixmap(96, 96, QIcon::Normal, QIcon::Off).toImage();
    choice.previewCount = wizard->previewImagesCombo->currentIndex();
    choice.previewQuality = wizard->previewQualityCombo->currentIndex();
    return choice;
}

// The adapter is made before the chooser and gallery setters are used, and EntryCommands::install
// runs last.
void install(CVirerezuz &workspace)
{
    CVirerezuz *ws = &workspace;
    DatabaseCommands::Hooks &hooks = ws->databaseCommands()->hooks();
    // Where a Dropbox packet becomes a new database: the wizard in its
    // place-only mode over the window that asks (the Dropbox Manager). It is
    // not given the open database: its Create would build an empty
    // collection into it, which a refused or failed import would then leave
    // under the open file's name for the next save.
    ws->setDropboxPlaceChooser([ws](QString *folder, QString *name, const QString &proposed,
                                    const QString &collection) {
        // The active modal widget parents the dialog so it stacks over the asking window; with
        // none open the workspace parents it. Mode 2 gets no data file and no template bytes.
        QWidget *owner = QApplication::activeModalWidget();
        CNewFileDlgWin window(nullptr, ws->settings(), owner ? owner : ws, 2, nullptr);
        CNewFileDlg *content = window.m_pContent;
        content->folderEdit->setText(*folder);
        content->fileNameEdit->setText(proposed);
        content->collectionNameEdit->setText(collection);
        // The collection name is shown but locked; only the folder and the file name are handed
        // back.
        content->collectionNameEdit->setEnabled(false);
        content->initDBName();
        window.exec();
        // Any non-zero result leaves *folder and *name unchanged and answers false.
        if (content->result != 0)
            return false;
        *folder = content->folderEdit->text();
        *name = content->fileNameEdit->text();
        return true;
    });
    // runDialog is looked up at call time, not at install, so a hook set later still applies.
    hooks.runCategoryManager = [ws] {
        CCatManagerDlgWin window(ws->dataFile(), ws->settings(), ws);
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
        // Only Accepted answers true; a rejected or closed dialog gives false.
        return dialog.result() == QDialog::Accepted;
    };
    ws->setNewFileWizard([ws](const QString &folder, bool fromTemplate) {
        return runNewFileWizard(*ws, folder, fromTemplate);
    });
    // Guarded so a second install, or a run function that made the adapter first, does not add a
    // second one.
    if (!templatesOf(workspace))
        new WorkspaceTemplates(ws);
    ws->setNewDatabaseChooser([ws] { return runDatabaseCreator(*ws); });
    ws->setTemplateGallery([ws] { runTemplateGallery(*ws); });
    // The editor's result is handed straight back to the hook's caller.
    hooks.runTemplateEditor
        = [ws] { return runTemplateEditor(ws->dataFile(), ws->settings(), ws); };
    EntryCommands::install(workspace);
}

} // namespace TemplateCommands
