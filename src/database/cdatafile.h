#pragma once

#include "idnameimg.h"
#include "scripthostprotocol.h"
#include "userwait.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include <algorithm>
#include <memory>

class CStorage;
class CDataFileValueArena;
class CategoryValueIndex;
class CAppSettings;
namespace DbStream {
class BufferReader;
}
class ProgressSink;
class QJSValue;
class ScriptHost;
struct ScriptHostResult;
struct ScriptResult;

// One open collection database held in memory: header, field definitions,
// template record, items, filters, per-database settings and the host its
// formulas run in. The workspace keeps one object for the whole run and loads every
// database into it. Everything runs on the GUI thread.
class CDataFile
{
public:
    // Field type codes, stored as 32-bit signed integers in values, field
    // definitions and the database file. Codes 5 and 12 have no type name;
    // code 5 has no value class.
    enum EntryTypes : qint32 {
        TypeNumber = 0,
        TypeInteger = 1,
        TypeDate = 2,
        TypeString = 3,
        TypeText = 4,
        TypeNone = 5,
        TypeImageList = 6,
        TypeCategory = 7,
        TypeFixedCategory = 8,
        TypeTags = 9,
        TypeRating = 10,
        TypeIcon = 11,
        TypeUnnamed = 12,
        TypeAuthors = 13,
        TypeFormula = 14,
        TypeLocation = 15,
        TypeTime = 16
    };

    // Packed date 2000-01-01: year << 16 | month << 8 | day.
    static constexpr qint32 defaultPackedDate = 0x07D00101;

    // ---- Field values ---------------------------------------------------
    // Defined in cdatafile_fieldvalues.h, included at the end of this header.
    class SDT_ClassName;
    class SDTNumber;
    class SDTInteger;
    class SDTDate;
    class SDTRating;
    class SDTTime;
    class SDTUnnamed;
    class SDTStringValue;
    class SDTString;
    class SDTText;
    class SDTCategory;
    class SDTFixedCategory;
    class SDTImageList;
    class SDTCategorySet;
    class SDTAuthors;
    class SDTIcon;
    class SDTFormula;
    class SDTLocation;

    // ---- Records --------------------------------------------------------

    // The record id of a record (see slinedata::id). It reads and assigns as
    // a plain int. Once a record list holds the record, every change of the
    // id is counted, so that the lists' id index notices an id changed in
    // place and is rebuilt before it is trusted again: otherwise a look-up
    // could give a later record than the first one with the id.
    class RecordId
    {
    public:
        RecordId() = default;
        // A copy is a plain value, held by no list.
        RecordId(const RecordId &other)
            : m_value(other.m_value)
        {
        }
        RecordId &operator=(const RecordId &other) { return *this = other.m_value; }
        RecordId &operator=(qint32 value)
        {
            if (value != m_value) {
                m_value = value;
                if (m_listed)
                    countChange();
            }
            return *this;
        }
        operator qint32() const { return m_value; }
        qint32 value() const { return m_value; }

        // How many ids of listed records have changed since the start.
        static quint64 changes();
        // Called by a record list that takes the record.
        void markListed() { m_listed = true; }

    private:
        static void countChange();

        qint32 m_value = 0;
        bool m_listed = false;
    };

    // One item, or the template record of default values. It holds one value
    // slot per field definition, in definition order. The record owns the
    // values in its slots: its destructor frees whatever is still there, so a
    // value must never sit in two records. `setField`, `setFields` and
    // `clearFields` hand displaced values back to the caller.
    //
    // The typed accessors take a slot index, the field identifier (or an
    // empty text) and sometimes a type; the index is a hint (see
    // `getFieldExt`). A missing value never fails: getters give a default,
    // setters do nothing.
    class slinedata
    {
    public:
        slinedata() = default;
        ~slinedata();
        slinedata(const slinedata &) = delete;
        slinedata &operator=(const slinedata &) = delete;

        // A record is made on its own, or in a block of a
        // CDataFileValueArena with its values (the file reader); delete
        // frees either.
        static void *operator new(std::size_t size);
        static void operator delete(void *record);

        QDateTime time; // last change, UTC
        qint64 uid = 0; // permanent identifier, 0 until assigned
        // Record id while the database is open; 0 until assigned. The flag
        // after it takes the room at the end of the id (an 8-byte record
        // less per item).
        [[no_unique_address]] RecordId id;
        quint8 flag = 0; // 1 on the template record while its defaults are edited

        // Slot operations; they test neither type nor identifier.
        int fieldsSize() const { return m_slots ? m_slots->size : 0; }
        // A copy of the slots.
        QVector<SDT_ClassName *> getFields() const;
        SDT_ClassName *getField(int i) const;
        bool isFieldNull(int i) const { return getField(i) == nullptr; }
        bool checkIndex(int i) const { return i >= 0 && i < fieldsSize(); }
        bool checkIndexNULL(int i) const { return getField(i) != nullptr; }
        int getEntryType(int i) const;
        QVector<EntryTypes> getEntryTypes() const;
        QString getFieldName(int i) const;
        QStringList getFieldNames() const;
        void setFieldName(int i, const QString &id);
        // Puts a value into an occupied slot; a null value empties it. The
        // displaced value is not freed.
        void setField(int i, SDT_ClassName *value, const QString &id);
        void appendField(SDT_ClassName *value, const QString &id);
        // Appends value with the field name it has.
        void appendField(SDT_ClassName *value);
        // Replaces the slot vector; the old values are not freed.
        void setFields(const QVector<SDT_ClassName *> &fields);
        // Empties the slot vector without freeing the values.
        void clearFields();
        // Room for count slots, placed in arena when given (the slots are
        // empty afterwards; the old values are not freed). Slots in an arena
        // are held compactly while their values lie near them (see Slots).
        void reserveFields(int count, CDataFileValueArena *arena = nullptr);
        // Bytes of the block that reserveFields takes for count slots in an
        // arena.
        static std::size_t arenaSlotsBytes(int count);
        void deleteField(int i);
        bool deleteField(int i, CDataFile *db, EntryTypes t, const QString &id);
        void deleteFields(EntryTypes t, CDataFile *db, const QString &id);

        // The value that accessors work on: the first slot from i onwards,
        // wrapping round to 0, whose value has type t and, when id is not
        // empty, field name id. Null when i is out of range or nothing matches.
        SDT_ClassName *getFieldExt(int i, EntryTypes t, const QString &id) const;

        // Typed getters.
        QString getStringValue(int i, EntryTypes t, const QString &id) const;
        QString getStringValueNoModified(int i, EntryTypes t, const QString &id) const;
        double getDoubleValue(int i, EntryTypes t, const QString &id) const;
        int getIntValue(int i, EntryTypes t, const QString &id) const;
        QList<idNameImg> getListIdNameImg(int i, const QString &id) const;
        int getListIdNameImgSize(int i, const QString &id) const;
        // Entry j; id 0 and a null name also when j is outside the list.
        idNameImg getListIdNameImgAt(int i, int j, const QString &id) const;
        QList<int> getListIntValue(int i, EntryTypes t, const QString &id) const;
        QList<QString> getStringList(int i, const QString &id) const;
        QString getStringListValue(int i, int j, const QString &id) const;
        QList<QImage> getListImages(int i, EntryTypes t, const QString &id) const;
        void getListImages(int i, EntryTypes t, const QString &id, QList<QImage> *out) const;
        QString getFormulaValue(int i, const QString &id) const;
        QString getFormulaStringValue(int i, const QString &id) const;
        SDTNumber getSdtNumber(int i, const QString &id) const;
        SDTDate getSdtDate(int i, const QString &id) const;
        SDTString getSdtString(int i, const QString &id) const;
        SDTText getSdtText(int i, const QString &id) const;
        SDTCategorySet getSdtCategorySet(int i, const QString &id) const;
        SDTIcon getSdtIcon(int i, const QString &id) const;
        SDTLocation getStdLocation(int i, const QString &id) const;
        SDTTime getSdtTime(int i, const QString &id) const;
        // *slotUsed (when given) tells whether slot i holds any value at all.
        SDTFormula getSdtFormula(int i, const QString &id, bool *slotUsed = nullptr) const;

