/*
 * A record keeps its values as pointers in one slot block, which comes either from a
 * CDataFileValueArena (near slots, each the size of a qint32) or from the heap (slots the size of
 * a pointer); the destructor frees every value still in a slot and then releases the block. Any
 * growth copies the slots into a heap block, so a record can start in an arena and move out of it.
 * The typed setters only change a value that is already in the record, and do nothing when
 * getFieldExt finds none. The getters return an empty or zero value in that case.
 */
#include "cdatafile.h"

#include "charfolding.h"

// Record slots and typed value access. Every typed accessor finds its value
// with getFieldExt for one type code and casts to the class that newField
// makes for that code; a type outside an accessor's set finds nothing.

using SDT = CDataFile::SDT_ClassName;

namespace {

// Type codes whose values are read as SDTInteger; getIntValue, setIntValue and getDoubleValue cast
// to that class only after this check passes.
bool isIntegerType(int t)
{
    return t == CDataFile::TypeInteger || t == CDataFile::TypeDate || t == CDataFile::TypeRating
        || t == CDataFile::TypeIcon || t == CDataFile::TypeUnnamed || t == CDataFile::TypeTime;
}

// Type codes whose values are read as SDTStringValue; both category codes are in this set but not
// in hasSearchForm.
bool isTextType(int t)
{
    return t == CDataFile::TypeString || t == CDataFile::TypeText || t == CDataFile::TypeCategory
        || t == CDataFile::TypeFixedCategory;
}

// Only these two codes are cast to SDTString, the class that keeps a folded search form next to
// its text.
bool hasSearchForm(int t)
{
    return t == CDataFile::TypeString || t == CDataFile::TypeText;
}

} // namespace

// A record without a slot block holds no values, so there is nothing to free.
CDataFile::slinedata::~slinedata()
{
    if (!m_slots)
        return;
    for (int i = 0; i < m_slots->size; ++i)
        CDataFile::freeField(m_slots->at(i));
    CDataFileValueArena::release(m_slots);
}

// ---- Slot operations ------------------------------------------------------

std::size_t CDataFile::slinedata::Slots::bytes(int capacity, bool isNear)
{
    // Near slots are qint32-sized and far slots pointer-sized; a negative capacity counts as zero,
    // so the result is never smaller than the header.
    const std::size_t slot = isNear ? sizeof(qint32) : sizeof(SDT_ClassName *);
    return sizeof(Slots) + slot * std::size_t(std::max(0, capacity));
}

CDataFile::slinedata::Slots *CDataFile::slinedata::makeSlots(int capacity,
                                                             CDataFileValueArena *arena)
{
    // A given arena makes the block near; without one the block comes from the heap, and growSlots
    // always passes nullptr here.
    const bool isNear = arena != nullptr;
    const std::size_t bytes = Slots::bytes(capacity, isNear);
    void *memory = arena ? arena->allocate(bytes) : ::operator new(bytes);
    auto *made = static_cast<Slots *>(memory);
    made->size = 0;
    // A new block starts with no used slots; callers set size themselves after filling it.
    made->capacity = quint32(capacity);
    made->isNear = isNear;
    return made;
}

std::size_t CDataFile::slinedata::arenaSlotsBytes(int count)
{
    // The byte count for a block of count near slots.
    return Slots::bytes(count, true);
}

void CDataFile::slinedata::growSlots(int capacity)
{
    // The new block is always a heap block, even when the old one was near, and the old block is
    // released only after every used slot has been copied.
    Slots *grown = makeSlots(capacity, nullptr);
    if (m_slots) {
        for (int k = 0; k < m_slots->size; ++k)
            grown->put(k, m_slots->at(k));
        grown->size = m_slots->size;
        CDataFileValueArena::release(m_slots);
    }
    m_slots = grown;
}

inline void CDataFile::slinedata::putSlot(int i, SDT_ClassName *value)
{
    // When put refuses the value, the slots are copied into a heap block of the same capacity and
    // the value is put again there.
    if (Q_UNLIKELY(!m_slots->put(i, value))) {
        growSlots(int(m_slots->capacity));
        m_slots->put(i, value);
    }
}

void CDataFile::slinedata::reserveFields(int count, CDataFileValueArena *arena)
{
    // The old block is released without freeing the values in it, and the new one starts with size
    // zero; a count of zero or less leaves the record with no slot block.
    CDataFileValueArena::release(m_slots);
    m_slots = count > 0 ? makeSlots(count, arena) : nullptr;
}

