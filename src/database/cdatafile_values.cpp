#include "cdatafile.h"

#include "charfolding.h"

#include <QHash>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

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
    freeField(value);
    return true;
}

void CDataFile::freeField(SDT_ClassName *value)
{
    if (!value)
        return;
    switch (EntryTypes(value->type())) {
    case TypeNumber:
        delete static_cast<SDTNumber *>(value);
        return;
    case TypeInteger:
        delete static_cast<SDTInteger *>(value);
        return;
    case TypeDate:
        delete static_cast<SDTDate *>(value);
        return;
    case TypeString:
        delete static_cast<SDTString *>(value);
        return;
    case TypeText:
        delete static_cast<SDTText *>(value);
        return;
    case TypeImageList:
        delete static_cast<SDTImageList *>(value);
        return;
    case TypeCategory:
        delete static_cast<SDTCategory *>(value);
        return;
    case TypeFixedCategory:
        delete static_cast<SDTFixedCategory *>(value);
        return;
    case TypeTags:
        delete static_cast<SDTCategorySet *>(value);
        return;
    case TypeRating:
        delete static_cast<SDTRating *>(value);
        return;
    case TypeIcon:
        delete static_cast<SDTIcon *>(value);
        return;
    case TypeUnnamed:
        delete static_cast<SDTUnnamed *>(value);
        return;
    case TypeAuthors:
        delete static_cast<SDTAuthors *>(value);
        return;
    case TypeFormula:
        delete static_cast<SDTFormula *>(value);
        return;
    case TypeLocation:
        delete static_cast<SDTLocation *>(value);
        return;
    case TypeTime:
        delete static_cast<SDTTime *>(value);
        return;
    case TypeNone:
        break;
    }
    // Every constructor sets one of the codes above; no class has this one.
    Q_UNREACHABLE();
}

void CDataFile::freeFields(const QVector<SDT_ClassName *> &values)
{
    for (SDT_ClassName *value : values)
        freeField(value);
}

void CDataFile::freeDataLine(slinedata *record)
{
    if (!record)
        return;
    const QVector<SDT_ClassName *> fields = record->getFields();
    record->clearFields();
    freeFields(fields);
}

// ---- Field names of values -----------------------------------------------
//
// Place 0 is the null name; every other name keeps the place it was first
// given. Names are added under a mutex and read without one: a chunk of the
// table, once published, never moves, and a place is handed out only after
// its name is in it. Each thread remembers the places of the names it
// looked up last by their shared data, so the file reader, which passes the
// same definition's identifier for every item, seldom takes the lock.

namespace {

constexpr quint32 valueNameChunkBits = 8;
constexpr quint32 valueNameChunkSize = 1u << valueNameChunkBits;
constexpr quint32 valueNameLimit = 1u << 24; // the width of SDT_ClassName's place
constexpr quint32 valueNameChunkCount = valueNameLimit / valueNameChunkSize;

// The chunks by place >> valueNameChunkBits. Zero-initialised static
// storage: a collection names a few dozen fields, and the entries it never
// reaches take no memory.
std::atomic<QString *> valueNameChunks[valueNameChunkCount];

struct ValueNameTable
{
    ValueNameTable()
    {
        valueNameChunks[0].store(new QString[valueNameChunkSize], std::memory_order_release);
    }

    std::mutex mutex;
    QHash<QString, quint32> places;
    quint32 count = 1; // place 0 holds the null name
};

ValueNameTable &valueNameTable()
{
    static auto *table = new ValueNameTable; // never destroyed: values may outlive statics
    return *table;
}

} // namespace

