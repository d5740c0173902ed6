#include "cthumbnailsetting.h"

#include "cdatafile.h"
#include "crepage.h"
#include "crepageitem.h"
#include "creportpe.h"
#include "reportslog.h"

itemViewParam CThumbnailSetting::loadSettings(CDataFile *)
{
    return itemViewParam();
}

void CThumbnailSetting::addField(QPoint canvasPos, int fieldIndex, CREPage *page, CReportPE *doc,
                                 CDataFile *dataFile, QSize size, reourtParamSet params)
{
    if (!page || !doc || !dataFile)
        return;
    const int fields = dataFile->doc.docHeader.size();
    const bool known = fieldIndex >= 0 && fieldIndex < fields;
    if (!known)
        qCDebug(lcReports) << "ERROR void CThumbnailSetting::addField 1   idx (" << fieldIndex
                           << ") > doc.docHeader.size (" << fields << ") - 1";
    const CDataFile::sdtype *field = known ? &dataFile->doc.docHeader.at(fieldIndex) : nullptr;

    // The document places new items on its current page.
    CREPage *current = doc->currentPage;
    doc->currentPage = page;
    CREPageItem *content = doc->addDataItem(field ? field->title : QString(), canvasPos, size);
    doc->currentPage = current;
    if (!content)
        return;
    content->font.setPointSize(12);
    content->alignment = params.alignment;
    if (!field) {
        qCDebug(lcReports) << "ERROR void CThumbnailSetting::addField 2  idx (" << fieldIndex
                           << ") > doc.docHeader.size (" << fields << ") - 1";
        return;
    }
    content->fieldId = field->id;
    if (field->type == CDataFile::TypeImageList) {
        content->type = CREPageItem::TypeRecordImage;
        content->index = params.imageIndex;
        content->alignment = 4;
    } else if (field->type == CDataFile::TypeIcon) {
        content->type = CREPageItem::TypeAllImages;
        content->alignment = 4;
    }
}
