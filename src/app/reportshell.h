#pragma once

class CVirerezuz;
class ReportCommands;

// Puts the reports into the workspace: the report commands behind the
// Report list, and the card list's drawing by the report engine.
namespace ReportShell {

// Once per workspace; a second call returns the installed commands.
ReportCommands *install(CVirerezuz &workspace);

} // namespace ReportShell
