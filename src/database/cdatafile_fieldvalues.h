#pragma once

// Definitions of the value classes nested in CDataFile. cdatafile.h includes
// this header after the class, so including "cdatafile.h" is enough.

#include "cdatafile.h"

#include <cstddef>

// Plain data objects without a virtual table: the type code, fixed at
// construction, decides every type-dependent operation, freeing included.
// A value made on the heap or in an arena is freed only by
// CDataFile::freeField (or the functions and the FieldPtr built on it),
// which runs the destructor of the class its type code names; a delete
// anywhere else does not compile.

// Base of every value: the type code and the identifier of the field
// definition that the value belongs to.
//
// Every value of a field carries the same identifier, so the identifier is
// held once in a table of names shared by all values and a value keeps only
// its place there, packed with the type code into one 32-bit word: the
// first 32-bit member of a subclass takes the rest of an 8-byte slot.
class CDataFile::SDT_ClassName
{
public:
    qint32 type() const { return qint32(m_type); }
    const QString &getFieldName() const { return nameAt(m_name); }
    void setFieldName(const QString &name) { m_name = nameIndex(name); }

protected:
    SDT_ClassName(qint32 typeCode, const QString &fieldName)
        : m_name(nameIndex(fieldName))
        , m_type(quint32(typeCode))
        , m_heldBeside(0)
    {
    }
    SDT_ClassName(const SDT_ClassName &) = default;
    // Takes the field name only: the type code stays the one that names
    // this object's class, also when a value of a subclass is assigned to
    // its base (an Icon to an Integer), so that freeField keeps matching.
    SDT_ClassName &operator=(const SDT_ClassName &other)
    {
        m_name = other.m_name;
        return *this;
    }
    // Not virtual: nothing deletes through the base (see freeField).
    ~SDT_ClassName() = default;

private:
    // A value is made on its own (CDataFile::newField), or together with
    // many others in a block of a CDataFileValueArena (the file reader);
    // CDataFile::freeField frees either. Private, so that a new or delete
    // of a value outside these two classes does not compile.
    static void *operator new(std::size_t size);
    static void operator delete(void *value);
    friend class CDataFile;
    friend class CDataFileValueArena;

    // The place of name in the shared table, added there when new. The
    // table keeps every name it has been given until the program ends, so
    // the reference nameAt gives stays valid.
    static quint32 nameIndex(const QString &name);
    static const QString &nameAt(quint32 index);

    quint32 m_name : 24;
    quint32 m_type : 5; // codes 0..16
    // Set while a subclass holds something beside the value (SDTFormula);
    // only the subclass changes it.
    quint32 m_heldBeside : 1;

protected:
    bool holdsBeside() const { return m_heldBeside; }
    void setHoldsBeside(bool held) { m_heldBeside = held; }
};

class CDataFile::SDTNumber : public CDataFile::SDT_ClassName
{
public:
    explicit SDTNumber(const QString &fieldName)
        : SDT_ClassName(TypeNumber, fieldName)
    {
    }
    double number = 0.0;
};

// Integer value; also the base of the Date, Rating, Time, type-12 and
// Icon values, which keep their number in `integer`.
class CDataFile::SDTInteger : public CDataFile::SDT_ClassName
{
public:
    explicit SDTInteger(const QString &fieldName)
        : SDT_ClassName(TypeInteger, fieldName)
    {
    }
    qint32 integer = 0;

protected:
    SDTInteger(qint32 typeCode, qint32 value, const QString &fieldName)
        : SDT_ClassName(typeCode, fieldName)
        , integer(value)
    {
    }
};

// `integer` is a packed date (year << 16 | month << 8 | day).
class CDataFile::SDTDate : public CDataFile::SDTInteger
{
public:
    explicit SDTDate(const QString &fieldName)
        : SDTInteger(TypeDate, defaultPackedDate, fieldName)
    {
    }
};

class CDataFile::SDTRating : public CDataFile::SDTInteger
{
public:
    explicit SDTRating(const QString &fieldName)
        : SDTInteger(TypeRating, 1, fieldName)
    {
    }
};

// `integer` is a packed time (hours << 16 | minutes << 8 | seconds).
class CDataFile::SDTTime : public CDataFile::SDTInteger
{
public:
    explicit SDTTime(const QString &fieldName)
        : SDTInteger(TypeTime, 0, fieldName)
    {
    }
};

class CDataFile::SDTUnnamed : public CDataFile::SDTInteger
{
public:
    explicit SDTUnnamed(const QString &fieldName)
        : SDTInteger(TypeUnnamed, -1, fieldName)
    {
    }
};

