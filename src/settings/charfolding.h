#pragma once

#include <QChar>
#include <QString>
#include <QVector>

// Folding of look-alike characters for searches that ignore diacritics.
//
// Accented letters and many look-alike letters and symbols of other scripts
// become a plain letter (mostly lower-case Latin, a few Cyrillic). The folded
// text always has the same length as the original, so positions found in the
// folded copy are valid in the original.

// One entry of the folding list: every character of `characters` becomes
// `replacement`. The entries apply in order, each to the result of the ones
// before; a character listed twice goes to the earlier entry.
struct FoldingPass
{
    QString characters;
    QChar replacement;
};

// The ordered folding list the folding table is built from.
const QVector<FoldingPass> &foldingPasses();

// Folds the text in place. The second argument is not used (callers pass "").
// Safe to call from any thread.
void replaceModifiedCharacters(QString &text, const QString &unused = QString());