QVector<CDataFile::SDT_ClassName *> CDataFile::slinedata::getFields() const
{
    // The pointers are copied, but the values still belong to the record, whose destructor frees
    // them.
    const int size = fieldsSize();
    QVector<SDT_ClassName *> fields(size);
    SDT_ClassName **out = fields.data();
    for (int i = 0; i < size; ++i)
        out[i] = m_slots->at(i);
    return fields;
}

CDataFile::SDT_ClassName *CDataFile::slinedata::getField(int i) const
{
    return checkIndex(i) ? m_slots->at(i) : nullptr;
}

int CDataFile::slinedata::getEntryType(int i) const
{
    // Gives -1 both for an index that checkIndex rejects and for an empty slot.
    const SDT *value = getField(i);
    return value ? value->type() : -1;
}

QVector<CDataFile::EntryTypes> CDataFile::slinedata::getEntryTypes() const
{
    QVector<EntryTypes> types;
    types.reserve(fieldsSize());
    for (int i = 0; i < fieldsSize(); ++i)
        types.append(EntryTypes(getEntryType(i)));
    return types;
}

QString CDataFile::slinedata::getFieldName(int i) const
{
    const SDT *value = getField(i);
    return value ? value->getFieldName() : QString();
}

QStringList CDataFile::slinedata::getFieldNames() const
{
    QStringList names;
    names.reserve(fieldsSize());
    for (int i = 0; i < fieldsSize(); ++i)
        names.append(getFieldName(i));
    return names;
}

void CDataFile::slinedata::setFieldName(int i, const QString &id)
{
    if (SDT *value = getField(i))
        value->setFieldName(id);
}

void CDataFile::slinedata::setField(int i, SDT_ClassName *value, const QString &id)
{
    // Nothing is stored, and the name is not set, while isFieldNull(i) holds.
    if (isFieldNull(i))
        return;
    // The value takes id as its field name before it goes into slot i; the destructor frees it
    // later with the record.
    if (value)
        value->setFieldName(id);
    putSlot(i, value);
}

void CDataFile::slinedata::appendField(SDT_ClassName *value, const QString &id)
{
    if (value)
        value->setFieldName(id);
    appendField(value);
}

void CDataFile::slinedata::appendField(SDT_ClassName *value)
{
    // A missing or full block grows to max(8, 2 * size): no block gives 8 slots, and 8 used slots
    // out of 8 give 16.
    const int size = fieldsSize();
    if (!m_slots || size == int(m_slots->capacity))
        growSlots(std::max(8, 2 * size));
    putSlot(size, value);
    // The size grows only after the value is in its slot.
    m_slots->size = size + 1;
}

void CDataFile::slinedata::setFields(const QVector<SDT_ClassName *> &fields)
{
    // The current block is kept only when it is a heap block with room for all the fields; a near
    // block, a block that is too small, or an empty list makes it be released. The values it held
    // are not freed.
    if (!m_slots || m_slots->isNear || int(m_slots->capacity) < fields.size() || fields.isEmpty()) {
        CDataFileValueArena::release(m_slots);
        // The new block is a heap block sized exactly to the list, or no block at all for an empty
        // list.
        m_slots = fields.isEmpty() ? nullptr : makeSlots(fields.size(), nullptr);
    }
    if (m_slots) {
        m_slots->size = fields.size();
        for (int k = 0; k < fields.size(); ++k)
            m_slots->put(k, fields.at(k));
    }
}

void CDataFile::slinedata::clearFields()
{
    CDataFileValueArena::release(m_slots);
    m_slots = nullptr;
}

void CDataFile::slinedata::deleteField(int i)
{
    SDT *value = getField(i);
    if (!value)
        return;
    // The slot is emptied before the value is freed, and the record's size is left as it was.
    m_slots->put(i, nullptr);
    CDataFile::freeField(value);
}

bool CDataFile::slinedata::deleteField(int i, CDataFile *, EntryTypes t, const QString &id)
{
    // False for a bad index; an empty slot counts as deleted already.
    if (!checkIndex(i))
        return false;
    SDT *value = m_slots->at(i);
    if (!value)
        return true;
    // Slot i is emptied only after CDataFile::deleteField accepts the value; on refusal the slot
    // keeps it.
    if (!CDataFile::deleteField(value, t, id))
        return false;
    m_slots->put(i, nullptr);
    return true;
}

