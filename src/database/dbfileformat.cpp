/*
 * Provides the file's magic text and two lookups for old files. One table maps predefined field
 * identifiers to their preview layout order and region. The other maps a stored width to the
 * square it stands for.
 */
#include "dbfileformat.h"

namespace DbFileFormat {

const char *magic()
{
    // The array is static, so the returned pointer stays valid after the call; it holds
    // magicLength bytes, the terminating zero included.
    static const char text[magicLength] = "VarozoKestrovanimbelFile->";
    return text;
}

bool oldLayoutPlace(const QString &fieldId, qint32 &layoutOrder, qint32 &layoutRegion)
{
    struct Place
    {
        const char *id;
        qint32 order;
        qint32 region;
    };
    static const Place places[] = {
        { "title", 0, 4 },   { "id", 1, 5 },     { "cat", 2, 3 },        { "country", 3, 3 },
        { "date", 4, 3 },    { "categ", 5, 3 },  { "series", 6, 3 },     { "quantity", 7, 3 },
        { "price", 8, 3 },   { "value", 9, 3 },  { "condition", 10, 3 }, { "stat", 11, 3 },
        { "loct", 12, 3 },   { "perfs", 15, 0 }, { "color", 16, 0 },     { "size", 17, 0 },
        { "shape", 18, 0 },  { "wtm", 19, 0 },   { "media", 20, 0 },     { "qtyi", 21, 0 },
        { "adate", 22, 0 },  { "notes", 24, 3 }, { "comments", 25, 3 },  { "links", 26, 3 },
        { "images", 30, 1 },
    };
    // The search is linear, by exact, case-sensitive match. The first hit fills both outputs; a
    // miss leaves them untouched.
    for (const Place &place : places) {
        if (fieldId == QLatin1String(place.id)) {
            layoutOrder = place.order;
            layoutRegion = place.region;
            return true;
        }
    }
    // "custom1" to "custom9" take orders 41 to 49 in region 2.
    if (fieldId.size() == 7 && fieldId.startsWith(QLatin1String("custom"))) {
        const QChar digit = fieldId.at(6);
        if (digit >= QLatin1Char('1') && digit <= QLatin1Char('9')) {
            // For example, "custom4" gives order 44.
            layoutOrder = 40 + digit.digitValue();
            layoutRegion = 2;
            return true;
        }
    }
    return false;
}

QSize squaredMaxImageSize(const QSize &size)
{
    switch (size.width()) {
    case 320:
    case 640:
    case 800:
    case 1024:
    case 1280:
    case 1600:
    case 2048:
        // Each listed width maps to the square of itself, so 1024 gives 1024x1024; the next two
        // cases round up to a larger square.
        return QSize(size.width(), size.width());
    case 2816:
        return QSize(3072, 3072);
    case 4000:
        return QSize(4096, 4096);
    default:
        return size;
    }
}

} // namespace DbFileFormat
