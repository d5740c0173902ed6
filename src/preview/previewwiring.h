#pragma once

#include "databasecommands.h"

class CItemPreview;
class ViewCommands;

// Connects the preview pane to the record views and to the hooks through
// which the database commands reach the preview and the statistics panel.
// The workspace places the pane; this sets the view's flags (local paths
// kept in reports, return mode 2, links opened through the link-opening
// function).
namespace PreviewWiring {

void install(CItemPreview *pane, ViewCommands *views, DatabaseCommands::Hooks &hooks);

} // namespace PreviewWiring
