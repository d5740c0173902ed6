// The entry form's layout: one label and one editor per field of the
// record template.
#include "centrydlg.h"

#include "cwview.h"

void CEntryDlg::updateLayout(CDataFile *dataFile, bool)
{
    result = -1;
    data = dataFile;
}
