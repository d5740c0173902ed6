#pragma once

#include "cdatafile.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The rules of the field properties dialog that need no widget: titles,
// identifiers, value lines, alignments and the predefined stamp fields.
namespace FieldRules {

constexpr int maxTitleLength = 128;
constexpr int maxIdLength = 32;

// White space simplified, cut to 128 characters.
QString normaliseTitle(const QString &text);

enum class IdCheck { Ok, Number, Empty, Exists };
// The identifier typed by the user, lower-cased and reduced to decimal
// digits and the letters a to z, cut to 32 characters. Refused as a number
// when the text reads as a decimal integer or the reduction leaves digits
// only (an identifier must never read as a number where identifiers and
// numbers meet, as in layout strings); refused when nothing is left or the
// result is in existing. *id receives the result on Ok.
IdCheck checkId(const QString &text, const QStringList &existing, QString *id);
// The message of a refused identifier ("ID should not be a number!", ...);
// untranslated.
QString idMessage(IdCheck check);

// candidate itself when it is not in existing; otherwise its digits taken
// out and 2, 3, ... 999 appended, the first free one; current when all of
// those are taken.
QString numberedId(const QString &candidate, const QStringList &existing, const QString &current);

// One value per line: the text split at "\n", empty pieces dropped, each
// piece trimmed (so a line of blanks gives an empty value).
QVector<QString> splitValues(const QString &text);
// Each value followed by CR LF.
QString joinValues(const QVector<QString> &values);

// Alignment values of the style keys: "none", "left", "right", "center".
// Row in an alignment list (0 for anything unknown), the value of a row,
// and the Qt horizontal alignment flags of a value (0, 1, 2, 4).
int alignRow(const QString &value);
QString alignValue(int row);
int alignFlags(const QString &value);

// The 27 ready-made stamp fields in list order; each carries its list label
// in title2.
QVector<CDataFile::sdtype> predefinedStampFields();

} // namespace FieldRules