        // Typed setters and list operations.
        void setStringValue(int i, const QString &value, EntryTypes t, const QString &id);
        void setCategoryStringValue(int i, const QString &value, const QString &id);
        void setFixedCategoryStringValue(int i, const QString &value, const QString &id);
        // Stores the folded copy of value as the search form.
        void setTextValueNoModified(int i, const QString &value, EntryTypes t, const QString &id);
        // Stores value unchanged as the search form.
        void setStringValueNoModified(int i, const QString &value, EntryTypes t, const QString &id);
        void setDoubleValue(int i, double value, const QString &id);
        void setIntValue(int i, int value, EntryTypes t, const QString &id);
        void setDateIntValue(int i, int value, const QString &id);
        void setRatingIntValue(int i, int value, const QString &id);
        void setTimeIntValue(int i, int value, const QString &id);
        void setIconUid(int i, long long uid, const QString &id);
        void setSdtIconUid(int i, long long uid, const QString &id);
        void setSdtIcon(int i, const SDTIcon &value, const QString &id);
        void setListImages(int i, const QList<QImage> &images, const QString &id);
        void clearListImages(int i, const QString &id);
        void setListIdNameImg(int i, const QList<idNameImg> &list, const QString &id);
        void appendListIdNameImg(int i, const idNameImg &entry, const QString &id);
        void setListIdNameImgAt(int i, int j, const idNameImg &entry, const QString &id);
        void clearListIdNameImg(int i, const QString &id);
        void setListIntValue(int i, const QList<int> &list, const QString &id);
        void appendListIntValue(int i, int value, const QString &id);
        // Does nothing when j is outside the list.
        void setListIntValueAt(int i, int j, int value, const QString &id);
        void clearListIntValue(int i, const QString &id);
        void setListStringValue(int i, const QList<QString> &list, const QString &id);
        void appendStringListValue(int i, const QString &value, const QString &id);
        void setFormulaValue(int i, const QString &script, const QString &id);
        void setSdtFormula(int i, const SDTFormula &value, const QString &id);
        void setStdLocation(int i, const SDTLocation &value, const QString &id);
        void setSdtLocation(int i, const SDTLocation &value, const QString &id);
        void setSdtLocation(int i, double latitude, double longitude, const QString &id);

        // Plain text of the value in slot i by its own type; "NO_VALUE" when
        // missing. Defined with the other values-as-text functions.
        QString getStringValueAnyType(int i, CDataFile *db, bool firstSlotFallback);

    private:
        // The slot count and room, followed by the slots, in one block
        // from the heap or from an arena.
        //
        // A block from an arena holds its slots near: each is the distance
        // from the block to its value in 8-byte steps, in 32 bits (0 for an
        // empty slot), which halves the slots of a loaded collection. The
        // file reader makes a record's values in the same arena right after
        // its slots. A value that lies too far for that (one made on the
        // heap and put into a slot later) makes the record's slots wide:
        // plain pointers in a new block from the heap.
        struct Slots
        {
            int size;
            quint32 capacity : 31;
            quint32 isNear : 1;

            SDT_ClassName *at(int i) const
            {
                if (!isNear)
                    return wide()[i];
                const qint32 steps = nearSteps()[i];
                return steps == 0 ? nullptr
                                  : reinterpret_cast<SDT_ClassName *>(
                                      reinterpret_cast<quintptr>(this) + quintptr(qintptr(steps) * 8));
            }
            // Puts value into slot i; false, changing nothing, when the
            // slots are near and value is too far for them.
            bool put(int i, SDT_ClassName *value)
            {
                if (!isNear) {
                    wide()[i] = value;
                    return true;
                }
                const qint64 distance = qint64(reinterpret_cast<quintptr>(value)
                                               - reinterpret_cast<quintptr>(this));
                const qint32 steps = value ? qint32(distance >> 3) : 0;
                if (value && (steps == 0 || qint64(steps) * 8 != distance))
                    return false;
                nearSteps()[i] = steps;
                return true;
            }
            static std::size_t bytes(int capacity, bool isNear);

        private:
            SDT_ClassName **wide() const
            {
                return reinterpret_cast<SDT_ClassName **>(const_cast<Slots *>(this) + 1);
            }
            qint32 *nearSteps() const
            {
                return reinterpret_cast<qint32 *>(const_cast<Slots *>(this) + 1);
            }
        };
        static Slots *makeSlots(int capacity, CDataFileValueArena *arena);
        // The same slots in a new wide block with room for capacity.
        void growSlots(int capacity);
        // Puts value into slot i, making the slots wide when it is too far
        // for near ones.
        void putSlot(int i, SDT_ClassName *value);

        Slots *m_slots = nullptr;
    };

    // The items of the database in display order, with an index from record
    // id to position so that `getIndex` needs no scan. It behaves like a
    // read-only QVector of record pointers; every change goes through the
    // mutators below, which keep the index in step. The list does not own
    // the records: the database object does. While it is held (a formula
    // pass finds its records by position), the mutators change nothing.
    class RecordList
    {
    public:
        using value_type = slinedata *;
        using const_iterator = QVector<slinedata *>::const_iterator;
        using iterator = const_iterator;

        int size() const { return m_items.size(); }
        int count() const { return m_items.size(); }
        int length() const { return m_items.size(); }
        bool isEmpty() const { return m_items.isEmpty(); }
        bool empty() const { return m_items.isEmpty(); }
        slinedata *at(int i) const { return m_items.at(i); }
        slinedata *operator[](int i) const { return m_items.at(i); }
        slinedata *value(int i) const { return m_items.value(i); }
        slinedata *first() const { return m_items.first(); }
        slinedata *last() const { return m_items.last(); }
        slinedata *constFirst() const { return m_items.constFirst(); }
        slinedata *constLast() const { return m_items.constLast(); }
        const_iterator begin() const { return m_items.cbegin(); }
        const_iterator end() const { return m_items.cend(); }
        const_iterator cbegin() const { return m_items.cbegin(); }
        const_iterator cend() const { return m_items.cend(); }
        const_iterator constBegin() const { return m_items.cbegin(); }
        const_iterator constEnd() const { return m_items.cend(); }
        int indexOf(slinedata *record, int from = 0) const { return m_items.indexOf(record, from); }
        bool contains(slinedata *record) const { return m_items.contains(record); }
        const QVector<slinedata *> &toVector() const { return m_items; }
        operator const QVector<slinedata *> &() const { return m_items; }

        // Every change below gives false (takeAt nullptr) and changes nothing
        // while the list is held (see hold()). A record offered to a refused
        // append, insert, replace or setRecords stays the caller's, and one
        // a refused removal names stays in the list: the caller frees, counts
        // and marks modified only what the list took or gave up.
        [[nodiscard]] bool append(slinedata *record);
        [[nodiscard]] bool push_back(slinedata *record) { return append(record); }
        [[nodiscard]] bool prepend(slinedata *record) { return insert(0, record); }
        [[nodiscard]] bool insert(int i, slinedata *record);
        [[nodiscard]] bool replace(int i, slinedata *record);
        [[nodiscard]] bool remove(int i) { return remove(i, 1); }
        [[nodiscard]] bool remove(int i, int n);
        [[nodiscard]] bool removeAt(int i) { return remove(i, 1); }
        // False too when the record is not in the list.
        [[nodiscard]] bool removeOne(slinedata *record);
        [[nodiscard]] bool removeFirst() { return remove(0, 1); }
        [[nodiscard]] bool removeLast() { return remove(m_items.size() - 1, 1); }
        [[nodiscard]] slinedata *takeAt(int i);
        [[nodiscard]] slinedata *takeFirst() { return takeAt(0); }
        [[nodiscard]] slinedata *takeLast() { return takeAt(m_items.size() - 1); }
        [[nodiscard]] bool move(int from, int to);
        [[nodiscard]] bool swapItemsAt(int i, int j);
        void reserve(int n) { m_items.reserve(n); }
        // The records are not freed.
        [[nodiscard]] bool clear();
        [[nodiscard]] bool setRecords(const QVector<slinedata *> &records);
        // Takes out the records at positions (ascending, each once) in one
        // pass over the list; the records are not freed. The watcher is
        // told of each.
        [[nodiscard]] bool removePositions(const QVector<int> &positions);
        template<typename LessThan> [[nodiscard]] bool sort(LessThan lessThan)
        {
            if (refused())
                return false;
            std::stable_sort(m_items.begin(), m_items.end(), lessThan);
            invalidate();
            return true;
        }

