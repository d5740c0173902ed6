#pragma once

#include <functional>

class CEntryDlgWin;
class CVirerezuz;
class ItemCommands;

// Puts the entry form into the workspace: the window made anew at every
// rebuild (open, new template, value lists, settings, theme), its visible
// state for the grid, and its maximized state for the default-values
// command. Also gives the tags editor its value-list manager.
namespace EntryCommands {

void install(CVirerezuz &workspace);
// The default-values editor: the entry form on the database's template
// record in a window of its own, titled "Default Fields Values", without
// its Edit Template button.
void runDefaultValuesEditor(CVirerezuz &workspace);
// The workspace's entry window; null before the first rebuild.
CEntryDlgWin *entryWindow(const CVirerezuz &workspace);
// Makes the item commands for the workspace and installs them: its item
// slots, the record views' fast-edit query and the database commands'
// followFastEdit hook. entryWindow gives the workspace's entry window.
// Once per workspace; a second call returns the installed commands.
// madeEntryWindow gives it only when it is made already (empty: entryWindow).
ItemCommands *installItemCommands(CVirerezuz &workspace,
                                  std::function<CEntryDlgWin *()> entryWindow,
                                  std::function<CEntryDlgWin *()> madeEntryWindow = {});

} // namespace EntryCommands