void CDataFile::slinedata::deleteFields(EntryTypes t, CDataFile *db, const QString &id)
{
    // Each call tests one slot: every slot whose value has type t is offered for deletion, and a
    // refusal from deleteField does not stop the loop.
    for (int i = 0; i < fieldsSize(); ++i) {
        SDT *value = m_slots->at(i);
        if (value && value->type() == t)
            deleteField(i, db, t, id);
    }
}

CDataFile::SDT_ClassName *CDataFile::slinedata::getFieldExt(int i, EntryTypes t,
                                                            const QString &id) const
{
    const int n = fieldsSize();
    // An index outside the used slots finds nothing, even when a matching value sits elsewhere in
    // the record.
    if (i < 0 || i >= n)
        return nullptr;
    // The search starts at slot i and wraps around: with five slots and i = 3 it tests 3, 4, 0, 1,
    // 2 and takes the first value of type t. An empty id accepts any field name.
    for (int k = 0; k < n; ++k) {
        SDT *value = m_slots->at((i + k) % n);
        if (value && value->type() == t && (id.isEmpty() || value->getFieldName() == id))
            return value;
    }
    return nullptr;
}

// ---- Typed getters --------------------------------------------------------

QString CDataFile::slinedata::getStringValue(int i, EntryTypes t, const QString &id) const
{
    // A type outside the text set gives an empty string without a look-up, so the cast below only
    // sees classes from that set.
    if (!isTextType(t))
        return QString();
    auto *value = static_cast<SDTStringValue *>(getFieldExt(i, t, id));
    return value ? value->text : QString();
}

QString CDataFile::slinedata::getStringValueNoModified(int i, EntryTypes t, const QString &id) const
{
    if (!hasSearchForm(t))
        return QString();
    auto *value = static_cast<SDTString *>(getFieldExt(i, t, id));
    // Gives the folded search form, not the text itself.
    return value ? value->searchForm() : QString();
}

double CDataFile::slinedata::getDoubleValue(int i, EntryTypes t, const QString &id) const
{
    SDT *value = getFieldExt(i, t, id);
    if (!value)
        return 0.0;
    // A number, a formula's numeric result or any integer-set value converts to double; a value of
    // any other type that was found still gives 0.0.
    if (t == TypeNumber)
        return static_cast<SDTNumber *>(value)->number;
    if (t == TypeFormula)
        return static_cast<SDTFormula *>(value)->numberResult;
    if (isIntegerType(t))
        return static_cast<SDTInteger *>(value)->integer;
    return 0.0;
}

int CDataFile::slinedata::getIntValue(int i, EntryTypes t, const QString &id) const
{
    if (!isIntegerType(t))
        return 0;
    auto *value = static_cast<SDTInteger *>(getFieldExt(i, t, id));
    return value ? value->integer : 0;
}

QList<idNameImg> CDataFile::slinedata::getListIdNameImg(int i, const QString &id) const
{
    auto *value = static_cast<SDTImageList *>(getFieldExt(i, TypeImageList, id));
    return value ? value->imageList : QList<idNameImg>();
}

int CDataFile::slinedata::getListIdNameImgSize(int i, const QString &id) const
{
    auto *value = static_cast<SDTImageList *>(getFieldExt(i, TypeImageList, id));
    return value ? value->imageList.size() : 0;
}

idNameImg CDataFile::slinedata::getListIdNameImgAt(int i, int j, const QString &id) const
{
    auto *value = static_cast<SDTImageList *>(getFieldExt(i, TypeImageList, id));
    if (!value || j < 0 || j >= value->imageList.size())
        return idNameImg();
    return value->imageList.at(j);
}

QList<int> CDataFile::slinedata::getListIntValue(int i, EntryTypes t, const QString &id) const
{
    if (t != TypeTags)
        return QList<int>();
    auto *value = static_cast<SDTCategorySet *>(getFieldExt(i, t, id));
    return value ? value->tagIds : QList<int>();
}

QList<QString> CDataFile::slinedata::getStringList(int i, const QString &id) const
{
    auto *value = static_cast<SDTAuthors *>(getFieldExt(i, TypeAuthors, id));
    return value ? value->names : QList<QString>();
}

