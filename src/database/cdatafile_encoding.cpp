#include "cdatafile.h"

#include "cstorage.h"
#include "dbfileformat.h"
#include "dbstream.h"

#include <QDataStream>

using C = CDataFile;

// One record in the database file. The reader takes each value's type from
// the field definitions; every item of a type is read before it is stored, so
// a value that the record lacks does not shift the items that follow.

namespace {

// From this format on a record starts with its time and uid.
constexpr int timeAndUidVersion = 531;
// From this format an Image List entry holds the picture's name.
constexpr int imageNameVersion = 534;

// Fewest bytes one value of the type takes in the file.
qint64 minValueBytes(int type)
{
    switch (type) {
    case CDataFile::TypeNumber:
        return 8;
    case CDataFile::TypeInteger:
    case CDataFile::TypeDate:
    case CDataFile::TypeRating:
    case CDataFile::TypeUnnamed:
    case CDataFile::TypeTime:
    case CDataFile::TypeString:
    case CDataFile::TypeText:
    case CDataFile::TypeCategory:
    case CDataFile::TypeFixedCategory:
    case CDataFile::TypeImageList:
    case CDataFile::TypeTags:
    case CDataFile::TypeAuthors:
        return 4;
    case CDataFile::TypeIcon:
        return 4 + 8;
    case CDataFile::TypeFormula:
        return 8 + 4 + 4 + 4 + 4;
    case CDataFile::TypeLocation:
        return 8 + 8;
    default:
        return 0;
    }
}

// The record's time and uid: QDateTime of stream version 12 (Julian day,
// milliseconds, UTC or local time flag) and qint64.
constexpr qint64 timeAndUidBytes = 4 + 4 + 1 + 8;

bool readCount(QDataStream &in, qint32 &n, qint64 minEntryBytes)
{
    in >> n;
    return DbStream::ok(in) && DbStream::countFits(in, n, minEntryBytes);
}

// The list values: a count, then the entries. Each entry is read before it
// is stored.
bool readImageList(QDataStream &in, C::slinedata *record, int i, const QString &id, int version)
{
    const bool named = version >= imageNameVersion;
    qint32 n = 0;
    if (!readCount(in, n, named ? 8 : 4))
        return false;
    for (qint32 k = 0; k < n; ++k) {
        qint32 imageId = 0;
        QString name;
        in >> imageId;
        if (named)
            in >> name;
        else
            name = QString::number(imageId);
        if (!DbStream::ok(in))
            return false;
        record->appendListIdNameImg(i, idNameImg(imageId, name), id);
    }
    return true;
}

bool readTags(QDataStream &in, C::slinedata *record, int i, const QString &id)
{
    qint32 n = 0;
    if (!readCount(in, n, 4))
        return false;
    for (qint32 k = 0; k < n; ++k) {
        qint32 tag = 0;
        in >> tag;
        if (!DbStream::ok(in))
            return false;
        record->appendListIntValue(i, tag, id);
    }
    return true;
}

bool readAuthors(QDataStream &in, C::slinedata *record, int i, const QString &id)
{
    qint32 n = 0;
    if (!readCount(in, n, 4))
        return false;
    for (qint32 k = 0; k < n; ++k) {
        QString name;
        in >> name;
        if (!DbStream::ok(in))
            return false;
        record->appendStringListValue(i, name, id);
    }
    return true;
}

// Reads the items of one value of the definition's type and stores them in
// slot i.
bool readValue(QDataStream &in, C::slinedata *record, int i, const C::sdtype &def, int version,
               bool foldText)
{
    const C::EntryTypes t = C::EntryTypes(def.type);
    const QString &id = def.id;
    switch (t) {
    case C::TypeNumber: {
        double number = 0;
        in >> number;
        record->setDoubleValue(i, number, id);
        break;
    }
    case C::TypeInteger:
    case C::TypeDate:
    case C::TypeRating:
    case C::TypeUnnamed:
    case C::TypeTime: {
        qint32 number = 0;
        in >> number;
        record->setIntValue(i, number, t, id);
        break;
    }
    case C::TypeString:
    case C::TypeText:
    case C::TypeCategory:
    case C::TypeFixedCategory: {
        QString text;
        in >> text;
        record->setStringValue(i, text, t, id);
        // A String's search form is always folded, a Text's only while a
        // diacritic-blind search is active.
        if (t == C::TypeString || (t == C::TypeText && foldText))
            record->setTextValueNoModified(i, text, t, id);
        else if (t == C::TypeText)
            record->setStringValueNoModified(i, text, t, id);
        break;
    }
    case C::TypeImageList:
        return readImageList(in, record, i, id, version);
    case C::TypeTags:
        return readTags(in, record, i, id);
    case C::TypeAuthors:
        return readAuthors(in, record, i, id);
    case C::TypeIcon: {
        qint32 imageId = 0;
        qint64 iconUid = 0;
        in >> imageId >> iconUid;
        record->setSdtIcon(i, C::SDTIcon(imageId, iconUid, QList<QImage>(), id), id);
        break;
    }
    case C::TypeFormula: {
        C::SDTFormula formula(id);
        qint32 reserved = 0;
        in >> formula.numberResult >> formula.textResult2 >> formula.script >> reserved
            >> formula.reservedText;
        formula.reservedInt = reserved;
        record->setSdtFormula(i, formula, id);
        break;
    }
    case C::TypeLocation: {
        double latitude = 0;
        double longitude = 0;
        in >> latitude >> longitude;
        record->setSdtLocation(i, latitude, longitude, id);
        break;
    }
    case C::TypeNone:
        break;
    }
    return DbStream::ok(in);
}

} // namespace

