/*
 * Copies the text, folds it with replaceModifiedCharacters and stores the result as the
 * condition's searchValue.
 */
#include "filterelementvalue.h"

#include "charfolding.h"

void setFilterElementValue(CDataFile::sFormulaElement &condition, const QString &text)
{
    QString folded = text;
    replaceModifiedCharacters(folded, QString());
    condition.searchValue = folded;
}