quint32 CDataFile::SDT_ClassName::nameIndex(const QString &name)
{
    if (name.isNull())
        return 0;
    struct Remembered
    {
        QString name; // holds the shared data, so its address names this text
        quint32 place = 0;
    };
    // Room for the names of a large template (spread by a multiplicative
    // hash of the address). Two names of one template often land on the
    // same place: each place has a second one beside it, where the name
    // there moves when another comes, so that two such names do not push
    // each other out for every item.
    constexpr int rememberedBits = 7;
    thread_local Remembered remembered[1 << rememberedBits];
    QString::DataPtr data = const_cast<QString &>(name).data_ptr();
    const quint64 spread = quint64(reinterpret_cast<quintptr>(data)) * 0x9E3779B97F4A7C15ull;
    const quint64 at = spread >> (64 - rememberedBits);
    Remembered &slot = remembered[at];
    if (slot.name.data_ptr() == data)
        return slot.place;
    Remembered &beside = remembered[at ^ 1];
    if (beside.name.data_ptr() == data)
        return beside.place;

    ValueNameTable &table = valueNameTable();
    quint32 place = 0;
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        const auto found = table.places.constFind(name);
        if (found != table.places.constEnd()) {
            place = found.value();
        } else {
            if (table.count >= valueNameLimit)
                qFatal("more than %u distinct field names", valueNameLimit - 1);
            place = table.count;
            QString *chunk
                = valueNameChunks[place >> valueNameChunkBits].load(std::memory_order_relaxed);
            if (!chunk) {
                chunk = new QString[valueNameChunkSize];
                valueNameChunks[place >> valueNameChunkBits].store(chunk,
                                                                   std::memory_order_release);
            }
            chunk[place & (valueNameChunkSize - 1)] = name;
            table.places.insert(name, place);
            ++table.count;
        }
    }
    std::swap(slot, beside);
    slot.name = name;
    slot.place = place;
    return place;
}

const QString &CDataFile::SDT_ClassName::nameAt(quint32 index)
{
    valueNameTable(); // makes the chunk of place 0
    const QString *chunk
        = valueNameChunks[index >> valueNameChunkBits].load(std::memory_order_acquire);
    return chunk[index & (valueNameChunkSize - 1)];
}

// Each value keeps its field's name in 32 bits beside the type code, and
// carries no virtual table pointer.
static_assert(sizeof(CDataFile::SDTInteger) == 8 && sizeof(CDataFile::SDTNumber) == 16
                  && sizeof(CDataFile::SDTString) == 16 && sizeof(CDataFile::SDTCategory) == 16
                  && sizeof(CDataFile::SDTFormula) == 40 && sizeof(CDataFile::SDTLocation) == 24,
              "the name's place and the type code share one word");
static_assert(sizeof(CDataFile::slinedata) == 32, "a record's flag shares the word of its id");
static_assert(!std::is_polymorphic<CDataFile::SDT_ClassName>::value,
              "values are freed by their type code, not through a virtual destructor");

// ---- Values in blocks -------------------------------------------------------
//
// A value does not know whether it lives in a block, so operator delete looks
// its address up in the table of live blocks. The table and the decision to
// free a block are guarded by one mutex; making a value in the block that an
// arena is filling only counts it.

struct CDataFileValueArena::Block
{
    char *begin = nullptr;
    std::size_t size = 0;
    std::size_t used = 0;
    // Values made minus values freed. While the arena fills the block it
    // counts what it makes by itself and adds that when it lets go, so that
    // making a value takes no lock; until then this may be negative.
    int live = 0;
    bool filling = true; // its arena may still make values in it
    bool mapped = false; // mapped by reserve() rather than taken from the heap
};

