#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// The look of one field in the single preview layout of older databases,
// decoded from the field definition's 32-bit style word and preview region.
// Older databases packed everything into that word; preview layouts now keep
// fonts, colours and visibility per entry, and this is the bridge.
struct OldLayoutStyle
{
    QString region; // the region text, "1000000" mapped to "2"
    QFont titleFont;
    QFont valueFont;
    bool titleVisible = true;
    bool valueVisible = true;
    QString separator; // "above", "below" or "none"
    QColor color; // title and value alike

    // Decodes a style word; region is the stored region text, which moves
    // the field into the header (4, 5: larger fonts) or, for the marker
    // "1000000" of fields added in the template editor, to the bottom with a
    // bold title. Both fonts start from baseFont.
    static OldLayoutStyle decode(const QString &region, quint32 styleWord,
                                 const QFont &baseFont = QFont());
};