QString CDataFile::slinedata::getStringListValue(int i, int j, const QString &id) const
{
    auto *value = static_cast<SDTAuthors *>(getFieldExt(i, TypeAuthors, id));
    // QList::value gives an empty string when j is out of range.
    return value ? value->names.value(j) : QString();
}

QList<QImage> CDataFile::slinedata::getListImages(int i, EntryTypes t, const QString &id) const
{
    QList<QImage> images;
    getListImages(i, t, id, &images);
    return images;
}

void CDataFile::slinedata::getListImages(int i, EntryTypes t, const QString &id,
                                         QList<QImage> *out) const
{
    // A null out or a type other than TypeIcon leaves out untouched; otherwise the images are
    // appended to what out already holds.
    if (!out || t != TypeIcon)
        return;
    if (auto *value = static_cast<SDTIcon *>(getFieldExt(i, t, id)))
        out->append(value->images);
}

QString CDataFile::slinedata::getFormulaValue(int i, const QString &id) const
{
    auto *value = static_cast<SDTFormula *>(getFieldExt(i, TypeFormula, id));
    return value ? value->script : QString();
}

QString CDataFile::slinedata::getFormulaStringValue(int i, const QString &id) const
{
    auto *value = static_cast<SDTFormula *>(getFieldExt(i, TypeFormula, id));
    return value ? value->textResult : QString();
}

CDataFile::SDTNumber CDataFile::slinedata::getSdtNumber(int i, const QString &id) const
{
    auto *value = static_cast<SDTNumber *>(getFieldExt(i, TypeNumber, id));
    return value ? *value : SDTNumber(QString());
}

CDataFile::SDTDate CDataFile::slinedata::getSdtDate(int i, const QString &id) const
{
    auto *value = static_cast<SDTDate *>(getFieldExt(i, TypeDate, id));
    return value ? *value : SDTDate(QString());
}

CDataFile::SDTString CDataFile::slinedata::getSdtString(int i, const QString &id) const
{
    auto *value = static_cast<SDTString *>(getFieldExt(i, TypeString, id));
    if (!value)
        return SDTString(QString());
    value->searchForm(); // the copy carries the search form itself
    return *value;
}

CDataFile::SDTText CDataFile::slinedata::getSdtText(int i, const QString &id) const
{
    auto *value = static_cast<SDTText *>(getFieldExt(i, TypeText, id));
    if (!value)
        return SDTText(QString());
    // The search form is computed here for the same reason as in getSdtString.
    value->searchForm();
    return *value;
}

CDataFile::SDTCategorySet CDataFile::slinedata::getSdtCategorySet(int i, const QString &id) const
{
    auto *value = static_cast<SDTCategorySet *>(getFieldExt(i, TypeTags, id));
    return value ? *value : SDTCategorySet(QString());
}

CDataFile::SDTIcon CDataFile::slinedata::getSdtIcon(int i, const QString &id) const
{
    auto *value = static_cast<SDTIcon *>(getFieldExt(i, TypeIcon, id));
    return value ? *value : SDTIcon(id);
}

CDataFile::SDTLocation CDataFile::slinedata::getStdLocation(int i, const QString &id) const
{
    auto *value = static_cast<SDTLocation *>(getFieldExt(i, TypeLocation, id));
    return value ? *value : SDTLocation(QString());
}

CDataFile::SDTTime CDataFile::slinedata::getSdtTime(int i, const QString &id) const
{
    // When isFieldNull(i) holds, the default comes back without a search, even if another slot
    // holds a matching time.
    if (isFieldNull(i))
        return SDTTime(QString());
    auto *value = static_cast<SDTTime *>(getFieldExt(i, TypeTime, id));
    return value ? *value : SDTTime(QString());
}

CDataFile::SDTFormula CDataFile::slinedata::getSdtFormula(int i, const QString &id,
                                                          bool *slotUsed) const
{
    // slotUsed reports whether slot i counts as used, so a caller can tell an unused slot from a
    // formula that getFieldExt did not find.
    const bool used = !isFieldNull(i);
    if (slotUsed)
        *slotUsed = used;
    if (!used)
        return SDTFormula(QString());
    auto *value = static_cast<SDTFormula *>(getFieldExt(i, TypeFormula, id));
    return value ? *value : SDTFormula(QString());
}

