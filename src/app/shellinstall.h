#pragma once

class KN;

// Everything the program installs into a built main window from the
// libraries above the workspace: the template dialogs, the entry window and
// the item commands, the card list's drawing and the item preview pane with
// its wiring and its statistics panel. main() calls it once the window is shown; tests that want the
// window the user gets call it the same way.
namespace ShellInstall {

void install(KN *window);

} // namespace ShellInstall
