/*
 * Builds a seeded collection of fifteen typed fields in a CDataFile and puts it into a CDataGrid.
 * makeCollection writes one field definition per entry of fields(), then generates the records
 * with a QRandomGenerator, so the same seed and count always give the same items. fillGrid hands
 * the database, its column list and an identity row order to the grid's RecordGridModel. It reads
 * db.columns and db.doc.lines, so it belongs after the collection is made. cellValue turns one
 * record field into display text and a typed sort key, decoding the packed date and time integers
 * that makeCollection writes; alignmentOf maps each field's align code to a Qt alignment.
 */
#pragma once

// A collection of items for the record-view tests and the grid benchmark,
// made with the database layer, and the record grid showing it as the
// workspace fills it: one row per item, one column per entry of the column
// list, the cells made by the grid's model from the records.

#include "cdatafile.h"
#include "cdatagrid.h"
#include "recordgridmodel.h"
#include "viewroles.h"

#include <QDate>
#include <QHeaderView>
#include <QImage>
#include <QRandomGenerator>

namespace GridFixture {

using C = CDataFile;

// One column definition: its entry type, a Latin-1 id that makeCollection turns into both the
// field id and, in upper case, its title, and an align code that alignmentOf maps.
struct Field
{
    C::EntryTypes type;
    const char *id;
    qint8 align;
};

// Fifteen grid columns; the Icon field is column 1 (the thumbnail column).
inline const QVector<Field> &fields()
{
    // A function-local static, built on first call and shared by every caller. The list order is
    // the field index: makeCollection writes fields by the literal indices 0 to 14 and reads
    // docHeader.at(6) for the condition values, so reordering this list breaks those numbers.
    static const QVector<Field> list = {
        { C::TypeString, "title", 0 },
        { C::TypeIcon, "icon", 1 },
        { C::TypeNumber, "price", 2 },
        { C::TypeInteger, "quantity", 2 },
        { C::TypeDate, "date", 1 },
        { C::TypeCategory, "country", 0 },
        { C::TypeFixedCategory, "condition", 0 },
        { C::TypeTags, "topics", 0 },
        { C::TypeRating, "rating", 1 },
        { C::TypeAuthors, "authors", 0 },
        { C::TypeText, "notes", 0 },
        { C::TypeString, "series", 0 },
        { C::TypeString, "ident", 0 },
        { C::TypeTime, "time", 1 },
        { C::TypeLocation, "location", 0 },
    };
    return list;
}

// Values for the country field. They are not copied into the field's value list, so that Category
// field is defined without values.
inline const QStringList &countries()
{
    static const QStringList list
        = { QStringLiteral("France"),     QStringLiteral("Deutschland"), QStringLiteral("España"),
            QStringLiteral("Österreich"), QStringLiteral("Italia"),      QStringLiteral("Polska") };
    return list;
}

// Several entries contain non-ASCII letters, so the titles, series and notes built from them carry
// such letters too.
inline const QStringList &words()
{
    static const QStringList list = { QStringLiteral("definitive"), QStringLiteral("airmail"),
                                      QStringLiteral("überdruck"),  QStringLiteral("perforation"),
                                      QStringLiteral("watermark"),  QStringLiteral("coil"),
                                      QStringLiteral("block"),      QStringLiteral("souvenir"),
                                      QStringLiteral("Jönköping") };
    return list;
}

// Picks count words with repetition and joins them with single spaces; a count of 0 gives an empty
// string. Each pick uses one random draw, so changing a count shifts every value generated after
// it.
inline QString someWords(QRandomGenerator &random, int count)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << words().at(random.bounded(words().size()));
    return parts.join(QLatin1Char(' '));
}

