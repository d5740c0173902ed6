#pragma once

// The statistics panel in the item preview: makes every preview pane built
// after it hold the real panel of the statistics library. ShellInstall calls
// it before it makes the pane (the pane makes its panel in its constructor).
// A factory set before (a test's own panel) is left in place.
namespace StatsShell {

void install();

} // namespace StatsShell
