#pragma once

// A collection for the item command tests: one field of each kind the form
// shows on its one page, and fields the form does not show (a String on page
// 0, a Number on a page past the pages, types 5, 12 and 13).

#include "cdatafile.h"
#include "formgrid.h"

#include <QIcon>
#include <QPoint>
#include <QSize>

namespace ItemFixture {

using C = CDataFile;

enum Field {
    Title,
    Num,
    Cat,
    Date,
    Rating,
    Notes,
    Loc,
    Tags,
    Images,
    Icon,
    Formula,
    Hidden,
    Far,
    Twelve,
    Authors,
    None,
    Time,
    FieldCount
};

inline QString idOf(int field)
{
    static const char *ids[]
        = { "title", "num",     "cat",    "date", "rating", "notes",   "loc",  "tags", "images",
            "icon",  "formula", "hidden", "far",  "twelve", "authors", "none", "time" };
    return QString::fromLatin1(ids[field]);
}

inline int typeOf(int field)
{
    static const int types[]
        = { C::TypeString,  C::TypeNumber,   C::TypeCategory, C::TypeDate,      C::TypeRating,
            C::TypeText,    C::TypeLocation, C::TypeTags,     C::TypeImageList, C::TypeIcon,
            C::TypeFormula, C::TypeString,   C::TypeNumber,   C::TypeUnnamed,   C::TypeAuthors,
            C::TypeNone,    C::TypeTime };
    return types[field];
}

// The template: every field on page 1 in its own row, except Hidden (page 0)
// and Far (page 5 of a one-page form).
inline void addHeader(CDataFile &db)
{
    db.doc.forms.append(qMakePair(QStringLiteral("Main"), QIcon()));
    for (int f = 0; f < FieldCount; ++f) {
        C::sdtype def;
        def.type = typeOf(f);
        def.id = idOf(f);
        def.title = idOf(f).toUpper();
        def.lp = f + 1;
        def.listed = f == Title || f == Num || f == Cat || f == Date ? 1 : 0;
        def.colWidth = 90;
        def.page = f == Hidden ? 0 : (f == Far ? 5 : 1);
        def.itemPos[0] = FormGrid::packPoint(QPoint(0, 24 * f));
        def.itemPos[1] = FormGrid::packPoint(QPoint(88, 24 * f));
        def.itemSize[0] = FormGrid::packSize(QSize(80, 16));
        def.itemSize[1] = FormGrid::packSize(QSize(160, 16));
        if (f == Formula)
            def.values << QStringLiteral("f_num * 2");
        if (f == Tags)
            def.values << QStringLiteral("a") << QStringLiteral("b") << QStringLiteral("c")
                       << QStringLiteral("d") << QStringLiteral("e") << QStringLiteral("f");
        db.doc.docHeader.append(def);
    }
    CDataFile::freeFields(db.doc.defLine->getFields());
    db.doc.defLine->clearFields();
    db.construcDataLine(db.doc.defLine);
    db.genLocalData();
}

// An item with distinct values: seed k gives title "Item k", number k.
inline C::slinedata *makeItem(CDataFile &db, int k)
{
    auto *r = new C::slinedata;
    db.construcDataLine(r);
    const QString title = QStringLiteral("Item %1").arg(k);
    r->setStringValue(Title, title, C::TypeString, idOf(Title));
    r->setStringValueNoModified(Title, title, C::TypeString, idOf(Title));
    r->setDoubleValue(Num, k, idOf(Num));
    r->setStringValue(Cat, QStringLiteral("Europe"), C::TypeCategory, idOf(Cat));
    r->setIntValue(Date, (2001 << 16) | (2 << 8) | 3, C::TypeDate, idOf(Date));
    r->setIntValue(Rating, 4, C::TypeRating, idOf(Rating));
    r->setStringValue(Notes, QStringLiteral("notes"), C::TypeText, idOf(Notes));
    r->setStringValueNoModified(Notes, QStringLiteral("notes"), C::TypeText, idOf(Notes));
    r->setSdtLocation(Loc, 48.5, 2.25, idOf(Loc));
    r->setListIntValue(Tags, { 1, 3 }, idOf(Tags));
    r->setStringValue(Hidden, QStringLiteral("hidden %1").arg(k), C::TypeString, idOf(Hidden));
    r->setDoubleValue(Far, 100 + k, idOf(Far));
    r->setIntValue(Twelve, 12 + k, C::TypeUnnamed, idOf(Twelve));
    r->setListStringValue(Authors, { QStringLiteral("Ann %1").arg(k) }, idOf(Authors));
    r->setFormulaValue(Formula, QStringLiteral("f_num * 2"), idOf(Formula));
    r->setIntValue(Time, (10 << 16) | (20 << 8) | k, C::TypeTime, idOf(Time));
    r->uid = 1000 + k;
    return r;
}

inline void fill(CDataFile &db, int count)
{
    addHeader(db);
    for (int k = 0; k < count; ++k)
        if (!db.doc.lines.append(makeItem(db, k)))
            qFatal("the fixture's item list refused a record");
    // The grid's columns; an empty database makes none.
    db.genLocalData();
}

inline QString title(const CDataFile &db, int position)
{
    return db.doc.lines.at(position)->getStringValue(Title, C::TypeString, idOf(Title));
}

} // namespace ItemFixture
