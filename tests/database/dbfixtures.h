#pragma once

// A database of every field type for the file tests.

#include "cdatafile.h"

#include <QDateTime>

namespace DbFixtures {

// Field identifiers in definition order; one field per type code 0 to 16.
inline QStringList everyTypeIds()
{
    return { QStringLiteral("num"),    QStringLiteral("int"),     QStringLiteral("date"),
             QStringLiteral("title"),  QStringLiteral("notes"),   QStringLiteral("none"),
             QStringLiteral("images"), QStringLiteral("cat"),     QStringLiteral("fixcat"),
             QStringLiteral("tags"),   QStringLiteral("rating"),  QStringLiteral("icon"),
             QStringLiteral("twelve"), QStringLiteral("authors"), QStringLiteral("formula"),
             QStringLiteral("loc"),    QStringLiteral("time") };
}

inline CDataFile::sdtype definition(int type, const QString &id)
{
    CDataFile::sdtype def;
    def.type = type;
    def.id = id;
    def.title = id.toUpper();
    def.title2 = id;
    def.lp = type + 1;
    def.page = 1;
    def.itemPos[0] = 0x0102 + type;
    def.itemPos[1] = 0x0203;
    def.itemSize[0] = 0x0110;
    def.itemSize[1] = 0x0120;
    def.colWidth = 60 + type;
    def.listed = type % 2;
    def.layoutOrder = 10 + type;
    def.layoutRegion = type % 6;
    def.layoutStyle = type % 3;
    def.text2 = QStringLiteral("t2-") + id;
    def.colAlign = qint8(type % 3);
    def.props.insert(QStringLiteral("Title/Color"), QStringLiteral("#102030"));
    if (type == CDataFile::TypeFormula)
        def.values << QStringLiteral("f_num * 2");
    if (type == CDataFile::TypeTags || type == CDataFile::TypeFixedCategory)
        def.values << QStringLiteral("Mint") << QStringLiteral("Used") << QStringLiteral("Mixed");
    return def;
}

inline void addEveryTypeHeader(CDataFile &db)
{
    const QStringList ids = everyTypeIds();
    for (int type = 0; type < ids.size(); ++type)
        db.doc.docHeader.append(definition(type, ids.at(type)));
}

inline constexpr qint32 packedDate(int year, int month, int day)
{
    return (year << 16) | (month << 8) | day;
}

// Gives every value of a constructed record of the every-type header a
// distinct content; seed varies the values between records.
inline void fillEveryType(CDataFile::slinedata *r, int seed = 0)
{
    using C = CDataFile;
    r->time = QDateTime(QDate(2020, 5, 17), QTime(10, 20, 30, 400), Qt::UTC).addSecs(seed);
    r->uid = 0x1122334455667788LL + seed;
    r->setDoubleValue(0, 12.5 + seed, QStringLiteral("num"));
    r->setIntValue(1, -7 - seed, C::TypeInteger, QStringLiteral("int"));
    r->setIntValue(2, packedDate(2021, 3, 4), C::TypeDate, QStringLiteral("date"));
    r->setStringValue(3, QStringLiteral("Café %1").arg(seed), C::TypeString,
                      QStringLiteral("title"));
    r->setStringValue(4, QStringLiteral("Naïve notes"), C::TypeText, QStringLiteral("notes"));
    r->setListIdNameImg(
        6, { idNameImg(7, QStringLiteral("front")), idNameImg(12, QStringLiteral("back")) },
        QStringLiteral("images"));
    r->setStringValue(7, QStringLiteral("Europe"), C::TypeCategory, QStringLiteral("cat"));
    r->setStringValue(8, QStringLiteral("Mint"), C::TypeFixedCategory, QStringLiteral("fixcat"));
    r->setListIntValue(9, { 0, 2 }, QStringLiteral("tags"));
    r->setIntValue(10, 4, C::TypeRating, QStringLiteral("rating"));
    r->setSdtIcon(11, C::SDTIcon(42, 99, {}, QStringLiteral("icon")), QStringLiteral("icon"));
    r->setIntValue(12, 5 + seed, C::TypeUnnamed, QStringLiteral("twelve"));
    r->setListStringValue(13, { QStringLiteral("Ann"), QStringLiteral("Bob") },
                          QStringLiteral("authors"));
    r->setSdtFormula(14,
                     C::SDTFormula(0.0, QString(), QStringLiteral("x"), QStringLiteral("f_num * 2"),
                                   3, QStringLiteral("reserved"), QStringLiteral("formula")),
                     QStringLiteral("formula"));
    r->setSdtLocation(15, 48.85, 2.35, QStringLiteral("loc"));
    r->setIntValue(16, (12 << 16) | (30 << 8) | 15, C::TypeTime, QStringLiteral("time"));
}

} // namespace DbFixtures
