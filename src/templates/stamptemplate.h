#pragma once

#include <QImage>
#include <QString>

class CDataFile;

// The built-in record template of a new stamp collection: header, the two
// entry-form pages, 28 field definitions with their form geometry, grid
// columns and preview places, their value lists and the template record
// (Quantity 1, Status "In collection"). Built in code, written to no file.
namespace StampTemplate {

// Empties db and fills it with the template: the collection name as given,
// the icon (when null, "ctstamp06.png" of imageFolder), page icons from
// imageFolder, a new database identifier. False, with db as it was, while
// db's formulas run (its clearDoc is refused).
bool build(CDataFile &db, const QString &collectionName, const QImage &icon,
           const QString &imageFolder);

} // namespace StampTemplate