        // While held, the list refuses every change of its records or their
        // order, whoever asks: an insertion, a removal, a replacement, a
        // move, a sort or a clear does nothing and says so (false, takeAt
        // nullptr), and the first one of a hold is logged as a warning. The
        // callers ask CDataFile::recordsMayChange() first and tell the user;
        // this keeps the records whole when one does not.
        // Holds nest; a copy of the list is not held.
        void hold() { ++m_hold.count; }
        void release()
        {
            if (m_hold.count > 0 && --m_hold.count == 0)
                m_hold.told = false;
        }
        bool held() const { return m_hold.count > 0; }

        // Told of every record that enters or leaves the list; moves and
        // sorts say nothing. A copy of the list has no watcher.
        class Watcher
        {
        public:
            virtual ~Watcher() = default;
            virtual void recordAdded(slinedata *record) = 0;
            virtual void recordRemoved(slinedata *record) = 0;
            virtual void recordsReset() = 0;
        };
        void setWatcher(Watcher *watcher) { m_watcher.watcher = watcher; }

        // Position of the first record with this record id; -1 when none.
        // An id changed in place since the last look-up is noticed (see
        // RecordId): the index is then rebuilt once.
        int indexOfId(int recordId) const;
        // Rebuilds the index at the next look-up.
        void reindex() const { invalidate(); }

    private:
        void invalidate() const { m_indexValid = false; }
        // True (and logged once a hold) while held.
        bool refused() const;
        void rebuildIndex() const;
        void addToIndex(int recordId, int position) const;
        int lookupIndex(int recordId) const;

        QVector<slinedata *> m_items;
        // First position of each record id. Ids are handed out from a
        // counter, so they are dense: most live in a plain array indexed by
        // id (-1 for none), the rest in a hash.
        mutable QVector<int> m_denseIndex;
        mutable QHash<int, int> m_sparseIndex;
        mutable bool m_indexValid = true;
        // RecordId::changes() when the index was last made whole.
        mutable quint64 m_indexChanges = 0;
        struct WatcherSlot
        {
            WatcherSlot() = default;
            WatcherSlot(const WatcherSlot &) {}
            WatcherSlot &operator=(const WatcherSlot &) { return *this; }
            Watcher *watcher = nullptr;
        } m_watcher;
        struct HoldSlot
        {
            HoldSlot() = default;
            HoldSlot(const HoldSlot &) { }
            HoldSlot &operator=(const HoldSlot &) { return *this; }
            int count = 0;
            mutable bool told = false;
        } m_hold;
        void added(slinedata *record) const
        {
            if (record)
                record->id.markListed();
            if (m_watcher.watcher && record)
                m_watcher.watcher->recordAdded(record);
        }
        void removed(slinedata *record) const
        {
            if (m_watcher.watcher && record)
                m_watcher.watcher->recordRemoved(record);
        }
    };

    // ---- Field definitions and header -----------------------------------

    // One field definition of the record template.
    struct sdtype
    {
        qint32 type = -1;
        QString title;
        QString title2;
        QString id;
        QVector<QString> values; // for a Formula field, entry 0 is the script
        qint32 lp = 100; // grid column position from 1; 0 hidden
        qint32 addedFlag = 0;
        qint32 page = 0; // entry-form page from 1; 0 none
        qint32 itemPos[4] = { 0, 0, 0, 0 }; // ((y/8) << 8) | (x/8)
        qint32 itemSize[4] = { 0, 0, 0, 0 }; // ((h/8) << 8) | (w/8)
        qint32 colWidth = 80;
        qint32 listed = 0;
        qint32 layoutOrder = 100;
        qint32 layoutRegion = 0;
        qint32 layoutStyle = 0;
        qint32 flags = 0; // bit 0 currency, bit 1 formula yields text
        QString text2;
        qint8 colAlign = 0; // 0 left, 1 centre, 2 right
        bool tagsOn = false;
        QStringList tagsSelected;
        QMap<QString, QString> props;
    };

    // One entry of the grid column list that `genLocalData` builds.
    struct snames
    {
        QString title;
        QString id;
        QString title2;
        QVector<QString> values;
        int fieldIndex = 0;
        int colWidth = 0;
        int type = 0;
        int listed = 0;
        int lp = 0;
        int reserved = 0;
    };

    // A person named in Authors fields; kept in memory only.
    struct sPerson
    {
        QString firstName;
        QString lastName;
        QString fullName;
        QString text4;
        QString text5;
        QString text6;
        qint64 value8 = 0;
        qint32 number1 = 0;
        QString text7;
        qint32 number2 = 0;
        QString text8;
        QList<idNameImg> images;
        QString text9;
        QString text10;
        qint8 flag = 0;
    };

    // The comparison part of a filter condition.
    struct sFormulaElement
    {
        qint32 join = 0; // 1 OR, 2 OR NOT, 3 AND, 4 AND NOT; 6 in a first condition inverts
        qint32 op = 0; // operator code 1..10
        qint32 fieldIndex = 0;
        QString value;
        QString searchValue; // value folded for searches that ignore diacritics
        bool caseSensitive = false;
    };

    // One filter condition, or a group of nested conditions.
    struct FILTERS_OP : sFormulaElement
    {
        QStringList texts;
        QVector<FILTERS_OP> subOps;
        bool result = false;
    };

    // A named list of conditions.
    struct sFilter
    {
        QVector<FILTERS_OP> ops;
        QString name;
    };

    // One field entry of a preview layout.
    struct layoutField
    {
        qint32 region = 0;
        QString fieldId;
        QColor titleColor;
        QColor valueColor;
        qint32 order = 0;
        QFont titleFont;
        QFont valueFont;
        bool titleVisible = false;
        bool valueVisible = false;
        QString separator;
        QString align;
        QString alignNameImage;
    };

    // A named preview layout.
    struct layoutType
    {
        QString name;
        QList<layoutField> fields;
        QString templateName;
    };

    // What the header peek of a database file reports.
    struct sDBFile
    {
        qint32 docType = 0;
        QString docName;
        QString path;
        QImage icon;
        QString cfuid;
        qint32 accessMode = 0;
        qint32 lineCount = 0;
        QString password; // still scrambled
        qint32 reserved = 1;
        QDateTime lastModified;
    };

    // The header, the field definitions, the records and the per-database
    // settings.
    struct sdoc
    {
        qint32 accessMode = 0; // 0 open, 1 password
        QString password; // scrambled
        QString cfuid;
        QString docName;
        qint32 docType = 0;
        QImage icon;
        QVector<sdtype> docHeader;
        RecordList lines; // owned by the database object
        slinedata *defLine = nullptr; // template record, owned by the database object
        QVector<QPair<QString, QIcon>> forms;
        QVector<sFilter> filters;
        QVector<sPerson> persons;
        qint32 gridRowHeight = 0;
        QString curTempl;
        qint32 gridSort = 0;
        qint32 catGroup = 0;
        qint32 curPosition = 0;
        QString curSymbol;
        qint32 numFormat = 0;
        QString dateFormat;
        QString statVersion;
        QStringList statSettings;
        QStringList cardSettings;
        QList<QByteArray> cards;
        QMap<QString, QString> props;
        QStringList layoutTemplates;
        qint32 curLayout = 0;
        qint32 nextId = 0;
        QString fileName;
        bool tagsFilterOn = false;
        qint8 previewImages = 1;
        quint8 previewQuality = 2;
        qint32 titleField = 0;
        QSize maxImageSize = QSize(-1, -1);