// ---- Typed setters --------------------------------------------------------

void CDataFile::slinedata::setStringValue(int i, const QString &text, EntryTypes t,
                                          const QString &id)
{
    if (!isTextType(t))
        return;
    auto *value = static_cast<SDTStringValue *>(getFieldExt(i, t, id));
    if (!value)
        return;
    // The search form stays that of the old text (folded now if the load
    // left it for later).
    if (hasSearchForm(t))
        static_cast<SDTString *>(value)->keepSearchForm();
    value->text = text;
}

void CDataFile::slinedata::setCategoryStringValue(int i, const QString &text, const QString &id)
{
    // Goes through setStringValue with TypeCategory, which has no search form, so only the text
    // changes.
    setStringValue(i, text, TypeCategory, id);
}

void CDataFile::slinedata::setFixedCategoryStringValue(int i, const QString &text,
                                                       const QString &id)
{
    setStringValue(i, text, TypeFixedCategory, id);
}

void CDataFile::slinedata::setTextValueNoModified(int i, const QString &text, EntryTypes t,
                                                  const QString &id)
{
    if (!hasSearchForm(t))
        return;
    if (auto *value = static_cast<SDTString *>(getFieldExt(i, t, id))) {
        // The text is folded by replaceModifiedCharacters and stored only as the search form; the
        // displayed text stays as it was.
        QString folded = text;
        replaceModifiedCharacters(folded, QString());
        value->setSearchForm(folded);
    }
}

void CDataFile::slinedata::setStringValueNoModified(int i, const QString &text, EntryTypes t,
                                                    const QString &id)
{
    if (!hasSearchForm(t))
        return;
    // Unlike setTextValueNoModified, the text is stored as the search form just as given, with no
    // folding.
    if (auto *value = static_cast<SDTString *>(getFieldExt(i, t, id)))
        value->setSearchForm(text);
}

void CDataFile::slinedata::setDoubleValue(int i, double number, const QString &id)
{
    // Only a TypeNumber value is changed; a formula's numberResult cannot be set through this
    // path.
    if (auto *value = static_cast<SDTNumber *>(getFieldExt(i, TypeNumber, id)))
        value->number = number;
}

void CDataFile::slinedata::setIntValue(int i, int number, EntryTypes t, const QString &id)
{
    // The stored integer of any type in the integer set, such as Date, Rating or Time, is replaced
    // as it stands; the wrappers below only pick the type code.
    if (!isIntegerType(t))
        return;
    if (auto *value = static_cast<SDTInteger *>(getFieldExt(i, t, id)))
        value->integer = number;
}

void CDataFile::slinedata::setDateIntValue(int i, int packedDate, const QString &id)
{
    setIntValue(i, packedDate, TypeDate, id);
}

void CDataFile::slinedata::setRatingIntValue(int i, int rating, const QString &id)
{
    setIntValue(i, rating, TypeRating, id);
}

void CDataFile::slinedata::setTimeIntValue(int i, int packedTime, const QString &id)
{
    setIntValue(i, packedTime, TypeTime, id);
}

void CDataFile::slinedata::setIconUid(int i, long long uid, const QString &id)
{
    if (auto *value = static_cast<SDTIcon *>(getFieldExt(i, TypeIcon, id)))
        value->iconUid = uid;
}

void CDataFile::slinedata::setSdtIconUid(int i, long long uid, const QString &id)
{
    setIconUid(i, uid, id);
}

void CDataFile::slinedata::setSdtIcon(int i, const SDTIcon &icon, const QString &id)
{
    // Only the integer, the images and the uid are copied, so the stored value keeps its own field
    // name.
    if (auto *value = static_cast<SDTIcon *>(getFieldExt(i, TypeIcon, id))) {
        value->integer = icon.integer;
        value->images = icon.images;
        value->iconUid = icon.iconUid;
    }
}

void CDataFile::slinedata::setListImages(int i, const QList<QImage> &images, const QString &id)
{
    if (auto *value = static_cast<SDTIcon *>(getFieldExt(i, TypeIcon, id)))
        value->images = images;
}

void CDataFile::slinedata::clearListImages(int i, const QString &id)
{
    if (auto *value = static_cast<SDTIcon *>(getFieldExt(i, TypeIcon, id)))
        value->images.clear();
}

