#pragma once

class CVirerezuz;

// Puts the dialogs of this library into the workspace's hooks: the
// value-list manager of the category-manager command.
namespace TemplateCommands {

void install(CVirerezuz &workspace);

} // namespace TemplateCommands
