#pragma once

#include <QString>
#include <QVector>

// The value lists of the ready-made stamp fields, shared by the predefined
// field table of the field dialog and the built-in stamp template. The
// texts are stored as written, never translated.
namespace StampValueLists {

QVector<QString> catalogues();
QVector<QString> materials();
QVector<QString> shapes();
QVector<QString> topics();
QVector<QString> conditions();
QVector<QString> colours();
QVector<QString> countries();
// "In collection", "On loan", "For sale", "Wanted", "On order", "Missed" and,
// with withSold, "Sold".
QVector<QString> statuses(bool withSold);
// The decimal texts of the years first to last, ascending.
QVector<QString> years(int first, int last);

} // namespace StampValueLists
