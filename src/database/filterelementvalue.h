#pragma once

#include "cdatafile.h"

#include <QString>

// Stores text as the condition's search form with its look-alike and accented
// characters folded, so that searches ignoring diacritics compare folded text
// with folded text. The condition's value is left to the caller. The fast
// search, the filter editor and the filter reader call it whenever they set
// a condition's value.
void setFilterElementValue(CDataFile::sFormulaElement &condition, const QString &text);