void CDataFile::saveDataLine(QDataStream &out, slinedata *record)
{
    if (!record)
        return;
    out << record->time << qint64(record->uid);
    for (int i = 0; i < doc.docHeader.size(); ++i) {
        const sdtype &def = doc.docHeader.at(i);
        const EntryTypes t = EntryTypes(def.type);
        const QString &id = def.id;
        switch (t) {
        case TypeNumber:
            out << record->getDoubleValue(i, t, id);
            break;
        case TypeInteger:
        case TypeDate:
        case TypeRating:
        case TypeUnnamed:
        case TypeTime:
            out << qint32(record->getIntValue(i, t, id));
            break;
        case TypeString:
        case TypeText:
        case TypeCategory:
        case TypeFixedCategory:
            out << record->getStringValue(i, t, id);
            break;
        case TypeImageList: {
            const QList<idNameImg> images = record->getListIdNameImg(i, id);
            out << qint32(images.size());
            for (const idNameImg &image : images)
                out << qint32(image.id) << image.name;
            break;
        }
        case TypeTags: {
            const QList<int> tags = record->getListIntValue(i, t, id);
            out << qint32(tags.size());
            for (int tag : tags)
                out << qint32(tag);
            break;
        }
        case TypeAuthors: {
            const QList<QString> names = record->getStringList(i, id);
            out << qint32(names.size());
            for (const QString &name : names)
                out << name;
            break;
        }
        case TypeIcon:
            out << qint32(record->getIntValue(i, t, id))
                << qint64(record->getSdtIcon(i, id).iconUid);
            break;
        case TypeFormula: {
            const SDTFormula formula = record->getSdtFormula(i, id);
            out << formula.numberResult << formula.textResult2 << formula.script
                << qint32(formula.reservedInt) << formula.reservedText;
            break;
        }
        case TypeLocation: {
            const SDTLocation location = record->getStdLocation(i, id);
            out << location.latitude << location.longitude;
            break;
        }
        case TypeNone:
            break;
        }
    }
}

bool CDataFile::loadDataLine(QDataStream &in, slinedata *record, int version, int formulaIndex,
                             int thumbId)
{
    if (!readDataLineValues(in, record, version))
        return false;
    finishLoadedLine(record, formulaIndex, thumbId);
    return true;
}

qint64 CDataFile::minDataLineBytes(int version) const
{
    qint64 bytes = version >= timeAndUidVersion ? timeAndUidBytes : 0;
    for (const sdtype &def : doc.docHeader)
        bytes += minValueBytes(def.type);
    return bytes;
}

bool CDataFile::readDataLineValues(QDataStream &in, slinedata *record, int version)
{
    if (!record)
        return false;
    in.setVersion(DbFileFormat::streamVersion);
    record->uid = 0;
    if (version >= timeAndUidVersion) {
        QDateTime time;
        qint64 uid = 0;
        in >> time >> uid;
        if (!DbStream::ok(in))
            return false;
        record->time = time;
        record->uid = uid;
    }
    // Text values keep a folded search form only while a diacritic-blind
    // search is active; value() so that the lookup adds no empty keys.
    const bool foldText = !doc.props.value(QStringLiteral("Ignore diaeresis")).isEmpty()
        && !doc.props.value(QStringLiteral("searchedString")).isEmpty();
    for (int i = 0; i < doc.docHeader.size(); ++i) {
        if (!readValue(in, record, i, doc.docHeader.at(i), version, foldText))
            return false;
    }
    return true;
}

void CDataFile::finishLoadedLine(slinedata *record, int formulaIndex, int thumbId)
{
    if (!record)
        return;
    if (storage && indexByFieldType(TypeIcon) >= 0) {
        // After all values: an Image List field may follow its Icon field.
        QVector<int> iconFields;
        QList<QList<idNameImg>> imageLists;
        for (int i = 0; i < doc.docHeader.size(); ++i) {
            const sdtype &def = doc.docHeader.at(i);
            if (def.type == TypeIcon)
                iconFields.append(i);
            else if (def.type == TypeImageList)
                imageLists.append(record->getListIdNameImg(i, def.id));
        }
        for (int k = 0; k < iconFields.size(); ++k) {
            const int i = iconFields.at(k);
            const SDTIcon icon = record->getSdtIcon(i, doc.docHeader.at(i).id);
            storage->loadThumbIcon(thumbId, icon.images, icon.iconUid, imageLists.value(k), false,
                                   true, -1);
        }
    }
    calcFormula(record, formulaIndex);
}
