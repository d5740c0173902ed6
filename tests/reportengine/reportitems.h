#pragma once

// Builders of report items for the tests: holders with a rectangular shape
// placed on the page, with or without a content item.

#include "crepage.h"
#include "crepageitem.h"

#include <QPainterPath>

namespace ReportItems {

inline QPainterPath rectPath(double w, double h)
{
    QPainterPath path;
    path.addRect(0, 0, w, h);
    return path;
}

// A holder at r (page units) holding a content item of contentType; 0 makes
// a holder without content.
inline CREPageItem *holder(CDataFile *df, int contentType, const QRectF &r,
                           bool fixedContent = true)
{
    auto *h = new CREPageItem(df);
    h->type = CREPageItem::TypeHolder;
    h->shape = rectPath(r.width(), r.height());
    h->setBoundSize(r.size());
    h->transform = QTransform::fromTranslate(r.x(), r.y());
    h->fixedContent = fixedContent;
    if (contentType > 0) {
        auto *c = new CREPageItem(df);
        c->type = contentType;
        c->setBoundSize(r.size());
        c->holder = h;
        h->content = c;
    }
    return h;
}

inline CREPageItem *add(CREPage &page, int contentType, const QRectF &r)
{
    CREPageItem *h = holder(page.dataFile, contentType, r);
    page.items.append(h);
    return h;
}

} // namespace ReportItems
