/*
 * Builds the four-page, 60-field header of the entry form benchmarks, each field typed from a
 * fixed cycle and given two grid-packed rectangles, and supplies their median.
 */
#pragma once

// The 60-field template of the entry form benchmarks: every editor type,
// fifteen fields on each of four pages.

#include "cdatafile.h"
#include "formgrid.h"

#include <QIcon>
#include <QPoint>
#include <QSize>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace EntryFormBench {

// The type codes cycled over the fields: f % 14 picks one, so field 14 gets the first again.
inline const QList<int> &placedTypes()
{
    static const QList<int> types = { 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 14, 15, 16 };
    return types;
}

inline void sixtyFieldTemplate(CDataFile &db)
{
    for (int page = 0; page < 4; ++page)
        db.doc.forms.append(qMakePair(QStringLiteral("Page %1").arg(page + 1), QIcon()));
    for (int f = 0; f < 60; ++f) {
        CDataFile::sdtype def;
        // Field 2 is the built-in image list, the others cycle the types.
        def.type = f == 2 ? CDataFile::TypeImageList : placedTypes().at(f % placedTypes().size());
        def.id = QStringLiteral("f%1").arg(f);
        def.title = QStringLiteral("Field %1").arg(f);
        // Fifteen fields per page, numbered from 1: field 14 is on page 1, field 15 on page 2.
        def.page = 1 + f / 15;
        const int row = f % 15;
        // Both rectangles share the row's y, 8 + 32 * row, so row 14 sits at 456.
        def.itemPos[0] = FormGrid::packPoint(QPoint(8, 8 + 32 * row));
        def.itemSize[0] = FormGrid::packSize(QSize(80, 16));
        def.itemPos[1] = FormGrid::packPoint(QPoint(96, 8 + 32 * row));
        def.itemSize[1] = FormGrid::packSize(QSize(240, 24));
        if (def.type == CDataFile::TypeTags || def.type == CDataFile::TypeFixedCategory
            || def.type == CDataFile::TypeCategory)
            def.values << QStringLiteral("One") << QStringLiteral("Two") << QStringLiteral("Three");
        if (def.type == CDataFile::TypeFormula)
            def.values << QStringLiteral("1 + 1");
        db.doc.docHeader.append(def);
    }
    db.construcDataLine(db.doc.defLine);
}

// Takes the upper middle for an even count (index 2 of four); 0 for none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace EntryFormBench
