#include "cuttolength.h"

#include <QFont>
#include <QFontMetrics>

QString cutToLength(const QString &text, int maxWidth, const QFont &font)
{
    if (text.isEmpty())
        return QString();
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) <= maxWidth)
        return text;
    const QString ellipsis = QStringLiteral("...");
    // Measure from the longest beginning down: the first that fits is the
    // longest, whatever kerning does to the widths of shorter ones.
    for (int length = text.size() - 1; length > 0; --length) {
        const QString candidate = text.left(length) + ellipsis;
        if (metrics.horizontalAdvance(candidate) <= maxWidth)
            return candidate;
    }
    return ellipsis;
}
