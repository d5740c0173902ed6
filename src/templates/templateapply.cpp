#include "templateapply.h"

#include "cdatafile_fieldvalues.h"
#include "charfolding.h"
#include "userprompts.h"

#include <QDate>
#include <QHash>
#include <QTime>

#include <cmath>
#include <limits>
#include <vector>

namespace TemplateApply {

namespace {

using C = CDataFile;
using Value = CDataFile::SDT_ClassName;

// As make, the value placed in arena when there is one.
Value *makeIn(CDataFileValueArena *arena, int newType, const QString &id,
              const Intermediate &from, bool foldedSearch);

Value *newValue(CDataFileValueArena *arena, int type, const QString &id)
{
    return arena ? arena->newField(C::EntryTypes(type), id) : C::newField(C::EntryTypes(type), id);
}

// Two decimal digits of v (0..99) at out.
void twoDigits(QChar *out, int v)
{
    out[0] = QLatin1Char(char('0' + v / 10));
    out[1] = QLatin1Char(char('0' + v % 10));
}

QString folded(const QString &text)
{
    QString out = text;
    replaceModifiedCharacters(out);
    return out;
}

double textNumber(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

QString gText(double v)
{
    return QString::number(v, 'g', 6);
}

// A text read as a "dd.MM.yyyy" date, as QDate::fromString reads it, but
// without the general parser where the answer is plain: two, two and four
// ASCII digits with their dots are read directly, and a text holding a
// letter is no date, since no section of the format takes one.
QDate parseDate(const QString &text)
{
    const auto digitAt = [&text](int i) {
        return text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9');
    };
    const auto numberAt = [&text](int i, int length) {
        int v = 0;
        for (int k = i; k < i + length; ++k)
            v = v * 10 + (text.at(k).unicode() - '0');
        return v;
    };
    if (text.size() == 10 && text.at(2) == QLatin1Char('.') && text.at(5) == QLatin1Char('.')) {
        bool digits = true;
        for (int i : { 0, 1, 3, 4, 6, 7, 8, 9 })
            digits = digits && digitAt(i);
        if (digits)
            return QDate(numberAt(6, 4), numberAt(3, 2), numberAt(0, 2));
    }
    for (const QChar c : text) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return QDate();
    }
    return QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
}

qint32 packedDate(const QDate &d)
{
    return (d.year() << 16) | (d.month() << 8) | d.day();
}

// How one definition of the result is filled from the old records.
struct Plan
{
    int source = -1; // old definition index; -1 for a new field
    int oldType = -1;
    int newType = -1;
    QString id;
    bool retyped() const { return source >= 0 && oldType != newType; }
};

// The slot of value (type, id) in a record: from slot start onwards,
// wrapping round, as the record's accessors look it up; -1 when absent.
int findSlot(const QVector<Value *> &cells, int start, int type, const QString &id)
{
    const int n = cells.size();
    if (start < 0 || start >= n)
        start = 0;
    for (int k = 0; k < n; ++k) {
        const int j = (start + k) % n;
        const Value *v = cells.at(j);
        if (v && v->type() == type && v->getFieldName() == id)
            return j;
    }
    return -1;
}

// Whether a value of the type is made from the old value at all; the
// others take their default.
bool takesValue(int newType)
{
    switch (newType) {
    case C::TypeNumber:
    case C::TypeInteger:
    case C::TypeDate:
    case C::TypeString:
    case C::TypeText:
    case C::TypeCategory:
    case C::TypeFixedCategory:
    case C::TypeLocation:
    case C::TypeTime:
        return true;
    default:
        return false;
    }
}

// A Number or Integer made from a Number or Integer: the number alone.
bool numberToNumber(int oldType, int newType)
{
    return (newType == C::TypeNumber || newType == C::TypeInteger)
        && (oldType == C::TypeNumber || oldType == C::TypeInteger);
}

// Each retyped field's value in one record, converted, in the order of
// retyped (plan indexes). The old values stay where they are.
void convertRecord(const QVector<Value *> &old, const QVector<Plan> &plans,
                   const QVector<int> &retyped, bool foldedSearch, CDataFileValueArena *arena,
                   Value **out)
{
    for (int j = 0; j < retyped.size(); ++j) {
        const Plan &p = plans.at(retyped.at(j));
        const int slot = findSlot(old, p.source, p.oldType, p.id);
        const Value *value = slot >= 0 ? old.at(slot) : nullptr;
        Intermediate from;
        if (numberToNumber(p.oldType, p.newType)) {
            // Only the number is read: no text is written to be dropped.
            if (p.oldType == C::TypeNumber)
                from.number = value ? static_cast<const C::SDTNumber *>(value)->number : 0.0;
            else
                from.number = value ? static_cast<const C::SDTInteger *>(value)->integer : 0;
        } else if (takesValue(p.newType)) {
            from = read(value, p.oldType, foldedSearch);
        }
        out[j] = makeIn(arena, p.newType, p.id, from, foldedSearch);
    }
}

// One record's cells under the new definitions: values that keep their
// type move over, retyped ones come from converted (null for the template
// record, which takes a fresh default), new fields get their type's
// default; every old value left behind is freed. taken is scratch room of
// at least the old record's size.
QVector<Value *> rebuildRecord(const QVector<Value *> &old, const QVector<Plan> &plans,
                               Value *const *converted, QVector<bool> &taken)
{
    taken.fill(false, old.size());
    QVector<Value *> cells(plans.size(), nullptr);
    int next = 0;
    for (int k = 0; k < plans.size(); ++k) {
        const Plan &p = plans.at(k);
        if (p.retyped()) {
            const int j = next++;
            cells[k] = converted ? converted[j] : nullptr;
            continue;
        }
        const int slot = p.source >= 0 ? findSlot(old, p.source, p.oldType, p.id) : -1;
        if (slot >= 0 && !taken.at(slot)) {
            cells[k] = old.at(slot);
            taken[slot] = true;
        }
    }
    // The values left behind go first, so that the defaults made next can
    // take their place on the heap.
    for (int j = 0; j < old.size(); ++j) {
        if (!taken.at(j))
            C::freeField(old.at(j));
    }
    for (int k = 0; k < plans.size(); ++k) {
        if (!cells.at(k))
            cells[k] = C::newField(C::EntryTypes(plans.at(k).newType), plans.at(k).id);
    }
    return cells;
}

// The new definitions and how each is filled.
void planDefinitions(const CDataFile &db, const QVector<C::sdtype> &work, QVector<C::sdtype> &defs,
                     QVector<Plan> &plans)
{
    const QVector<C::sdtype> &old = db.doc.docHeader;
    QHash<QString, int> workIndex;
    for (int w = 0; w < work.size(); ++w)
        workIndex.insert(work.at(w).id, w);
    QHash<QString, int> oldIndex;
    for (int d = old.size() - 1; d >= 0; --d)
        oldIndex.insert(old.at(d).id, d); // the first definition of an id wins
    for (int d = 0; d < old.size(); ++d) {
        const auto found = workIndex.constFind(old.at(d).id);
        if (found == workIndex.constEnd() || oldIndex.value(old.at(d).id) != d)
            continue; // removed
        const C::sdtype &w = work.at(*found);
        C::sdtype def = old.at(d);
        def.title = w.title;
        for (int i = 0; i < 4; ++i) {
            def.itemPos[i] = w.itemPos[i];
            def.itemSize[i] = w.itemSize[i];
        }
        def.page = w.page;
        def.flags = w.flags;
        def.text2 = w.text2;
        def.props = w.props;
        // Tag ids index the database's own list: a field that stays Tags keeps it.
        if (!(old.at(d).type == C::TypeTags && w.type == C::TypeTags))
            def.values = w.values;
        def.type = w.type;
        defs.append(def);
        plans.append(Plan { d, old.at(d).type, w.type, def.id });
    }
    for (const C::sdtype &w : work) {
        if (oldIndex.contains(w.id))
            continue;
        defs.append(w);
        plans.append(Plan { -1, -1, w.type, w.id });
    }
}

} // namespace

Intermediate read(const Value *value, int oldType, bool foldedSearch)
{
    Intermediate out;
    switch (oldType) {
    case C::TypeNumber: {
        const double v = value ? static_cast<const C::SDTNumber *>(value)->number : 0.0;
        out.text = gText(v);
        out.number = v;
        break;
    }
    case C::TypeInteger: {
        const qint32 v = value ? static_cast<const C::SDTInteger *>(value)->integer : 0;
        out.text = QString::number(v);
        out.number = v;
        break;
    }
    case C::TypeDate: {
        const qint32 v = value ? static_cast<const C::SDTInteger *>(value)->integer : 0;
        const int year = (v >> 16) & 0xffff;
        const int month = (v >> 8) & 0xff;
        const int day = v & 0xff;
        if (QDate::isValid(year, month, day)) {
            // "dd.MM.yyyy", written directly: the general formatter is the
            // dearest step of a retype over many items.
            out.text = QString(10, QLatin1Char('.'));
            QChar *d = out.text.data();
            twoDigits(d, day);
            twoDigits(d + 3, month);
            twoDigits(d + 6, year / 100 % 100);
            twoDigits(d + 8, year % 100);
            if (year > 9999)
                out.text = QDate(year, month, day).toString(QStringLiteral("dd.MM.yyyy"));
        }
        break;
    }
    case C::TypeString:
    case C::TypeText: {
        const auto *s = static_cast<const C::SDTString *>(value);
        out.text = s ? s->text : QString();
        out.search = foldedSearch ? (s ? s->searchForm() : QString()) : out.text;
        out.number = textNumber(out.text);
        break;
    }
    case C::TypeCategory:
    case C::TypeFixedCategory:
        out.text = value ? static_cast<const C::SDTStringValue *>(value)->text : QString();
        out.number = textNumber(out.text);
        break;
    case C::TypeFormula: {
        // The stored result, written as a Number is.
        const double v = value ? static_cast<const C::SDTFormula *>(value)->numberResult : 0.0;
        out.text = gText(v);
        out.number = v;
        break;
    }
    case C::TypeLocation: {
        const auto *l = static_cast<const C::SDTLocation *>(value);
        out.text = gText(l ? l->latitude : 0.0) + QLatin1Char(' ') + gText(l ? l->longitude : 0.0);
        break;
    }
    case C::TypeTime: {
        const qint32 v = value ? static_cast<const C::SDTInteger *>(value)->integer : 0;
        if (QTime::isValid((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff)) {
            out.text = QString(5, QLatin1Char(':'));
            twoDigits(out.text.data(), (v >> 16) & 0xff);
            twoDigits(out.text.data() + 3, (v >> 8) & 0xff);
        }
        break;
    }
    default:
        break;
    }
    return out;
}

Value *make(int newType, const QString &id, const Intermediate &from, bool foldedSearch)
{
    return makeIn(nullptr, newType, id, from, foldedSearch);
}

namespace {

Value *makeIn(CDataFileValueArena *arena, int newType, const QString &id,
              const Intermediate &from, bool foldedSearch)
{
    Value *value = newValue(arena, newType, id);
    if (!value)
        return nullptr;
    switch (newType) {
    case C::TypeNumber:
        static_cast<C::SDTNumber *>(value)->number = from.number;
        break;
    case C::TypeInteger: {
        const double r = std::floor(from.number + 0.5);
        const double lo = std::numeric_limits<qint32>::min();
        const double hi = std::numeric_limits<qint32>::max();
        static_cast<C::SDTInteger *>(value)->integer = qint32(qBound(lo, r, hi));
        break;
    }
    case C::TypeDate: {
        const QDate d = parseDate(from.text);
        static_cast<C::SDTInteger *>(value)->integer = d.isValid() ? packedDate(d) : 0;
        break;
    }
    case C::TypeString:
    case C::TypeText: {
        auto *s = static_cast<C::SDTString *>(value);
        s->text = from.text;
        // A text that comes from another type gets the search form the
        // entry form would give it.
        if (!from.search.isEmpty() || from.text.isEmpty())
            s->setSearchForm(from.search);
        else
            s->setSearchForm(foldedSearch ? folded(from.text) : from.text);
        break;
    }
    case C::TypeCategory:
    case C::TypeFixedCategory:
        static_cast<C::SDTStringValue *>(value)->text = from.text;
        break;
    case C::TypeLocation: {
        const QStringList parts = from.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() >= 2) {
            auto *l = static_cast<C::SDTLocation *>(value);
            l->latitude = textNumber(parts.at(0));
            l->longitude = textNumber(parts.at(1));
        }
        break;
    }
    case C::TypeTime: {
        // A text that is no "HH:mm" time becomes the invalid time of -1 per
        // part, which shows as no time: a valid-looking midnight would
        // silently replace what the user can still see and fix.
        const QTime t = QTime::fromString(from.text, QStringLiteral("HH:mm"));
        static_cast<C::SDTInteger *>(value)->integer
            = t.isValid() ? (t.hour() << 16) | (t.minute() << 8) | t.second()
                          : -65536 - 256 - 1;
        break;
    }
    default:
        break;
    }
    return value;
}

} // namespace

void apply(CDataFile &db, const QVector<C::sdtype> &workFields,
           const QVector<QPair<QString, QIcon>> &workPages, ProgressSink *progress)
{
    QVector<C::sdtype> defs;
    QVector<Plan> plans;
    planDefinitions(db, workFields, defs, plans);
    const bool foldedSearch = !db.doc.props.value(QStringLiteral("Ignore diaeresis")).isEmpty();

    // First the converted values of every record are made beside the old
    // ones; they are the only copy held. Then each record takes its new
    // cells and frees what it left behind. Once the change was confirmed
    // nothing stops it: the box offers no Cancel.
    QVector<int> retyped;
    for (int k = 0; k < plans.size(); ++k) {
        if (plans.at(k).retyped())
            retyped.append(k);
    }
    const int n = db.doc.lines.size();
    const int m = retyped.size();
    const int step = qMax(1, n / 100);
    if (progress) {
        progress->begin(QStringLiteral("Template"), 0, 100);
        progress->hideCancelButton();
    }
    // Converted values are made in blocks, not one allocation each.
    CDataFileValueArena arena;
    std::vector<Value *> converted(size_t(n) * size_t(m), nullptr);
    for (int r = 0; r < n; ++r) {
        convertRecord(db.doc.lines.at(r)->getFields(), plans, retyped, foldedSearch, &arena,
                      converted.data() + size_t(r) * size_t(m));
        if (progress && (r % step == 0 || r == n - 1))
            progress->setValue(50.0 * (r + 1) / n);
    }
    QVector<bool> taken;
    for (int r = 0; r < n; ++r) {
        C::slinedata *record = db.doc.lines.at(r);
        record->setFields(rebuildRecord(record->getFields(), plans,
                                        converted.data() + size_t(r) * size_t(m), taken));
        if (progress && (r % step == 0 || r == n - 1))
            progress->setValue(50.0 + 50.0 * (r + 1) / n);
    }
    converted = std::vector<Value *>();
    if (C::slinedata *templ = db.doc.defLine)
        templ->setFields(rebuildRecord(templ->getFields(), plans, nullptr, taken));
    db.doc.docHeader = defs;
    db.doc.forms = workPages;
    db.modified = true;
    db.genLocalData();
    if (progress)
        progress->end();
}

} // namespace TemplateApply
