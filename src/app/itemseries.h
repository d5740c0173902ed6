#pragma once

#include <QString>
#include <QStringList>

class CDataFile;

// The series generator: numbered copies of one item. Each copy takes the
// item's values, a numbered title ("title") and identifier ("id"), no
// pictures in "images" and an empty icon in "thumb". A field that is missing
// or of another type is left as copied.
namespace ItemSeries {

struct Request
{
    QString title;
    QString prefix;
    QString suffix;
    int start = 0;
    int end = 0;
};

// The five texts of the "Generate Series" box in its order: title, prefix,
// start number, end number, suffix. Numbers that do not parse read as 0.
Request fromBoxValues(const QStringList &values);

// A series runs from start to end with start < end and at most 101 numbers.
bool isValid(const Request &request);

// Appends one copy of the item at sourcePosition per number of the request,
// in ascending order, and marks the database modified. The copies get new
// record ids and static id 0. Returns how many were appended: 0 for an
// invalid request or position, and while the database's formulas run
// (CDataFile::recordsMayChange).
int generate(CDataFile &db, int sourcePosition, const Request &request);

} // namespace ItemSeries