        // Identifier of field definition i; empty when i is out of range.
        QString getFieldName(int i) const;
    };

    // ---- The database object ---------------------------------------------

    // A light object has no image store, settings or template record; it
    // only reads the header part of a file.
    CDataFile(CStorage *store, CAppSettings *appSettings, bool lightObject);
    // Frees every record, the template record and the preview layouts.
    ~CDataFile();
    CDataFile(const CDataFile &) = delete;
    CDataFile &operator=(const CDataFile &) = delete;

    // Type name of a code; "-" for 5, 12 and unknown codes.
    static QString dtypeName(EntryTypes t);
    // A new value of type t with its defaults; null for 5 and unknown codes.
    // The caller owns it.
    static SDT_ClassName *newField(EntryTypes t, const QString &fieldName);
    // Frees value, made by newField, an arena or the file reader, with the
    // destructor of the class its type code names; null does nothing. Every
    // value is freed here (a delete of a value does not compile).
    static void freeField(SDT_ClassName *value);
    // Frees every value in values; the slots that held them are the
    // caller's to empty.
    static void freeFields(const QVector<SDT_ClassName *> &values);
    struct FieldDeleter
    {
        void operator()(SDT_ClassName *value) const { freeField(value); }
    };
    // Owns one value.
    using FieldPtr = std::unique_ptr<SDT_ClassName, FieldDeleter>;
    // Frees value when it has type t and (unless fieldName is empty) that
    // field name; false leaves it untouched.
    static bool deleteField(SDT_ClassName *value, EntryTypes t, const QString &fieldName);
    // Frees every value of the record and leaves it with no slots.
    static void freeDataLine(slinedata *record);

    // Empties the database: records, definitions, filters, settings, the
    // image store, and gives formulas a fresh engine. Refused while formulas
    // run (an event served during their wait): their records must stay.
    // False when refused; nothing changed then.
    bool clearDoc();
    // Fills an empty record with one default value per field definition and
    // gives it the next record id.
    void construcDataLine(slinedata *record);
    // A new item from the template record; the files are imported into every
    // Image List field. A file the image store refuses gets no entry, so no
    // item refers to a picture that does not exist. The bool is not used.
    void construcDataLine(slinedata *record, const QStringList &files, bool unused);
    // The pictures the record's Image List fields name from id firstId on
    // that the template record does not: those stored for it while the
    // store's next id was firstId or more. A record the item list refused
    // gives them back to the store with it (CStorage::withdrawImported).
    QVector<int> picturesStoredFor(const slinedata *record, int firstId) const;
    // Copies every value of source into target (already constructed),
    // duplicating its pictures in the image store. progress may be null. The
    // Image List field at emptyImageField (when there is one) is left empty:
    // none of its pictures is stored again.
    void copyDataLine(slinedata *source, slinedata *target, ProgressSink *progress,
                      int emptyImageField = -1);
    // Rebuilds `columns` and takes the collection's icon for smallIcon().
    void genLocalData();
    // The collection's icon as genLocalData saw it, at 16x16; null for an
    // empty document. Scaled on first use: an open needs no painting.
    QImage smallIcon() const;
    // Column order: lp ascending, hidden columns (lp 0) last by title.
    static bool snamessortbylp(const snames &a, const snames &b);
    // Position in doc.lines of the first record with this record id; -1 when none.
    int getIndex(int recordId) const;
    bool isDocEmpty() const;
    bool isNewDoc() const;
    bool isOldVersionBD() const { return oldVersion; }

    int indexByFieldID(const QString &id) const;
    static int indexByFieldID(const QVector<sdtype> *header, const QString &id);
    int indexByFieldType(EntryTypes t) const;

    // The host that formulas run in: a helper process (ScriptHost), so that
    // a formula from a database file that crashes or runs away ends only
    // that helper. Made on first use; its engine is replaced by a fresh one
    // whenever the document is cleared, so a formula never sees the globals
    // of a database opened before. Tests reach the helper through it.
    ScriptHost *scriptHost();

    // Whatever keeps a record, its position or its record id across events
    // (the preview, the entry form, fast edit, the cards, the category tree)
    // is told here that the database closes, before its records are freed:
    // clearDoc runs it, and every load and every new database goes through
    // clearDoc. One listener per owner (a second call replaces the first);
    // it is dropped with its owner.
    void setRecordsReleasedListener(QObject *owner, std::function<void()> listener);
    // Whatever keeps positions of the records (the grid's rows, the cards)
    // is told here that records left the list, as soon as they did and
    // before anything runs on the changed list (a pass of formulas serves
    // the window's events): removed holds their positions as they were,
    // ascending, each once. One listener per owner, dropped with
    // its owner. Whoever takes records out of the list calls recordsRemoved.
    void setRecordsRemovedListener(QObject *owner,
                                   std::function<void(const QVector<int> &removed)> listener);
    void recordsRemoved(const QVector<int> &removed);

    // Members, in declaration order.
    bool maxImageSizeFlag = false;
    QList<layoutType *> layouts; // owned
    sdoc doc;
    QString docFolder;
    bool modified = false;
    // The next OK of the entry form recalculates the formulas of every item.
    bool recalcAllFormulas = false;
    sFilter quickFilter;
    qint32 activeFilter = 0; // 0 none, 1 fast search, n >= 2 named filter n - 2
    qint32 lastFilter = 0;
    QVector<snames> columns;
    CStorage *storage = nullptr; // not owned
    CAppSettings *settings = nullptr; // not owned
    bool autoSaveOn = false;
    // The preview leaves out the rows of fields without a value; kept for
    // the run only (the layout manager switches it).
    bool hideEmptyFields = false;

private:
    QImage m_smallIconSource; // the icon genLocalData saw
    mutable QImage m_smallIcon; // made from it by smallIcon()
    std::unique_ptr<ScriptHost> m_scriptHost;
    // Set on a load's staged copy: called once its header shows Formula
    // fields, so that the helper starts while the records are read.
    std::function<void()> m_formulaFieldsRead;
    // The pass over every item that formulas run in (FormulaPass).
    struct FormulaPassState
    {
        int depth = 0;
        // What the pass's batches spent of its budget while they ran, by
        // the program's clock: the helper's runs and the program's work on
        // them (making the runs, taking the results in), less the allowance
        // of each run that finished. The clock is that of the work begun at
        // waitLevel (UserWait): it stands still while the user is waited
        // for.
        ScriptHostProtocol::BudgetClock clock;
        int waitLevel = 0;
        // What the helper charged the pass's runs, each its own time past its
        // own allowance: the pass has spent no less, whatever its clock says.
        qint64 helperChargedNs = 0;
        int batches = 0; // formula batches under way, nested
        bool spent = false; // the budget ran out: the rest is skipped
        QString stoppedField; // title of the first formula that was stopped
        int skipped = 0; // results not computed: skipped or cut short by the budget
        qint64 keptChars = 0; // characters of the result texts stored
        bool full = false; // a result did not fit: the rest get the error
        int overBound = 0; // results that show the error of the bound
        bool changeRefused = false; // the user was told that records were not changed
    };
    FormulaPassState m_formulaPass;
    // A formula batch (calcFormulas, runScriptOver): a pass of its own or
    // a part of the one under way, whose time it counts.
    class FormulaBatch;
    // What is left of the current pass's budget: 0 outside a pass (no
    // budget), -1 when it is spent.
    qint64 formulaBudgetLeftMs();
    // The fields whose globals a Formula field's run sets, after taking in
    // what script names (cdatafile_formula.cpp); dropped with the engine.
    struct EngineFields;
    std::shared_ptr<EngineFields> m_engineFields;
    const QVector<int> &engineFields(const QString &script);
    // The last filter checked, prepared for checking many items: condition
    // texts folded, numbers parsed, field types looked up. It is checked
    // against the filter and the properties at every use and made again when
    // either changed (cdatafile_filter.cpp).
    struct FilterPlan;
    std::shared_ptr<FilterPlan> m_filterPlan;
    // The display texts of Number, Integer, Date, Time, Rating, Location,
    // Formula and Authors fields that filters and searches compare, made on
    // the first check that needs them and kept per item with the value they
    // were made from, so that a changed item gets a new text on its next
    // check (cdatafile_filter.cpp). Dropped by clearDoc.
    struct SearchTexts;
    std::shared_ptr<SearchTexts> m_searchTexts;
    std::unique_ptr<CategoryValueIndex> m_categoryIndex;
    struct ReleaseListener
    {
        QPointer<QObject> owner;
        std::function<void()> call;
    };
    QVector<ReleaseListener> m_releaseListeners;
    struct RemovedListener
    {
        QPointer<QObject> owner;
        std::function<void(const QVector<int> &)> call;
    };
    QVector<RemovedListener> m_removedListeners;
    void releaseRecords();