// Field definitions of the fifteen columns, an open-looking file name and
// count generated items.
inline void makeCollection(C &db, int count, quint32 seed = 535)
{
    db.doc.docName = QStringLiteral("Grid collection");
    db.doc.cfuid = QStringLiteral("grid01");
    db.doc.icon = QImage(32, 32, QImage::Format_RGB32);
    db.doc.icon.fill(Qt::darkCyan);
    // Sets a path and a file name only; nothing here reads or creates a file at that path.
    db.setCFilePath(QStringLiteral("/nonexistent/grid"));
    db.setCFileName(QStringLiteral("Grid.skn"));
    for (const Field &field : fields()) {
        C::sdtype def;
        def.type = field.type;
        def.id = QString::fromLatin1(field.id);
        def.title = def.id.toUpper();
        def.listed = 1;
        def.colAlign = field.align;
        // Three values: condition is drawn with random.bounded(3) from docHeader.at(6), so this
        // list length and that bound must stay equal.
        if (field.type == C::TypeFixedCategory)
            def.values
                = { QStringLiteral("Mint"), QStringLiteral("Used"), QStringLiteral("Hinged") };
        // Four values: topic ids are drawn with random.bounded(4), so they always index into this
        // list.
        if (field.type == C::TypeTags)
            def.values = { QStringLiteral("Birds"), QStringLiteral("Ships"),
                           QStringLiteral("Trains"), QStringLiteral("Flowers") };
        db.doc.docHeader.append(def);
    }
    db.construcDataLine(db.doc.defLine);
    // All draws come from this one generator in a fixed order per record, so a given seed and
    // count always give the same collection. Adding or removing a draw changes every later record.
    QRandomGenerator random(seed);
    db.doc.lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto *r = new C::slinedata;
        db.construcDataLine(r);
        // The index suffix keeps titles distinct even when the two random words repeat, e.g. "coil
        // watermark 7".
        r->setStringValue(0, QStringLiteral("%1 %2").arg(someWords(random, 2)).arg(i),
                          C::TypeString, QStringLiteral("title"));
        // random.bounded(100000) gives 0 to 99999 cents, so prices run from 0.00 to 999.99.
        r->setDoubleValue(2, random.bounded(100000) / 100.0, QStringLiteral("price"));
        r->setIntValue(3, random.bounded(20), C::TypeInteger, QStringLiteral("quantity"));
        // Packs year << 16 | month << 8 | day, the layout that cellValue decodes. For 1845-03-14:
        // (1845 << 16) | (3 << 8) | 14 = 120913920 + 768 + 14 = 120914702. Days stop at 28, so
        // every month is valid, and years run from 1840 to 2019.
        r->setIntValue(4,
                       ((1840 + random.bounded(180)) << 16) | ((1 + random.bounded(12)) << 8)
                           | (1 + random.bounded(28)),
                       C::TypeDate, QStringLiteral("date"));
        r->setStringValue(5, countries().at(random.bounded(countries().size())), C::TypeCategory,
                          QStringLiteral("country"));
        r->setStringValue(6, db.doc.docHeader.at(6).values.at(random.bounded(3)),
                          C::TypeFixedCategory, QStringLiteral("condition"));
        QList<int> topics;
        // Zero to two tag ids, drawn independently, so one record can hold the same id twice.
        for (int t = random.bounded(3); t > 0; --t)
            topics << random.bounded(4);
        r->setListIntValue(7, topics, QStringLiteral("topics"));
        r->setRatingIntValue(8, random.bounded(6), QStringLiteral("rating"));
        // About half the records get one author, and about a third get notes of 5 to 24 words.
        if (random.bounded(2))
            r->setListStringValue(9, { QStringLiteral("Anna Berg") }, QStringLiteral("authors"));
        if (random.bounded(3) == 0)
            r->setStringValue(10, someWords(random, 5 + random.bounded(20)), C::TypeText,
                              QStringLiteral("notes"));
        r->setStringValue(11, someWords(random, 2), C::TypeString, QStringLiteral("series"));
        r->setStringValue(12, QStringLiteral("MI-%1").arg(random.bounded(100000)), C::TypeString,
                          QStringLiteral("ident"));
        // Hour << 16 | minute << 8, with the low (seconds) byte left at zero.
        r->setTimeIntValue(13, (random.bounded(24) << 16) | (random.bounded(60) << 8),
                           QStringLiteral("time"));
        // Latitude from -90 to 89.999 and longitude from -180 to 179.999, in thousandths.
        r->setSdtLocation(14, random.bounded(180000) / 1000.0 - 90,
                          random.bounded(360000) / 1000.0 - 180, QStringLiteral("location"));
        // append reports failure through its return value; qFatal aborts the whole run rather than
        // leaving a short collection.
        if (!db.doc.lines.append(r))
            qFatal("the fixture's item list refused a record");
    }
    // Called once, after every record is in the list.
    db.genLocalData();
}

inline Qt::Alignment alignmentOf(qint8 code)
{
    // Codes 0, 1 and 2 give left, centre and right, each vertically centred; any other code gives
    // an empty Qt::Alignment.
    switch (code) {
    case 0:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case 1:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case 2:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::Alignment();
    }
}

