#include "fieldreplace.h"

#include "cdatafile.h"
#include "editinglog.h"

namespace FieldReplace {

int replaceInText(QString &text, const QString &search, const QString &replacement,
                  Qt::CaseSensitivity cs)
{
    if (search.isEmpty() || text.isEmpty())
        return 0;
    int found = text.indexOf(search, 0, cs);
    if (found < 0)
        return 0;
    // One pass: the pieces between the matches and the replacements are
    // appended in order, so the count is the number of replacements made.
    QString result;
    result.reserve(text.size());
    int from = 0;
    int count = 0;
    while (found >= 0) {
        result.append(text.constData() + from, found - from);
        result.append(replacement);
        ++count;
        from = found + search.size();
        found = text.indexOf(search, from, cs);
    }
    result.append(text.constData() + from, text.size() - from);
    text = result;
    return count;
}

int replaceInFields(CDataFile &db, const QStringList &fieldIds, const QString &search,
                    const QString &replacement, Qt::CaseSensitivity cs)
{
    if (search.isEmpty())
        return 0;
    const bool fold = !db.doc.props.value(QStringLiteral("Ignore diaeresis")).isEmpty();
    int total = 0;
    for (const QString &fieldId : fieldIds) {
        const int index = db.indexByFieldID(fieldId);
        if (index < 0 || index >= db.doc.docHeader.size())
            continue;
        const auto type = CDataFile::EntryTypes(db.doc.docHeader.at(index).type);
        if (type != CDataFile::TypeString && type != CDataFile::TypeText)
            continue;
        // Read and written by the field's own identifier, so that a slot
        // holding another field's value is never counted.
        const QString name = db.doc.getFieldName(index);
        for (CDataFile::slinedata *record : db.doc.lines) {
            QString text = record->getStringValue(index, type, name);
            const int count = replaceInText(text, search, replacement, cs);
            if (count == 0)
                continue;
            record->setStringValue(index, text, type, name);
            if (fold)
                record->setTextValueNoModified(index, text, type, name);
            else
                record->setStringValueNoModified(index, text, type, name);
            total += count;
        }
    }
    qCDebug(lcEditing) << "field replace:" << total << "replacements in" << fieldIds.size()
                       << "fields";
    return total;
}

} // namespace FieldReplace
