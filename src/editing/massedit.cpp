/*
 * Builds the combined record a mass edit starts from, and writes the edited result back into each
 * selected record. merge walks the records at the given positions. The first record in range seeds
 * every handled field through copyFirst. Each later record is compared field by field with
 * sameValue, and any difference sends that field to reset. writeBack later copies each non-null
 * handled field of the edited record into every selected record through writeField, then refreshes
 * that record's category index. All per-type work is driven by the header's field definitions,
 * indexed by field position.
 */
#include "massedit.h"

namespace {

using C = CDataFile;

// Any non-empty value of the document property turns the option on, whatever its text. While it is
// on, String and Text fields take their no-modified form from a separate source instead of
// repeating the plain text.
bool ignoresDiaeresis(const CDataFile &db)
{
    return !db.doc.props.value(QStringLiteral("Ignore diaeresis")).isEmpty();
}

// Field i of r into merged (the first selected record).
void copyFirst(const CDataFile &db, const C::slinedata *r, C::slinedata *merged, int i)
{
    // Each field type is read and written through its own typed accessor pair, so a field is
    // copied in the form its definition declares. Types with no case here, such as image lists,
    // are left untouched.
    const C::sdtype &def = db.doc.docHeader.at(i);
    const QString &id = def.id;
    const auto t = C::EntryTypes(def.type);
    switch (def.type) {
    case C::TypeNumber:
        merged->setDoubleValue(i, r->getDoubleValue(i, t, id), id);
        break;
    case C::TypeInteger:
    case C::TypeDate:
    case C::TypeRating:
    case C::TypeTime:
        merged->setIntValue(i, r->getIntValue(i, t, id), t, id);
        break;
    case C::TypeString: {
        const QString text = r->getStringValue(i, t, id);
        merged->setStringValue(i, text, t, id);
        // The no-modified form is kept in step with the text. With the option on, it is copied
        // from the record's stored no-modified form; otherwise it is the same text.
        merged->setStringValueNoModified(
            i, ignoresDiaeresis(db) ? r->getStringValueNoModified(i, t, id) : text, t, id);
        break;
    }
    case C::TypeText: {
        const QString text = r->getStringValue(i, t, id);
        merged->setStringValue(i, text, t, id);
        // Unlike String fields, Text fields with the option on get their no-modified form through
        // setTextValueNoModified from the text, rather than copying the record's stored form.
        if (ignoresDiaeresis(db))
            merged->setTextValueNoModified(i, text, t, id);
        else
            merged->setStringValueNoModified(i, text, t, id);
        break;
    }
    case C::TypeCategory:
    case C::TypeFixedCategory:
        merged->setStringValue(i, r->getStringValue(i, t, id), t, id);
        break;
    case C::TypeTags:
        merged->setListIntValue(i, r->getListIntValue(i, t, id), id);
        break;
    case C::TypeFormula:
        merged->setFormulaValue(i, r->getFormulaValue(i, id), id);
        break;
    case C::TypeLocation:
        merged->setSdtLocation(i, r->getStdLocation(i, id), id);
        break;
    default:
        break;
    }
}

// Compares only the value a user edits. String and Text fields match on their text alone, not on
// their no-modified form, and two locations match when both coordinates are equal. Types without a
// case count as equal, so they never trigger a reset.
bool sameValue(const C::slinedata *a, const C::slinedata *b, int i, int type, const QString &id)
{
    const auto t = C::EntryTypes(type);
    switch (type) {
    case C::TypeNumber:
        return a->getDoubleValue(i, t, id) == b->getDoubleValue(i, t, id);
    case C::TypeInteger:
    case C::TypeDate:
    case C::TypeRating:
    case C::TypeTime:
        return a->getIntValue(i, t, id) == b->getIntValue(i, t, id);
    case C::TypeString:
    case C::TypeText:
    case C::TypeCategory:
    case C::TypeFixedCategory:
        return a->getStringValue(i, t, id) == b->getStringValue(i, t, id);
    case C::TypeTags:
        return a->getListIntValue(i, t, id) == b->getListIntValue(i, t, id);
    case C::TypeFormula:
        return a->getFormulaValue(i, id) == b->getFormulaValue(i, id);
    case C::TypeLocation: {
        const C::SDTLocation la = a->getStdLocation(i, id);
        const C::SDTLocation lb = b->getStdLocation(i, id);
        return la.latitude == lb.latitude && la.longitude == lb.longitude;
    }
    default:
        return true;
    }
}

// These are the values the combined record shows where selected records disagree. For example, an
// Integer field holding 5, 7 and 5 becomes 0 after the second record; the third record's 5 differs
// from that 0 and resets it to 0 again. A Rating resets to 1, not 0, and a Date resets to
// defaultPackedDate.
void reset(const CDataFile &db, C::slinedata *merged, int i)
{
    const C::sdtype &def = db.doc.docHeader.at(i);
    const QString &id = def.id;
    const auto t = C::EntryTypes(def.type);
    switch (def.type) {
    case C::TypeNumber:
        merged->setDoubleValue(i, 0.0, id);
        break;
    case C::TypeInteger:
    case C::TypeTime:
        merged->setIntValue(i, 0, t, id);
        break;
    case C::TypeDate:
        merged->setIntValue(i, C::defaultPackedDate, t, id);
        break;
    case C::TypeRating:
        merged->setIntValue(i, 1, t, id);
        break;
    case C::TypeString:
    case C::TypeText:
        merged->setStringValue(i, QString(), t, id);
        merged->setStringValueNoModified(i, QString(), t, id);
        break;
    case C::TypeCategory:
    case C::TypeFixedCategory:
        merged->setStringValue(i, QString(), t, id);
        break;
    case C::TypeTags:
        merged->setListIntValue(i, QList<int>(), id);
        break;
    case C::TypeFormula:
        merged->setFormulaValue(i, QString(), id);
        break;
    case C::TypeLocation:
        merged->setSdtLocation(i, 0.0, 0.0, id);
        break;
    default:
        break;
    }
}

// Mirrors copyFirst, from the combined record into a selected one, with the same accessor pair per
// type.
void writeField(const CDataFile &db, const C::slinedata &merged, C::slinedata *r, int i)
{
    const C::sdtype &def = db.doc.docHeader.at(i);
    const QString &id = def.id;
    const auto t = C::EntryTypes(def.type);
    switch (def.type) {
    case C::TypeNumber:
        r->setDoubleValue(i, merged.getDoubleValue(i, t, id), id);
        break;
    case C::TypeInteger:
    case C::TypeDate:
    case C::TypeRating:
    case C::TypeTime:
        r->setIntValue(i, merged.getIntValue(i, t, id), t, id);
        break;
    case C::TypeString: {
        // With the option on, the String no-modified form is derived through the SDTString's
        // searchForm. Text, below, copies the combined record's stored no-modified form instead.
        const C::SDTString value = merged.getSdtString(i, id);
        r->setStringValue(i, value.text, t, id);
        r->setStringValueNoModified(i, ignoresDiaeresis(db) ? value.searchForm() : value.text, t,
                                    id);
        break;
    }
    case C::TypeText: {
        const QString text = merged.getStringValue(i, t, id);
        r->setStringValue(i, text, t, id);
        r->setStringValueNoModified(
            i, ignoresDiaeresis(db) ? merged.getStringValueNoModified(i, t, id) : text, t, id);
        break;
    }
    case C::TypeCategory:
    case C::TypeFixedCategory:
        r->setStringValue(i, merged.getStringValue(i, t, id), t, id);
        break;
    case C::TypeTags:
        r->setListIntValue(i, merged.getListIntValue(i, t, id), id);
        break;
    case C::TypeFormula:
        r->setFormulaValue(i, merged.getFormulaValue(i, id), id);
        break;
    case C::TypeLocation:
        r->setSdtLocation(i, merged.getStdLocation(i, id), id);
        break;
    default:
        break;
    }
}

} // namespace

