#pragma once

class CVirerezuz;

// Puts the web-import library into the workspace: the start-up copy of the
// resource parsers into the local add-on folder, and the commands that add
// items from the web and import from Colnect.
namespace WebImportCommands {

void install(CVirerezuz &workspace);

} // namespace WebImportCommands
