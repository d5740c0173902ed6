#include "cdatafile.h"

// Creating and freeing values. Every branch decides by the type code; the
// cast in each one matches the class that newField makes for that code.

QString CDataFile::dtypeName(EntryTypes t)
{
    switch (t) {
    case TypeNumber:
        return QStringLiteral("Number");
    case TypeInteger:
        return QStringLiteral("Integer");
    case TypeDate:
        return QStringLiteral("Date");
    case TypeString:
        return QStringLiteral("String");
    case TypeText:
        return QStringLiteral("Text");
    case TypeImageList:
        return QStringLiteral("Image List");
    case TypeCategory:
        return QStringLiteral("Category");
    case TypeFixedCategory:
        return QStringLiteral("Fixed Category");
    case TypeTags:
        return QStringLiteral("Tags");
    case TypeRating:
        return QStringLiteral("Rating");
    case TypeIcon:
        return QStringLiteral("Icon");
    case TypeAuthors:
        return QStringLiteral("Authors");
    case TypeFormula:
        return QStringLiteral("Formula");
    case TypeLocation:
        return QStringLiteral("Location");
    case TypeTime:
        return QStringLiteral("Time");
    case TypeNone:
    case TypeUnnamed:
        break;
    }
    return QStringLiteral("-");
}

CDataFile::SDT_ClassName *CDataFile::newField(EntryTypes t, const QString &fieldName)
{
    switch (t) {
    case TypeNumber:
        return new SDTNumber(fieldName);
    case TypeInteger:
        return new SDTInteger(fieldName);
    case TypeDate:
        return new SDTDate(fieldName);
    case TypeString:
        return new SDTString(fieldName);
    case TypeText:
        return new SDTText(fieldName);
    case TypeImageList:
        return new SDTImageList(fieldName);
    case TypeCategory:
        return new SDTCategory(fieldName);
    case TypeFixedCategory:
        return new SDTFixedCategory(fieldName);
    case TypeTags:
        return new SDTCategorySet(fieldName);
    case TypeRating:
        return new SDTRating(fieldName);
    case TypeIcon:
        return new SDTIcon(fieldName);
    case TypeUnnamed:
        return new SDTUnnamed(fieldName);
    case TypeAuthors:
        return new SDTAuthors(fieldName);
    case TypeFormula:
        return new SDTFormula(fieldName);
    case TypeLocation:
        return new SDTLocation(fieldName);
    case TypeTime:
        return new SDTTime(fieldName);
    case TypeNone:
        break;
    }
    return nullptr;
}

bool CDataFile::deleteField(SDT_ClassName *value, EntryTypes t, const QString &fieldName)
{
    if (!value || value->type() != t)
        return false;
    if (!fieldName.isEmpty() && fieldName != value->getFieldName())
        return false;
    if (t < TypeNumber || t > TypeTime || t == TypeNone)
        return false;
    delete value;
    return true;
}

void CDataFile::freeDataLine(slinedata *record)
{
    if (!record)
        return;
    const QVector<SDT_ClassName *> fields = record->getFields();
    record->clearFields();
    for (SDT_ClassName *value : fields) {
        if (value && !deleteField(value, EntryTypes(value->type()), QString()))
            delete value; // a code without a class cannot be made; never leak it anyway
    }
}
