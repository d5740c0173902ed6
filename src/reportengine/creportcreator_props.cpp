// The item properties of the designer's property grid.

#include "creportcreator.h"

void CReportCreator::OnPageSelectionChanged()
{
    updateStates();
}

void CReportCreator::OnPropertyChanged() { }

void CReportCreator::itemConverter(CREPageItem *, CPropertiesWidget *, int, bool *) { }
