/*
 * Copies the page-decoration pictures of the application style into the eight image slots, one per
 * Picture value. A null style returns early and leaves the slots as they were.
 */
#include "cstyle.h"

#include "cappstyle.h"

void CStyle::copyFrom(const CAppStyle *appStyle)
{
    if (!appStyle)
        return;
    const CAppStyle::PageDecoration &d = appStyle->pageDecoration();
    images[ScaleIcon] = d.scaleHandle;
    images[RotateIcon] = d.rotateHandle;
    images[MoveIcon] = d.moveHandle;
    images[ContentGripRight] = d.scaleItem;
    images[ContentGripLeft] = d.scaleResItem;
    images[DataFieldIcon] = d.dataFieldItem;
    images[LabelIcon] = d.dataFieldTitleItem;
    images[RecordImage] = d.reportImage;
}