    // Copies the value of field i from one record to another by type.
    static void copyValue(const slinedata *from, slinedata *to, int i, EntryTypes t,
                          const QString &id, bool withSearchForm);

public:
    bool oldVersion = false;
    bool light = false;
    QString cFileName; // file name with extension, no folder
    QString cFilePath; // folder without the trailing "/"

public:
    // -- formulas --
    // Formula fields run in scriptHost(). Number, Integer, Date, String,
    // Category and Rating fields are exposed as the globals "f_" + field
    // identifier, the item's position as "item_id"; globals keep their last
    // value until set again, or until the helper is replaced (after a run
    // that crashed it, ran out of memory or did not stop at its limit).

    // Longest time one script run may take before it is stopped with an error.
    static constexpr int defaultFormulaTimeoutMs = 5000;
    int formulaTimeoutMs = defaultFormulaTimeoutMs;
    // Longest time the formulas of one pass over every item (a load, a
    // recalculation of every item, the field calculator) may take together,
    // as ScriptHostProtocol::BudgetClock counts it: each run's first
    // millisecond of its own time is free, so a pass of quick runs is never
    // cut, however many items it has, while a slow run costs whatever passes
    // its own millisecond. The time the pass's thread waits for the user
    // (UserWait) is not counted. Once it is spent, the rest of the pass is
    // skipped: those items keep the results they had (as read from the
    // file).
    static constexpr int defaultFormulaPassBudgetMs = 10000;
    int formulaPassBudgetMs = defaultFormulaPassBudgetMs;
    // Most characters that the Formula results stored by one pass may hold
    // together (each result holds at most ScriptHostProtocol::maxResultChars):
    // a sixteenth of the machine's memory in characters (an eighth in
    // bytes), at least 64 Mi and at most 512 Mi characters, far above what
    // a collection's results hold. A result that does not fit, and every one
    // after it in the pass, is not stored: its field shows
    // formulaPassFullMessage() (NaN as its number); the runs after it are
    // not made.
    static qint64 defaultFormulaPassResultChars();
    // The same for a machine of memoryBytes (0: not known).
    static qint64 defaultFormulaPassResultChars(qint64 memoryBytes);
    qint64 formulaPassResultChars = defaultFormulaPassResultChars();
    static QString formulaPassFullMessage(qint64 chars);

    // Whether formulas run: a pass or a batch of runs is under way, whose
    // records must stay. clearDoc and a load are refused meanwhile.
    bool formulasRunning() const { return m_formulaPass.depth > 0; }
    // Whether a command may remove, add, move or rewrite records now. Not
    // while formulas run (the command comes from an event their wait
    // serves): the pass holds the records and their positions in doc.lines,
    // and finds them by position. Every such command asks first and, when
    // refused, changes nothing; the user is told once in the pass, through
    // the prompt interface. Nor while the window carries out input given
    // during a pass (setInputOfAPass): it is judged as it was when given.
    bool recordsMayChange();
    // For tests of what the item list and its callers do when a command
    // forgot to ask: recordsMayChange() then answers yes, also under a pass.
    static void setRecordsMayChangeUnasked(bool on);
    // The input the window got while formulas ran is held back by their
    // wait and carried out after their pass, on a window the pass may have
    // changed (a refresh selects another item). While the window carries out
    // such input, it sets run to the held input's run (not 0: the user is
    // told once per run, whichever database refuses) and sets 0 after it, and
    // as soon as the command run by it has shown the user anything: from
    // then on the command acts on what the user saw after the pass.
    static void setInputOfAPass(quint64 run);
    // Whether a pass of formulas of any database runs on this thread (the
    // waits of others, a web parser's pieces, hold no records).
    static bool aPassRunsOnThisThread();

    // Marks a pass over every item for as long as it lives. Nested passes
    // join the outermost one; every batch of formula runs is in one (a
    // recalculation of one item too), and so is every run of a statistics
    // script, which reads the database while it runs. When the pass ends
    // and a formula was stopped in it, or results were not computed or did
    // not fit, the user is told once, through the prompt interface.
    class FormulaPass
    {
    public:
        explicit FormulaPass(CDataFile *db);
        ~FormulaPass();
        FormulaPass(const FormulaPass &) = delete;
        FormulaPass &operator=(const FormulaPass &) = delete;

    private:
        CDataFile *m_db;
    };
    // Recalculates every Formula field of every item, as one pass.
    // progress, when given, is told how many items (in stored order) have
    // their results so far, as they come.
    void calcFormulaAll(const std::function<void(int items)> &progress = nullptr);
    // How a formula run under the pass budget ended.
    enum class FormulaRun { Finished, Stopped, Skipped, OutOfMemory };

    // An item for a batch of formula runs: the record, its position in
    // doc.lines ("item_id"), and for calcFormulas the Formula field to run
    // (-1: every one, in definition order).
    struct FormulaItem
    {
        slinedata *ld = nullptr;
        int id = 0;
        int field = -1;
    };
    // Gives the next item of a batch; false when there is none.
    using FormulaItems = std::function<bool(FormulaItem *)>;
    // Recalculates the Formula fields of each item that next gives, in
    // order, as calcFormula does one: the runs go to the helper ahead of
    // their results. progress, when given, is told how many items were
    // taken so far; stored, when given, the id of each item as a result of
    // it is stored.
    void calcFormulas(const FormulaItems &next,
                      const std::function<void(int items)> &progress = nullptr,
                      const std::function<void(int id)> &stored = nullptr);

    // What the script runner gave for one item.
    struct ScriptRunResult
    {
        // A String field that the script names holds a text: the result is
        // a text.
        bool textMode = false;
        bool failed = false; // stopped, skipped or out of memory
        bool skipped = false; // the pass had no time left: nothing ran
        double number = 0; // NaN when failed
        QString text; // the result's text form; empty when skipped
        // The result was longer than a result may be: text says so.
        bool tooLong = false;
    };
    // Runs script against each item that next gives, in order, as one
    // batch, and hands each result to done with its item; size becomes
    // "db_total" when the script names it. Once done returns false, no more
    // items are taken and the runs sent ahead are not run. endAtFirstError:
    // the batch ends after the first run that fails or, in number mode,
    // gives NaN, before any run after it.
    using ScriptRunDone = std::function<bool(const FormulaItem &, const ScriptRunResult &)>;
    void runScriptOver(const QString &script, int size, const FormulaItems &next,
                       const ScriptRunDone &done, bool endAtFirstError = false);

