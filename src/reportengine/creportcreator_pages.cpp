// The designer's page and block commands.

#include "creportcreator.h"

void CReportCreator::updatePagesList() { }

void CReportCreator::setPageOrderFromPagesList() { }

void CReportCreator::setBlockOrderFromBlocksList() { }

void CReportCreator::OnPageSelected(CILItem *) { }

void CReportCreator::OnListDrop() { }

void CReportCreator::OnBlockDrop() { }

void CReportCreator::OnAddPage() { }

void CReportCreator::OnDelPage() { }

void CReportCreator::OnPageProp() { }

void CReportCreator::OnAddBlock() { }

void CReportCreator::OnDelBlock() { }

void CReportCreator::OnBlockProp() { }

void CReportCreator::OnBlockItemDropped(CILItem *, QPoint) { }
