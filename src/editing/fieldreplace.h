#pragma once

#include <Qt>

#include <QString>
#include <QStringList>

class CDataFile;

// Replacing a text by another in chosen String and Text fields of every item
// of a database, without any widget. The field-replace dialog runs it.
namespace FieldReplace {

// Replaces every occurrence of search in text, left to right and without
// overlap, and returns how many were replaced. The search text is matched
// literally; an empty one replaces nothing.
int replaceInText(QString &text, const QString &search, const QString &replacement,
                  Qt::CaseSensitivity cs);

// Replaces search by replacement in the fields named by their identifiers
// (String and Text fields only; other identifiers are skipped) of every item
// of db in stored order, and returns the number of replacements made. Each
// changed value gets its search form anew (folded while "Ignore diaeresis"
// is set); nothing else changes: no modification time, no formula, and not
// the database's modified flag, which the caller sets.
int replaceInFields(CDataFile &db, const QStringList &fieldIds, const QString &search,
                    const QString &replacement, Qt::CaseSensitivity cs);

} // namespace FieldReplace