    // Recalculates every Formula field of ld in definition order; id is the
    // item's position in doc.lines.
    void calcFormula(slinedata *ld, int id);
    // Evaluates the Formula field at idx of ld and stores the results in its
    // Formula value. Nothing happens for a field of another type, an index
    // out of range or an empty slot.
    void calcFormula(slinedata *ld, int idx, int id);
    // Runs any script against ld; size becomes "db_total" when the script
    // names it. A String field that holds a non-numeric text switches the run
    // to text mode: the result text goes to *stringResultValue and 0 is
    // returned. In number mode the number is returned and isError tells
    // whether it is NaN. textIfNotConvertible is not used.
    double calcFormula(slinedata *ld, QString &script, int size, bool &isError, int id,
                       bool textIfNotConvertible, QString *stringResultValue);
    // Evaluates formula for every item and stores the number in the Number,
    // Integer or Rating field nameField (Integer truncated, Rating clamped to
    // 0..5 and truncated). An item whose run fails, gives a text or a number
    // the field cannot hold is left unchanged. Returns how many items were
    // left unchanged, or -1 when there is no such field of those types;
    // *errorText (when given) receives a description of the first problem.
    // progress, when given, is told how many items (in stored order) have
    // their results so far, as they come.
    int calcFormulaField(const QString &formula, const QString &nameField,
                         QString *errorText = nullptr,
                         const std::function<void(int items)> &progress = nullptr);

private:
    // Counts what the helper charged a run of the pass under way.
    void chargeFormulaRun(const ScriptHostResult &result);
    // How a run of a batch went under the current pass, which it updates;
    // title names the formula to the user if it was stopped.
    FormulaRun settleFormulaRun(const ScriptResult &result, bool skipped, bool budgetLimited,
                                const QString &title);
    void storeFormulaResult(slinedata *ld, int idx, bool textMode, const ScriptHostResult &result);
    bool keepResultChars(qint64 chars);
    void storeOverBound(slinedata *ld, int idx, bool textMode);
    void skipScriptRuns(const FormulaItems &next, const ScriptRunDone &done);

public:
    // -- Category pick lists (categoryvalueindex.cpp) --
    // The entry form's list of a Category field: its value list and every
    // item's value of 1 to 127 characters, sorted by UTF-16 code units, each
    // once. Kept up to date without a pass over the items: items entering or
    // leaving doc.lines are seen; a changed item must be told with
    // categoryIndexUpdate, and a change of many at once (a replace) may
    // call categoryIndexReset instead.
    QStringList categoryValues(int field);
    // Changes whenever categoryValues(field) may give another list.
    quint64 categoryValuesVersion(int field);
    void categoryIndexUpdate(const slinedata *record);
    void categoryIndexReset();

    // Reads a number written with foreign digit-group and decimal separators
    // (1'234.50, 12,5) under the system locale; 0 when unreadable.
    static float toNumber(const QString &text);

public:
    // -- record encoding --
    // A record in the file: from format 531 its time and uid, then one value
    // per field definition in definition order, encoded by the definition's
    // type. Nothing names the fields or marks the end of a record, so a record
    // can only be read with the definitions it was written with.

    // Writes one record in the current format (535). A value the record lacks
    // is written as its type's default, so every definition yields its items.
    void saveDataLine(QDataStream &out, slinedata *record);
    // Reads one record of a file of format version (511 to 535) into a record
    // that construcDataLine has just filled, then registers the thumbnails of
    // its Icon fields under thumbId and recalculates its formulas with
    // formulaIndex as "item_id". False when the stream failed or a stored
    // count exceeds what is left of it; the record then holds partial values
    // and nothing was registered or recalculated.
    bool loadDataLine(QDataStream &in, slinedata *record, int version, int formulaIndex,
                      int thumbId);

private:
    // The reading part of loadDataLine: values only, checked.
    bool readDataLineValues(QDataStream &in, slinedata *record, int version);
    // Reads count item records of the file into doc.lines, decoding them from
    // the bytes of in's device held in memory; in is left just after them.
    // False when the file is damaged.
    bool readDataLines(QDataStream &in, qint32 count, int version);
    bool readDataLines(DbStream::BufferReader &reader, qint32 count, int version);
    // Whether Text values get a folded search form ("Ignore diaeresis" and
    // "searchedString" both set).
    bool foldsTextSearchForms() const;
    // The part of loadDataLine that follows a successful read; without
    // formulas, the caller runs them (a load, in one batch).
    void finishLoadedLine(slinedata *record, int formulaIndex, int thumbId, bool formulas = true);
    // Fewest bytes a record of the current definitions takes in a file of
    // the version; bounds a stored record count.
    qint64 minDataLineBytes(int version) const;

public:
    // -- file format and passwords --
    // The database file (".skn"): header, field definitions, entry-form pages,
    // template record, items, filters and grid settings, written in the
    // current format and read in every format from 511 (see dbfileformat.h).

