#pragma once

#include "cdatafile.h"

#include <QIcon>
#include <QPair>
#include <QString>
#include <QVector>

class ProgressSink;

// Carrying a database over to a changed record template: the editor's
// working copy of the field definitions and pages becomes the database's,
// and every item follows. Fields are matched by identifier alone; a new
// field gets its type's default in every item, a retyped field has each
// item's value converted (through a text, a search form and a number), a
// removed field's values are freed.
namespace TemplateApply {

// What a value says as text, as search form and as number.
struct Intermediate
{
    QString text;
    QString search;
    double number = 0.0;
};

// The intermediate form of a value of oldType; null reads as the type's
// empty value (0, an empty text, location 0 0). foldedSearch: the database
// searches without diacritics, so a text's search form is its folded copy.
Intermediate read(const CDataFile::SDT_ClassName *value, int oldType, bool foldedSearch);
// A new value of newType for field id made from the intermediate form; a
// conversion without meaning gives the type's default. Null for the types
// without a value class. The caller owns it.
CDataFile::SDT_ClassName *make(int newType, const QString &id, const Intermediate &from,
                               bool foldedSearch);

// Makes workFields and workPages the database's template and brings every
// item and the template record in line, in one pass over the items. The
// definitions keep the database's order less the removed ones, then the
// new fields in working order; every record ends with one value per
// definition in that order. The progress sink (may be null) sees rising
// values and is told to offer no Cancel: the change runs to its end.
void apply(CDataFile &db, const QVector<CDataFile::sdtype> &workFields,
           const QVector<QPair<QString, QIcon>> &workPages, ProgressSink *progress);

} // namespace TemplateApply