void CDataFile::slinedata::setListIdNameImg(int i, const QList<idNameImg> &list, const QString &id)
{
    if (auto *value = static_cast<SDTImageList *>(getFieldExt(i, TypeImageList, id)))
        value->imageList = list;
}

void CDataFile::slinedata::appendListIdNameImg(int i, const idNameImg &entry, const QString &id)
{
    if (auto *value = static_cast<SDTImageList *>(getFieldExt(i, TypeImageList, id)))
        value->imageList.append(entry);
}

void CDataFile::slinedata::setListIdNameImgAt(int i, int j, const idNameImg &entry,
                                              const QString &id)
{
    auto *value = static_cast<SDTImageList *>(getFieldExt(i, TypeImageList, id));
    // A j outside the list changes nothing and appends nothing.
    if (!value || j < 0 || j >= value->imageList.size())
        return;
    // Only id and name are copied; any other members of the stored entry keep their values.
    value->imageList[j].id = entry.id;
    value->imageList[j].name = entry.name;
}

void CDataFile::slinedata::clearListIdNameImg(int i, const QString &id)
{
    if (auto *value = static_cast<SDTImageList *>(getFieldExt(i, TypeImageList, id)))
        value->imageList.clear();
}

void CDataFile::slinedata::setListIntValue(int i, const QList<int> &list, const QString &id)
{
    if (auto *value = static_cast<SDTCategorySet *>(getFieldExt(i, TypeTags, id)))
        value->tagIds = list;
}

void CDataFile::slinedata::appendListIntValue(int i, int tagId, const QString &id)
{
    if (auto *value = static_cast<SDTCategorySet *>(getFieldExt(i, TypeTags, id)))
        value->tagIds.append(tagId);
}

void CDataFile::slinedata::setListIntValueAt(int i, int j, int tagId, const QString &id)
{
    auto *value = static_cast<SDTCategorySet *>(getFieldExt(i, TypeTags, id));
    // A j outside the tag list is ignored rather than appended.
    if (!value || j < 0 || j >= value->tagIds.size())
        return;
    value->tagIds[j] = tagId;
}

void CDataFile::slinedata::clearListIntValue(int i, const QString &id)
{
    if (auto *value = static_cast<SDTCategorySet *>(getFieldExt(i, TypeTags, id)))
        value->tagIds.clear();
}

void CDataFile::slinedata::setListStringValue(int i, const QList<QString> &list, const QString &id)
{
    if (auto *value = static_cast<SDTAuthors *>(getFieldExt(i, TypeAuthors, id)))
        value->names = list;
}

void CDataFile::slinedata::appendStringListValue(int i, const QString &name, const QString &id)
{
    if (auto *value = static_cast<SDTAuthors *>(getFieldExt(i, TypeAuthors, id)))
        value->names.append(name);
}

void CDataFile::slinedata::setFormulaValue(int i, const QString &script, const QString &id)
{
    if (auto *value = static_cast<SDTFormula *>(getFieldExt(i, TypeFormula, id)))
        value->script = script;
}

void CDataFile::slinedata::setSdtFormula(int i, const SDTFormula &formula, const QString &id)
{
    // The six members are copied one by one into the stored formula, and its field name stays as
    // it was.
    if (auto *value = static_cast<SDTFormula *>(getFieldExt(i, TypeFormula, id))) {
        value->numberResult = formula.numberResult;
        value->textResult = formula.textResult;
        value->textResult2 = formula.textResult2;
        value->script = formula.script;
        value->reservedInt = formula.reservedInt;
        value->setReservedText(formula.reservedText());
    }
}

void CDataFile::slinedata::setStdLocation(int i, const SDTLocation &location, const QString &id)
{
    // Both location overloads send the two coordinates to the same setter.
    setSdtLocation(i, location.latitude, location.longitude, id);
}

void CDataFile::slinedata::setSdtLocation(int i, const SDTLocation &location, const QString &id)
{
    setSdtLocation(i, location.latitude, location.longitude, id);
}

void CDataFile::slinedata::setSdtLocation(int i, double latitude, double longitude,
                                          const QString &id)
{
    if (auto *value = static_cast<SDTLocation *>(getFieldExt(i, TypeLocation, id))) {
        value->latitude = latitude;
        value->longitude = longitude;
    }
}
