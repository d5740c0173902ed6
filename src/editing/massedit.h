#pragma once

#include "cdatafile.h"

#include <QList>

// The two data steps of a mass edit: the combined record shown before the
// entry dialog opens, and the write-back of what the user changed after OK.
// Both work on record positions and change records only through the typed
// accessors, so they are tested without a dialog.
namespace MassEdit {

// Fills merged (made by construcDataLine, not in the record list) from the
// records at positions, in order: each handled field shows the value all of
// them share, or its reset value where any two differ (Number 0, Integer 0,
// Date 2000-01-01, texts empty, Tags none, Rating 1, Formula empty, Location
// (0, 0), Time 0). Image lists, icons, authors and the unnamed types are left
// as construcDataLine made them.
void merge(CDataFile &db, const QList<int> &positions, CDataFile::slinedata *merged);

// Copies every handled field still present in merged into each record at
// positions (the dialog's OK removes the fields the user did not change),
// then marks the database modified. Image lists, icons, authors and the
// unnamed types are never written; modification times, static ids and
// record ids stay as they were.
void writeBack(CDataFile &db, const CDataFile::slinedata &merged, const QList<int> &positions);

// Whether mass edit merges and writes fields of this type.
bool handlesType(int type);

} // namespace MassEdit
