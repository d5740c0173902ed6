#pragma once

#include "cdatafile.h"

#include <QString>
#include <QStringList>

// The fast search without any widget: the conditions a search text becomes,
// the stored choice of fields and operator, and the pause before a refill.
namespace FastSearch {

// Debounce of the search box: the refill waits this long after the last
// keystroke, twice as long when searches ignore diacritics.
constexpr int defaultPauseMs = 500;
constexpr int defaultFoldingPauseMs = 1000;

// The template condition of a new workspace: OR, Contains, field 0,
// case-insensitive, no field list.
CDataFile::FILTERS_OP initialCondition();

// Whether the database's searches ignore diacritics ("Ignore diaeresis" is
// not empty).
bool ignoresDiacritics(const CDataFile &db);

// Turns the search text into the database's search conditions: stores
// "searchedString"; for a non-empty text fills the template's value and
// folded value, puts one condition per listed field (or one for the
// template's field index) into the database's search filter and makes it
// the active filter; an empty text turns filtering off and leaves the
// conditions as they were.
void applySearchText(CDataFile &db, CDataFile::FILTERS_OP &condition, const QString &text);

// The fields and operator of the search settings.
struct Choice
{
    int fieldIndex = 0;
    QStringList fieldIds; // several fields; empty when one or none is chosen
    int op = 0;
};

// The stored choice: "fastSearchParam.fieldid" holding "[,]" is a list of
// identifiers (empty parts kept), otherwise a field index (0 when not a
// number); "fastSearchParam.op" the operator code (0 when absent).
Choice readChoice(CDataFile &db);
// The choice made of ticked identifiers: none gives field 0, one its index
// (0 when unknown), several the list.
Choice choiceFromTicked(const CDataFile &db, const QStringList &ticked, int op);
// Writes the choice into the template condition and the two properties.
void storeChoice(CDataFile &db, CDataFile::FILTERS_OP &condition, const Choice &choice);

// Field types a search or a filter condition can compare.
bool isSearchableType(int type);

} // namespace FastSearch
