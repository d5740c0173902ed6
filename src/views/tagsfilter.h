#pragma once

#include "cdatafile.h"

#include <QString>
#include <QVector>

// The tags filter without any widget: the values a choice field offers with
// their item counts, and the choice as the two database properties keep it.
namespace TagsFilter {

// One value row of a choice field.
struct ValueRow
{
    QString label; // as shown, before the count
    QString value; // stored in the choice; "Uncategorized" for the empty value
    int count = 0;
};

// Whether the field type takes part: Category, Fixed Category or Tags.
bool isChoiceType(int type);

// The values of field fieldIndex that some item has, in the dialog's order,
// each with its item count; rows without items are left out. emptyLabel is
// the (translated) label of the empty value.
QVector<ValueRow> valueRows(CDataFile &db, int fieldIndex, const QString &emptyLabel);

// "filterEnaAndVal": one entry per field definition joined by "#", each the
// field's flag word, "[|]" and its chosen values joined by "[,]". A value
// holding "%", "#", "[|]" or "[,]" has those written as %25, %23, %5B|] and
// %5B,], so that it cannot break the list; other values are written as they
// are.
QString choiceText(const CDataFile &db);
// Writes "tagFilterEna" and "filterEnaAndVal" from the database's choice.
void storeChoice(CDataFile &db);
// Reads both properties back into the field definitions and the database's
// switch (when a database is opened). Entries past the field definitions
// are ignored; a missing or malformed entry leaves its field unfiltered.
void restoreChoice(CDataFile &db);

QString encodeValue(const QString &value);
QString decodeValue(const QString &stored);

} // namespace TagsFilter
