#include "itemseries.h"

#include "cdatafile.h"
#include "cdatafile_fieldvalues.h"

namespace ItemSeries {

namespace {

using DF = CDataFile;

// The index of the field with this identifier when it has type t, else -1.
int fieldOfType(const DF &db, const QString &id, DF::EntryTypes t)
{
    const int index = db.indexByFieldID(id);
    if (index < 0 || db.doc.docHeader.at(index).type != t)
        return -1;
    return index;
}

// Writes a String value with its search form, so a diacritic-free search
// finds the copy by its own text.
void writeString(DF &db, DF::slinedata *record, int index, const QString &text)
{
    if (index < 0)
        return;
    const QString id = db.doc.getFieldName(index);
    record->setStringValue(index, text, DF::TypeString, id);
    if (db.doc.props.value(QStringLiteral("Ignore diaeresis")).isEmpty())
        record->setStringValueNoModified(index, text, DF::TypeString, id);
    else
        record->setTextValueNoModified(index, text, DF::TypeString, id);
}

} // namespace

Request fromBoxValues(const QStringList &values)
{
    Request request;
    request.title = values.value(0);
    request.prefix = values.value(1);
    request.start = values.value(2).toInt(nullptr, 10);
    request.end = values.value(3).toInt(nullptr, 10);
    request.suffix = values.value(4);
    return request;
}

bool isValid(const Request &request)
{
    // Subtracting in 64 bits: start and end may lie far apart.
    return request.start < request.end && qint64(request.end) - request.start < 101;
}

int generate(CDataFile &db, int sourcePosition, const Request &request)
{
    if (!isValid(request) || sourcePosition < 0 || sourcePosition >= db.doc.lines.size()
        || !db.recordsMayChange())
        return 0;
    DF::slinedata *source = db.doc.lines.at(sourcePosition);
    if (!source)
        return 0;
    const int title = fieldOfType(db, QStringLiteral("title"), DF::TypeString);
    const int ident = fieldOfType(db, QStringLiteral("id"), DF::TypeString);
    const int images = fieldOfType(db, QStringLiteral("images"), DF::TypeImageList);
    const int thumb = fieldOfType(db, QStringLiteral("thumb"), DF::TypeIcon);

    int added = 0;
    for (int n = request.start; n <= request.end; ++n) {
        auto *record = new DF::slinedata;
        db.construcDataLine(record);
        // The copy's "images" list is emptied, so its pictures are not
        // stored again.
        db.copyDataLine(source, record, nullptr, images);
        const QString number = QString::number(n, 10);
        writeString(db, record, title, request.title + request.prefix + number + request.suffix);
        writeString(db, record, ident, request.prefix + number + request.suffix);
        if (thumb >= 0) {
            const QString id = db.doc.getFieldName(thumb);
            record->setSdtIcon(thumb, DF::SDTIcon(0, 0, QList<QImage>(), id), id);
        }
        record->uid = 0;
        // The list refuses while formulas run; then from the first item on,
        // as nothing in between lets them start.
        if (!db.doc.lines.append(record)) {
            DF::freeDataLine(record);
            delete record;
            break;
        }
        ++added;
    }
    if (added > 0)
        db.modified = true;
    return added;
}

} // namespace ItemSeries
