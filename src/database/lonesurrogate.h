#pragma once

#include <QString>

// Whether the text holds a surrogate without its partner (text cut in the
// middle of a character outside the basic plane). Qt's pattern engine
// refuses such text as a whole.
inline bool hasLoneSurrogate(const QString &text)
{
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}