namespace MassEdit {

// The excluded types return false first, so a listed type is refused even if its value lies
// between TypeNumber and TypeTime. Any other type is handled only when it falls inside that range.
bool handlesType(int type)
{
    switch (type) {
    case C::TypeNone:
    case C::TypeImageList:
    case C::TypeIcon:
    case C::TypeUnnamed:
    case C::TypeAuthors:
        return false;
    default:
        return type >= C::TypeNumber && type <= C::TypeTime;
    }
}

void merge(CDataFile &db, const QList<int> &positions, CDataFile::slinedata *merged)
{
    if (!merged)
        return;
    const auto &header = db.doc.docHeader;
    bool first = true;
    // Out-of-range positions are skipped and do not use up the first pass. first turns false only
    // after a record was read, so with no valid position merged keeps what it was made with.
    for (int p : positions) {
        if (p < 0 || p >= db.doc.lines.size())
            continue;
        const C::slinedata *r = db.doc.lines.at(p);
        for (int i = 0; i < header.size(); ++i) {
            if (!handlesType(header.at(i).type))
                continue;
            if (first)
                copyFirst(db, r, merged, i);
            else if (!sameValue(merged, r, i, header.at(i).type, header.at(i).id))
                reset(db, merged, i);
        }
        first = false;
    }
}

void writeBack(CDataFile &db, const CDataFile::slinedata &merged, const QList<int> &positions)
{
    const auto &header = db.doc.docHeader;
    for (int p : positions) {
        if (p < 0 || p >= db.doc.lines.size())
            continue;
        C::slinedata *r = db.doc.lines.at(p);
        // The loop stops at the shorter of the header and merged, so fields beyond merged's size
        // keep their old values in each record. A null field in merged is skipped.
        for (int i = 0; i < header.size() && i < merged.fieldsSize(); ++i) {
            if (merged.isFieldNull(i) || !handlesType(header.at(i).type))
                continue;
            writeField(db, merged, r, i);
        }
        // The index is refreshed once per record, after all of that record's fields are written,
        // so it sees the new category values.
        db.categoryIndexUpdate(r);
    }
    // This is set even when positions is empty or every position is out of range.
    db.modified = true;
}

} // namespace MassEdit