// The text and the typed sort key of one cell.
inline void cellValue(C &db, C::slinedata *r, const C::snames &column, QString &text, QVariant &key)
{
    // column.fieldIndex maps the grid column to the record field, and id is that field's name,
    // which every getter below also receives.
    const int f = column.fieldIndex;
    const QString id = db.doc.getFieldName(f);
    switch (column.type) {
    case C::TypeNumber:
        text = db.fieldToText(r, f, true, false);
        key = r->getDoubleValue(f, C::TypeNumber, id);
        break;
    case C::TypeInteger:
        text = db.fieldToText(r, f, true, false);
        key = r->getIntValue(f, C::TypeInteger, id);
        break;
    case C::TypeDate: {
        const int value = r->getIntValue(f, C::TypeDate, id);
        // The key stays the packed integer, so comparing keys orders by year, then month, then
        // day.
        text = C::dateToString(value >> 16, (value >> 8) & 255, value & 255, db.doc.dateFormat);
        key = value;
        break;
    }
    case C::TypeString:
    case C::TypeText:
    case C::TypeCategory:
    case C::TypeFixedCategory:
        text = r->getStringValue(f, C::EntryTypes(column.type), id);
        key = text;
        break;
    case C::TypeTags: {
        // Tag ids index the column's value list; ids outside it are skipped. Every kept value is
        // followed by "; ", the last included: ids {2, 0} over Birds, Ships, Trains, Flowers give
        // "Trains; Birds; ".
        for (int tag : r->getListIntValue(f, C::TypeTags, id)) {
            if (tag >= 0 && tag < column.values.size())
                text += column.values.at(tag) + QStringLiteral("; ");
        }
        key = text;
        break;
    }
    case C::TypeRating: {
        const int n = r->getIntValue(f, C::TypeRating, id);
        // One star per rating point; a negative rating gives an empty text.
        text = QString(qMax(0, n), QChar(0x2605));
        key = n;
        break;
    }
    case C::TypeIcon:
        // text is not assigned here, so it keeps whatever the caller passed in; the key is an
        // empty string.
        key = QStringLiteral("");
        break;
    case C::TypeAuthors: {
        const QList<QString> names = r->getStringList(f, id);
        text = QStringList(names).join(QStringLiteral("; ")).simplified();
        QString first = QStringLiteral(" ");
        if (!names.isEmpty()) {
            // The key reorders the first author's name. Three or more words give third then first
            // ("A B C" becomes "C A"); two words are swapped ("Anna Berg" becomes "Berg Anna");
            // one word stays as it is. No authors gives a single space. The key is a one-element
            // QStringList.
            const QStringList parts = names.first().simplified().split(QLatin1Char(' '));
            if (parts.size() >= 3)
                first = parts.at(2) + QLatin1Char(' ') + parts.at(0);
            else if (parts.size() == 2)
                first = parts.at(1) + QLatin1Char(' ') + parts.at(0);
            else
                first = names.first().simplified();
        }
        key = QStringList { first };
        break;
    }
    case C::TypeTime:
        text = db.fieldToText(r, f, true, false);
        // As with dates, the key is the packed time integer, so keys order by hour, then minute.
        key = r->getIntValue(f, C::TypeTime, id);
        break;
    default:
        text = db.fieldToText(r, f, true, false);
        key = text;
        break;
    }
}

// Shows one row per item of the database, in record order; sorting is
// turned on at the end (which sorts by the header's indicator) unless
// sortAtEnd is off.
inline void fillGrid(CDataGrid &grid, C &db, int rowHeight = 22, bool sortAtEnd = true)
{
    // Sorting is off while the model is filled, so the rows keep record order; turning it on at
    // the end sorts once by the header's indicator.
    grid.setSortingEnabled(false);
    RecordGridModel *model = grid.gridModel();
    model->setDataFile(&db);
    model->setColumns(db.columns);
    grid.verticalHeader()->setDefaultSectionSize(rowHeight);
    // Each column takes its stored colWidth.
    for (int k = 0; k < db.columns.size(); ++k)
        grid.setColumnWidth(k, db.columns.at(k).colWidth);
    // An identity row list mapping grid row n to record n: three records give {0, 1, 2}.
    QVector<int> rows(db.doc.lines.size());
    for (int row = 0; row < rows.size(); ++row)
        rows[row] = row;
    model->setRows(rows);
    // A click selects the whole row.
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    if (sortAtEnd)
        grid.setSortingEnabled(true);
}

} // namespace GridFixture