    // Writes the whole database to out (stream version 12). folder is the
    // file's folder ending in "/", path the database file (its base name names
    // the image folder and the thumbnail cache). structureOnly leaves the
    // items out. Unless skipCacheCleanup, stale thumbnails are removed
    // (updateDB). Sets docFolder, doc.fileName and three properties of every
    // field definition. False when the stream failed.
    bool save(QDataStream &out, const QString &folder, const QString &path, bool structureOnly,
              bool skipCacheCleanup);
    // Saves to the file at path the safe way: writes path + ".tmp" and
    // checks every write, gives the old file the second name path + ".000"
    // (a hard link, or a copy), then renames the new file over path in one
    // step, so that path holds a whole database at every instant. False,
    // with the old file untouched and no ".tmp" left, when anything fails.
    bool saveToFile(const QString &path, bool structureOnly = false,
                    bool skipCacheCleanup = false);
    // Opens and loads the database file at path (as load). When path is
    // missing but a copy left by an interrupted save or restore (".tmp",
    // ".000" or a restore sibling) reads whole, the newest such copy is
    // offered through the prompt interface and, when accepted, put in place
    // at path and loaded. A restore over path that was interrupted is
    // settled first (settleRestore). Only a regular file is opened. -1 when
    // there is nothing to load, -2 while the open database's formulas run.
    int loadFromFile(const QString &path, ProgressSink *progress = nullptr);
    // A whole read of a database file on a thread of its own, started before
    // the file's open asks for it (the file handed over at start is read
    // while the window is being built). Destroying it waits for the read.
    class ReadAhead;
    static std::shared_ptr<ReadAhead> startReadAhead(const QString &path);
    // Returns once the read has ended (a load that takes it waits by itself).
    static void waitForReadAhead(ReadAhead &read);
    // The next loadFromFile takes the read over instead of reading (and
    // drops it either way) when the read is whole and of the very file its
    // path names by then, unchanged since; otherwise the load reads the file
    // as always, reporting what it finds. Null drops a read not taken. On
    // the GUI thread the load waits for what is left of the read with the
    // thread's events served, so that the window keeps answering.
    void offerReadAhead(std::shared_ptr<ReadAhead> read);
    // Whether the file at path is a database that reads completely.
    static bool isWholeDatabaseFile(const QString &path);
    // Test hook: called with the name of each step of saveToFile and of a
    // restore once that step is on disk ("written", "previous kept",
    // "replaced", "restore: ...", "import: ..."). Empty to remove.
    using FileStepHook = std::function<void(const QString &step)>;
    static void setFileStepHook(FileStepHook hook);
    // Reports a finished file step to the hook (file steps of other
    // libraries that replace a database report here too).
    static void fileStep(const QString &step);
    // Reads a database file. Returns 0 (loaded), -1 (not a database file, an
    // unsupported old version, or damaged), -2 (the open database's formulas
    // run: it stays) or -1000 (written by a newer program). The file is read
    // completely before anything changes: on any error the open database is
    // left exactly as it was. A light object reads the header part only.
    // progress may be null.
    int load(QDataStream &in, const QString &folder, const QString &path,
             ProgressSink *progress);
    // The named filters block of the file.
    void saveFilters(QDataStream &out);
    // Replaces doc.filters only when the whole block was read.
    bool loadFilters(QDataStream &in);
    // Deletes the thumbnail cache files that no Image List of an item refers
    // to (and every "it" file).
    void updateDB();
    // Reads the header of a database file (from bytes when given, else from
    // the file) without its records. Safe on any thread. False when the file
    // cannot be read, is not a database, is damaged or is of an unsupported
    // version; preview is then unchanged except lastModified.
    static bool loadDBPreview(const QString &path, sDBFile &preview, const QString &defaultIcon,
                              const QByteArray *bytes = nullptr);
    // Sets (non-empty) or removes (empty) the open password of a named
    // database with fields; stored scrambled with itself as the key. A
    // password with characters that the stored form cannot hold (outside
    // Latin-1, or U+0000) is refused with a message and changes nothing.
    // True when the password was set or removed.
    bool setPassword(const QString &password);
    // Whether the stored form holds every character of the password.
    static bool isStorablePassword(const QString &password);
    // With stored empty: whether entered opens this database. Otherwise
    // whether entered opens the database whose scrambled password (from a
    // header peek) is stored. The comparison takes the same time however
    // much of the password matches.
    bool checkPassword(const QString &entered, const QString &stored);

private:
    // Reads everything after the version into this (fresh) object; the
    // maximum image size as stored, before any conversion, goes to
    // storedMaxImageSize. 0 or -1.
    int readDatabase(QDataStream &in, int version, QSize &storedMaxImageSize);
    // The icons of the entry-form pages that readDatabase read away from the
    // GUI thread, by page, in readIcon's form; commitLoaded builds them.
    QVector<QByteArray> m_formIconsLater;
    std::shared_ptr<ReadAhead> m_readAhead;
    // A read that starts from what a load into kept keeps of its database.
    static std::shared_ptr<ReadAhead> startReadAhead(const QString &path, const CDataFile *kept);
    // Replaces the open database by what staged has read, and the formulas'
    // helper by host when one is given. False when the open database may
    // not be cleared now: nothing of it changed then, and staged keeps its
    // records.
    bool commitLoaded(CDataFile &staged, int version, const QString &folder, const QString &path,
                      ProgressSink *progress, const QSize &storedMaxImageSize,
                      std::unique_ptr<ScriptHost> host = nullptr);
    // docFolder, doc.fileName and the image store's folders (created) for a
    // database file.
    void pointStoreAt(const QString &folder, const QString &path);

public:
    // -- filters --
    // Whether the item is shown: it passes the tag filter (while
    // doc.tagsFilterOn is set) and the filter that activeFilter selects. An
    // activeFilter past the named filters lets every item through.
    bool checkFilter(slinedata *ld);
    // Whether ld passes filter; a null item or filter, or one without
    // conditions, passes. At the top level AND binds tighter than OR; inside a
    // group the joins apply from left to right; join code 6 on the first
    // condition inverts the result. Writes each condition's result field.
    bool checkFilter(slinedata *ld, sFilter *filter);
    // Whether ld satisfies one comparison. Number, Integer, Date, Rating,
    // Formula and Time fields compare as numbers under =, !=, <, <=, >, >=;
    // everything else compares display texts (folded on both sides while the
    // fast search ignores diacritics) with the condition's case flag.
    bool checkFElement(const sFormulaElement *el, slinedata *ld);

public:
    // -- values as text, record identifiers --
    // Display text of field idx of an item by the field definition's type.
    // numberFormat shows currency fields with the currency symbol and the
    // number format; searchForm (filter checks only) gives String and Text
    // fields their refreshed search form while a diacritic-free quick search
    // is in force. Empty for a missing value or a bad index.
    QString fieldToText(slinedata *ld, int idx, bool numberFormat, bool searchForm);
    // A date whose day, month or year may be 0 (shown as "-"), laid out by a
    // pattern of three parts split by "/" ("MM/dd/yyyy"); another pattern
    // gives "YYYY/MM/DD" order.
    static QString dateToString(int year, int month, int day, const QString &pattern);
    // The text of a place in the grid and in filters: "latitude; longitude",
    // six significant digits each.
    static QString locationText(double latitude, double longitude);
    // Files the person in the person list unless a matching entry exists and
    // returns the name as it is to be stored: "First Last", or "Last, First"
    // when the input had a comma.
    QString addPerson(const QString &name);
    // Decodes backslash-u escapes of four hexadecimal digits in one pass
    // from left to right; malformed escapes stay as written.
    static QString utf16ToString(const QString &text);
    // A new record identifier: the clock in milliseconds plus a random
    // offset within +-2^31; a multiplier of 0 or less counts as 2.
    static qint64 OnGenerateStaticID(int multiplier);
    // Gives every item whose uid is 0 a uid that no other item has.
    void OnChectDBToUStaticID();
    QString getCFilePath() const;
    void setCFilePath(const QString &path);
    QString getCFileName() const;
    void setCFileName(const QString &name);

public:
    // -- HTML text helpers --
    // Record text becomes rich text here: it is escaped, and only bracket
    // codes, the tags of the rich-text allow-list, safe links and character
    // references stay markup (see HtmlText). The results may be passed on to
    // styleToHtml.

    // Turns [b] [i] [s] [u] pairs into tags, innermost pairs first, until a
    // pass converts nothing. The text is not escaped.
    static QString replaceBBcodesByTags(const QString &text);
    // One pass; found tells whether the pass saw any candidate pair.
    static QString replaceBBcodesByTags(const QString &text, bool &found);
    // The text as safe HTML with every hit of selWord (case-insensitive) on a
    // background of hexFormatColor. Hits are looked for in textNoModified,
    // the folded copy of text position for position, while the database's
    // quick search ignores diacritics; never inside a tag or a character
    // reference.
    static QString addSelectBackground(CDataFile *df, const QString &text,
                                       const QString &textNoModified, const QString &selWord,
                                       const QString &hexFormatColor);
    // addSelectBackground with the word of the quick search in force; with
    // none, the text as safe HTML, bracket codes left as written.
    static QString addFilterSelectBackground(const QString &textNoModified, CDataFile *df,
                                             const QString &text, const QString &hexFormatColor);
    static QString addFilterSelectBackground(CDataFile *df, const QString &text,
                                             const QString &hexFormatColor);
    // The text as safe HTML in an aligned block (align: 1 left, 2 right,
    // 4 centred) with the colour and, unless wholePage, the font's size and
    // family; wholePage wraps it in a page of its own.
    static QString styleToHtml(const QString &text, const QFont &font, const QColor &color,
                               int align, bool wholePage);

public:
    // -- preview layouts --
    // doc.layoutTemplates holds one text per preview layout: the name, the
    // field entries and the HTML layout file, parted by "&", "#" and "|".
    // `layouts` is a parsed copy that callers rebuild after each change.
    // Item-preview settings (width and background colour per layout, HTML
    // layout and region key) live in doc.props under "item_preview[,]" keys.

    // Parses df's layout strings into list, skipping entries of fields that
    // are out of range or never shown (Icon, type 12). A layout string that
    // cannot be read is left out; the result is then false and the caller
    // repairs the strings with convertOldLaySet and loads again.
    static bool loadLayTemplList(CDataFile *df, QList<layoutType> *list);
    // Replaces df's layout strings by those of list, in order.
    static void saveLayTemplList(CDataFile *df, const QList<layoutType> *list);
    // On open: builds the "Default" layout from the per-field settings of
    // older databases when no layout of that name (any case) exists, then
    // brings every layout string to the current form.
    void checkOldSetLay();
    // Puts a "Default" layout built from the per-field settings first unless
    // a readable one exists, and repairs damaged layout strings: entries
    // that cannot be read are dropped, strings without an entry part too.
    // Readable layouts are kept as they are.
    void convertOldLaySet();
    // Expands old four-item entries and turns field numbers into IDs. A
    // layout whose entry count differs from the number of shown fields (or
    // every layout, when force) gains entries for the fields it lacks and
    // loses those naming no shown field.
    void convertAndSyncLaySet(bool force);
    // The stored item-preview value; empty when there is none.
    static QString getDataItemPreview(QMap<QString, QString> *map, const QString &layoutName,
                                      const QString &templateName, const QString &regionKey);
    // Stores width and colour with their automatic flags; "default" stores
    // a width of "100" and a colour of "#000000".
    static void setDataItemPreview(QMap<QString, QString> *map, const QString &layoutName,
                                   const QString &templateName, const QString &regionKey,
                                   bool widthAuto, bool colorAuto, const QString &color,
                                   const QString &width);
    // Removes every item-preview value of the layout.
    static void removeDataItemPreview(QMap<QString, QString> *map, const QString &layoutName);
    // The width or colour of a stored value; "default" when the value is
    // malformed or, unless raw, when it is marked automatic.
    static QString getDataItemPreviewWidth(const QString &value, bool raw);
    static QString getDataItemPreviewColor(const QString &value, bool raw);

public:
    // -- folders on disk --
    // Next to each database file lies its image folder: the file's folder +
    // "/" + the base name (the file name up to its first "."). It holds the
    // pictures and, in "custom-files/", the user's attached files.
    //
    // The folder operations take paths as text, report success as a bool and
    // stop at the first entry that fails, undoing nothing. Symbolic links are
    // never followed: a removal deletes the link itself, a copy or a size
    // skips it. Given a settings object, a copy or removal reports progress
    // through its prompt interface; the parent widget is not used.

