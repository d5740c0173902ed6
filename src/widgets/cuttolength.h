#pragma once

#include <QString>

class QFont;

// Shortens a text to fit a width: the text itself when it is no wider than
// maxWidth pixels in the font, otherwise its longest beginning that, followed
// by "...", still fits (just "..." when no beginning does). An empty text
// gives an empty result. The database manager page uses it for its titles
// and the drop-down combo for long item titles.
QString cutToLength(const QString &text, int maxWidth, const QFont &font);