namespace {

using Block = CDataFileValueArena::Block;

// Enough for the values of about a hundred items.
constexpr std::size_t blockBytes = 64 * 1024;
// Every value class holds pointers, doubles and 64-bit integers at most.
constexpr std::size_t valueAlign = 8;
static_assert(alignof(CDataFile::SDTFormula) <= valueAlign
                  && alignof(CDataFile::SDTIcon) <= valueAlign
                  && alignof(CDataFile::SDTLocation) <= valueAlign,
              "values in blocks are 8-byte aligned");

std::mutex &blocksMutex()
{
    static std::mutex *mutex = new std::mutex; // never destroyed: values may outlive statics
    return *mutex;
}

// Live blocks by start address.
std::map<std::uintptr_t, Block *> &blocks()
{
    static auto *table = new std::map<std::uintptr_t, Block *>;
    return *table;
}

// The block holding address p, or null. Call with the mutex held.
Block *blockOf(const void *p)
{
    const auto &table = blocks();
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(p);
    auto it = table.upper_bound(address);
    if (it == table.begin())
        return nullptr;
    --it;
    return address < it->first + it->second->size ? it->second : nullptr;
}

// Call with the mutex held.
void releaseBlock(Block *block)
{
    blocks().erase(reinterpret_cast<std::uintptr_t>(block->begin));
    if (block->mapped)
        ::munmap(block->begin, block->size);
    else
        ::operator delete(block->begin);
    delete block;
}

// The size of the system's large pages (transparent huge pages).
constexpr std::size_t largePageBytes = std::size_t(2) << 20;

std::size_t roundedUp(std::size_t bytes, std::size_t unit)
{
    return (bytes + unit - 1) / unit * unit;
}

// bytes (a multiple of the page size) of fresh memory starting on a large
// page boundary and marked for large pages, or null. Only the block itself
// stays mapped.
char *mapLargePages(std::size_t bytes)
{
    const std::size_t spare = largePageBytes;
    void *mapping = ::mmap(nullptr, bytes + spare, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    char *start = static_cast<char *>(mapping);
    char *aligned = reinterpret_cast<char *>(
        roundedUp(reinterpret_cast<std::uintptr_t>(start), largePageBytes));
    const std::size_t head = std::size_t(aligned - start);
    if (head > 0)
        ::munmap(start, head);
    if (spare > head)
        ::munmap(aligned + bytes, spare - head);
#ifdef MADV_HUGEPAGE
    // Only a hint: without large pages the block is ordinary memory.
    ::madvise(aligned, bytes, MADV_HUGEPAGE);
#endif
    return aligned;
}

// The arena is done with the block, having made `made` values in it. Call
// with the mutex held.
void letGo(Block *block, int made)
{
    block->filling = false;
    block->live += made;
    if (block->live == 0)
        releaseBlock(block);
}

// Makes block the arena's current one (current and made are the arena's),
// letting go of the one before.
void adoptBlock(Block *&current, int &made, Block *block)
{
    std::lock_guard<std::mutex> lock(blocksMutex());
    if (current)
        letGo(current, made);
    blocks().emplace(reinterpret_cast<std::uintptr_t>(block->begin), block);
    current = block;
    made = 0;
}

} // namespace

void *CDataFile::SDT_ClassName::operator new(std::size_t size)
{
    return ::operator new(size);
}

void CDataFile::SDT_ClassName::operator delete(void *value)
{
    CDataFileValueArena::release(value);
}

void *CDataFile::slinedata::operator new(std::size_t size)
{
    return ::operator new(size);
}

void CDataFile::slinedata::operator delete(void *record)
{
    CDataFileValueArena::release(record);
}

void CDataFileValueArena::release(void *memory)
{
    if (!memory)
        return;
    {
        std::lock_guard<std::mutex> lock(blocksMutex());
        if (Block *block = blockOf(memory)) {
            if (--block->live == 0 && !block->filling)
                releaseBlock(block);
            return;
        }
    }
    ::operator delete(memory);
}

namespace {
// The arena of the innermost ReferenceScope on this thread.
thread_local CDataFileValueArena *referenceArena = nullptr;
} // namespace

CDataFileValueArena::ReferenceScope::ReferenceScope(CDataFileValueArena *arena)
    : m_previous(referenceArena)
{
    referenceArena = arena;
}

CDataFileValueArena::ReferenceScope::~ReferenceScope()
{
    referenceArena = m_previous;
}

void *idNameImg::operator new(std::size_t size)
{
    return referenceArena ? referenceArena->allocate(size) : ::operator new(size);
}

void idNameImg::operator delete(void *entry)
{
    CDataFileValueArena::release(entry);
}

CDataFile::slinedata *CDataFileValueArena::newRecord()
{
    // The record's own operator new would put it on the heap.
    return ::new (allocate(sizeof(CDataFile::slinedata))) CDataFile::slinedata;
}

CDataFileValueArena::~CDataFileValueArena()
{
    if (!m_block)
        return;
    std::lock_guard<std::mutex> lock(blocksMutex());
    letGo(m_block, m_made);
}

void CDataFileValueArena::reserve(std::size_t bytes)
{
    bytes = roundedUp(bytes, valueAlign);
    if (bytes <= blockBytes || (m_block && m_block->size - m_block->used >= bytes))
        return;
    // Without room for one large page the heap's blocks do as well.
    if (bytes < largePageBytes)
        return;
    const long systemPage = ::sysconf(_SC_PAGESIZE);
    const std::size_t mappedBytes = roundedUp(bytes, systemPage > 0 ? std::size_t(systemPage) : 4096);
    char *memory = mapLargePages(mappedBytes);
    if (!memory)
        return;
    auto *block = new Block;
    block->begin = memory;
    block->size = mappedBytes;
    block->mapped = true;
    adoptBlock(m_block, m_made, block);
}

std::size_t CDataFileValueArena::recordBytes(int slotCount)
{
    return roundedUp(sizeof(CDataFile::slinedata), valueAlign)
        + roundedUp(CDataFile::slinedata::arenaSlotsBytes(slotCount), valueAlign);
}

std::size_t CDataFileValueArena::valueBytes(CDataFile::EntryTypes t)
{
    using C = CDataFile;
    std::size_t bytes = 0;
    switch (t) {
    case C::TypeNumber:
        bytes = sizeof(C::SDTNumber);
        break;
    case C::TypeInteger:
        bytes = sizeof(C::SDTInteger);
        break;
    case C::TypeDate:
        bytes = sizeof(C::SDTDate);
        break;
    case C::TypeString:
        bytes = sizeof(C::SDTString);
        break;
    case C::TypeText:
        bytes = sizeof(C::SDTText);
        break;
    case C::TypeImageList:
        bytes = sizeof(C::SDTImageList);
        break;
    case C::TypeCategory:
        bytes = sizeof(C::SDTCategory);
        break;
    case C::TypeFixedCategory:
        bytes = sizeof(C::SDTFixedCategory);
        break;
    case C::TypeTags:
        bytes = sizeof(C::SDTCategorySet);
        break;
    case C::TypeRating:
        bytes = sizeof(C::SDTRating);
        break;
    case C::TypeIcon:
        bytes = sizeof(C::SDTIcon);
        break;
    case C::TypeUnnamed:
        bytes = sizeof(C::SDTUnnamed);
        break;
    case C::TypeAuthors:
        bytes = sizeof(C::SDTAuthors);
        break;
    case C::TypeFormula:
        bytes = sizeof(C::SDTFormula);
        break;
    case C::TypeLocation:
        bytes = sizeof(C::SDTLocation);
        break;
    case C::TypeTime:
        bytes = sizeof(C::SDTTime);
        break;
    case C::TypeNone:
        break;
    }
    return roundedUp(bytes, valueAlign);
}

void *CDataFileValueArena::allocate(std::size_t size)
{
    size = (size + valueAlign - 1) & ~(valueAlign - 1);
    if (!m_block || m_block->used + size > m_block->size) {
        auto *block = new Block;
        block->size = std::max(blockBytes, size);
        block->begin = static_cast<char *>(::operator new(block->size));
        adoptBlock(m_block, m_made, block);
    }
    void *place = m_block->begin + m_block->used;
    m_block->used += size;
    ++m_made;
    return place;
}

template<typename Value> Value *CDataFileValueArena::make(const QString &fieldName)
{
    // The values' own operator new would put them on the heap.
    return ::new (allocate(sizeof(Value))) Value(fieldName);
}

CDataFile::SDT_ClassName *CDataFileValueArena::newField(CDataFile::EntryTypes t,
                                                       const QString &fieldName)
{
    using C = CDataFile;
    switch (t) {
    case C::TypeNumber:
        return make<C::SDTNumber>(fieldName);
    case C::TypeInteger:
        return make<C::SDTInteger>(fieldName);
    case C::TypeDate:
        return make<C::SDTDate>(fieldName);
    case C::TypeString:
        return make<C::SDTString>(fieldName);
    case C::TypeText:
        return make<C::SDTText>(fieldName);
    case C::TypeImageList:
        return make<C::SDTImageList>(fieldName);
    case C::TypeCategory:
        return make<C::SDTCategory>(fieldName);
    case C::TypeFixedCategory:
        return make<C::SDTFixedCategory>(fieldName);
    case C::TypeTags:
        return make<C::SDTCategorySet>(fieldName);
    case C::TypeRating:
        return make<C::SDTRating>(fieldName);
    case C::TypeIcon:
        return make<C::SDTIcon>(fieldName);
    case C::TypeUnnamed:
        return make<C::SDTUnnamed>(fieldName);
    case C::TypeAuthors:
        return make<C::SDTAuthors>(fieldName);
    case C::TypeFormula:
        return make<C::SDTFormula>(fieldName);
    case C::TypeLocation:
        return make<C::SDTLocation>(fieldName);
    case C::TypeTime:
        return make<C::SDTTime>(fieldName);
    case C::TypeNone:
        break;
    }
    return nullptr;
}

// ---- Texts held beside their values -----------------------------------------
//
// Reserved texts of formulas that are not empty (and search forms that found
// no place in the table below) by the value they belong to. A value's entry
// is made, changed and dropped only through that value; the table's nodes
// never move, so the reference it gives stays valid while other values come
// and go.

namespace {

struct BesideTable
{
    std::shared_mutex mutex;
    std::unordered_map<const CDataFile::SDT_ClassName *, QString> texts;
};

BesideTable &textsBeside()
{
    static auto *table = new BesideTable; // never destroyed: values may outlive statics
    return *table;
}

void holdBeside(const CDataFile::SDT_ClassName *value, const QString &text)
{
    BesideTable &table = textsBeside();
    std::unique_lock<std::shared_mutex> lock(table.mutex);
    table.texts[value] = text;
}

// The text held for value; it has one.
const QString &heldBeside(const CDataFile::SDT_ClassName *value)
{
    BesideTable &table = textsBeside();
    std::shared_lock<std::shared_mutex> lock(table.mutex);
    return table.texts.find(value)->second;
}

void dropBeside(const CDataFile::SDT_ClassName *value)
{
    BesideTable &table = textsBeside();
    std::unique_lock<std::shared_mutex> lock(table.mutex);
    table.texts.erase(value);
}

} // namespace

// ---- Search forms by place -------------------------------------------------
//
// The search forms of String and Text values that differ from their text,
// each at a place the value keeps in its own first word: reading one is an
// index into a chunk, without a lock or a hash look-up, which the fast search
// does for every such value at every keystroke. Places are handed out and
// taken back under a mutex; a chunk, once published, never moves, and a
// place is only written through the value that holds it. Place 0 is never
// handed out: a value whose form found no place (all 2^24 - 1 taken) keeps
// it in the table by address above.

namespace {

constexpr quint32 formChunkBits = 10;
constexpr quint32 formChunkSize = 1u << formChunkBits;
constexpr quint32 formPlaceLimit = 1u << 24; // the width of SDTStringValue::m_formPlace
constexpr quint32 formChunkCount = formPlaceLimit / formChunkSize;

// Zero-initialised static storage: only the chunks in use take memory.
std::atomic<QString *> formChunks[formChunkCount];

struct FormPlaces
{
    std::mutex mutex;
    std::vector<quint32> freed;
    quint32 count = 1; // place 0 means "none"
};

FormPlaces &formPlaces()
{
    static auto *places = new FormPlaces; // never destroyed: values may outlive statics
    return *places;
}

QString &formAt(quint32 place)
{
    QString *chunk = formChunks[place >> formChunkBits].load(std::memory_order_acquire);
    return chunk[place & (formChunkSize - 1)];
}

// A free place, or 0 when there is none.
quint32 takeFormPlace()
{
    FormPlaces &places = formPlaces();
    std::lock_guard<std::mutex> lock(places.mutex);
    if (!places.freed.empty()) {
        const quint32 place = places.freed.back();
        places.freed.pop_back();
        return place;
    }
    if (places.count >= formPlaceLimit)
        return 0;
    const quint32 place = places.count++;
    std::atomic<QString *> &chunk = formChunks[place >> formChunkBits];
    if (!chunk.load(std::memory_order_relaxed))
        chunk.store(new QString[formChunkSize], std::memory_order_release);
    return place;
}

void giveBackFormPlace(quint32 place)
{
    formAt(place) = QString();
    FormPlaces &places = formPlaces();
    std::lock_guard<std::mutex> lock(places.mutex);
    places.freed.push_back(place);
}

} // namespace

CDataFile::SDTString::SDTString(const SDTString &other)
    : SDTStringValue(other)
{
    if (m_search == SearchForm::Own) {
        // The place is the other value's: this one takes its own.
        m_search = SearchForm::Null;
        m_formPlace = 0;
        holdForm(other.ownForm());
    }
}

CDataFile::SDTString &CDataFile::SDTString::operator=(const SDTString &other)
{
    if (&other == this)
        return *this;
    SDT_ClassName::operator=(other);
    if (other.m_search == SearchForm::Own) {
        holdForm(other.ownForm());
    } else {
        if (m_search == SearchForm::Own)
            dropOwnForm();
        m_search = other.m_search;
    }
    text = other.text;
    return *this;
}

void CDataFile::SDTString::setSearchForm(const QString &form)
{
    if (form.isNull() || (form == text && !text.isNull())) {
        const SearchForm next = form.isNull() ? SearchForm::Null : SearchForm::Text;
        if (m_search == SearchForm::Own)
            dropOwnForm();
        m_search = next;
        return;
    }
    holdForm(form);
}

void CDataFile::SDTString::keepSearchForm()
{
    if (m_search == SearchForm::Pending)
        searchFormElsewhere();
    if (m_search == SearchForm::Text)
        holdForm(text);
}

const QString &CDataFile::SDTString::searchFormElsewhere() const
{
    static const QString null;
    switch (m_search) {
    case SearchForm::Null:
        return null;
    case SearchForm::Text:
        return text;
    case SearchForm::Pending: {
        QString folded = text;
        replaceModifiedCharacters(folded, QString());
        if (folded.isNull() == text.isNull() && folded == text) {
            m_search = SearchForm::Text;
            return text;
        }
        holdForm(folded);
        break;
    }
    case SearchForm::Own:
        break;
    }
    return ownForm();
}

const QString &CDataFile::SDTString::ownForm() const
{
    return m_formPlace != 0 ? formAt(m_formPlace) : heldBeside(this);
}

void CDataFile::SDTString::holdForm(const QString &form) const
{
    if (m_search == SearchForm::Own) {
        if (m_formPlace != 0)
            formAt(m_formPlace) = form;
        else
            holdBeside(this, form);
        return;
    }
    m_formPlace = takeFormPlace();
    if (m_formPlace != 0)
        formAt(m_formPlace) = form;
    else
        holdBeside(this, form);
    m_search = SearchForm::Own;
}

void CDataFile::SDTString::dropOwnForm() const
{
    if (m_formPlace != 0)
        giveBackFormPlace(m_formPlace);
    else
        dropBeside(this);
    m_formPlace = 0;
    m_search = SearchForm::Null;
}

CDataFile::SDTFormula::SDTFormula(const SDTFormula &other)
    : SDT_ClassName(other)
    , reservedInt(other.reservedInt)
    , numberResult(other.numberResult)
    , textResult(other.textResult)
    , textResult2(other.textResult2)
    , script(other.script)
{
    setHoldsBeside(false);
    setReservedText(other.reservedText());
}

CDataFile::SDTFormula &CDataFile::SDTFormula::operator=(const SDTFormula &other)
{
    if (&other == this)
        return *this;
    SDT_ClassName::operator=(other);
    reservedInt = other.reservedInt;
    numberResult = other.numberResult;
    textResult = other.textResult;
    textResult2 = other.textResult2;
    script = other.script;
    setReservedText(other.reservedText());
    return *this;
}

const QString &CDataFile::SDTFormula::reservedText() const
{
    static const QString empty = QStringLiteral("");
    return holdsBeside() ? heldBeside(this) : empty;
}

void CDataFile::SDTFormula::setReservedText(const QString &text)
{
    if (text.isEmpty() && !text.isNull()) {
        if (holdsBeside())
            dropReservedText();
        return;
    }
    holdBeside(this, text);
    setHoldsBeside(true);
}

void CDataFile::SDTFormula::dropReservedText()
{
    dropBeside(this);
    setHoldsBeside(false);
}