    // Removes the folder and its visible entries. A folder that holds hidden
    // entries stays and the result is false. True when the folder is missing.
    static bool rmDir(const QString &path);
    // Removes the folder with everything in it, hidden entries included.
    // True when nothing exists at the path.
    static bool removeDir(const QString &path, CAppSettings *appSettings = nullptr,
                          class QWidget *parent = nullptr);
    // Empties and removes target, then copies the visible entries of source
    // into a fresh target, never overwriting a file. Refused (false, nothing
    // touched) when one folder is the other or lies inside it. A missing
    // source leaves an empty target and gives true.
    static bool cpDir(const QString &source, const QString &target,
                      CAppSettings *appSettings = nullptr, class QWidget *parent = nullptr);
    // Deletes a ".skn" file with its image folder, and the folder holding it
    // when that folder bears the file's name (the layout a restore into a new
    // place makes).
    static bool removeDBFull(const QString &path);

    // Full paths of the "img*.jpg" pictures of the open database's image
    // folder that no record, template record, Icon value or person refers
    // to, in listing order. Empty when another known database uses the same
    // image folder, since its references cannot be seen from here.
    QStringList getTrashImages();
    // Deletes every picture getTrashImages lists.
    void deleteTrashImages();
    // Deletes the listed files that are still unreferenced pictures of the
    // image folder; the rest are kept. Refused with an error message when
    // another known database uses the same image folder.
    void deleteTrashImages(const QStringList &paths);

    // Wall-time limit of calcDbSize's folder walk.
    static constexpr qint64 dbSizeTimeLimitMs = 3000;
    // Bytes of the files in the folder tree, hidden ones included. With a
    // start time and a limit (ms since the epoch, ms) both 0 or more, the
    // walk stops once the limit has passed and returns what it has summed.
    static qint64 dir_size(const QString &path, qint64 startMs, qint64 limitMs);
    // Size of a database file plus its image folder, as sizeToUserStr text.
    static QString calcDbSize(const QString &path);
    // Sizes and counts of the top level of a database's image folder:
    // entries with a lower-case image suffix count as images, everything
    // else (subfolders too, by the folder entry's own size) as other files.
    // Nothing happens when any out-parameter is null.
    static void calcDbIamgesAndFilesSize(const QString &path, QString *imagesSize,
                                         int *imageCount, QString *filesSize, int *fileCount);
    // Size of the image files (suffix in any case) at the top level of a
    // database's image folder; *imageCount, when given, gets their number
    // unless the database file is missing.
    static QString calcDbImagesSize(const QString &path, int *imageCount = nullptr);
    // A byte count for people: "512b", "2Kb", "1023Mb", "1.50Gb". Each step
    // up rounds up.
    static QString sizeToUserStr(quint64 bytes);

private:
    // The open database's file and image folder (the latter ending in "/").
    QString openDatabasePath() const;
    QString openImageFolder() const;
    // Whether another database of the settings' list maps to the open
    // database's image folder.
    bool imageFolderShared() const;

public:
    // -- backups --
    // Automatic generation N of a database with base name B is the folder
    // backupFolder + B + ".skn" + N (0 newest), holding B + ".skn" and the
    // copy of the image folder B. A manual backup is the chosen folder + "/"
    // + B + "_" + stamp + ".skn0", holding B_stamp.skn and B_stamp/ (see
    // DbFolderPaths::backupStamp). Errors are shown through the settings'
    // prompt interface.

    // Whether today's automatic backup of the open database is still due: no
    // generation folder of its base name was modified today. False when
    // backups are off or the database has no file, no field or no record.
    // Gives backupFolder a trailing "/" when it lacks one.
    bool checkForBackup();
    // Makes a new generation 0 in a hidden work folder beside the
    // generations and, only once the copy is complete, drops the oldest
    // generation, moves the others up and renames the work folder into
    // generation 0. False (after showing the error) when the backup folder
    // lies in the image folder or anything fails; earlier generations are
    // then kept.
    bool doBackup();
    // A manual backup of the open database into the folder.
    void manualBackup(const QString &folder);
    // A manual backup of the database file dbPath into the folder.
    void manualBackup(const QString &dbPath, const QString &folder);
    // Restores the database file inside a backup folder: over the known
    // database with the same id, or (with none known) into a new folder that
    // the user chooses, which is then added to the known databases. The old
    // files are replaced only once the copies are complete. Returns 0 when
    // restored; 1 when several known databases have the id and none of them
    // is open (nothing changed); -1 when nothing was done (unreadable backup,
    // cancelled choice or a failed copy, the latter two with an error shown).
    int restoreBackup(const QString &backupPath);
    // path itself when neither path nor path + ".skn" exists, otherwise path
    // + the first number from 1 for which neither exists.
    static QString getFreePath(const QString &path);
    // Settles a restore over dbFile that a kill or power cut interrupted:
    // before the restored file took the database's name it is rolled back
    // (the old pictures return to their folder), after it the old pictures
    // are removed. File and pictures then belong together. True when nothing
    // was pending or it was settled. loadFromFile calls it.
    static bool settleRestore(const QString &dbFile);
    // What settling a replacement of a database file found and did.
    enum class Settled {
        Nothing, // no replacement was pending
        Finished, // the new file was in place: the old pictures were removed
        RolledBack, // the old file was still in place: its pictures came back
        Pending // a step failed; the journal stays for the next try
    };
    // settleRestore, telling what was done and, in kind, what the journal
    // says was being replaced ("restore" or "import").
    static Settled settleReplacement(const QString &dbFile, QString *kind = nullptr);
    // The hidden work names beside dbFile that a replacement's new database
    // file and image folder are prepared under before swapInPrepared.
    static QString preparedDatabaseFile(const QString &dbFile);
    static QString preparedImageFolder(const QString &dbFile);
    // Puts the prepared file and image folder in place of dbFile and its
    // image folder under a journal (kind names the replacement for the user
    // and the file steps), each step made durable. A kill at any point
    // leaves a journal that the next open settles, so that dbFile and its
    // pictures always belong together. On a failed step the old ones are
    // put back and false returned; appSettings only shows progress.
    static bool swapInPrepared(const QString &dbFile, const QString &kind,
                               CAppSettings *appSettings = nullptr);

private:
    // The prompt interface of the settings object, or a silent one, behind
    // m_waitPrompts: the time its questions and messages wait for the user
    // is no formula pass's.
    class UserPrompts *userPrompts() const;
    mutable UserWaitPrompts m_waitPrompts;
    // Offers the newest whole copy beside a missing database file and puts
    // it in place when the user accepts; true when path then exists.
    bool recoverMissingFile(const QString &path);
    // Settles an interrupted replacement of the file at path and tells the
    // user what became of it.
    void settleAndTell(const QString &path);
    void showBackupError(const QString &text) const;
    // Copies image folder and database file into a fresh manual backup
    // folder named after base; false when anything failed.
    bool makeManualBackup(const QString &dbPath, const QString &imageFolder,
                          const QString &base, const QString &folder);
    // Moves the generations of prefix up by one and drops the one numbered
    // kept - 1; false when generation 0 is still in place afterwards.
    static bool rotateGenerations(const QString &prefix, int kept);
    // Puts the restored copies (the hidden work copies beside dbFile and
    // its image folder) in place of the target's image folder and file,
    // under a journal, putting the old ones back when a step fails.
    bool swapInRestored(const QString &dbFile);
};

#include "cdatafile_fieldvalues.h"