// Base of the String, Text, Category and Fixed Category values.
class CDataFile::SDTStringValue : public CDataFile::SDT_ClassName
{
protected:
    // Where an SDTString's search form is (see there); Null for the other
    // classes. Declared before `text` so that it takes the room after the
    // base's type code instead of a slot of its own.
    enum class SearchForm : quint8 {
        Null, // a null text
        Text, // equal to `text`
        Pending, // to be folded from `text` when first read
        Own // differs from `text`: held for the value in a table
    };
    mutable SearchForm m_search : 8;
    // With Own, the search form's place in the table of search forms; 0 when
    // that table was full and the form is held by the value's address.
    // Shares the word of m_search, so the value stays 16 bytes.
    mutable quint32 m_formPlace : 24;

public:
    QString text = QStringLiteral(""); // empty, not null; static data, no allocation

protected:
    SDTStringValue(qint32 typeCode, const QString &fieldName)
        : SDT_ClassName(typeCode, fieldName)
        , m_search(SearchForm::Null)
        , m_formPlace(0)
    {
    }
    SDTStringValue(const SDTStringValue &) = default;
    SDTStringValue &operator=(const SDTStringValue &) = default;
    ~SDTStringValue() = default;
};

// Text with its search form: the text folded for searches that ignore
// diacritics. The search form is never stored in the database file.
//
// The value keeps no room of its own for the search form: most search forms
// are the text itself (nothing to fold), and the few that differ are held in
// a table beside the values, at a place the value keeps in spare bits of its
// first word, so that reading one takes neither a lock nor a hash look-up. The file reader does not fold: it marks the
// value (foldLater()) and the search form is folded from the text the first
// time it is read through searchForm(), so a collection that is never
// searched without diacritics holds no second copy of its titles. Read the
// search form through searchForm() and write it through setSearchForm();
// before `text` changes while the search form is to stay, call
// keepSearchForm() (setting the search form afterwards needs no such call).
class CDataFile::SDTString : public CDataFile::SDTStringValue
{
public:
    explicit SDTString(const QString &fieldName)
        : SDTStringValue(TypeString, fieldName)
    {
    }
    SDTString(const SDTString &other);
    SDTString &operator=(const SDTString &other);
    ~SDTString()
    {
        if (m_search == SearchForm::Own)
            dropOwnForm();
    }

    // Valid until the search form or `text` is next set, or the value goes.
    const QString &searchForm() const
    {
        if (m_search == SearchForm::Text)
            return text;
        return searchFormElsewhere();
    }
    void setSearchForm(const QString &form);
    // The search form becomes the folded text, folded when first read.
    void foldLater()
    {
        if (m_search == SearchForm::Own)
            dropOwnForm();
        m_search = SearchForm::Pending;
    }
    bool searchFormPending() const { return m_search == SearchForm::Pending; }
    // Holds the search form as it is now, so that it stays when `text`
    // changes next.
    void keepSearchForm();

private:
    const QString &searchFormElsewhere() const;
    // The search form held in the table (m_search is Own).
    const QString &ownForm() const;
    // Holds form as this value's own search form, in its place if it has one.
    void holdForm(const QString &form) const;
    void dropOwnForm() const;

protected:
    SDTString(qint32 typeCode, const QString &fieldName)
        : SDTStringValue(typeCode, fieldName)
    {
    }
};

class CDataFile::SDTText : public CDataFile::SDTString
{
public:
    explicit SDTText(const QString &fieldName)
        : SDTString(TypeText, fieldName)
    {
    }
};

class CDataFile::SDTCategory : public CDataFile::SDTStringValue
{
public:
    explicit SDTCategory(const QString &fieldName)
        : SDTStringValue(TypeCategory, fieldName)
    {
    }
};

class CDataFile::SDTFixedCategory : public CDataFile::SDTStringValue
{
public:
    explicit SDTFixedCategory(const QString &fieldName)
        : SDTStringValue(TypeFixedCategory, fieldName)
    {
    }
};

// The record's pictures in display order.
class CDataFile::SDTImageList : public CDataFile::SDT_ClassName
{
public:
    explicit SDTImageList(const QString &fieldName)
        : SDT_ClassName(TypeImageList, fieldName)
    {
    }
    QList<idNameImg> imageList;
};

// Tag ids: positions of the tag names in the field definition's values.
class CDataFile::SDTCategorySet : public CDataFile::SDT_ClassName
{
public:
    explicit SDTCategorySet(const QString &fieldName)
        : SDT_ClassName(TypeTags, fieldName)
    {
    }
    QList<qint32> tagIds;
};

// Person names, one per entry.
class CDataFile::SDTAuthors : public CDataFile::SDT_ClassName
{
public:
    explicit SDTAuthors(const QString &fieldName)
        : SDT_ClassName(TypeAuthors, fieldName)
    {
    }
    QList<QString> names;
};

