#pragma once

#include "documentcommands.h"
#include "templateworkspace.h"

#include <QString>

class CVirerezuz;

// Puts the dialogs of the template library into the workspace's hooks: the
// value-list manager of the category-manager command and the record
// template editor of Edit Template, the new-collection wizard of New and the
// field replace dialog of Replace.
namespace TemplateCommands {

void install(CVirerezuz &workspace);
// The new-collection wizard on the folder the workspace asked for (mode 1
// from the workspace's template bytes, else mode 0). Only a successful
// Create changes the workspace's data file.
NewFileChoice runNewFileWizard(CVirerezuz &workspace, const QString &folder, bool fromTemplate);
// The new-database chooser over the workspace; true when closing it led
// back to the database page.
bool runDatabaseCreator(CVirerezuz &workspace);
// The on-line template gallery over the workspace, run modally and deleted.
void runTemplateGallery(CVirerezuz &workspace);
// How the chooser asks for an existing database (the file dialog when
// empty); tests put their own answer in. Needs install first.
void setDatabaseFileChooser(CVirerezuz &workspace, DatabaseFileChooser chooser);

} // namespace TemplateCommands
