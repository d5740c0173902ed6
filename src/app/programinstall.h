#pragma once

class KN;

// What the program puts into its shown main window's workspace from the
// libraries above it: the template dialogs with the entry window and the
// item commands, the cards of the record list and the item preview pane.
// Called by the program once the window shows; tests and benchmarks call it
// to run the program's own start path.
namespace ProgramInstall {

void install(KN *window);

} // namespace ProgramInstall