// `integer` is the image id of the icon picture (0 for none). `images`
// live in memory only and are never stored.
class CDataFile::SDTIcon : public CDataFile::SDTInteger
{
public:
    explicit SDTIcon(const QString &fieldName)
        : SDTInteger(TypeIcon, 0, fieldName)
    {
    }
    SDTIcon(qint32 imageId, qint64 uid, const QList<QImage> &imageList, const QString &fieldName)
        : SDTInteger(TypeIcon, imageId, fieldName)
        , iconUid(uid)
        , images(imageList)
    {
    }
    qint64 iconUid = 0;
    QList<QImage> images;
};

// Result and script of a formula. `textResult`, when not empty, is shown
// in place of the number; `textResult2` is the result in text mode. The
// reserved members are only carried through copies and the file; the
// reserved text, nearly always empty, is held beside the value when not.
class CDataFile::SDTFormula : public CDataFile::SDT_ClassName
{
public:
    explicit SDTFormula(const QString &fieldName)
        : SDTFormula(0.0, QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), 0,
                     QStringLiteral(""), fieldName)
    {
    }
    SDTFormula(double number, const QString &text, const QString &text2, const QString &formula,
               qint32 reservedNumber, const QString &reservedString, const QString &fieldName)
        : SDT_ClassName(TypeFormula, fieldName)
        , reservedInt(reservedNumber)
        , numberResult(number)
        , textResult(text)
        , textResult2(text2)
        , script(formula)
    {
        setReservedText(reservedString);
    }
    SDTFormula(const SDTFormula &other);
    SDTFormula &operator=(const SDTFormula &other);
    ~SDTFormula()
    {
        if (holdsBeside())
            dropReservedText();
    }

    // Empty and not null unless set otherwise.
    const QString &reservedText() const;
    void setReservedText(const QString &text);

    // First, so that it takes the room after the base's type code.
    qint32 reservedInt;
    double numberResult;
    QString textResult;
    QString textResult2;
    QString script;

private:
    void dropReservedText();
};

// Latitude and longitude in degrees.
class CDataFile::SDTLocation : public CDataFile::SDT_ClassName
{
public:
    explicit SDTLocation(const QString &fieldName)
        : SDT_ClassName(TypeLocation, fieldName)
    {
    }
    SDTLocation(const QString &fieldName, double lat, double lon)
        : SDT_ClassName(TypeLocation, fieldName)
        , latitude(lat)
        , longitude(lon)
    {
    }
    double latitude = 0.0;
    double longitude = 0.0;
};

// Room for many values in few heap blocks: the file reader makes the items,
// their slots and their values in blocks of an arena instead of one heap
// block each. A value or record from an arena is used and freed (freeField,
// deleteField, freeDataLine, delete of a record) like any other; a block goes back to the heap
// once the arena is gone and everything in it has been freed, whichever
// thread frees the last one.
class CDataFileValueArena
{
public:
    CDataFileValueArena() = default;
    ~CDataFileValueArena();
    CDataFileValueArena(const CDataFileValueArena &) = delete;
    CDataFileValueArena &operator=(const CDataFileValueArena &) = delete;

    // As CDataFile::newField, the value placed in the arena.
    CDataFile::SDT_ClassName *newField(CDataFile::EntryTypes t, const QString &fieldName);
    // A record placed in the arena.
    CDataFile::slinedata *newRecord();

    // size bytes, 8-byte aligned, in a block of the arena; give them back
    // with release().
    void *allocate(std::size_t size);
    // Makes the next block hold at least bytes, so that one block serves a
    // whole load of which the caller knows the size. A block of several
    // megabytes is mapped on the system's large pages where it offers them:
    // the first write into fresh memory costs a page fault per page, and a
    // large page takes the place of 512 small ones. Does nothing when the
    // current block has that room; never throws (without the memory the
    // arena goes on with ordinary blocks).
    void reserve(std::size_t bytes);
    // Bytes a value of type t takes in an arena (0 for a code without a
    // value class), and a record with room for slotCount slots: what
    // newField, newRecord and slinedata::reserveFields take.
    static std::size_t valueBytes(CDataFile::EntryTypes t);
    static std::size_t recordBytes(int slotCount);
    // Gives back memory from allocate() or from the plain operator new.
    static void release(void *memory);

    // While a scope lives, the picture references (idNameImg) that its
    // thread makes go into the arena.
    class ReferenceScope
    {
    public:
        explicit ReferenceScope(CDataFileValueArena *arena);
        ~ReferenceScope();
        ReferenceScope(const ReferenceScope &) = delete;
        ReferenceScope &operator=(const ReferenceScope &) = delete;

    private:
        CDataFileValueArena *m_previous;
    };

    struct Block;

private:
    template<typename Value> Value *make(const QString &fieldName);

    Block *m_block = nullptr;
    int m_made = 0; // values made in m_block
};
