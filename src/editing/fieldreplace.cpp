#include "fieldreplace.h"

#include "cdatafile.h"
#include "charfolding.h"
#include "editinglog.h"

#include <QStringMatcher>
#include <QVector>

#include <algorithm>

namespace FieldReplace {

namespace {

// Replaces every match of matcher's pattern in text, left to right and
// without overlap; returns the number of replacements.
int replaceMatches(QString &text, const QStringMatcher &matcher, const QString &replacement)
{
    const int length = matcher.pattern().size();
    int found = length > 0 ? matcher.indexIn(text, 0) : -1;
    if (found < 0)
        return 0;
    int count = 0;
    if (replacement.size() == length) {
        // Same length: written over the text in place. The search goes on
        // after each replaced piece, so it only ever sees original text.
        QChar *data = text.data();
        while (found >= 0) {
            std::copy(replacement.constBegin(), replacement.constEnd(), data + found);
            ++count;
            found = matcher.indexIn(text, found + length);
        }
        return count;
    }
    // One pass: the pieces between the matches and the replacements are
    // appended in order.
    QString result;
    result.reserve(text.size());
    int from = 0;
    while (found >= 0) {
        result.append(text.constData() + from, found - from);
        result.append(replacement);
        ++count;
        from = found + length;
        found = matcher.indexIn(text, from);
    }
    result.append(text.constData() + from, text.size() - from);
    text = result;
    return count;
}

} // namespace

int replaceInText(QString &text, const QString &search, const QString &replacement,
                  Qt::CaseSensitivity cs)
{
    if (search.isEmpty() || text.isEmpty())
        return 0;
    return replaceMatches(text, QStringMatcher(search, cs), replacement);
}

int replaceInFields(CDataFile &db, const QStringList &fieldIds, const QString &search,
                    const QString &replacement, Qt::CaseSensitivity cs)
{
    if (search.isEmpty())
        return 0;
    struct Field
    {
        int index;
        CDataFile::EntryTypes type;
        QString name;
    };
    QVector<Field> fields;
    for (const QString &fieldId : fieldIds) {
        const int index = db.indexByFieldID(fieldId);
        if (index < 0 || index >= db.doc.docHeader.size())
            continue;
        const auto type = CDataFile::EntryTypes(db.doc.docHeader.at(index).type);
        if (type == CDataFile::TypeString || type == CDataFile::TypeText)
            fields.append({ index, type, db.doc.getFieldName(index) });
    }
    const bool fold = !db.doc.props.value(QStringLiteral("Ignore diaeresis")).isEmpty();
    const QStringMatcher matcher(search, cs);
    int total = 0;
    // Each item once, all its ticked fields together; a field's value is
    // read and written by the field's own identifier, so that a slot holding
    // another field's value is never counted.
    for (CDataFile::slinedata *record : db.doc.lines) {
        for (const Field &field : qAsConst(fields)) {
            // String and Text values are both SDTString: one lookup serves
            // the read and both writes.
            auto *value = static_cast<CDataFile::SDTString *>(
                record->getFieldExt(field.index, field.type, field.name));
            if (!value || value->text.isEmpty())
                continue;
            QString text = value->text;
            const int count = replaceMatches(text, matcher, replacement);
            if (count == 0)
                continue;
            value->text = text;
            // The search form follows the text, as the entry form writes it.
            if (fold)
                replaceModifiedCharacters(text);
            value->setSearchForm(text);
            total += count;
        }
    }
    qCDebug(lcEditing) << "field replace:" << total << "replacements in" << fields.size()
                       << "fields";
    return total;
}

} // namespace FieldReplace
