/*
 * Compares two report documents field by field and stops at the first difference, writing a short
 * reason into why, which must not be null. sameDocument checks document settings and counts, then
 * every block and every page of every page group through samePage. samePage checks page fields,
 * background and item count, then compares the items pairwise through sameItem. sameItem follows
 * each item's content chain recursively.
 */
#pragma once

// Field-by-field comparison of the stored parts of report documents.

#include "crepage.h"
#include "crepageitem.h"
#include "creportpe.h"

#include <QtTest>

namespace ReportCompare {

inline bool sameItem(const CREPageItem *a, const CREPageItem *b, QString *why)
{
    // Stores the reason and returns false, so each check below can return it directly.
    const auto differ = [why](const char *what) {
        *why = QString::fromLatin1(what);
        return false;
    };
    // Two nulls count as equal, which also ends the recursion through content at the end of the
    // chain.
    if (!a || !b)
        return a == b ? true : differ("presence");
    if (a->type != b->type)
        return differ("type");
    if (a->isVariable != b->isVariable || a->isFreeText != b->isFreeText)
        return differ("flags");
    if (a->spareText != b->spareText || a->text != b->text)
        return differ("texts");
    // A block item's field ID is not compared; every other type must match on it.
    if (a->type != CREPageItem::TypeBlock && a->fieldId != b->fieldId)
        return differ("field ID");
    if (a->transform != b->transform || a->rotation != b->rotation)
        return differ("transform");
    if (a->boundSize != b->boundSize || a->spareSize != b->spareSize)
        return differ("sizes");
    if (a->shape != b->shape)
        return differ("shape");
    if (a->color != b->color || a->outlineColor != b->outlineColor
        || a->frameColor != b->frameColor)
        return differ("colours");
    // Both images are converted to one format first, so the comparison is made on pixels held in
    // the same layout.
    if (a->image.convertToFormat(QImage::Format_ARGB32)
        != b->image.convertToFormat(QImage::Format_ARGB32))
        return differ("image");
    if (a->spareFlag != b->spareFlag || a->fixedContent != b->fixedContent)
        return differ("spare or fixed flag");
    if (a->font != b->font)
        return differ("font");
    if (a->alignment != b->alignment || a->outlineStyle != b->outlineStyle
        || a->outlineWidth != b->outlineWidth || a->index != b->index
        || a->frameStyle != b->frameStyle || a->fitMode != b->fitMode
        || a->blockNumber != b->blockNumber || a->imageNumber != b->imageNumber
        || a->barcodeKind != b->barcodeKind)
        return differ("numbers");
    // The result for the pair is the result for their content items; when both have no content,
    // this returns true.
    return sameItem(a->content, b->content, why);
}

inline bool samePage(const CREPage *a, const CREPage *b, QString *why)
{
    if (a->width != b->width || a->height != b->height || a->name != b->name
        || a->recordsPerPage != b->recordsPerPage || a->reserved != b->reserved) {
        *why = QStringLiteral("page fields");
        return false;
    }
    if (a->bgColor != b->bgColor || a->bgMode != b->bgMode
        || a->bgImage.convertToFormat(QImage::Format_ARGB32)
            != b->bgImage.convertToFormat(QImage::Format_ARGB32)) {
        *why = QStringLiteral("background");
        return false;
    }
    if (a->items.size() != b->items.size()) {
        *why = QStringLiteral("item count");
        return false;
    }
    for (int i = 0; i < a->items.size(); ++i) {
        // The item's reason is kept and prefixed with its position, for example "item 2: font".
        if (!sameItem(a->items.at(i), b->items.at(i), why)) {
            *why = QStringLiteral("item %1: ").arg(i) + *why;
            return false;
        }
    }
    return true;
}

inline bool sameDocument(const CReportPE &a, const CReportPE &b, QString *why)
{
    if (a.reportName != b.reportName || a.showGrid != b.showGrid || a.snap != b.snap
        || a.gridStepX != b.gridStepX || a.gridStepY != b.gridStepY
        || a.drawMode.boundaries != b.drawMode.boundaries) {
        *why = QStringLiteral("document fields");
        return false;
    }
    if (a.blocks.size() != b.blocks.size() || a.pageGroups.size() != b.pageGroups.size()) {
        *why = QStringLiteral("counts");
        return false;
    }
    // Pages are compared in order, and a block mismatch reports the page's reason without naming
    // the block.
    for (int i = 0; i < a.blocks.size(); ++i)
        if (!samePage(a.blocks.at(i), b.blocks.at(i), why))
            return false;
    for (int g = 0; g < a.pageGroups.size(); ++g) {
        if (a.pageGroups.at(g)->size() != b.pageGroups.at(g)->size()) {
            *why = QStringLiteral("group size");
            return false;
        }
        for (int i = 0; i < a.pageGroups.at(g)->size(); ++i)
            if (!samePage(a.pageGroups.at(g)->at(i), b.pageGroups.at(g)->at(i), why))
                return false;
    }
    return true;
}

} // namespace ReportCompare
