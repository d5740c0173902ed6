#pragma once

// The statistics panel in the item preview: makes every preview pane built
// after it hold the real panel of the statistics library. Called before the
// pane is made (the pane makes its panel in its constructor).
namespace StatsShell {

void install();

} // namespace StatsShell
